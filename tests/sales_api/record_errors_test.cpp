/*
 * Feeds small JSON answers to the sales record decoders and checks how they react to wrongly typed
 * or missing keys. Two tables drive two parameterised tests: rows of the first must throw
 * JsonDecodeError with an exact path and expected kind, rows of the second must decode and leave a
 * warning in the log history. Both tables hold decodeAs instantiations behind std::function, so
 * records of different types share one test body. The second test depends on the process-wide log,
 * which it reads before and after decoding. A closing test checks that the values beside ignored
 * keys survive.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "core/network/clients/customers/customer_records.h"
#include "core/network/clients/debts/debt_records.h"
#include "core/network/clients/loyalty/loyalty_records.h"
#include "core/network/clients/marvo_pay/marvo_pay_records.h"
#include "core/network/clients/orders/create_offline_orders_response.h"
#include "core/network/clients/orders/order_responses.h"
#include "core/network/clients/receipts/cheque_records.h"
#include "core/services/logging/log.h"
#include "sales_fixtures.h"

namespace marvo::test {
namespace {

// Drops the decoded record on purpose, since the table tests look only at the exception or the log
// entry. The signature does not depend on R, which lets each instantiation fit the same
// std::function field.
template <typename R>
void decodeAs(const Json& json) {
    (void)fromJson<R>(json);
}

// A key that a caller reads, wrongly typed or missing where required: the whole answer fails with a
// typed error naming the key's path, never the value.
struct DecodeErrorCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // ASCII letters, digits or underscores; GoogleTest rejects other names when it registers the
    // tests.
    const char* name;
    std::function<void(const Json&)> decode;
    const char* json;
    // Compared as a whole with the error's path: keys joined by dots, array positions in brackets
    // counted from 0, and "(answer)" when the root itself has the wrong type.
    const char* path;
    // The wanted kind in the decoder's own wording. "present" stands for a required key that is
    // missing or null, as the amount_coins row with null shows.
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the struct. Without it a failure message would show the struct's raw bytes.
void PrintTo(const DecodeErrorCase& c, std::ostream* os) { *os << c.name; }

// Each row should break one key only, because a single path is compared. That is why the two
// invoice status rows fill in the remaining required keys. In customerDeletedAtAsText the first
// customer is valid and the second carries a text, so the path must say customers[1], which proves
// that the index follows the element and is not fixed at 0.
const DecodeErrorCase decodeErrorCases[] = {
    {"orderTotalAsText", decodeAs<orders::OrderSearchResponse>,
     R"({"orders_sorted_by_date_list": [{"orders": [{"order_detail": {"total_price": "187000"}}]}]})",
     "orders_sorted_by_date_list[0].orders[0].order_detail.total_price", "a number"},
    {"unitPrecisionAsNumber", decodeAs<orders::OrderItemsDto>,
     R"({"product": {"measurement_unit": {"precision": 2}}})", "product.measurement_unit.precision", "a text"},
    {"nullOrderLine", decodeAs<orders::OrderDetailDto>, R"({"order_items": [null]})", "order_items[0]",
     "an object"},
    {"nullMarkingCode", decodeAs<orders::OrderItemsDto>, R"({"marking_codes": ["0104", null]})",
     "marking_codes[1]", "a text"},
    {"debtPaymentAmountAsText", decodeAs<orders::OrderDto>, R"({"order_debt_payments": [{"amount": "100"}]})",
     "order_debt_payments[0].amount", "a number"},
    {"validationErrorAsText", decodeAs<orders::CreateOfflineOrdersResponse>,
     R"({"data": {"orders": [{"Errors": ["stock"]}]}})", "data.orders[0].Errors[0]", "an object"},
    {"verdictAsNumber", decodeAs<orders::CreateOfflineOrdersResponse>, R"({"data": {"orders": [{"type": 1}]}})",
     "data.orders[0].type", "a text"},
    {"prefixAsNumber", decodeAs<orders::PrefixResponse>, R"({"prefix": 7, "sequence": 1})", "prefix", "a text"},
    {"invoiceWithoutUuid", decodeAs<marvo_pay::MarvoPayInvoiceResponse>,
     R"({"data": {"checkout_url": "https://checkout.example.com/i/1"}})", "data.uuid", "present"},
    {"invoiceStatusNullAmount", decodeAs<marvo_pay::MarvoPayInvoiceStatusResponse>,
     R"({"uuid": "i", "order_id": "o", "status": "success", "checkout_url": "c", "receipt_url": "r", "ps": "payme",
         "amount_coins": null, "with_ofd": true})",
     "amount_coins", "present"},
    {"invoiceStatusWithoutPs", decodeAs<marvo_pay::MarvoPayInvoiceStatusResponse>,
     R"({"uuid": "i", "order_id": "o", "status": "success", "checkout_url": "c", "receipt_url": "r",
         "amount_coins": 100, "with_ofd": true})",
     "ps", "present"},
    {"shopStatusAsNumber", decodeAs<marvo_pay::MarvoPayShopsResponse>, R"({"shops": [{"status": 1}]})",
     "shops[0].status", "a text"},
    {"customerDeletedAtAsText", decodeAs<customers::CustomersResponse>,
     R"({"customers": [{"id": "c1"}, {"id": "c2", "deleted_at": "2026-12-01"}]})", "customers[1].deleted_at",
     "a number"},
    {"debtPaymentIdAsNumber", decodeAs<debts::ClientDebtsResponse>, R"({"data": [{"payments": [15]}]})",
     "data[0].payments[0]", "a text"},
    {"debtCountAsText", decodeAs<debts::ClientDebtsResponse>, R"({"count": "57"})", "count", "a number"},
    {"pickerDebtAmountAsText", decodeAs<debts::CustomersWithDebtsResponse>,
     R"({"customers": [{"id": "c1", "debt_amount": "27000"}]})", "customers[0].debt_amount", "a number"},
    {"chequeOptionAsText", decodeAs<receipts::ChequeResponse>,
     R"({"cheques": [{"cheque_items": [{"cheque_option": "shop name"}]}]})", "cheques[0].cheque_items[0].cheque_option",
     "an object"},
    {"levelDiscountAsText", decodeAs<loyalty::LoyaltyProgramResponse>,
     R"({"loyalty_program_levels": [{"discount": "5%"}]})", "loyalty_program_levels[0].discount", "a number"},
    {"answerNotAnObject", decodeAs<loyalty::LoyaltyProgramResponse>, R"([1, 2])", "(answer)", "an object"},
};

class DecodeErrors : public ::testing::TestWithParam<DecodeErrorCase> {};

TEST_P(DecodeErrors, failTheWholeAnswerNamingTheKey) {
    const DecodeErrorCase& c = GetParam();
    try {
        // Parsing happens inside the try as well, but a malformed literal raises the JSON
        // library's own exception, which the handler below does not catch, so a typing slip in the
        // table fails the case instead of passing it.
        c.decode(Json::parse(c.json));
        // Reached only when decoding returned normally. FAIL() also leaves the test body, so a
        // missing exception cannot pass unnoticed.
        FAIL() << "decoded although " << c.path << " is not " << c.expected;
    } catch (const JsonDecodeError& error) {
        EXPECT_EQ(error.path(), c.path);
        EXPECT_EQ(error.expected(), c.expected);
    }
}

// The lambda replaces GoogleTest's running numbers with the row's name, so a case can be filtered
// as SalesRecords/DecodeErrors.failTheWholeAnswerNamingTheKey/orderTotalAsText and keeps its name
// when rows are inserted.
INSTANTIATE_TEST_SUITE_P(SalesRecords, DecodeErrors, ::testing::ValuesIn(decodeErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A key that no caller reads, wrongly typed: the answer still decodes (so one odd field cannot stall
// a synchronisation page), the key reads as empty and a warning names its path.
struct IgnoredKeyCase {
    const char* name;
    std::function<void(const Json&)> decode;
    const char* json;
    const char* logged;  // the warning must contain this
};

void PrintTo(const IgnoredKeyCase& c, std::ostream* os) { *os << c.name; }

// Whether a key is strict belongs to the record and not to the key's name. A text in deleted_at is
// ignored here for CustomersWithDebtsResponse but fails CustomersResponse in the table above;
// count is likewise ignored for ChequeResponse and strict for ClientDebtsResponse. When a caller
// starts to read one of these keys, its row belongs in the other table.
const IgnoredKeyCase ignoredKeyCases[] = {
    {"dayGroupDateAsNumber", decodeAs<orders::OrderSearchResponse>,
     R"({"count": 1, "orders_sorted_by_date_list": [{"date": 20261214, "orders": [{"id": "o1"}]}]})",
     R"(API decode: ignored keys of an unexpected type: orders_sorted_by_date_list[0].date)"},
    {"uploadStatusCodeAsText", decodeAs<orders::CreateOfflineOrdersResponse>,
     R"({"status_code": "200", "data": {"orders": [{"order_id": "o1", "type": "fail"}]}})",
     R"(API decode: ignored keys of an unexpected type: status_code)"},
    {"uploadErrorCodeAsNumber", decodeAs<orders::CreateOfflineOrdersResponse>,
     R"({"error": {"code": 17, "message": "x"}, "data": {"orders": [{"order_id": "o1"}]}})",
     R"(API decode: ignored keys of an unexpected type: error.code)"},
    {"customerCacheTotalAsText", decodeAs<customers::CustomerCacheResponse>,
     R"({"total_records": "1342", "customer_cache": []})",
     R"(API decode: ignored keys of an unexpected type: total_records)"},
    {"pickerLastWeekCountAsText", decodeAs<debts::CustomersWithDebtsResponse>,
     R"({"last_week_count": "3", "customers": [{"id": "c1"}]})",
     R"(API decode: ignored keys of an unexpected type: last_week_count)"},
    {"pickerDeletedAtAsDateText", decodeAs<debts::CustomersWithDebtsResponse>,
     R"({"customers": [{"id": "c1", "deleted_at": "2026-12-01"}]})",
     R"(API decode: ignored keys of an unexpected type: customers[0].deleted_at)"},
    {"loyaltyNotificationMessageAsNumber", decodeAs<loyalty::LoyaltyProgramResponse>,
     R"({"id": "lp-1", "new_level_notification": [{"message": 5}]})",
     R"(API decode: ignored keys of an unexpected type: new_level_notification[0].message)"},
    {"loyaltyNotificationAsText", decodeAs<loyalty::LoyaltyProgramResponse>,
     R"({"id": "lp-1", "loyalty_entrance_notification": ["hello"]})",
     R"(API decode: ignored keys of an unexpected type: loyalty_entrance_notification[0])"},
    {"chequeCountAsText", decodeAs<receipts::ChequeResponse>, R"({"cheques": [], "count": "2"})",
     R"(API decode: ignored keys of an unexpected type: count)"},
    {"scanPayReceiptAsNumber", decodeAs<marvo_pay::MarvoPayScanPayResponse>,
     R"({"status": "success", "receipt_url": 1})", R"(API decode: ignored keys of an unexpected type: receipt_url)"},
};

class IgnoredKeys : public ::testing::TestWithParam<IgnoredKeyCase> {};

TEST_P(IgnoredKeys, areLoggedAndDoNotFailTheAnswer) {
    const IgnoredKeyCase& c = GetParam();
    // Runs once per case, so it has to bear repeated calls within one process.
    Log::init();
    // The history is shared by the whole process and may already hold warnings from earlier cases.
    // With 3 entries present, the search below starts at index 3. This relies on new entries being
    // appended and old ones staying in place during the decode.
    const std::size_t before = Log::viewer().history().size();
    // Not fatal, so the log is still checked when decoding throws and both results appear in the
    // report.
    EXPECT_NO_THROW(c.decode(Json::parse(c.json)));
    // One reference serves both begin() and end(), which must come from the same container.
    const auto& history = Log::viewer().history();
    const bool logged = std::any_of(history.begin() + static_cast<std::ptrdiff_t>(before), history.end(),
                                    [&](const LogEntry& entry) {
                                        // Level and text must match in the same entry, so the same
                                        // words logged at another level do not count.
                                        return entry.level == LogLevel::warning &&
                                               entry.message.contains(QString::fromUtf8(c.logged));
                                    });
    EXPECT_TRUE(logged) << "no warning containing " << c.logged;
}

INSTANTIATE_TEST_SUITE_P(SalesRecords, IgnoredKeys, ::testing::ValuesIn(ignoredKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST may reuse this suite name because the parameterised cases are registered as
// SalesRecords/IgnoredKeys, a different suite to GoogleTest.
TEST(IgnoredKeys, keepTheKeysTheCallersRead) {
    // Two keys are wrong here, status_code as a text and message as the number 3, on two levels of
    // the answer. The checks below show that each reads as empty while its neighbours keep their
    // values.
    const auto answer = fromJson<orders::CreateOfflineOrdersResponse>(Json::parse(
        R"({"status_code": "200", "data": {"orders": [{"order_id": "o1", "type": "fail", "message": 3,
            "Errors": [{"error_code": 20048, "message": "stock", "data": null}]}]}})"));
    // Fatal, because the lines below dereference these optionals. The && order matters too: data
    // is tested before orders is reached through it, and the size comes last.
    ASSERT_TRUE(answer.data && answer.data->orders && answer.data->orders->size() == 1);
    const auto& order = answer.data->orders->front();
    EXPECT_EQ(order.type, orders::CreateOfflineOrderType::fail);
    EXPECT_EQ(order.orderId, QStringLiteral("o1"));
    // The number 3 is not converted to the text "3"; the field stays empty.
    EXPECT_FALSE(order.message.has_value());
    ASSERT_TRUE(order.errors && order.errors->size() == 1);
    EXPECT_EQ(order.errors->front().errorCode, 20048);
    EXPECT_FALSE(answer.statusCode.has_value());
}

}  // namespace
}  // namespace marvo::test
