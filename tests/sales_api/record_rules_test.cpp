/*
 * Pins the exact JSON that request records produce and the rules by which single keys are read and
 * written back, then checks a few text helpers. One table builds records in lambdas and compares
 * their toJson output with an expected text; the other sends small documents through roundTrip and
 * drops unmentioned nulls before comparing. Both parse the expected text and compare dumps, so
 * blanks in the literals are free while key order and 12 against 12.0 still count. The closing
 * tests cover log texts, masking of card numbers and the choice of a cheque logo and its file
 * name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <ostream>
#include <string>

#include "core/network/clients/customers/customer_records.h"
#include "core/network/clients/debts/debt_records.h"
#include "core/network/clients/marvo_pay/marvo_pay_records.h"
#include "core/network/clients/orders/create_offline_orders_response.h"
#include "core/network/clients/orders/offline_order_request.h"
#include "core/network/clients/orders/order_requests.h"
#include "core/network/clients/orders/order_responses.h"
#include "core/network/clients/receipts/cheque_records.h"
#include "sales_fixtures.h"

namespace marvo::test {
namespace {

// Reads the literal as UTF-8, which the Cyrillic names in the tables need; a Latin-1 conversion
// would turn each byte into a character of its own.
QString qs(const char* text) { return QString::fromUtf8(text); }

// Baseline for the sale and debt cases, returned by value so that each case changes its own copy.
// It sets no customer, lines or debt amount; the debt cases add what they need, and the first row
// shows how the unset fields are written.
orders::OfflineOrderDto aSale() {
    orders::OfflineOrderDto order;
    order.orderId = qs("o-1");
    order.orderNumber = qs("K7-000155");
    order.orderType = qs("SALE");
    order.createdAt = qs("2026-12-14 10:30:00");
    order.deleted = false;
    order.cashboxId = qs("cb-01");
    order.totalPrice = 42000;
    order.shopId = qs("s-chilonzor");
    order.userId = qs("u-5f4e3d2c");
    order.withCashback = 0;
    order.soldAt = qs("2026-12-14 10:30:00");
    order.skipOfd = false;
    return order;
}

// The request records as the server must receive them: every key in order, null written unless a
// key is left out when null, fixed values always present.
struct WriteCase {
    const char* name;
    // Building is delayed until the test runs, so an exception is reported against its own case.
    // The lambda may return just a part of the request when the case is about that part.
    std::function<Json()> written;
    // Parsed and dumped again before the comparison, so line breaks are free, but 0 and 0.0 differ
    // and so do two orders of the same keys.
    const char* expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// The rows fix which unset fields are written as null, which as an empty list and which are left
// out. In the first one the unset comment appears as null, while neither order_items nor debt
// appears at all. Changing one of these forms changes what the server receives.
const WriteCase writeCases[] = {
    {"saleWithoutLinesWritesNoItemKeysButNullComment",
     [] { return toJson(aSale()); },
     R"({"order_id":"o-1","order_number":"K7-000155","order_type":"SALE","created_at":"2026-12-14 10:30:00",
         "customer_id":null,"deleted":false,"return_order_id":null,"cashbox_id":"cb-01","total_price":42000,
         "shop_id":"s-chilonzor","user_id":"u-5f4e3d2c","with_cashback":0,"sold_at":"2026-12-14 10:30:00",
         "skip_fields_validation":{"measurement_value":[],"price":[],"archive":[],"seller_access_to_shop":[],
         "deleted_user":[],"deleted_customer":null,"deleted_company_payment_type":[],"finished_draft":null},
         "future_time":null,"park_status":null,"comment":null,"parent_id":null,"cashbox_history_id":null,
         "skip_ofd":false})"},
    {"debtOfZeroWithCustomerIsSentLast",
     [] {
         // An amount of 0 is still an amount, so the debt is sent: the rule asks whether a value
         // is set, not whether it is above zero. Taking the last key through std::prev works
         // because Json keeps insertion order; with sorted keys, with_cashback would come last.
         // The author's id in created_by is the sale's userId.
         auto order = aSale();
         order.customerId = qs("cu-1");
         order.debt.amount = 0;
         order.debt.id = qs("d-1");
         const Json json = toJson(order);
         return Json{{"last", std::prev(json.end()).key()}, {"debt", json.at("debt")}};
     },
     R"({"last":"debt","debt":{"order_id":null,"amount":0,"comment":null,"repayment_date":null,"id":"d-1",
         "created_by":{"id":"u-5f4e3d2c"}}})"},
    {"debtWithoutCashierWritesNullAuthor",
     [] {
         // Without a user the created_by object is still written, holding a null id, so the server
         // finds the same shape in both cases.
         auto order = aSale();
         order.customerId = qs("cu-1");
         order.userId.reset();
         order.debt.amount = 15000.5;
         return toJson(order).at("debt").at("created_by");
     },
     R"({"id":null})"},
    {"debtWithoutAmountIsNotSent",
     [] {
         // The opposite of the zero case: a customer is set but the amount is not, so the debt key
         // is missing altogether, not null.
         auto order = aSale();
         order.customerId = qs("cu-1");
         return Json(toJson(order).contains("debt"));
     },
     "false"},
    {"debtWithEmptyCustomerIsNotSent",
     [] {
         // An empty customer id counts as no customer, so even an amount of 100 does not bring the
         // debt key into the request.
         auto order = aSale();
         order.customerId = qs("");
         order.debt.amount = 100;
         return Json(toJson(order).contains("debt"));
     },
     "false"},
    {"uploadLineWithoutSellers",
     [] {
         // The line is read back out of a complete request, so the nesting under orders and
         // order_items is exercised as well. Unset fields appear as null, but there is no key for
         // the sellers, which must be left out when unset.
         orders::OfflineOrderItemDto line;
         line.id = qs("li-1");
         line.measurementValue = 1.5;
         line.markingCodes = {qs("0104780")};
         orders::OfflineOrderRequest request{{aSale()}, qs("3f2b8c1e")};
         request.orders[0].orderItems = std::vector{line};
         return toJson(request).at("orders").at(0).at("order_items").at(0);
     },
     R"({"id":"li-1","product_id":null,"product_type_id":null,"name":null,"sku":null,"barcode":null,
         "retail_price":null,"total_price":null,"price":null,"sale_price":null,"discount_value":null,
         "discount_unit":null,"discount_percent":null,"measurement_value":1.5,"returned_measurement_value":null,
         "delta":null,"has_manual_discount":null,"used_wholesale_price":null,"free_price":null,
         "is_returned":null,"marking_codes":["0104780"]})"},
    {"editWithoutPaymentsAndForced",
     [] {
         // A seller list with one empty text is passed on as it is, not filtered. order_payments
         // is an empty list although nothing was added, whereas unset single values such as
         // comment and user_id become null.
         orders::EditOrderRequest edit;
         edit.cashboxId = qs("cb-01");
         edit.sellers = std::vector{qs("")};
         edit.withCashback = 0;
         return toJson(edit);
     },
     R"({"cashbox_id":"cb-01","comment":null,"created_at":null,"customer_id":null,"sellers":[""],
         "order_payments":[],"user_id":null,"with_cashback":0,"last_update":null})"},
    {"editPaymentWithoutTypeName",
     [] {
         // The payment type's name is written twice, as name and inside company_payment_type, and
         // both are null when it is unset. isGiftCard goes out as false without being set here.
         orders::EditOrderPaymentsDto payment;
         payment.companyPaymentTypeId = qs("cpt-cash");
         payment.id = qs("9b1c");
         payment.paidAmount = 42000;
         payment.returnedAmount = 0;
         return toJson(payment);
     },
     R"({"company_payment_type_id":"cpt-cash","id":"9b1c","isGiftCard":false,"paid_amount":42000,
         "returned_amount":0,"name":null,"company_payment_type":{"name":null}})"},
    {"precheckWithOnlyBalanceAndDebt",
     [] {
         // Unset payments become an empty list and the unset comment becomes null. The balance of
         // 5000.5 keeps its fraction.
         orders::OrderPrecheckRequest precheck;
         precheck.params.withCashback = 5000.5;
         precheck.params.skipOfd = false;
         precheck.params.withoutCashback = true;
         return toJson(precheck);
     },
     R"({"params":{"payments":[],"with_cashback":5000.5,"skip_ofd":false,"without_cashback":true,"comment":null}})"},
    {"precheckPayment",
     [] {
         // The braces fill the fields by position, so reordering the struct's members would change
         // the meaning of this line. A negative paid amount and an empty type id both go out
         // unchanged.
         orders::OrderPrecheckPaymentRequest payment{qs(""), -42000, 0};
         return toJson(payment);
     },
     R"({"company_payment_type_id":"","paid_amount":-42000,"returned_amount":0})"},
    {"qrInvoice",
     [] {
         // skip_order_existance is not set in this case and must still be written as true, because
         // it is one of the fixed values.
         marvo_pay::MarvoPayInvoiceRequest invoice;
         invoice.orderId = qs("o-1");
         invoice.shopId = qs("s-chilonzor");
         invoice.amount = 42000.5;
         invoice.withOfd = false;
         return toJson(invoice);
     },
     R"({"order_id":"o-1","shop_id":"s-chilonzor","amount":42000.5,"with_ofd":false,"skip_order_existance":true})"},
    {"onboardingShopWithEmptySettings",
     [] {
         // The five empty initialisers produce no keys at all, unlike most request records here,
         // which write null for unset fields.
         marvo_pay::MarvoPayOnboardingRequest request;
         request.shops.push_back({qs("s-1"), qs("INACTIVE"), {}, {}, {}, {}, {}});
         return toJson(request);
     },
     R"({"shops":[{"shop_id":"s-1","status":"INACTIVE"}]})"},
    {"newCustomerWithoutShop",
     [] {
         // Each unset field is written as null here, shop_id included, so the record has the same
         // twelve keys however little is known about the customer.
         customers::CreateCustomerRequest request;
         request.id = qs("cu-9");
         request.firstName = qs("Дилноза");
         request.phoneNumbers = std::vector{qs("+998901234567")};
         return toJson(request);
     },
     R"({"id":"cu-9","date_of_birth":null,"email_notification":null,"first_name":"Дилноза","gender":null,
         "last_name":null,"middle_name":null,"phone_notification":null,"phone_numbers":["+998901234567"],
         "sms_notification":null,"social_network_notification":null,"shop_id":null})"},
    {"debtEditWithoutTransactions",
     [] {
         // An empty customer id stays an empty text and does not turn into null, while the unset
         // transactions are written as null and not as an empty list.
         debts::UpdateClientDebtRequest request;
         request.amount = 37000;
         request.customerId = qs("");
         request.repaymentDate = qs("2026-12-18");
         return toJson(request);
     },
     R"({"amount":37000,"comment":null,"customer_id":"","repayment_date":"2026-12-18","transactions":null})"},
    {"debtRepayment",
     [] {
         // finances_active is written as 0 without being set. The payment is filled by position,
         // amount first and payment type second.
         debts::PaymentForDebtRequest request;
         request.amount = 10000;
         request.shopId = qs("s-chilonzor");
         request.payments.push_back({10000, qs("cpt-cash")});
         return toJson(request);
     },
     R"({"amount":10000,"shop_id":"s-chilonzor","finances_active":0,
         "payments":[{"amount":10000,"company_payment_type_id":"cpt-cash"}]})"},
};

class RequestWriting : public ::testing::TestWithParam<WriteCase> {};

TEST_P(RequestWriting, writesTheWireForm) {
    const WriteCase& c = GetParam();
    // Comparing dumps instead of Json values makes key order count and separates 42000 from
    // 42000.0.
    EXPECT_EQ(c.written().dump(), Json::parse(c.expected).dump());
}

INSTANTIATE_TEST_SUITE_P(SalesRecords, RequestWriting, ::testing::ValuesIn(writeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Reading and writing rules of single keys: what a value reads as and how it is written back.
struct KeyRuleCase {
    const char* name;
    std::function<Json(const Json&)> roundTrip;
    const char* json;
    // A null counts only if its key is named here, so a row has to spell out the nulls it insists
    // on. A value that is not null and not named still fails the case.
    const char* written;
};

void PrintTo(const KeyRuleCase& c, std::ostream* os) { *os << c.name; }

const KeyRuleCase keyRuleCases[] = {
    {"shiftIdTruncatedAndWrittenAsInteger", roundTrip<orders::OrderDetailDto>, R"({"shift_id": 7.9})",
     R"({"shift_id":7})"},
    {"cashboxNameReadButNotWritten", roundTrip<orders::OrderDetailDto>, R"({"cashbox_name": "Касса 1"})", "{}"},
    {"detailWithoutCustomerStillWritesCustomerIdAndNullPromoCodes", roundTrip<orders::OrderDetailDto>,
     R"({"customer_id": "cu-1"})", R"({"customer_id":"cu-1","promo_codes":null})"},
    {"orderCustomerWithoutPhonesWritesEmptyList", roundTrip<orders::OrderCustomerDto>, R"({"name": "Дилноза"})",
     R"({"name":"Дилноза","phone_numbers":[]})"},
    {"debtPaymentWithoutAmountIsRealZero", roundTrip<orders::OrderDebtPaymentDto>, R"({"id": "odp-1"})",
     R"({"id":"odp-1","amount":0.0})"},
    {"debtPaymentIntegerAmountWrittenAsReal", roundTrip<orders::OrderDebtPaymentDto>,
     R"({"id": "odp-1", "amount": 5000})", R"({"id":"odp-1","amount":5000.0})"},
    {"sellerRolesNotWritten", roundTrip<orders::SellerDto>, R"({"name": "Азиз", "roles": ["CASHIER"]})",
     R"({"name":"Азиз"})"},
    {"lineWithoutSellersOrProductKeepsNullMarkingInfos", roundTrip<orders::OrderItemsDto>, R"({"id": "li-1"})",
     R"({"id":"li-1","promo_ids":null,"marking_code_infos":null})"},
    {"promoIdsKeptAsObject", roundTrip<orders::OrderItemsDto>, R"({"promo_ids": {"p1": [1, 2.5]}})",
     R"({"promo_ids":{"p1":[1,2.5]},"marking_code_infos":null})"},
    {"shopPricesDropNullElements", roundTrip<orders::ProductDto>, R"({"shop_prices": [null, {"shop_id": "s-1"}]})",
     R"({"shop_prices":[{"shop_id":"s-1","retail_price":null,"supply_price":null,"wholesale_price":null,
         "min_price":null,"max_price":null,"min_supply_price":null,"max_supply_price":null}]})"},
    {"nullShopPricesLeftOut", roundTrip<orders::ProductDto>, R"({"shop_prices": null})", "{}"},
    {"wholeStockRealWrittenAsInteger", roundTrip<orders::ShopMeasurementValueDto>,
     R"({"total_measurement_value": 5.0, "total_supply_sum": 2.5})",
     R"({"total_measurement_value":5,"total_supply_sum":2.5})"},
    {"uploadVerdictFailInCapitalsReadsNull", roundTrip<orders::CreateOfflineOrderDto>, R"({"type": "FAIL"})",
     R"({"type":null})"},
    {"lowerCaseErrorsIsNotRead", roundTrip<orders::CreateOfflineOrderDto>,
     R"({"errors": [{"error_code": 1}], "type": "success"})", R"({"Errors":null,"type":"success"})"},
    {"validationErrorCodeTruncated", roundTrip<orders::ValidateErrorDto>,
     R"({"error_code": 20048.0, "data": [{"product_id": "p-1"}]})",
     R"({"data":[{"product_id":"p-1"}],"error_code":20048})"},
    {"prefixSequenceTruncated", roundTrip<orders::PrefixResponse>, R"({"sequence": 12.9})",
     R"({"prefix":null,"sequence":12})"},
    {"scanStatusReadWithoutCase", roundTrip<marvo_pay::MarvoPayScanPayResponse>, R"({"status": "SUCCESS"})",
     R"({"status":"success"})"},
    {"scanStatusOtherTextIsUnknown", roundTrip<marvo_pay::MarvoPayScanPayResponse>, R"({"status": "pending"})",
     R"({"status":"unknown"})"},
    {"scanStatusNumberIsUnknown", roundTrip<marvo_pay::MarvoPayScanPayResponse>, R"({"status": 1})",
     R"({"status":"unknown"})"},
    {"scanStatusAbsentIsNull", roundTrip<marvo_pay::MarvoPayScanPayResponse>, R"({})", R"({"status":null})"},
    {"shopStatusInCapitalsIsUnknown", roundTrip<marvo_pay::MarvoPayShopResponse>, R"({"status": "Active"})",
     R"({"status":"unknown"})"},
    {"invoiceStatusAmountTruncated", roundTrip<marvo_pay::MarvoPayInvoiceStatusResponse>,
     R"({"uuid":"i","order_id":"o","status":"SUCCESS","checkout_url":"c","receipt_url":"r","ps":"payme",
         "amount_coins":1500.0,"with_ofd":false})",
     R"({"uuid":"i","order_id":"o","status":"SUCCESS","checkout_url":"c","receipt_url":"r","ps":"payme",
         "amount_coins":1500,"with_ofd":false})"},
    {"customerWithoutListsWritesEmptyPhonesOnly", roundTrip<customers::CustomerDto>, R"({"id": "c1"})",
     R"({"id":"c1","phone_numbers":[]})"},
    {"segmentConditionsKeptAsText", roundTrip<customers::GroupsDto>, R"({"segment_conditions": "all"})",
     R"({"segment_conditions":"all"})"},
    {"debtWithoutListsWritesEmptyLists", roundTrip<debts::ClientDebtItemDto>, R"({"id": "d1", "customer": null})",
     R"({"id":"d1","customer":null,"payments":[],"contact_phones":[],"transactions":[]})"},
    {"transactionCustomerWithoutPhonesKeepsNull", roundTrip<debts::CustomerDetailDto>, R"({"id": "cu-1"})",
     R"({"id":"cu-1","phone_numbers":null})"},
    {"debtAmountsKeepTheirForm", roundTrip<debts::ClientDebtItemDto>, R"({"amount": 1500, "paid_amount": 1500.5})",
     R"({"amount":1500,"paid_amount":1500.5,"payments":[],"contact_phones":[],"transactions":[]})"},
    {"debtsPageCountTruncated", roundTrip<debts::ClientDebtsResponse>, R"({"count": 57.9})",
     R"({"data":[],"count":57})"},
    {"pickerCountStaysReal", roundTrip<debts::CustomersWithDebtsResponse>, R"({"count": 12.0})",
     R"({"count":12.0,"customers":[]})"},
    {"debtStatusCountTruncated", roundTrip<debts::CustomerDebtStatusResponse>,
     R"({"total_unpaid_debts_count": 3.9})", R"({"total_unpaid_debts_count":3})"},
};

// Null fields not named in a case's expected text are dropped before comparing, so each case
// states only the keys it is about (plus the nulls it means).
Json withoutUnmentionedNulls(const Json& written, const Json& expected) {
    // Starts as an empty object, so a record with nothing left compares equal to {} and not to
    // null.
    Json out = Json::object();
    // Filters the top level only, in the order written; nulls inside nested objects stay, which is
    // why the shop_prices row lists its null prices one by one. In the prefixSequenceTruncated
    // row, prefix is null but named in the expected text, so it is kept and checked.
    for (const auto& [key, value] : written.items())
        if (!value.is_null() || expected.contains(key)) out[key] = value;
    return out;
}

class KeyRules : public ::testing::TestWithParam<KeyRuleCase> {};

TEST_P(KeyRules, readAndWriteBackAsTheWireWants) {
    const KeyRuleCase& c = GetParam();
    const Json expected = Json::parse(c.written);
    // The filter is given the parsed expectation, so the same document decides both which nulls
    // are kept and what the result must be.
    EXPECT_EQ(withoutUnmentionedNulls(c.roundTrip(Json::parse(c.json)), expected).dump(), expected.dump());
}

INSTANTIATE_TEST_SUITE_P(SalesRecords, KeyRules, ::testing::ValuesIn(keyRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pins the log form of a cache chunk: field names in alphabetical order, values without quotes,
// and an absent updatedAt shown as the word null.
TEST(SalesRecordText, orderCacheChunkNamesEveryFieldInCamelCase) {
    const auto chunk = fromJson<orders::OrderCacheDto>(
        salesFixture(QStringLiteral("order_cache_response.json")).at("order_cache").at(0));
    EXPECT_EQ(orders::toString(chunk),
              QStringLiteral("OrderCache{companyId: c1a2b3c4-d5e6-4f70-8192-a3b4c5d6e7f8, createdAt: 2026-12-14 "
                             "03:00:00, currentRecords: 1000, id: 1, method: getOrdersCache, totalRecords: 2000, "
                             "unionId: u-181, updatedAt: null, url: https://files.example.com/cache/orders-1.json}"));
}

// The type appears without its namespace, followed by a dot and the value's name as spelled in the
// code, so renaming an enumerator also changes this text.
TEST(SalesRecordText, enumerationsReadAsTypeDotValue) {
    EXPECT_EQ(enumText(orders::CreateOfflineOrderType::fail), QStringLiteral("CreateOfflineOrderType.fail"));
    EXPECT_EQ(enumText(marvo_pay::MarvoPayScanStatus::unknown), QStringLiteral("MarvoPayScanStatus.unknown"));
    EXPECT_EQ(enumText(marvo_pay::MarvoPayShopStatusDto::active), QStringLiteral("MarvoPayShopStatusDto.active"));
}

// Checks the text made for the log, not the decoded record. The two digit groups below are meant
// to occur in the fixture; if its card numbers change, these must follow, or the absence checks
// would pass without testing anything.
TEST(OrderRegistrationLog, carriesNoCardData) {
    const auto answer = fromJson<orders::CreateOfflineOrdersResponse>(
        salesFixture(QStringLiteral("create_offline_orders_response.json")));
    const QString text = orders::loggableText(answer);
    EXPECT_FALSE(text.contains(QStringLiteral("860049")));
    EXPECT_FALSE(text.contains(QStringLiteral("634812345678")));
    // The key stays and only its value is masked, and the order id stays readable so that a log
    // entry can still be matched to its order. These two checks also keep an empty text from
    // passing.
    EXPECT_TRUE(text.contains(QStringLiteral("\"card_number\":\"***\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"order_id\":\"0b9d6f2e-5a41-4c7e-9b1d-2f3e4a5b6c7d\"")));
}

TEST(ChequeLogo, sourcePrefersTheImageAddressUnlessEmpty) {
    auto cheques = fromJson<receipts::ChequeResponse>(salesFixture(QStringLiteral("cheque_response.json")));
    // A copy, so clearing its address below leaves the decoded answer as it was.
    auto withImage = cheques.cheques->at(0);
    EXPECT_EQ(receipts::logoSource(withImage), QStringLiteral("https://cdn.example.com/logo.png"));
    // The address is now empty, not the logo as a whole, and the source falls back to the cheque's
    // older logo address. The second cheque has neither, which gives no value instead of an empty
    // text.
    withImage.logoImage->fileUrl = QString();
    EXPECT_EQ(receipts::logoSource(withImage), QStringLiteral("https://cdn.example.com/logo-old.png"));
    EXPECT_EQ(receipts::logoSource(cheques.cheques->at(1)), std::nullopt);
}

TEST(ChequeLogo, fileNameTakesOnlyPlainTemplateIds) {
    // The template id and the second argument are joined by underscores after a fixed prefix;
    // letters, digits and hyphens in the id pass unchanged.
    EXPECT_EQ(receipts::chequeLogoFileName(QStringLiteral("5c1e7a9b-0d2f-4e3a-8b6c-9d0e1f2a3b4c"), QStringLiteral("ab12")),
              QStringLiteral("cheque_logo_5c1e7a9b-0d2f-4e3a-8b6c-9d0e1f2a3b4c_ab12"));
    // The id becomes part of a file name, so a slash, backslash or dot could point to another
    // folder or alter the extension. Blanks, non-ASCII letters and an empty id are refused too,
    // with no value returned instead of a cleaned-up name. The id is added to the message because
    // the whole loop runs as one test.
    for (const char* id : {"../../.ssh/id", "a/b", "a\\b", "", "logo.png", "шаблон", "a b"})
        EXPECT_EQ(receipts::chequeLogoFileName(QString::fromUtf8(id), QStringLiteral("ab12")), std::nullopt) << id;
}

}  // namespace
}  // namespace marvo::test
