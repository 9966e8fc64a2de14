/*
 * Sends a stored order, its edit, its deletion or its epos log to the back office and turns
 * answers and caught failures into an OrderOfflineResult. The create reads its verdict from the
 * HTTP body, even under an error status. Edit and deletion check the websocket before the HTTP
 * call, then wait on it for the verdict that belongs to their correlation id. Failed HTTP calls go
 * through fromDio, whose failure class decides between an answered refusal and an unknown outcome.
 * Nothing is remembered between calls: a retry names the same payments because their ids are
 * derived from the operation.
 */
#include "features/sync_engine/outbound_sync/data/datasources/order_outbound_remote_data_source.h"

#include <QDateTime>
#include <QUuid>

#include "core/local_source/sync_session_context.h"
#include "core/network/clients/logs/logs_api_client.h"
#include "core/network/clients/orders/orders_api_client.h"
#include "core/network/errors/api_exception.h"
#include "core/network/http/answer_headers.h"
#include "core/network/http/back_office_answer.h"
#include "core/network/http/http_types.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/services/logging/log.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "core/utils/ordered_json.h"
#include "features/sync_engine/outbound_sync/data/datasources/ws_answer.h"
#include "features/sync_engine/public/offline_order_request_mapper.h"
#include "shared/data/order_snapshot_entity_mapper.h"
#include "shared/domain/order_debt_without_customer.h"

namespace marvo {
namespace {

const QString tag = QStringLiteral("OrderOutboundRemoteDataSource: ");

// An absent value becomes JSON null instead of a missing key, so the bodies built here keep the
// same set of keys whatever the order lacks.
Json orNull(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); }
Json orNull(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

// Used before a request goes out, so the offline class here means that nothing was sent, unlike
// unknownOutcome, where the server may have acted.
OutboundError noNetwork() {
    return OutboundError{OutboundFailureClass::offline, QStringLiteral("no_network"), QStringLiteral("no network"),
                         std::nullopt, std::nullopt};
}

// Collects the products an error element points at. The payload's shape is not relied on: anything
// but an array gives an empty list, and elements that are not objects, or whose product_id is
// missing, not a string or empty, are passed over instead of throwing.
QStringList productIdsOf(const Json& data) {
    QStringList out;
    if (!data.is_array()) return out;
    for (const auto& element : data) {
        if (!element.is_object()) continue;
        const auto found = element.find("product_id");
        if (found != element.end() && found->is_string() && !found->get<std::string>().empty())
            out << QString::fromStdString(found->get<std::string>());
    }
    return out;
}

OrderOfflineResult fromOfflineResponse(const orders::CreateOfflineOrdersResponse& response) {
    // Without at least one order in the body there is no verdict to read, so the outcome is
    // unknown and not a refusal.
    if (!response.data || !response.data->orders || response.data->orders->empty())
        return OrderOfflineUnknown{OutboundError{OutboundFailureClass::unknownOutcome, QStringLiteral("unknown_response"),
                                                 QStringLiteral("order-offline answered without an order"), std::nullopt,
                                                 std::nullopt}};
    const auto& order = response.data->orders->front();
    OrderOfflineAnswered out;
    out.refused = order.type == orders::CreateOfflineOrderType::fail;
    if (order.errors && !order.errors->empty()) {
        Json list = Json::array();
        for (const auto& e : *order.errors) {
            // The parsed entry and the raw one differ on gaps: a missing code is 0 in out.errors
            // but null in rawErrorJson, so the raw text still tells an absent code from a real 0.
            out.errors.push_back({e.errorCode.value_or(0), e.message.value_or(QString()), productIdsOf(e.data)});
            list.push_back(Json{{"error_code", e.errorCode ? Json(*e.errorCode) : Json(nullptr)},
                                {"message", orNull(e.message)},
                                {"data", e.data}});
        }
        out.rawErrorJson = QString::fromStdString(Json{{"errors", list}}.dump());
    }
    return out;
}

// A definite refusal of an edit, a delete or a log upload, as an answered verdict.
OrderOfflineResult refused(const OutboundError& error) {
    // Codes are text in OutboundError: "422" parses to 422, while text that is no number fails the
    // parse and is recorded as 0. The message is kept either way.
    bool isNumber = false;
    const qint64 code = error.code.toLongLong(&isNumber);
    OrderOfflineAnswered out;
    out.refused = true;
    out.errors.push_back({isNumber ? code : 0, error.message, {}});
    const Json element = error.data ? error.data->json() : Json{{"message", error.message.toStdString()}};
    out.rawErrorJson = QString::fromStdString(Json{{"errors", Json::array({element})}}.dump());
    return out;
}

// No error means the websocket confirmed the operation, which is an answer without refusal. Only a
// terminal error counts as a verdict; the other classes stay unknown with the error kept inside,
// so its failure class and retry delay reach the caller.
OrderOfflineResult fromWsAnswer(const std::optional<OutboundError>& error) {
    if (!error) return OrderOfflineAnswered{};
    if (error->failureClass == OutboundFailureClass::terminal) return refused(*error);
    return OrderOfflineUnknown{*error};
}

// The same split for a failed HTTP call. A 422 stating a back office verdict is terminal and
// becomes a refusal with code 422; a 401, a 429 or a timeout is wrapped as unknown and does not
// mark the order as refused.
OrderOfflineResult answeredOrUnknown(const RequestFailure& failure) {
    const OutboundError error = OrderOutboundRemoteDataSource::fromDio(failure);
    if (error.failureClass != OutboundFailureClass::terminal) return OrderOfflineUnknown{error};
    return refused(error);
}

OrderOfflineResult transport(const std::exception& e) {
    return OrderOfflineUnknown{OutboundError{OutboundFailureClass::unknownOutcome, QStringLiteral("transport"),
                                             QString::fromUtf8(e.what()), std::nullopt, std::nullopt}};
}

// Gives the body as an object or nothing at all. Blank bodies, arrays, numbers and malformed text,
// at either level of decoding, end in nullopt, so the caller can try any error body without
// handling exceptions.
std::optional<Json> asJsonObject(const QByteArray& body) {
    if (body.trimmed().isEmpty()) return std::nullopt;
    try {
        Json parsed = Json::parse(body.toStdString());
        // A body that is a JSON text holding the object is decoded once more.
        if (parsed.is_string()) parsed = Json::parse(parsed.get<std::string>());
        if (parsed.is_object()) return parsed;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The instant with its offset from UTC: a send from another time zone is not shifted.
std::optional<QString> instantWithOffset(const OrderSnapshot& order) {
    QDateTime at;
    if (order.createdAtUtc) {
        at = QDateTime::fromString(*order.createdAtUtc, Qt::ISODateWithMs);
        // Qt reads text without a zone as local time, but this field holds UTC, so the clock
        // reading is kept and relabelled. On a machine at UTC+5, 10:00 is then 10:00 UTC and goes
        // out as 15:00 with +05:00; without the relabelling it would go out as 10:00+05:00, five
        // hours early.
        if (at.isValid() && at.timeSpec() == Qt::LocalTime) at.setTimeSpec(Qt::UTC);
    }
    // The fallback is read as it stands: text without a zone is taken as local time here. If
    // neither text parses, the raw createdAt is returned unchanged, or nullopt if there is none.
    if (!at.isValid() && order.createdAt) at = QDateTime::fromString(*order.createdAt, Qt::ISODateWithMs);
    if (!at.isValid()) return order.createdAt;
    // The offset is taken for the order's own instant, not for now, so an order from before a
    // daylight saving change keeps the offset valid at its time.
    const QDateTime local = at.toLocalTime();
    return at.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// An answer that cannot be read says nothing about whether the order was stored.
OrderOfflineResult unreadable(const QString& id, const std::exception& e) {
    Log::e(tag + QStringLiteral("order-offline failed [orderId=%1] — the answer could not be read").arg(id), e);
    return OrderOfflineUnknown{OutboundError{OutboundFailureClass::unknownOutcome, QStringLiteral("unknown_response"),
                                             QStringLiteral("order-offline answered with a body that cannot be read"),
                                             std::nullopt, std::nullopt}};
}

}  // namespace

OrderOutboundRemoteDataSource::OrderOutboundRemoteDataSource(OrdersApiClient& orders, LogsApiClient& logs,
                                                             WsRpcClient& rpc, const SyncSessionContext& session)
    : _orders(orders), _logs(logs), _rpc(rpc), _session(session) {}

// The order of the checks matters. The missing response must come first, the verdict check must
// precede the rules for single 4xx codes and for 5xx, and whatever is left at the end is terminal.
// A 502 page from a gateway is thus an unknown outcome, while a 500 carrying a back office verdict
// is retryable. The product import classes its failed calls here too.
OutboundError OrderOutboundRemoteDataSource::fromDio(const RequestFailure& failure) {
    const auto status = failure.status();
    const QString message = failure.error().isEmpty() ? QString::fromUtf8(failure.what()) : failure.error();
    if (!failure.response() || !status) {
        const bool timedOut = failure.kind() == RequestFailure::Kind::receiveTimeout ||
                              failure.kind() == RequestFailure::Kind::connectionTimeout ||
                              failure.kind() == RequestFailure::Kind::sendTimeout;
        return OutboundError{OutboundFailureClass::unknownOutcome,
                             timedOut ? QStringLiteral("timeout") : QStringLiteral("transport"), message, std::nullopt,
                             std::nullopt};
    }
    const std::optional<std::chrono::milliseconds> retryAfter = retryAfterOf(*failure.response());
    const int code = *status;
    const QString codeText = QString::number(code);
    // The server's answer to a request it may or may not have carried out: sent again later.
    if (code == 408)
        return {OutboundFailureClass::unknownOutcome, codeText, QStringLiteral("request timeout"), std::nullopt, retryAfter};
    // A proxy's or a gateway's page (HTML, text, nothing, or a 502/503/504 of any body) is no
    // verdict of the back office, whatever its status: the request may never have reached it, or
    // have been carried out behind it. Tried again, and settled first where that matters; only
    // the back office's own refusal ends an operation.
    if (!carriesBackOfficeVerdict(*failure.response()))
        return {OutboundFailureClass::unknownOutcome, codeText,
                QStringLiteral("HTTP %1 without a verdict of the back office").arg(code), std::nullopt, retryAfter};
    if (code == 429)
        return {OutboundFailureClass::retryable, codeText, QStringLiteral("too many requests"), std::nullopt, retryAfter};
    // The token interceptor has already tried a refresh: the session has to be renewed, the sale
    // stays in line until it is. A missing permission is shown and retried after a new login.
    if (code == 401)
        return {OutboundFailureClass::retryable, codeText, QStringLiteral("unauthorized — waiting for a new sign-in"),
                std::nullopt, retryAfter};
    if (code == 403)
        return {OutboundFailureClass::retryable, codeText, QStringLiteral("permission denied — waiting for a new sign-in"),
                std::nullopt, retryAfter};
    if (code >= 500)
        return {OutboundFailureClass::retryable, codeText, QStringLiteral("server error"), std::nullopt, retryAfter};
    // The refusal's message is the raw body, so the reason the back office wrote is not lost; the
    // exception's message stands in when the body is empty.
    const QByteArray body = failure.response()->body;
    return {OutboundFailureClass::terminal, codeText, body.isEmpty() ? message : QString::fromUtf8(body), std::nullopt,
            std::nullopt};
}

std::optional<OrderOfflineResult> OrderOutboundRemoteDataSource::offlineAnswerInBody(const RequestFailure& failure,
                                                                                     const QString& orderId) {
    if (orderId.isEmpty() || !failure.response()) return std::nullopt;
    const auto body = asJsonObject(failure.response()->body);
    if (!body) return std::nullopt;
    orders::CreateOfflineOrdersResponse response;
    try {
        response = fromJson<orders::CreateOfflineOrdersResponse>(*body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!response.data || !response.data->orders || response.data->orders->empty()) return std::nullopt;
    const auto& first = response.data->orders->front();
    // The body must name this very order and state a type. Otherwise a general error or an answer
    // about another order could settle this one; with nullopt the caller falls back to the status.
    if (!first.type || first.orderId != orderId) return std::nullopt;
    return fromOfflineResponse(response);
}

QCoro::Task<OrderOfflineResult> OrderOutboundRemoteDataSource::createOffline(OrderSnapshot order, bool skipOfd) {
    const QString id = order.id.value_or(QString());
    std::optional<orders::OfflineOrderRequest> request;
    try {
        // The request is built before anything is sent, in its own try: an order with a debt and
        // no customer fails here with a terminal local_validation error, since the same data would
        // fail the same way on every attempt.
        request = offlineOrderRequest(dbOrderToEntity(order), skipOfd, _session.deviceId());
    } catch (const OrderDebtWithoutCustomer& e) {
        Log::e(tag + QStringLiteral("order %1 carries a debt with no customer").arg(id), e);
        co_return OrderOfflineUnknown{OutboundError{OutboundFailureClass::terminal, QStringLiteral("local_validation"),
                                                    QString::fromUtf8(e.what()), std::nullopt, std::nullopt}};
    }
    std::optional<OrderOfflineResult> out;
    try {
        auto sending = _orders.orderOffline(QStringLiteral("HTTP"), std::move(*request));
        const orders::CreateOfflineOrdersResponse response = co_await sending;
        out = fromOfflineResponse(response);
    } catch (const RequestFailure& failure) {
        // The body is asked first, as the back office can state its verdict on an order under an
        // error status. Only when it says nothing about this order does the status decide, through
        // fromDio.
        if (auto verdict = offlineAnswerInBody(failure, id)) {
            Log::w(tag + QStringLiteral("order-offline stated its verdict under HTTP %1 [orderId=%2] — read from the "
                                        "body, not the status")
                             .arg(failure.status().value_or(0))
                             .arg(id));
            out = std::move(*verdict);
        } else {
            const QString note = failure.response()
                                     ? QStringLiteral("the backend answered %1 without stating a verdict on the order")
                                           .arg(failure.status().value_or(0))
                                     : QStringLiteral("no answer came back, the request may still have been committed — "
                                                      "the backend may already hold this order");
            Log::e(tag + QStringLiteral("order-offline failed [orderId=%1] — %2").arg(id, note), failure);
            out = OrderOfflineUnknown{fromDio(failure)};
        }
    } catch (const JsonDecodeError& e) {
        out = unreadable(id, e);
    } catch (const FormatException& e) {
        out = unreadable(id, e);
    } catch (const std::exception& e) {
        Log::e(tag + QStringLiteral("order-offline failed [orderId=%1]").arg(id), e);
        out = transport(e);
    }
    co_return std::move(*out);
}

Json OrderOutboundRemoteDataSource::editRequestOf(const OrderSnapshot& order, const OutboundOperation& operation,
                                                  const QString& lastDateTimeOnline) {
    const OrderDetailRecord detail = order.orderDetail.value_or(OrderDetailRecord{});
    // Every seller the order's lines carry, each once, in line order.
    Json sellers = Json::array();
    QStringList seen;
    for (const auto& line : detail.orderItems.value_or(std::vector<OrderItemRecord>{})) {
        for (const auto& seller : line.sellers.value_or(std::vector<OrderSellersRecord>{})) {
            const QString sellerId = seller.sellerId.value_or(QString());
            if (sellerId.isEmpty() || seen.contains(sellerId)) continue;
            seen << sellerId;
            sellers.push_back(sellerId.toStdString());
        }
    }
    // The list is never sent empty: with no seller on the lines it holds one empty string.
    if (sellers.empty()) sellers.push_back("");
    // A payment's id is made from the operation and the payment: every retry of this operation
    // names the same payments, so a retry after an unknown outcome cannot add a second one.
    const QUuid space = QUuid::fromString(QStringLiteral("{6f1d3c52-9a0e-4f7b-8d2c-3e5a7b9c1d04}"));
    Json payments = Json::array();
    const auto stored = detail.orderPayments.value_or(std::vector<OrderPaymentRecord>{});
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto& p = stored[i];
        // The index keeps two payments without an id apart. For operation "op1" the second stored
        // payment "p7" gives the seed "op1:1:p7", and a version 5 UUID is the same for the same
        // seed. The ids therefore hold only while the payments keep their stored order between
        // retries; another operation gets new ones.
        const QString seed = operation.operationId + u':' + QString::number(i) + u':' + p.id.value_or(QString());
        const QString paymentId = QUuid::createUuidV5(space, seed).toString(QUuid::WithoutBraces);
        const std::optional<QString> name = p.companyPaymentType ? p.companyPaymentType->name : std::nullopt;
        payments.push_back(Json{{"company_payment_type_id", orNull(p.companyPaymentTypeId)},
                                {"id", paymentId.toStdString()},
                                {"isGiftCard", false},
                                {"paid_amount", orNull(p.paidAmount)},
                                {"returned_amount", orNull(p.returnedAmount)},
                                {"name", orNull(name)},
                                {"company_payment_type", Json{{"name", orNull(name)}}}});
    }
    // A forced edit sends last_update as null; otherwise it carries the session's last online
    // time, which edit passes in.
    return Json{{"cashbox_id", orNull(detail.cashboxId)},
                {"comment", orNull(detail.comment)},
                {"created_at", orNull(instantWithOffset(order))},
                {"customer_id", orNull(detail.customerId)},
                {"sellers", sellers},
                {"order_payments", payments},
                {"user_id", orNull(detail.userId)},
                {"with_cashback", orNull(detail.withCashback)},
                {"last_update", order.forceEdit.value_or(false) ? Json(nullptr) : Json(lastDateTimeOnline.toStdString())}};
}

// Gives nullopt when the websocket is up and the caller may go on, or the finished result it must
// return. It runs before the HTTP call because the verdict of an edit or deletion arrives over the
// websocket: sent without one, the request could be carried out and its verdict missed.
QCoro::Task<std::optional<OrderOfflineResult>> OrderOutboundRemoteDataSource::heldUntilSocketIsUp(QString what) {
    auto waiting = _rpc.awaitTransport();
    const bool up = co_await waiting;
    if (up) co_return std::nullopt;
    Log::w(tag + QStringLiteral("the websocket is down, holding %1 until it can carry the answer").arg(what));
    co_return OrderOfflineResult{OrderOfflineUnknown{noNetwork()}};
}

QCoro::Task<OrderOfflineResult> OrderOutboundRemoteDataSource::edit(OrderSnapshot order, OutboundOperation operation) {
    const QString id = order.id.value_or(QString());
    const QString what = QStringLiteral("the edit of order ") + id;
    auto held = heldUntilSocketIsUp(what);
    if (auto h = co_await held) co_return std::move(*h);
    std::optional<OrderOfflineResult> out;
    try {
        auto sending = _orders.editOrder(id, editRequestOf(order, operation, _session.lastDateTimeOnline()));
        const BaseResponse accepted = co_await sending;
        // The HTTP answer only says the edit was taken in; its message is the correlation id to
        // listen for. The wait is bounded by verdictWait, 60 seconds unless changed.
        auto verdict = awaitWsAnswer(_rpc, accepted.message, QStringLiteral("editOrder"), what, verdictWait);
        const auto error = co_await verdict;
        out = fromWsAnswer(error);
    } catch (const RequestFailure& failure) {
        Log::e(tag + QStringLiteral("order edit failed [orderId=%1]").arg(id), failure);
        out = answeredOrUnknown(failure);
    } catch (const std::exception& e) {
        Log::e(tag + QStringLiteral("order edit failed [orderId=%1]").arg(id), e);
        out = transport(e);
    }
    co_return std::move(*out);
}

// Follows the same path as edit: websocket check, HTTP call, then the wait for the verdict. No
// order body is sent, so the id is all it needs.
QCoro::Task<OrderOfflineResult> OrderOutboundRemoteDataSource::remove(QString orderId) {
    const QString what = QStringLiteral("the deletion of order ") + orderId;
    auto held = heldUntilSocketIsUp(what);
    if (auto h = co_await held) co_return std::move(*h);
    std::optional<OrderOfflineResult> out;
    try {
        auto sending = _orders.deleteOrder(orderId);
        const BaseResponse accepted = co_await sending;
        auto verdict = awaitWsAnswer(_rpc, accepted.message, QStringLiteral("delete/order"), what, verdictWait);
        const auto error = co_await verdict;
        out = fromWsAnswer(error);
    } catch (const RequestFailure& failure) {
        Log::e(tag + QStringLiteral("order delete failed [orderId=%1]").arg(orderId), failure);
        out = answeredOrUnknown(failure);
    } catch (const std::exception& e) {
        Log::e(tag + QStringLiteral("order delete failed [orderId=%1]").arg(orderId), e);
        out = transport(e);
    }
    co_return std::move(*out);
}

// Needs no websocket: the log's verdict is the HTTP answer itself, so there is no check for the
// connection first.
QCoro::Task<OrderOfflineResult> OrderOutboundRemoteDataSource::uploadEposLog(OrderSnapshot order) {
    const QString id = order.id.value_or(QString());
    const OrderDetailRecord detail = order.orderDetail.value_or(OrderDetailRecord{});
    const OrderEposInfoRecord epos = order.eposInfo.value_or(OrderEposInfoRecord{});
    EposLogRequest request;
    request.shopId = detail.shopId;
    request.orderId = order.id;
    request.chequeId = detail.chequeId;
    request.terminalId = epos.terminalId;
    request.receiptSeq = epos.receiptSeq;
    request.shiftId = detail.cashboxHistoryId;
    request.qrCode = epos.qrCodeUrl;
    request.fiscalSign = epos.fiscalSign;
    request.userId = detail.userId;
    // The log's time is the one in eposInfo, not the order's own creation time.
    request.createdAt = epos.dateTime;
    std::optional<OrderOfflineResult> out;
    try {
        auto sending = _logs.addEposLog(std::move(request), QStringLiteral("HTTP"));
        // The answer's content is not used: a call that returns without throwing counts as
        // accepted.
        co_await sending;
        out = OrderOfflineAnswered{};
    } catch (const RequestFailure& failure) {
        Log::e(tag + QStringLiteral("epos log failed [orderId=%1]").arg(id), failure);
        out = answeredOrUnknown(failure);
    } catch (const std::exception& e) {
        Log::e(tag + QStringLiteral("epos log failed [orderId=%1]").arg(id), e);
        out = transport(e);
    }
    co_return std::move(*out);
}

}  // namespace marvo
