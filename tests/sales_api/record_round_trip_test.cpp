/*
 * Checks that answer records lose nothing when they are decoded and encoded again. A table pairs a
 * fixture file and a JSON pointer with the round trip of one record type, and a single test body
 * loads the file, cuts out the part, converts it and compares the two texts. A case passes only if
 * the fixture part holds exactly the keys the record writes, in the record's order and number
 * form. Changing a record's declaration therefore usually means changing its fixture too.
 */
#include <gtest/gtest.h>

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
#include "sales_fixtures.h"

namespace marvo::test {
namespace {

// One realistic answer per record family: read with the record's declaration and written back,
// it must give the same text: every key, in order, with integers and reals as received.
struct RoundTripCase {
    const char* name;
    // Must be plain ASCII, as the test converts it with fromLatin1.
    const char* fixture;
    const char* pointer;  // the part of the answer the record covers ("" for the whole)
    // Decodes the part into one record type and encodes it back; hiding the type here lets one
    // test body serve the whole table.
    std::function<Json(const Json&)> roundTrip;
};

// Shows the row's name in failure messages in place of a byte dump of the struct.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// Several rows reuse a file with a deeper pointer. The order search answer is checked whole, then
// its order_detail, then the first order line, so a failure in a line also shows up under the
// smaller record. Rows that point at one element, such as /customer_cache/0 or /cheques/1, say
// nothing about the page around it.
const RoundTripCase roundTripCases[] = {
    {"orderSearch", "order_search_response.json", "", roundTrip<orders::OrderSearchResponse>},
    {"orderDetail", "order_search_response.json", "/orders_sorted_by_date_list/0/orders/0/order_detail",
     roundTrip<orders::OrderDetailDto>},
    {"orderLine", "order_search_response.json", "/orders_sorted_by_date_list/0/orders/0/order_detail/order_items/0",
     roundTrip<orders::OrderItemsDto>},
    {"offlineUploadVerdict", "create_offline_orders_response.json", "", roundTrip<orders::CreateOfflineOrdersResponse>},
    {"orderCache", "order_cache_response.json", "", roundTrip<orders::OrderCacheResponse>},
    {"orderPrefix", "prefix_response.json", "", roundTrip<orders::PrefixResponse>},
    {"qrInvoice", "marvo_pay_invoice_response.json", "", roundTrip<marvo_pay::MarvoPayInvoiceResponse>},
    {"qrInvoiceStatus", "marvo_pay_invoice_status.json", "", roundTrip<marvo_pay::MarvoPayInvoiceStatusResponse>},
    {"qrScanPay", "marvo_pay_scan_pay_response.json", "", roundTrip<marvo_pay::MarvoPayScanPayResponse>},
    {"qrShops", "marvo_pay_shops_response.json", "", roundTrip<marvo_pay::MarvoPayShopsResponse>},
    {"customersPage", "customers_response.json", "", roundTrip<customers::CustomersResponse>},
    {"customerCacheChunk", "customer_cache_response.json", "/customer_cache/0", roundTrip<customers::CustomerCacheDto>},
    {"debtsPage", "client_debts_response.json", "", roundTrip<debts::ClientDebtsResponse>},
    {"debtDetails", "client_debts_response.json", "/data/0", roundTrip<debts::ClientDebtItemDto>},
    {"customerWithDebt", "customers_with_debts_response.json", "/customers/0", roundTrip<debts::CustomerWithDebtDto>},
    {"customerDebtStatus", "customer_debt_status.json", "", roundTrip<debts::CustomerDebtStatusResponse>},
    {"chequeWithLogo", "cheque_response.json", "/cheques/0", roundTrip<receipts::ChequesDto>},
    {"chequeWithoutLogoOrItems", "cheque_response.json", "/cheques/1", roundTrip<receipts::ChequesDto>},
    {"loyaltyProgram", "loyalty_program.json", "", roundTrip<loyalty::LoyaltyProgramResponse>},
};

class RecordRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RecordRoundTrip, decodesAndEncodesToTheSameText) {
    const RoundTripCase& c = GetParam();
    const Json answer = salesFixture(QString::fromLatin1(c.fixture));
    // at() throws when the pointer leads nowhere, so a fixture that lost the element fails the
    // case instead of comparing null with null. With an empty pointer it returns the whole
    // document.
    const Json part = answer.at(Json::json_pointer(c.pointer));
    const Json written = c.roundTrip(part);
    // The text comparison also catches key order and 12 against 12.0, which JSON equality ignores.
    EXPECT_EQ(written.dump(), part.dump()) << "changed values: " << Json::diff(part, written).dump()
                                           << " (an empty list means key order or number form)";
}

// ValuesIn takes the rows straight from the array, so a new record needs only a new row and its
// fixture.
INSTANTIATE_TEST_SUITE_P(SalesRecords, RecordRoundTrip, ::testing::ValuesIn(roundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace marvo::test
