/*
 * Drives the sales API clients against a fake back office and checks both directions of the
 * exchange: the request that reached the server and a value decoded from its answer. A table holds
 * one row per call, and a single parameterised test registers the row's answer, runs its coroutine
 * and compares what the server recorded. The small coroutines above the table make the calls and
 * reduce each answer to one string, so that unrelated response types fit the same row type.
 * Separate tests at the end cover path escaping, empty answers, error answers and keys of an
 * unexpected type.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/clients/customers/customers_api_client.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/network/clients/loyalty/loyalty_api_client.h"
#include "core/network/clients/marvo_pay/marvo_pay_api_client.h"
#include "core/network/clients/orders/orders_api_client.h"
#include "core/network/clients/receipts/cheques_api_client.h"
#include "core/network/http/http_client.h"
#include "core/services/logging/log.h"
#include "sales_fixtures.h"
#include "support/back_office_api.h"
#include "support/fake_back_office.h"
#include "support/network_fakes.h"
#include "support/run_sync.h"

namespace marvo::test {
namespace {

// The session's transport against the fake back office, with every sales client on it.
struct Sales : BackOfficeApi {
    // The base class is constructed before these members, so client and urls are ready when the
    // initialisers run. The clients share that one transport.
    OrdersApiClient orders{*client, urls.baseUrlFor()};
    MarvoPayApiClient marvoPay{*client, urls.baseUrlFor()};
    CustomersApiClient customers{*client, urls.baseUrlFor()};
    DebtsApiClient debts{*client, urls.baseUrlFor()};
    ChequesApiClient cheques{*client, urls.baseUrlFor()};
    LoyaltyApiClient loyalty{*client, urls.baseUrlFor()};
};

// Decodes as UTF-8 because some arguments, such as the customer and shop names, are Cyrillic and
// would be garbled by a Latin-1 conversion.
QString qs(const char* text) { return QString::fromUtf8(text); }

// Used both to make the upload and to build the expected body, so every value set here is fixed. A
// generated id or the current time would make the two calls differ and fail the comparison.
orders::OfflineOrderRequest anUpload() {
    orders::OfflineOrderDto order;
    order.orderId = qs("0b9d6f2e-5a41-4c7e-9b1d-2f3e4a5b6c7d");
    order.orderType = qs("SALE");
    order.customerId = qs("cu-1");
    order.userId = qs("u-5f4e3d2c");
    order.totalPrice = 187000;
    order.debt.amount = 37000;
    return {{order}, qs("3f2b8c1e-0a4d-4e8f-9b2a-7c6d5e4f3a21")};
}

// One row per endpoint: the call, what the server must see (method, path, query in order, body)
// and one value of the decoded answer.
struct EndpointCase {
    // Also becomes the last part of the test's name, so it must be unique in the table and use
    // only letters, digits and underscores.
    const char* name;
    const char* method;
    const char* path;   // as routed, without "/api"
    const char* query;  // as sent, percent-encoded, in order
    // Body and answer are functions so that fixtures are loaded while a test runs and not during
    // static initialisation of the table. A null body makes the test require that nothing was
    // sent.
    std::function<Json()> body;  // null: no body
    std::function<Json()> answer;
    // Returns one decoded value as text, or "done" where the call gives nothing to read; the
    // result is compared with decoded.
    std::function<QCoro::Task<QString>(Sales&)> call;
    const char* decoded;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const EndpointCase& c, std::ostream* os) { *os << c.name; }

Json fixture(const char* name) { return salesFixture(QString::fromLatin1(name)); }
Json message(const char* text) { return Json{{"message", text}}; }

// Reads the order id out of the nested answer. The expected text equals the id set in anUpload,
// but it comes from the fixture, so the decoding is what is checked here.
QCoro::Task<QString> uploadOrder(Sales& s) {
    auto answer = co_await s.orders.orderOffline(qs("HTTP"), anUpload());
    co_return answer.data->orders->front().orderId.value_or(QString());
}
// Shared by the call and by the expected body. The explicit null matters: last_update has to reach
// the server as null, not vanish from the body.
Json anEdit() { return Json{{"cashbox_id", "cb-01"}, {"last_update", nullptr}}; }

QCoro::Task<QString> editOrder(Sales& s) {
    Json body = anEdit();
    auto answer = co_await s.orders.editOrder(qs("o-1"), std::move(body));
    co_return *answer.message;
}
QCoro::Task<QString> deleteOrder(Sales& s) {
    auto answer = co_await s.orders.deleteOrder(qs("o-1"));
    co_return *answer.message;
}
// The three nullopt arguments must leave no trace in the query: the row expects no start_date,
// end_date or last_update, not even as empty keys.
QCoro::Task<QString> searchFirstPass(Sales& s) {
    auto answer = co_await s.orders.searchOrders(qs("c1"), 1, 100, std::nullopt, std::nullopt, std::nullopt, qs("true"));
    co_return QString::number(*answer.count);
}
// Fills the arguments that the first pass leaves out. The space and colons of the cursor are
// escaped, so "10:00:00" after the date is sent as "%2010%3A00%3A00".
QCoro::Task<QString> searchWithCursor(Sales& s) {
    auto answer = co_await s.orders.searchOrders(qs("c1"), 2, 100, qs("2026-12-01"), qs("2026-12-14"),
                                                 qs("2026-12-14 10:00:00"), qs("true"));
    co_return *answer.ordersSortedByDateList->front().orders->front().orderNumber;
}
QCoro::Task<QString> ordersCache(Sales& s) {
    auto answer = co_await s.orders.getOrdersCache();
    co_return *answer.message;
}
// Joins prefix and sequence so that a single expected string, "K7154", covers both fields.
QCoro::Task<QString> orderPrefix(Sales& s) {
    auto answer = co_await s.orders.getOrderPrefix(qs("3f2b8c1e-0a4d-4e8f-9b2a-7c6d5e4f3a21"));
    co_return *answer.prefix + QString::number(*answer.sequence);
}
// Nothing is read from the answer. The row replies with an arbitrary status and a number as data,
// so reaching "done" shows that the call does not depend on the shape of the reply.
QCoro::Task<QString> precheck(Sales& s) {
    orders::OrderPrecheckRequest request;
    request.params.payments.push_back({qs("cpt-card"), 187000, 0});
    request.params.withCashback = 0;
    co_await s.orders.orderPrecheck(qs("o-1"), request);
    co_return qs("done");
}
QCoro::Task<QString> createInvoice(Sales& s) {
    marvo_pay::MarvoPayInvoiceRequest request;
    request.orderId = qs("o-1");
    request.shopId = qs("s-chilonzor");
    request.amount = 187000;
    request.withOfd = false;
    auto answer = co_await s.marvoPay.createInvoice(request);
    co_return answer.data->uuid;
}
// Checks two fields at once: "success18700000" is the status followed by the amount in coins,
// which is 100 times the 187000 used in the invoice request.
QCoro::Task<QString> invoiceStatus(Sales& s) {
    auto answer = co_await s.marvoPay.getInvoiceStatus(qs("5c1e7a9b-0d2f-4e3a-8b6c-9d0e1f2a3b4c"));
    co_return answer.status + QString::number(answer.amountCoins);
}
// Sends a POST without a body, so its row has a null body and the test expects an empty one.
QCoro::Task<QString> startSync(Sales& s) {
    co_await s.marvoPay.startSync(qs("5c1e7a9b"));
    co_return qs("done");
}
QCoro::Task<QString> scanPay(Sales& s) {
    marvo_pay::MarvoPayScanPayRequest request{qs("5c1e7a9b"), qs("880011223344")};
    auto answer = co_await s.marvoPay.scanPay(request);
    co_return enumText(*answer.status);
}
// Reads the second shop, which the row expects to be inactive.
QCoro::Task<QString> qrShops(Sales& s) {
    auto answer = co_await s.marvoPay.getMarvoPayShops();
    co_return enumText(*answer.shops->at(1).status);
}
// The four empty trailing fields are expected to be absent from the JSON, unlike the precheck and
// customer requests, whose unset fields are sent as null.
QCoro::Task<QString> onboarding(Sales& s) {
    marvo_pay::MarvoPayOnboardingRequest request;
    request.shops.push_back({qs("s-chilonzor"), qs("ACTIVE"), qs("mc-3321"), {}, {}, {}, {}});
    co_await s.marvoPay.putMarvoPayOnboarding(request);
    co_return qs("done");
}
// The expected count is 1342 although the page carries a single customer, so count has to come
// from its own field and not from the number of rows.
QCoro::Task<QString> customersFirstPass(Sales& s) {
    auto answer = co_await s.customers.getCustomers(1, 1, std::nullopt);
    co_return QString::number(*answer.count);
}
QCoro::Task<QString> customersWithCursor(Sales& s) {
    auto answer = co_await s.customers.getCustomers(3, 500, qs("2026-12-14 10:00:00"));
    co_return *answer.customers.front().lastUpdateDate;
}
// Sets only some of the fields; the row expects the others as explicit nulls. The Cyrillic names
// also check that text survives the trip as UTF-8.
QCoro::Task<QString> createCustomer(Sales& s) {
    customers::CreateCustomerRequest request;
    request.id = qs("cu-9");
    request.firstName = qs("Дилноза");
    request.shopId = qs("s-chilonzor");
    request.registeredShop = customers::RegisteredShopDto{qs("s-chilonzor"), qs("Чиланзар")};
    auto answer = co_await s.customers.createCustomer(request);
    co_return *answer.message;
}
QCoro::Task<QString> customersCache(Sales& s) {
    auto answer = co_await s.customers.getCustomersCache();
    co_return *answer.message;
}
// The arguments are limit, then page. The row still expects with_transactions=true, which is not
// passed here and so comes from the default.
QCoro::Task<QString> debtsFirstPass(Sales& s) {
    auto answer = co_await s.debts.getDebts(100, 1);
    co_return QString::number(*answer.count);
}
QCoro::Task<QString> debtsWithCursor(Sales& s) {
    auto answer = co_await s.debts.getDebts(500, 2, true, qs("2026-12-14 10:00:00"));
    co_return *answer.data.at(1).deletedAt;
}
QCoro::Task<QString> debtDetails(Sales& s) {
    auto answer = co_await s.debts.getDebtDetails(qs("debt-77"));
    co_return *answer.transactions.front().id;
}
// The payment's empty third field is expected on the wire as a null company_payment_type_id, and
// the unset comment and repayment_date as nulls too.
QCoro::Task<QString> updateDebt(Sales& s) {
    debts::UpdateClientDebtRequest request;
    request.amount = 37000;
    request.customerId = qs("cu-1");
    debts::UpdatedTransactionDto transaction;
    transaction.transactionId = qs("tr-1");
    transaction.payments.push_back({qs("dp-1"), 10000, {}});
    request.transactions = std::vector{transaction};
    auto answer = co_await s.debts.updateDebt(qs("debt-77"), request);
    co_return *answer.message;
}
// The expected body also contains finances_active with 0, which is not set here, so the request
// type or its serialisation has to supply it.
QCoro::Task<QString> repayDebt(Sales& s) {
    debts::PaymentForDebtRequest request;
    request.amount = 10000;
    request.shopId = qs("s-chilonzor");
    request.payments.push_back({10000, qs("cpt-cash")});
    auto answer = co_await s.debts.makePaymentForDebt(qs("debt-77"), request);
    co_return *answer.message;
}
QCoro::Task<QString> bulkRepay(Sales& s) {
    debts::BulkRepaymentRequest request;
    request.customerId = qs("cu-1");
    request.payments.push_back({27000, qs("cpt-cash")});
    auto answer = co_await s.debts.bulkRepayDebts(request);
    co_return *answer.message;
}
// The arguments give limit 10 before page 2, while the query is expected with page first. A null
// search string is still sent, as "search=" with no value. The count keeps its decimal form when
// turned into text, hence "12.0".
QCoro::Task<QString> debtorsPicker(Sales& s) {
    auto answer = co_await s.debts.getCustomersWithDebtList(true, 10, 2, QString());
    co_return answer.count->toString();
}
QCoro::Task<QString> debtStatus(Sales& s) {
    auto answer = co_await s.debts.getCustomerDebtStatus(qs("cu-1"));
    co_return QString::number(*answer.totalUnpaidDebtsCount);
}
QCoro::Task<QString> cheques(Sales& s) {
    auto answer = co_await s.cheques.getCheques(qs("c1"), 1000);
    co_return *answer.cheques->front().id;
}
QCoro::Task<QString> loyaltyProgram(Sales& s) {
    auto answer = co_await s.loyalty.getLoyaltyProgram();
    co_return *answer.loyaltyProgramLevels->back().name;
}

// Rows are listed as name, method, path, query, body, answer, call, decoded. Where the answer is
// just a message, most rows use their own "corr-" text, so a value taken from another row's reply
// would not match.
const EndpointCase endpointCases[] = {
    {"orderOffline", "POST", "/v2/order-offline", "Marvo-Response-Channel=HTTP", [] { return toJson(anUpload()); },
     [] { return fixture("create_offline_orders_response.json"); }, uploadOrder,
     "0b9d6f2e-5a41-4c7e-9b1d-2f3e4a5b6c7d"},
    {"editOrder", "PUT", "/v2/order/o-1", "", anEdit,
     [] { return message("corr-11"); }, editOrder, "corr-11"},
    {"deleteOrder", "DELETE", "/v2/order/o-1", "", nullptr, [] { return message("corr-12"); }, deleteOrder, "corr-12"},
    {"searchOrdersFirstPass", "GET", "/v3/order-search", "company_id=c1&page=1&limit=100&with_deleted=true", nullptr,
     [] { return fixture("order_search_response.json"); }, searchFirstPass, "2"},
    {"searchOrdersWithDatesAndCursor", "GET", "/v3/order-search",
     "company_id=c1&page=2&limit=100&start_date=2026-12-01&end_date=2026-12-14&last_update=2026-12-14%2010%3A00%3A00"
     "&with_deleted=true",
     nullptr, [] { return fixture("order_search_response.json"); }, searchWithCursor, "K7-000154"},
    {"getOrdersCache", "GET", "/v2/order-by-date-with-items/cache", "", nullptr, [] { return message("corr-13"); },
     ordersCache, "corr-13"},
    {"getOrderPrefix", "GET", "/v1/order-number-prefix/3f2b8c1e-0a4d-4e8f-9b2a-7c6d5e4f3a21", "", nullptr,
     [] { return fixture("prefix_response.json"); }, orderPrefix, "K7154"},
    {"orderPrecheck", "POST", "/v1/order-precheck/o-1", "",
     [] {
         return Json::parse(R"({"params":{"payments":[{"company_payment_type_id":"cpt-card","paid_amount":187000,
             "returned_amount":0}],"with_cashback":0,"skip_ofd":null,"without_cashback":null,"comment":null}})");
     },
     [] { return Json{{"status", "whatever"}, {"data", 1}}; }, precheck, "done"},
    {"createInvoice", "POST", "/v1/marvo-pay/invoice", "Marvo-Response-Channel=HTTP",
     [] {
         // The flag skip_order_existance is not set by createInvoice, yet it must be sent as true.
         return Json::parse(R"({"order_id":"o-1","shop_id":"s-chilonzor","amount":187000,"with_ofd":false,
             "skip_order_existance":true})");
     },
     [] { return fixture("marvo_pay_invoice_response.json"); }, createInvoice, "5c1e7a9b-0d2f-4e3a-8b6c-9d0e1f2a3b4c"},
    {"getInvoiceStatus", "GET", "/v1/marvo-pay/invoice/5c1e7a9b-0d2f-4e3a-8b6c-9d0e1f2a3b4c", "", nullptr,
     [] { return fixture("marvo_pay_invoice_status.json"); }, invoiceStatus, "success18700000"},
    {"startSync", "POST", "/v1/marvo-pay/invoice/5c1e7a9b/start-sync", "Marvo-Response-Channel=HTTP", nullptr,
     [] { return Json::object(); }, startSync, "done"},
    {"scanPay", "POST", "/v1/marvo-pay/invoice/scanpay", "Marvo-Response-Channel=HTTP",
     [] { return Json{{"invoice_id", "5c1e7a9b"}, {"code", "880011223344"}}; },
     [] { return fixture("marvo_pay_scan_pay_response.json"); }, scanPay, "MarvoPayScanStatus.success"},
    {"getMarvoPayShops", "GET", "/v1/marvo-pay/onboarding", "", nullptr,
     [] { return fixture("marvo_pay_shops_response.json"); }, qrShops, "MarvoPayShopStatusDto.inactive"},
    {"putMarvoPayOnboarding", "PUT", "/v1/marvo-pay/onboarding", "",
     [] { return Json::parse(R"({"shops":[{"shop_id":"s-chilonzor","status":"ACTIVE","multicard_store_id":"mc-3321"}]})"); },
     [] { return Json::object(); }, onboarding, "done"},
    // A page of one, as asked (a longer page is refused before it is read).
    {"getCustomersFirstPass", "GET", "/v1/customer", "page=1&limit=1", nullptr,
     [] {
         Json page = fixture("customers_response.json");
         // Removes the customer at index 1 and leaves the count field alone, so the decoded total
         // is still 1342.
         page["customers"].erase(1);
         return page;
     },
     customersFirstPass, "1342"},
    {"getCustomersWithCursor", "GET", "/v1/customer", "page=3&limit=500&last_update_date=2026-12-14%2010%3A00%3A00",
     nullptr, [] { return fixture("customers_response.json"); }, customersWithCursor, "2026-12-14 10:22:00"},
    {"createCustomer", "POST", "/v1/customer", "",
     [] {
         return Json::parse(R"({"id":"cu-9","date_of_birth":null,"email_notification":null,"first_name":"Дилноза",
             "gender":null,"last_name":null,"middle_name":null,"phone_notification":null,"phone_numbers":null,
             "sms_notification":null,"social_network_notification":null,"shop_id":"s-chilonzor",
             "registered_shop":{"id":"s-chilonzor","name":"Чиланзар"}})");
     },
     [] { return message("corr-14"); }, createCustomer, "corr-14"},
    {"getCustomersCache", "GET", "/v1/customer/cache", "", nullptr, [] { return message("corr-15"); }, customersCache,
     "corr-15"},
    {"getDebtsFirstPass", "GET", "/v1/debt", "limit=100&page=1&with_transactions=true", nullptr,
     [] { return fixture("client_debts_response.json"); }, debtsFirstPass, "57"},
    {"getDebtsWithCursor", "GET", "/v1/debt",
     "limit=500&page=2&with_transactions=true&last_update=2026-12-14%2010%3A00%3A00", nullptr,
     [] { return fixture("client_debts_response.json"); }, debtsWithCursor, "2026-12-12 08:00:00"},
    {"getDebtDetails", "GET", "/v1/debt/debt-77", "", nullptr,
     [] { return fixture("client_debts_response.json").at("data").at(0); }, debtDetails, "tr-1"},
    {"updateDebt", "PUT", "/v1/debt/debt-77", "",
     [] {
         return Json::parse(R"({"amount":37000,"comment":null,"customer_id":"cu-1","repayment_date":null,
             "transactions":[{"transaction_id":"tr-1","payments":[{"id":"dp-1","amount":10000,
             "company_payment_type_id":null}]}]})");
     },
     [] { return message("corr-16"); }, updateDebt, "corr-16"},
    {"makePaymentForDebt", "POST", "/v1/debt/debt-77", "",
     [] {
         return Json::parse(R"({"amount":10000,"shop_id":"s-chilonzor","finances_active":0,
             "payments":[{"amount":10000,"company_payment_type_id":"cpt-cash"}]})");
     },
     [] { return message("ok"); }, repayDebt, "ok"},
    {"bulkRepayDebts", "POST", "/v1/bulk-repay-debts", "",
     [] { return Json::parse(R"({"customer_id":"cu-1","payments":[{"amount":27000,"company_payment_type_id":"cpt-cash"}]})"); },
     [] { return message("ok"); }, bulkRepay, "ok"},
    {"getCustomersWithDebtList", "GET", "/v1/customers-list", "has_debt=true&page=2&limit=10&search=", nullptr,
     [] { return fixture("customers_with_debts_response.json"); }, debtorsPicker, "12.0"},
    {"getCustomerDebtStatus", "GET", "/v1/customer-debt/cu-1", "", nullptr,
     [] { return fixture("customer_debt_status.json"); }, debtStatus, "2"},
    {"getCheques", "GET", "/v1/cheque", "company_id=c1&limit=1000", nullptr,
     [] { return fixture("cheque_response.json"); }, cheques, "ch-default"},
    {"getLoyaltyProgram", "GET", "/v1/loyalty-program", "", nullptr, [] { return fixture("loyalty_program.json"); },
     loyaltyProgram, "Gold"},
};

class SalesEndpoints : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(SalesEndpoints, sendTheRequestAndReadTheAnswer) {
    const EndpointCase& c = GetParam();
    // A fresh server for every row keeps the request list empty at the start, which is what lets
    // the size check below demand exactly one request.
    Sales s;
    // Must come before the call, since the server needs the route when the request arrives. The
    // status is left at its default.
    s.server.json(c.method, QString::fromLatin1(c.path), c.answer());
    EXPECT_EQ(runSync(c.call(s)), QString::fromUtf8(c.decoded));

    // An assertion that stops the test, because front() on an empty list is undefined. It also
    // catches a client that sends the request twice.
    ASSERT_EQ(s.server.allRequests().size(), 1U);
    const SeenRequest& seen = s.server.allRequests().front();
    EXPECT_EQ(seen.method, QByteArray(c.method));
    EXPECT_EQ(seen.path, QString::fromLatin1(c.path));
    // Compared as encoded text, so both the order of the parameters and their escaping have to
    // match; the same pairs in another order would fail.
    EXPECT_EQ(seen.query.toString(QUrl::FullyEncoded), QString::fromLatin1(c.query));
    if (c.body) {
        EXPECT_EQ(seen.header("Content-Type"), QByteArray("application/json"));
        // Comparing dumps is stricter than comparing values: a missing key differs from a null
        // one, and 10000 differs from 10000.0. Line breaks in the raw strings of the table do not
        // matter, as parsing discards them.
        EXPECT_EQ(seen.json().dump(), c.body().dump());
    } else {
        EXPECT_TRUE(seen.body.isEmpty());
    }
}

// The generator names each case after its row, giving for example
// SalesApi/SalesEndpoints.sendTheRequestAndReadTheAnswer/editOrder, which can be used as a test
// filter.
INSTANTIATE_TEST_SUITE_P(SalesApi, SalesEndpoints, ::testing::ValuesIn(endpointCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Looks for the text anywhere in a message but needs the exact level. It tells only that such an
// entry exists in the history, not how many there are or when they were written.
bool logged(LogLevel level, const QString& text) {
    const auto& history = Log::viewer().history();
    return std::any_of(history.begin(), history.end(), [&](const LogEntry& entry) {
        return entry.level == level && entry.message.contains(text);
    });
}

// An id containing "/" and "?" would, if inserted raw, add a path segment and start a query. It
// has to leave the client as "a%2Fb%3Fc".
TEST(SalesApi, pathParametersStayOneSegment) {
    Sales s;  // no route: the 404 failure carries the request as sent
    try {
        runSync(s.orders.deleteOrder(qs("a/b?c")));
        FAIL() << "an unknown order was deleted";
    } catch (const RequestFailure& failure) {
        EXPECT_EQ(failure.request().path, qs("/v2/order/a%2Fb%3Fc"));
    }
    ASSERT_EQ(s.server.allRequests().size(), 1U);
    EXPECT_EQ(s.server.allRequests().front().path, qs("/v2/order/a/b?c"));  // the fake shows it decoded
    // Had the question mark gone out unescaped, "c" would have arrived here as the query.
    EXPECT_TRUE(s.server.allRequests().front().query.isEmpty());
}

// Both routes give status 200 with no body. The outcome differs because the loyalty call has to
// decode a program from it, while startSync returns nothing to its caller.
TEST(SalesApi, emptyAnswerFailsDecodingWithTheParseLogLineWhileAnAnswerlessCallSucceeds) {
    Sales s;
    Log::init();
    s.server.route("GET", QStringLiteral("/v1/loyalty-program"), [](const SeenRequest&) { return FakeReply{200, {}}; });
    s.server.route("POST", QStringLiteral("/v1/marvo-pay/invoice/i-1/start-sync"),
                   [](const SeenRequest&) { return FakeReply{200, {}}; });
    EXPECT_THROW(runSync(s.loyalty.getLoyaltyProgram()), JsonDecodeError);
    EXPECT_TRUE(logged(LogLevel::error, QStringLiteral("API parse error (payload omitted)")));
    EXPECT_NO_THROW(runSync(s.marvoPay.startSync(qs("i-1"))));
}

// Sends a complete upload answer with status 422 and checks that the failure carries the status
// and body through, so a caller can still decode them.
TEST(SalesApi, errorAnswerReachesTheCallerUnchanged) {
    Sales s;
    const Json verdict = fixture("create_offline_orders_response.json");
    s.server.json("POST", QStringLiteral("/v2/order-offline"), verdict, 422);
    try {
        runSync(s.orders.orderOffline(qs("HTTP"), anUpload()));
        // Reached only if no exception was thrown; FAIL records the failure and returns from the
        // test.
        FAIL() << "a 422 answer did not fail the upload";
    } catch (const RequestFailure& failure) {
        EXPECT_EQ(failure.kind(), RequestFailure::Kind::badResponse);
        EXPECT_EQ(failure.status(), 422);
        // The outbound synchronisation reads the verdict from the error body itself.
        ASSERT_TRUE(failure.response().has_value());
        // Decodes the body kept in the failure with the type used for a normal upload answer. The
        // check above must pass first, because the response is optional.
        const auto body = fromJson<orders::CreateOfflineOrdersResponse>(parseJsonBody(failure.response()->body));
        EXPECT_EQ(body.data->orders->front().type, orders::CreateOfflineOrderType::fail);
    }
}

// The number 5 stands where mac_address would be text. The call must still succeed, and the bad
// key must show up only as a warning.
TEST(SalesApi, wronglyTypedUnusedKeyReadOnTheWorkerIsLoggedOnTheEventLoop) {
    Sales s;
    Log::init();
    s.server.json("GET", QStringLiteral("/v1/order-number-prefix/dev-1"),
                  Json{{"company_id", "c1"}, {"mac_address", 5}, {"prefix", "K7"}, {"sequence", 12.9}});
    const orders::PrefixResponse answer = runSync(s.orders.getOrderPrefix(qs("dev-1")));
    EXPECT_EQ(answer.prefix, qs("K7"));
    // The fraction is cut off, not rounded: 12.9 becomes 12, where rounding would give 13.
    EXPECT_EQ(answer.sequence, 12);
    // The warning may be written after the answer has been returned, so the test waits for it; a
    // single immediate look at the history could miss it.
    EXPECT_TRUE(waitUntil([] {
        return logged(LogLevel::warning, QStringLiteral("API decode: ignored keys of an unexpected type: mac_address"));
    }));
}

}  // namespace
}  // namespace marvo::test
