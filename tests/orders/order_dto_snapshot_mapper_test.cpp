/*
 * Server order JSON goes through mapJson, which parses it into a DTO and maps that to an
 * OrderSnapshot, and the tests compare the snapshot with what the JSON held. The rich order is
 * built so that a text equals the name of the field it should reach; turning the snapshot back
 * into JSON and walking it with expectFilledByName then checks names and gaps in one pass. Numbers
 * and flags carry no name, so the same test compares a selection of them by value. The other tests
 * cover an empty order, bare nested parts and number conversion.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

#include "core/network/clients/orders/order_dto.h"
#include "shared/data/order_dto_snapshot_mapper.h"

using namespace marvo;
using orders::OrderDto;

namespace {

// A server order with every key the mapping reads. Every text holds the snake_case name of the
// stored field it must land in, so a value copied into the wrong field shows up by name.
Json richOrderJson() {
    // Texts that match no field name, such as "never carried", "dropped", "x" and "second log",
    // sit on keys the mapping must leave behind, so one that slips through fails the name check.
    // Where the stored name differs from the server's, the text follows the stored one: the first
    // log's qr_code holds "qr_code_url" and its created_at holds "date_time".
    return Json::parse(R"({
  "id": "id", "parent_id": "parent_id", "company_id": "company_id", "order_number": "order_number",
  "order_status": "order_status", "order_type": "order_type", "created_at": "created_at",
  "created_at_utc": "created_at_utc", "future_time": "future_time", "deleted": true,
  "webkassa_log_qty": 2, "epos_log_qty": 3.5, "finished_at": "finished_at",
  "display_finished_at": "display_finished_at", "sold_at": "sold_at", "sold_at_utc": "sold_at_utc",
  "updated_at": "never carried", "display_sold_at": "display_sold_at", "park_status": "park_status",
  "exchange_disabled": true,
  "debt": {"id": "id", "order_id": "order_id", "order_number": "order_number", "external_id": "external_id",
           "amount": 40, "comment": "comment", "repayment_date": "repayment_date",
           "created_by": {"id": "id", "name": "name", "first_name": "first_name", "last_name": "last_name"},
           "created_at": "created_at", "status": "status", "paid_amount": 10.25, "updated_at": "updated_at",
           "created_at_tz": "created_at_tz", "repayment_at_tz": "repayment_at_tz"},
  "parent_order_debt": {"id": "id", "order_id": "order_id", "order_number": "order_number",
           "external_id": "external_id", "amount": 5, "comment": "comment", "repayment_date": "repayment_date",
           "created_by": {"id": "id", "name": "name", "first_name": "first_name", "last_name": "last_name"},
           "created_at": "created_at", "status": "status", "paid_amount": 0, "updated_at": "updated_at",
           "created_at_tz": "created_at_tz", "repayment_at_tz": "repayment_at_tz"},
  "order_debt_payments": [{"id": "id", "amount": 7}, {"id": "id"}],
  "epos_logs": [
    {"id": "x", "session_id": "x", "company_id": "x", "shop_id": "x", "order_id": "x", "cheque_id": "x",
     "terminal_id": "terminal_id", "receipt_seq": "receipt_seq", "shift_id": "x", "qr_code": "qr_code_url",
     "fiscal_sign": "fiscal_sign", "user_id": "x", "created_at": "date_time", "deleted_at": "x",
     "created_at_epos": "x"},
    {"terminal_id": "second log", "created_at": "second log"},
    {"terminal_id": "third log"}],
  "order_detail": {
    "id": "id", "order_id": "order_id", "customer_id": "customer_id",
    "customer": {"name": "name", "first_name": "first_name", "last_name": "last_name",
                 "customer_type": "customer_type", "phone_numbers": ["phone_numbers", "phone_numbers"],
                 "balance": 12},
    "user_id": "user_id",
    "user": {"id": "id", "name": "name", "first_name": "first_name", "last_name": "last_name",
             "phone_number": "phone_number"},
    "cashbox_name": "cashbox_name", "cashbox_id": "cashbox_id", "cashbox_history_id": "cashbox_history_id",
    "cheque_id": "cheque_id", "shift_id": 77, "shop_id": "shop_id", "shop": {"id": "id", "name": "name"},
    "total_price": 1500, "discount_value": 2.5, "discount_unit": "discount_unit", "has_discount": true,
    "total_products_measurement_value": 1, "total_sets_measurement_value": 2,
    "total_services_measurement_value": 3, "total_returned_measurement_value": 4, "version_number": 3.9,
    "comment": "comment", "created_at": "created_at",
    "with_cashback": 1, "returned_cashback": 2, "loyalty_balance_income": 3, "loyalty_balance_outcome": 4,
    "loyalty_payment": 5, "not_loyalty_payment": 6, "gift_card_payment": 7,
    "is_authorized": true, "has_certificate": true, "has_voucher": true, "promo_codes": ["promo_codes"],
    "without_cashback": true, "user_has_auth_role": true,
    "order_payments": [{
      "id": "id", "company_payment_type_id": "company_payment_type_id",
      "company_payment_type": {"id": "id", "name": "name", "payment_type_id": "payment_type_id",
                               "company_id": "dropped", "token": "dropped", "is_cash_payment_type": true,
                               "sequence": 4, "dont_show_in_make_payment": true,
                               "payment_type": {"id": "dropped", "name": "dropped"}},
      "paid_amount": 1500, "returned_amount": 0.5, "gift_card_id": 9.7, "is_certificate": true,
      "is_voucher": true}],
    "order_items": [{
      "id": "id", "product_id": "product_id", "product_type_id": "product_type_id",
      "product_variant_id": "product_variant_id", "name": "name", "sku": "sku", "barcode": "barcode",
      "retail_price": 1, "supply_price": 2, "total_price": 3, "price": 4, "sale_price": 5, "rounding_price": 6,
      "discount_unit": "discount_unit", "discount_amount": 7, "discount_percent": 8, "discount_value": 9,
      "measurement_value": 1.5, "returned_measurement_value": 0, "measurement_type": "measurement_type",
      "sequence_number": -2.5, "is_returned": true, "has_manual_discount": true, "promo_id": "promo_id",
      "promo_ids": ["never carried"], "used_wholesale_price": true, "return_days_with_discount": 14,
      "free_price": true, "marking_codes": ["marking_codes"],
      "marking_code_infos": [{"marking_code": "marking_code", "returned_by_order_id": "returned_by_order_id"}],
      "sellers": [{"id": "id", "seller_id": "seller_id",
                   "seller": {"name": "name", "first_name": "first_name", "last_name": "last_name",
                              "phone_number": "phone_number", "roles": ["roles"]}}],
      "product": {
        "id": "id", "name": "name", "base_name": "base_name", "barcode": "barcode", "sku": "sku",
        "category_name": "category_name", "brand_name": "brand_name", "category_id": "category_id",
        "brand_id": "brand_id", "main_image_url": "main_image_url", "main_image": "main_image",
        "retail_price": 10, "supply_price": 8.5,
        "measurement_unit": {"id": "id", "name": "name", "company_id": "company_id", "short_name": "short_name",
                             "precision": "precision", "is_default": true},
        "product_type_id": "product_type_id", "free_price": true, "is_marked": true, "amount": 3,
        "gift_card_id": 5, "gift_card_use_type": "gift_card_use_type", "status": "status",
        "shop_measurement_values": [{
          "small_left_measurement_value": 1, "has_trigger": true, "shop_id": "shop_id",
          "total_measurement_value": 2, "total_min_supply_price": 3, "total_max_supply_price": 4,
          "total_supply_sum": 5, "total_active_measurement_value": 6, "total_active_min_supply_price": 7,
          "total_active_max_supply_price": 8, "total_active_supply_sum": 9,
          "total_inactive_measurement_value": 10, "total_inactive_supply_sum": 11,
          "total_sold_measurement_value": 12, "total_imported_measurement_value": 13,
          "total_transfer_arrived_measurement_value": 14, "total_transfered_measurement_value": 15,
          "total_in_transfer_measurement_value": 16, "total_in_transfer_supply_sum": 17,
          "total_written_off_measurement_value": 18, "import_started_measurement_value": 19,
          "is_small_left": true, "total_retail_sum": 20, "total_active_retail_sum": 21,
          "total_inactive_retail_sum": 22}],
        "shop_prices": [{"shop_id": "shop_id", "retail_price": 1, "min_supply_price": 2, "max_supply_price": 3,
                         "supply_price": 4, "wholesale_price": 5, "min_price": 6, "max_price": 7}],
        "set_products": [{"product_id": "product_id", "measurement_value": 2}],
        "custom_fields": [{"custom_field_name": "custom_field_name",
                           "custom_field_system_name": "custom_field_system_name",
                           "custom_field_id": "custom_field_id", "custom_field_value": "custom_field_value"}]
      }}]
  }
})");
}

// Stored fields the server never fills: "parent.field" where the name alone is ambiguous.
const std::set<std::string> kNeverFilled = {
    "server_confirmed_at_ms", "is_paid", "sync_error", "error_type", "force_edit", "skip_fields",
    // company payment type: only id, name and payment type id are kept
    "company_payment_type.company_id", "payment_type", "token", "is_cash_payment_type", "sequence",
    "dont_show_in_make_payment",
    // shop prices
    "retail_currency", "supply_currency", "from_supply_price", "currency_prices", "promo_price", "promos",
    "image_url", "from_parent",
};

// Every stored field is filled unless listed above, and every text sits in the field it names.
void expectFilledByName(const Json& value, const std::string& parent, const std::string& key,
                        const std::string& path) {
    // A null passes if the list holds the bare key or "parent.key". With
    // "company_payment_type.company_id" listed, company_id may be null there, while the order's
    // own company_id still has to be filled. A field that toJson left out altogether would not be
    // visited, so the check covers the absences written as null.
    if (value.is_null()) {
        EXPECT_TRUE(kNeverFilled.count(key) || kNeverFilled.count(parent + "." + key)) << path << " is absent";
    } else if (value.is_object()) {
        // The object's own key becomes the parent of its fields, which is what makes the
        // "parent.field" entries of the list match.
        for (const auto& [k, v] : value.items()) expectFilledByName(v, key, k, path + "." + k);
    } else if (value.is_array()) {
        // An empty list counts as unfilled. Elements inherit the key and parent of the list
        // itself, so the text inside "promo_codes": ["promo_codes"] is compared with
        // "promo_codes", and the fields of a listed object see the list's key as their parent.
        EXPECT_FALSE(value.empty()) << path;
        for (std::size_t i = 0; i < value.size(); ++i) expectFilledByName(value[i], parent, key, path + "[]");
    } else if (value.is_string()) {
        // The key alone is compared, not the path, so two objects with the same field names look
        // alike here. The path only tells the reader of a failure where it happened.
        EXPECT_EQ(value.get<std::string>(), key) << path;
    } else {
        // A number or flag cannot say where it came from, so all that is checked here is that it
        // does not sit in a field listed as never filled. The payment type's sequence 4 would fail
        // at this point if it were carried over.
        EXPECT_FALSE(kNeverFilled.count(key) || kNeverFilled.count(parent + "." + key)) << path << " is filled";
    }
}

// Runs both steps, JSON to DTO and DTO to snapshot, so a key misread by the first shows up in
// these tests just like a field misplaced by the second.
OrderSnapshot mapJson(const Json& json) { return OrderTableMapper::toSqliteSnapshot(fromJson<OrderDto>(json)); }

TEST(OrderDtoSnapshotMapper, richOrderFillsEveryStoredFieldFromItsOwnKey) {
    const OrderSnapshot s = mapJson(richOrderJson());

    // The root has no name, so its fields are looked up with an empty parent and can be excused by
    // a bare key alone.
    expectFilledByName(toJson(s), "", "", "order");

    // Neither value has a key in the JSON: the mapping itself marks a server order as not created
    // offline and starts it at revision 0.
    EXPECT_FALSE(s.createdOffline);
    EXPECT_EQ(s.localRevision, 0);
    EXPECT_EQ(s.webkassaLogQty, 2.0);
    EXPECT_EQ(s.eposLogQty, 3.5);
    // Stops the test before the dereferences below if either debt is missing.
    ASSERT_TRUE(s.debt && s.parentOrderDebt);
    // Both debts carry the same texts, so the walk by name cannot tell them apart. Their amounts
    // can: 40 for the order's own debt, 5 for the parent's.
    EXPECT_EQ(s.debt->amount, 40.0);
    EXPECT_EQ(s.debt->paidAmount, 10.25);
    EXPECT_EQ(s.parentOrderDebt->amount, 5.0);
    ASSERT_TRUE(s.debtPayments);
    // The second payment has no amount in the JSON and is stored with 0.0; it is neither dropped
    // nor left without a number.
    EXPECT_EQ(*s.debtPayments, (std::vector<OrderDebtPaymentRecord>{{QStringLiteral("id"), 7.0},
                                                                    {QStringLiteral("id"), 0.0}}));

    // Only the first of three fiscal logs is kept, its own creation time as the receipt time.
    EXPECT_EQ(s.eposInfo, (OrderEposInfoRecord{QStringLiteral("qr_code_url"), QStringLiteral("fiscal_sign"),
                                               QStringLiteral("terminal_id"), QStringLiteral("receipt_seq"),
                                               QStringLiteral("date_time")}));

    ASSERT_TRUE(s.orderDetail);
    const OrderDetailRecord& d = *s.orderDetail;
    EXPECT_EQ(d.shiftId, 77);
    EXPECT_EQ(d.totalPrice, 1500.0);
    EXPECT_EQ(d.discountValue, 2.5);
    // The server sent 3.9; a stored integer loses the fraction.
    EXPECT_EQ(d.versionNumber, 3);
    EXPECT_EQ(d.customer->balance, 12.0);
    EXPECT_EQ(d.customer->phoneNumbers->size(), 2u);
    EXPECT_EQ(d.giftCardPayment, 7.0);

    const OrderPaymentRecord& pay = d.orderPayments->at(0);
    EXPECT_EQ(pay.paidAmount, 1500.0);
    EXPECT_EQ(pay.returnedAmount, 0.5);
    // 9.7 becomes 9, which tells cutting off the fraction from rounding, as that would give 10.
    EXPECT_EQ(pay.giftCardId, 9);
    // Comparing the whole record, not just the three fields set here, also proves that its other
    // fields keep their defaults although the JSON offers a token, a sequence and flags.
    OrderCompanyPaymentTypeRecord kept;
    kept.id = QStringLiteral("id");
    kept.name = QStringLiteral("name");
    kept.paymentTypeId = QStringLiteral("payment_type_id");
    EXPECT_EQ(pay.companyPaymentType, kept);

    const OrderItemRecord& line = d.orderItems->at(0);
    // The negative value shows the direction of the cut: -2.5 goes towards zero to -2, where
    // rounding down would give -3.
    EXPECT_EQ(line.sequenceNumber, -2);
    EXPECT_EQ(line.returnDaysWithDiscount, 14);
    EXPECT_EQ(line.measurementValue, 1.5);
    // A zero from the server is a value and stays 0.0; it must not turn into an absent field.
    EXPECT_EQ(line.returnedMeasurementValue, 0.0);
    EXPECT_EQ(line.roundingPrice, 6.0);
    const OrderProductRecord& product = *line.product;
    EXPECT_EQ(product.supplyPrice, 8.5);
    EXPECT_EQ(product.amount, 3.0);
    EXPECT_EQ(product.giftCardId, 5);
    // The stock numbers run from 1 to 22 in the JSON without a repeat, so two swapped fields show
    // up as a wrong number. The checks pick names that are easy to confuse, such as the arrived
    // transfers (14) and the transferred ones (15).
    const auto& stock = product.shopMeasurementValues->at(0);
    EXPECT_EQ(stock.totalTransferArrivedMeasurementValue, 14.0);
    EXPECT_EQ(stock.totalTransferedMeasurementValue, 15.0);
    EXPECT_EQ(stock.totalInactiveRetailSum, 22.0);
    const auto& price = product.shopPrices->at(0);
    // Shop prices are numbered 1 to 7 in the same way, so the minimum supply price (2) cannot pass
    // for the minimum price (6).
    EXPECT_EQ(price.minSupplyPrice, 2.0);
    EXPECT_EQ(price.wholesalePrice, 5.0);
    EXPECT_EQ(price.maxPrice, 7.0);
    EXPECT_EQ(product.setProducts->at(0).measurementValue, 2.0);
}

TEST(OrderDtoSnapshotMapper, bareOrderLeavesEveryPartAbsent) {
    const OrderSnapshot s = mapJson(Json::object());

    // Apart from the two fields set below, a default snapshot is expected, so a part that the
    // mapping creates out of nothing breaks the equality.
    OrderSnapshot expected;
    expected.createdOffline = false;
    expected.localRevision = 0;
    EXPECT_EQ(s, expected);

    // Bare nested parts: an empty list stays empty, a line keeps no product, a link no seller.
    const OrderSnapshot nested = mapJson(Json::parse(R"({
      "epos_logs": [], "order_debt_payments": [],
      "order_detail": {"order_items": [{"sellers": [{"id": "L1"}]}], "order_payments": [{}], "promo_codes": []},
      "debt": {}})"));
    // With no first log to take, there is no fiscal info at all, whereas the empty payment list on
    // the next line stays a present, empty list.
    EXPECT_EQ(nested.eposInfo, std::nullopt);
    EXPECT_EQ(nested.debtPayments, std::vector<OrderDebtPaymentRecord>{});
    // An empty object still counts as sent: "debt": {} gives a record with nothing filled in,
    // while the parent debt, whose key is missing, gives no record.
    EXPECT_EQ(nested.debt, OrderDebtRecord{});
    EXPECT_EQ(nested.parentOrderDebt, std::nullopt);
    ASSERT_TRUE(nested.orderDetail);
    EXPECT_EQ(nested.orderDetail->promoCodes, std::vector<QString>{});
    // The detail itself is present here, so these absences come from its own missing keys and not
    // from a missing parent.
    EXPECT_EQ(nested.orderDetail->customer, std::nullopt);
    EXPECT_EQ(nested.orderDetail->user, std::nullopt);
    EXPECT_EQ(nested.orderDetail->shop, std::nullopt);
    const OrderItemRecord& line = nested.orderDetail->orderItems->at(0);
    EXPECT_EQ(line.product, std::nullopt);
    EXPECT_EQ(line.markingCodes, std::nullopt);
    // The link keeps its id L1 and leaves the other two members absent; no blank seller is made up
    // for it.
    EXPECT_EQ(line.sellers, (std::vector<OrderSellersRecord>{{QStringLiteral("L1"), std::nullopt, std::nullopt}}));
    // The empty payment object is kept as one default record, so the number of payments matches
    // what the server sent.
    EXPECT_EQ(nested.orderDetail->orderPayments, std::vector<OrderPaymentRecord>{OrderPaymentRecord{}});
}

// How a server number lands in a stored real (the detail's total) and a stored integer (its version).
TEST(OrderDtoSnapshotMapper, numberConversions) {
    // The number is held as JSON text, so "1500", "3.9", "1e30" and "null" pass through the parser
    // in the form a server would send.
    struct Case {
        const char* json;
        std::optional<double> real;
        std::optional<qint64> integer;
    };
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // 1e30 is far beyond the roughly 9.2e18 a qint64 can hold. Casting such a double straight to
    // an integer is undefined in C++, so the stored integer is expected to stop at the nearest
    // limit, while the real keeps the full value. The lower limit is written -kMax - 1 because its
    // positive counterpart does not fit the type. A null leaves both fields absent, not 0.
    for (const auto& c : {Case{"1500", 1500.0, 1500}, Case{"3.9", 3.9, 3}, Case{"-2.5", -2.5, -2},
                          Case{"0", 0.0, 0}, Case{"1e30", 1e30, kMax}, Case{"-1e30", -1e30, -kMax - 1},
                          Case{"null", std::nullopt, std::nullopt}}) {
        const Json number = Json::parse(c.json);
        // The same number goes into both fields, so one case shows the two conversions side by
        // side: 3.9 stays 3.9 as the total and becomes 3 as the version.
        Json order = {{"order_detail", {{"total_price", number}, {"version_number", number}}}};
        const OrderSnapshot s = mapJson(order);
        EXPECT_EQ(s.orderDetail->totalPrice, c.real) << c.json;
        EXPECT_EQ(s.orderDetail->versionNumber, c.integer) << c.json;
    }
}

}  // namespace
