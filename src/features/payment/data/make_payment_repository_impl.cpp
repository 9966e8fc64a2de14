#include "features/payment/data/make_payment_repository_impl.h"

#include <chrono>
#include <exception>

#include "core/async/completer.h"
#include "core/async/detached.h"
#include "core/async/timer_source.h"
#include "core/async/with_timeout.h"
#include "core/database_sqlite/db_exception.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/epos/epos_api_clients.h"
#include "core/network/clients/epos/epos_failures.h"
#include "core/network/clients/orders/orders_api_client.h"
#include "core/network/errors/answer_lost.h"
#include "core/network/errors/api_exception.h"
#include "core/network/errors/server_error.h"
#include "core/network/http/http_types.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/ordered_json.h"
#include "features/till/public/fiscal_transaction_journal.h"
#include "features/payment/data/make_payment_db_client.h"
#include "features/payment/domain/payment_failures.h"
#include "core/services/localization/localization.h"
#include "shared/domain/payment_type_ids.h"
#include "features/till/public/discount_limit_errors.h"
#include "features/sync_engine/public/offline_order_request_mapper.h"
#include "shared/data/order_snapshot_entity_mapper.h"
#include "shared/domain/order_debt_without_customer.h"

namespace marvo {

namespace {

class PrecheckWaitOver : public std::runtime_error {
public:
    PrecheckWaitOver() : std::runtime_error("no answer within 8 s") {}
};

std::exception_ptr precheckWaitOver() { return std::make_exception_ptr(PrecheckWaitOver()); }

epos::EposTransactionRequest toDto(const EposTransactionEntity& tx) {
    epos::EposTransactionRequest out;
    out.externalId = tx.externalId;
    out.method = tx.method;
    out.companyName = tx.companyName;
    out.companyInn = tx.companyInn;
    out.staffName = tx.staffName;
    out.printerSize = tx.printerSize;
    for (const auto& item : tx.params.items) {
        epos::ItemDto dto;
        dto.discount = item.discount;
        dto.price = item.price;
        dto.barcode = item.barcode;
        dto.amount = item.amount;
        dto.vatPercent = item.vatPercent;
        dto.vat = item.vat.value_or(0);
        dto.name = item.name;
        dto.classCode = item.classCode;
        dto.label = item.label;
        dto.other = item.other.value_or(0);
        dto.packageCode = item.packageCode;
        out.params.items.push_back(dto);
    }
    out.params.receivedCash = tx.params.receivedCash;
    out.params.receivedCard = tx.params.receivedCard;
    out.params.paycheckNumber = tx.params.paycheckNumber;
    if (tx.refundInfo) {
        out.refundInfo = epos::RefundInfoDto{tx.refundInfo->terminalId, tx.refundInfo->receiptSeq,
                                             tx.refundInfo->dateTime, tx.refundInfo->fiscalSign};
    }
    return out;
}

// What a receipt of `tx` registers: its kind, its goods (each item as the module reads it), the
// money received and the receipt it refunds. The cashier's name and the company's are left out:
// another cashier paying the same cheque registers the same receipt.
QString contentOf(const EposTransactionEntity& tx) {
    const epos::EposTransactionRequest r = toDto(tx);
    using Json = nlohmann::ordered_json;
    const auto text = [](const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(); };
    Json items = Json::array();
    for (const auto& i : r.params.items)
        items.push_back({i.discount, i.price, text(i.barcode), i.amount, i.vatPercent, i.vat, text(i.name),
                         text(i.classCode), text(i.label), i.other, text(i.packageCode)});
    Json refund;
    if (r.refundInfo) refund = {text(r.refundInfo->terminalId), text(r.refundInfo->receiptSeq), text(r.refundInfo->fiscalSign)};
    const Json content = {text(r.method), items, r.params.receivedCash, r.params.receivedCard, refund};
    return QString::fromStdString(content.dump());
}

// Throws ReceiptRegisteredOtherwise when `known` went to the fiscal module with other content
// than `content` (none: the payment carries no transaction). An entry an earlier build journalled
// carries none and is taken as it is.
void requireRegisteredAs(const FiscalTransactionJournal::Entry& known, const std::optional<QString>& content) {
    if (!known.content || (content && *content == *known.content)) return;
    throw ReceiptRegisteredOtherwise(l10n(known.state == FiscalTransactionJournal::State::answered
                                              ? msgKey("MAKE_PAYMENT_RECEIPT_REGISTERED_OTHERWISE")
                                              : msgKey("MAKE_PAYMENT_RECEIPT_MAYBE_REGISTERED_OTHERWISE")));
}

}  // namespace

MakePaymentRepositoryImpl::MakePaymentRepositoryImpl(MakePaymentDbClient& db, EposTransactionsApiClient& epos,
                                                     FiscalTransactionJournal& journal, OrdersApiClient& orders,
                                                     LocalStorage& storage, TimerSource& timers)
    : _db(db), _epos(epos), _journal(journal), _orders(orders), _storage(storage), _timers(timers) {}

QCoro::Task<double> MakePaymentRepositoryImpl::getTotalOrderPrice(QString orderId) {
    auto read = _db.getTotalOrderPrice(std::move(orderId));
    const double total = co_await read;
    co_return total;
}

QCoro::Task<bool> MakePaymentRepositoryImpl::isOrderPaid(QString orderId) {
    auto read = _db.isOrderPaid(std::move(orderId));
    const bool paid = co_await read;
    co_return paid;
}

QCoro::Task<> MakePaymentRepositoryImpl::checkPayable(QString orderId) {
    auto check = _db.checkPayable(std::move(orderId));
    co_await std::move(check);
}

QCoro::Task<EposInfoEntity> MakePaymentRepositoryImpl::sendTransaction(EposTransactionEntity transaction) {
    const QString orderId = transaction.externalId.value_or(QString());
    const QString content = contentOf(transaction);
    if (!orderId.isEmpty()) {
        if (const auto known = _journal.find(orderId)) {
            // The module answers any request under this order with the receipt it registered
            // first: a cheque changed since is refused here, before the module is asked, and
            // never stored under a receipt of other goods or money.
            requireRegisteredAs(*known, content);
            // A receipt already registered for this order is used as it is: never a second one.
            if (known->state == FiscalTransactionJournal::State::answered) {
                Log::i(QStringLiteral("E-POS transaction of order %1 was registered before; its receipt is used").arg(orderId));
                co_return known->info.value_or(EposInfoEntity{});
            }
        }
        // Journalled before it leaves: after a crash the retry knows the transaction may exist and
        // sends it again under the same external id, which the service answers with that receipt.
        auto mark = _journal.markSent(orderId, content);
        co_await mark;
    }
    _db.fault("fiscal:before-send");
    const epos::EposTransactionRequest request = toDto(transaction);
    Log::i(QStringLiteral("E-POS transaction started"));
    std::optional<epos::EposTransactionResponse> answer;
    std::optional<ServerError> transport;
    QString transportMessage;
    bool inDoubt = false;
    for (int asked = 1; !answer && !transport && !inDoubt; ++asked) {
        try {
            auto send = _epos.sendTransaction(request);
            epos::EposTransactionResponse response = co_await send;
            answer = std::move(response);
        } catch (const RequestFailure& failure) {
            Log::e(QStringLiteral("E-POS request failed"), LogError(failure));
            if (failure.mayHaveLanded()) {
                // The module may have registered the receipt. It keeps one receipt per external
                // id, so asking again under the same one answers with that receipt and registers
                // no second: done once at once after a dropped connection. After a time-out (the
                // module took two minutes) or a second loss the cashier is told, and the next
                // press asks again the same way.
                using Kind = RequestFailure::Kind;
                const bool timedOut = failure.kind() == Kind::connectionTimeout || failure.kind() == Kind::sendTimeout ||
                                      failure.kind() == Kind::receiveTimeout;
                if (asked == 1 && !timedOut && !orderId.isEmpty()) {
                    Log::i(QStringLiteral("E-POS answer of order %1 was lost; asked again under the same external id").arg(orderId));
                    continue;
                }
                inDoubt = true;
                continue;
            }
            transport.emplace(failure);
            // The cashier reads why in the cashier's language, not the transport's words.
            transportMessage = fiscalServiceFailureMessage(failure);
        }
    }
    if (inDoubt) throw OutcomeUnknown(QStringLiteral("MAKE_PAYMENT_FISCAL_IN_DOUBT"));
    if (transport) throw ServerException(transportMessage, transport->code(), transport->statusCode());
    if (!answer->error) {
        Log::e(QStringLiteral("E-POS: no `error` flag in response, treating as connection error"));
        throw ServerException(fiscalServiceNoVerdictMessage());
    }
    if (*answer->error) {
        Log::e(QStringLiteral("E-POS rejected transaction"));
        // Refused: nothing is registered, a new attempt may be sent.
        if (!orderId.isEmpty()) {
            try {
                auto forget = _journal.forget(orderId);
                co_await forget;
            } catch (const std::exception& e) {
                Log::w(QStringLiteral("MakePaymentRepository: fiscal journal entry not removed"), LogError(e));
            }
        }
        throw ServerException(answer->message.value_or(QString()));
    }
    EposInfoEntity info;
    if (answer->info) {
        info.qrCodeUrl = answer->info->qrCodeUrl;
        info.fiscalSign = answer->info->fiscalSign;
        info.terminalId = answer->info->terminalId;
        info.receiptSeq = answer->info->receiptSeq;
        info.dateTime = answer->info->dateTime;
    }
    _db.fault("fiscal:answered");
    if (!orderId.isEmpty()) {
        try {
            auto mark = _journal.markAnswered(orderId, info, content);
            co_await mark;
        } catch (const std::exception& e) {
            // The receipt exists; a retry still asks under the same external id.
            Log::e(QStringLiteral("MakePaymentRepository: fiscal answer not journalled"), LogError(e));
        }
        _db.fault("fiscal:journalled");
    }
    co_return info;
}

QCoro::Task<bool> MakePaymentRepositoryImpl::paymentOutcome(QString orderId) {
    if (_writing.contains(orderId)) {
        auto ended = _writing.value(orderId).ended.future();
        co_await std::move(ended);
    }
    auto read = isOrderPaid(orderId);
    const bool paid = co_await read;
    co_return paid;
}

QCoro::Task<QString> MakePaymentRepositoryImpl::makePayment(MakePaymentRequest request) {
    const QString orderId = request.orderId;
    // A receipt the fiscal service already gave for this order belongs to it, even when this
    // attempt asked for none (the box was unticked on the retry): never a receipt tied to nothing,
    // and never to an order whose goods or money are no longer those it registered.
    if (!orderId.isEmpty()) {
        if (const auto known = _journal.find(orderId); known && known->state == FiscalTransactionJournal::State::answered) {
            try {
                requireRegisteredAs(*known, request.fiscalTransaction ? std::optional(contentOf(*request.fiscalTransaction))
                                                                      : std::nullopt);
            } catch (const ReceiptRegisteredOtherwise& e) {
                Log::e(QStringLiteral("MakePaymentRepository: order %1 no longer carries what its receipt registered").arg(orderId));
                throw DbException(QStringLiteral("make payment error: ") + e.text());
            }
            if (!request.eposInfo) {
                Log::i(QStringLiteral("MakePaymentRepository: order %1 is stored with the receipt registered before").arg(orderId));
                request.eposInfo = known->info.value_or(EposInfoEntity{});
            }
        }
    }
    // Known as running until it ends, whoever still waits for it (see paymentOutcome).
    const RunningWrite running{++_writes, Completer<void>()};
    _writing.insert(orderId, running);
    struct Ended {
        QHash<QString, RunningWrite>& writing;
        QString orderId;
        RunningWrite running;
        ~Ended() {
            if (writing.value(orderId).number == running.number) writing.remove(orderId);
            running.ended.complete();
        }
    } ended{_writing, orderId, running};
    auto write = _db.makePayment(std::move(request));
    const PaymentWritten written = co_await write;
    if (orderId.isEmpty() || !_journal.find(orderId)) co_return written.shortOf;
    try {
        auto forget = _journal.forget(orderId);
        co_await forget;
    } catch (const std::exception& e) {
        // Harmless: the order is paid, so nothing is sent for it again.
        Log::w(QStringLiteral("MakePaymentRepository: fiscal journal entry not removed"), LogError(e));
    }
    co_return written.shortOf;
}

QCoro::Task<std::optional<qint64>> MakePaymentRepositoryImpl::precheckOrder(QString comment, bool isReturn,
                                                                            QString orderId,
                                                                            PaymentTypeMap<double> payments,
                                                                            bool skipOfd, bool withoutCashback) {
    try {
        auto run = _precheck(std::move(comment), isReturn, orderId, std::move(payments), skipOfd, withoutCashback);
        const std::optional<qint64> code = co_await run;
        co_return code;
    } catch (const OrderDebtWithoutCustomer& e) {
        Log::e(QStringLiteral("order ") + orderId + QStringLiteral(" carries a debt with no customer"), LogError(e));
        throw;
    } catch (const RequestFailure& failure) {
        if (failure.kind() != RequestFailure::Kind::badResponse) {
            Log::e(QStringLiteral("order precheck failed"), LogError(failure));
            throw OrderPrecheckUnavailable();
        }
        const ServerError error(failure);
        const auto data = error.errorData();
        const std::optional<qint64> code = data ? data->code : std::nullopt;
        Log::e(QStringLiteral("order precheck returned ") + (code ? QString::number(*code) : QStringLiteral("null")),
               LogError(failure));
        if (!code) throw OrderPrecheckUnavailable();
        if (auto limit = toDiscountLimitException(*data)) throw *limit;
        co_return code;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("order precheck failed"), LogError(e));
        throw OrderPrecheckUnavailable();
    }
}

QCoro::Task<std::optional<qint64>> MakePaymentRepositoryImpl::_precheck(QString comment, bool isReturn, QString orderId,
                                                                        PaymentTypeMap<double> payments, bool skipOfd,
                                                                        bool withoutCashback) {
    auto read = _db.getOrder(orderId);
    const std::optional<OrderSnapshot> order = co_await read;
    if (!order) throw std::runtime_error("the order is not stored");
    const OrderEntity entity = dbOrderToEntity(order);
    const QString deviceId = _storage.deviceID();
    orders::OfflineOrderRequest registration = offlineOrderRequest(entity, skipOfd, deviceId);
    // A lost answer of either call fails the precheck (OrderPrecheckUnavailable) and nothing is
    // sent again until the cashier presses again, which is harmless: the back office keeps one
    // order per id (the queue sends the same order again once it is paid), and the precheck only
    // checks the payments.
    auto offline = withTimeout(_orders.orderOffline(QStringLiteral("HTTP"), std::move(registration)), std::chrono::milliseconds(kPrecheckWaitMs), _timers, precheckWaitOver);
    const orders::CreateOfflineOrdersResponse registered = co_await offline;
    Log::i(QStringLiteral("order registration for precheck: ") + QString::fromStdString(toJson(registered).dump()));

    const int precision = static_cast<int>(std::max<qint64>(_storage.retailPrecision(), 0));
    orders::OrderPrecheckRequest request;
    request.params.withCashback = Num(0);
    for (const auto& [type, amount] : payments) {
        if (isBalancePayment(type)) {
            request.params.withCashback = Num(amount);
            continue;
        }
        if (isDebtPayment(type)) continue;
        orders::OrderPrecheckPaymentRequest p;
        p.companyPaymentTypeId = type.id.value_or(QString());
        p.paidAmount = Num(FormatNumber::roundUp(amount * (isReturn ? -1 : 1), precision));
        p.returnedAmount = type.returnedAmount.value_or(Num(0));
        request.params.payments.push_back(p);
    }
    request.params.skipOfd = skipOfd;
    request.params.withoutCashback = withoutCashback;
    request.params.comment = comment;
    auto precheck = withTimeout(_orders.orderPrecheck(orderId, std::move(request)), std::chrono::milliseconds(kPrecheckWaitMs), _timers, precheckWaitOver);
    co_await precheck;
    co_return std::nullopt;
}

QCoro::Task<CustomerEntity> MakePaymentRepositoryImpl::getCustomer(QString customerId) {
    auto read = _db.getCustomer(std::move(customerId));
    const std::optional<CustomerSnapshot> stored = co_await read;
    CustomerEntity out;
    if (stored) {
        out.id = stored->id;
        out.firstName = stored->firstName;
        out.lastName = stored->lastName;
        if (stored->phoneNumbers)
            out.phoneNumbers = std::vector<QString>(stored->phoneNumbers->begin(), stored->phoneNumbers->end());
        if (stored->balance) out.balance = Num(*stored->balance);
        out.loyaltyProgramLevelId = stored->loyaltyProgramLevelId;
    }
    co_return out;
}

QCoro::Task<CustomerDebtEntity> MakePaymentRepositoryImpl::getClientDebt(QString customerId) {
    auto read = _db.getCustomerDebtDetails(std::move(customerId));
    const ClientDebtSummary summary = co_await read;
    CustomerDebtEntity out;
    out.totalUnpaidDebtsCount = 0;
    out.totalActiveDebtAmount = Num(summary.totalActiveDebtAmount);
    out.lastDebtAmount = Num(summary.lastDebtAmount);
    out.lastRepaymentDate = summary.lastRepaymentDate;
    co_return out;
}

QCoro::Task<> MakePaymentRepositoryImpl::checkDebtOrder(QString orderId) {
    auto check = _db.checkDebtOrder(std::move(orderId));
    co_await check;
}

QCoro::Task<> MakePaymentRepositoryImpl::searchGiftCard(QString) {
    throw std::runtime_error("searchGiftCard is not implemented");
    co_return;
}

}  // namespace marvo
