/*
 * Checks the mapping from an order entity to the snapshot that is stored. The main test fills an
 * entity so that each text equals the stored name of its target field, maps it, turns the snapshot
 * into JSON and walks that JSON comparing texts with keys. Numbers and flags carry no name, so the
 * walk checks their presence and the test then asserts chosen values one by one. Two further tests
 * cover an empty or nearly empty entity and the conversion of numbers to reals. A new stored field
 * has to be filled in richEntity or listed in kNeverFilled, or the walk fails.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shared/data/order_entity_snapshot_mapper.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/record_json.h"

using namespace marvo;
using nlohmann::ordered_json;

namespace {

// An order entity with every field the mapping reads. Every text holds the snake_case name of the
// stored field it must land in, so a value copied into the wrong field shows up by name.
OrderEntity richEntity() {
    // The order itself is set field by field: its error list has no JSON reader.
    OrderEntity o;
    o.id = QStringLiteral("id");
    o.parentId = QStringLiteral("parent_id");
    o.companyId = QStringLiteral("company_id");
    o.orderNumber = QStringLiteral("order_number");
    o.orderStatus = QStringLiteral("order_status");
    o.orderType = QStringLiteral("order_type");
    o.createdAt = QStringLiteral("created_at");
    o.createdAtUtc = QStringLiteral("created_at_utc");
    o.futureTime = QStringLiteral("future_time");
    // Flags are set to true, the opposite of the false that createdOffline has by default, so a
    // flag that is not copied can be noticed.
    o.deleted = true;
    o.webkassaLogQty = 2.0;
    o.eposLogQty = 3.5;
    o.finishedAt = QStringLiteral("finished_at");
    o.displayFinishedAt = QStringLiteral("display_finished_at");
    o.soldAt = QStringLiteral("sold_at");
    o.soldAtUtc = QStringLiteral("sold_at_utc");
    o.displaySoldAt = QStringLiteral("display_sold_at");
    o.parkStatus = QStringLiteral("park_status");
    o.exchangeDisabled = true;
    o.isPaid = true;
    o.serverConfirmedAtMs = 1780000000000;
    o.createdOffline = true;
    o.localRevision = 4;
    o.errorType = QStringLiteral("error_type");
    o.forceEdit = true;
    // The message is the stored name sync_error on purpose: the test later asserts that it does
    // not reach that field.
    ErrorEntity error;
    error.message = QStringLiteral("sync_error");
    o.errors = std::vector{error};

    // Keys are the entity's own field names and texts are the stored names, so userId holds
    // user_id. The shop's legal name and address hold a text that matches no key and would fail
    // the walk if it were copied. Numbers mix integers and reals, so both kinds pass through the
    // conversion. Lists hold one element, because the walk rejects an empty list.
    const auto parts = ordered_json::parse(R"({
  "skipFields": {"measurementValue": ["measurement_value"], "price": ["price"], "archive": ["archive"],
                 "sellerAccessToShop": ["seller_access_to_shop"], "deletedUser": ["deleted_user"],
                 "deletedCustomer": true, "deletedCompanyPaymentType": ["deleted_company_payment_type"],
                 "finishedDraft": true},
  "debt": {"id": "id", "orderId": "order_id", "orderNumber": "order_number", "externalId": "external_id",
           "amount": 40, "comment": "comment", "repaymentDate": "repayment_date",
           "createdBy": {"id": "id", "name": "name", "firstName": "first_name", "lastName": "last_name"},
           "createdAt": "created_at", "status": "status", "paidAmount": 10.25, "updatedAt": "updated_at",
           "createdAtTz": "created_at_tz", "repaymentAtTz": "repayment_at_tz"},
  "parentOrderDebt": {"id": "id", "orderId": "order_id", "orderNumber": "order_number",
           "externalId": "external_id", "amount": 5, "comment": "comment", "repaymentDate": "repayment_date",
           "createdBy": {"id": "id", "name": "name", "firstName": "first_name", "lastName": "last_name"},
           "createdAt": "created_at", "status": "status", "paidAmount": 0, "updatedAt": "updated_at",
           "createdAtTz": "created_at_tz", "repaymentAtTz": "repayment_at_tz"},
  "debtPayments": [{"id": "id", "amount": 7.0}],
  "eposInfo": {"qrCodeUrl": "qr_code_url", "fiscalSign": "fiscal_sign", "terminalId": "terminal_id",
               "receiptSeq": "receipt_seq", "dateTime": "date_time"},
  "orderDetail": {
    "id": "id", "orderId": "order_id", "customerId": "customer_id",
    "customer": {"name": "name", "firstName": "first_name", "lastName": "last_name",
                 "customerType": "customer_type", "phoneNumbers": ["phone_numbers"], "balance": 12.0},
    "userId": "user_id",
    "user": {"id": "id", "name": "name", "firstName": "first_name", "lastName": "last_name",
             "phoneNumber": "phone_number"},
    "cashboxName": "cashbox_name", "cashboxId": "cashbox_id", "cashboxHistoryId": "cashbox_history_id",
    "chequeId": "cheque_id", "shiftId": 77, "shopId": "shop_id",
    "shop": {"id": "id", "name": "name", "legalName": "not stored", "address": "not stored"},
    "totalPrice": 1500, "discountValue": 2.5, "discountUnit": "discount_unit", "hasDiscount": true,
    "totalProductsMeasurementValue": 1, "totalSetsMeasurementValue": 2,
    "totalServicesMeasurementValue": 3, "totalReturnedMeasurementValue": 4.5, "versionNumber": 3,
    "comment": "comment", "createdAt": "created_at",
    "withCashback": 12.5, "returnedCashback": 2.0, "loyaltyBalanceIncome": 3, "loyaltyBalanceOutcome": 4,
    "loyaltyPayment": 5, "notLoyaltyPayment": 6, "giftCardPayment": 7.0,
    "isAuthorized": true, "hasCertificate": true, "hasVoucher": true, "promoCodes": ["promo_codes"],
    "withoutCashback": true, "userHasAuthRole": true,
    "orderPayments": [{
      "id": "id", "companyPaymentTypeId": "company_payment_type_id",
      "companyPaymentType": {"id": "id", "name": "name", "paymentTypeId": "payment_type_id"},
      "paidAmount": 1500, "returnedAmount": 0.5, "giftCardId": 9, "isCertificate": true, "isVoucher": true}],
    "orderItems": [{
      "id": "id", "productId": "product_id", "productTypeId": "product_type_id",
      "productVariantId": "product_variant_id", "name": "name", "sku": "sku", "barcode": "barcode",
      "retailPrice": 1, "supplyPrice": 2, "totalPrice": 3, "price": 4, "salePrice": 5, "roundingPrice": 6,
      "discountUnit": "discount_unit", "discountAmount": 7, "discountPercent": 8, "discountValue": 9,
      "measurementValue": 1.5, "returnedMeasurementValue": 0, "measurementType": "measurement_type",
      "sequenceNumber": 2, "isReturned": true, "hasManualDiscount": true, "promoId": "promo_id",
      "usedWholesalePrice": true, "returnDaysWithDiscount": 14, "freePrice": true,
      "markingCodes": ["marking_codes"],
      "markingCodeInfos": [{"markingCode": "marking_code", "returnedByOrderId": "returned_by_order_id"}],
      "sellers": [{"id": "id", "sellerId": "seller_id",
                   "seller": {"name": "name", "firstName": "first_name", "lastName": "last_name",
                              "phoneNumber": "phone_number", "roles": ["roles"]}}],
      "product": {
        "id": "id", "name": "name", "baseName": "base_name", "barcode": "barcode", "sku": "sku",
        "categoryName": "category_name", "brandName": "brand_name", "categoryId": "category_id",
        "brandId": "brand_id", "mainImageUrl": "main_image_url", "mainImage": "main_image",
        "retailPrice": 10, "supplyPrice": 8.5,
        "measurementUnit": {"id": "id", "name": "name", "companyId": "company_id", "shortName": "short_name",
                            "precision": "precision", "isDefault": true},
        "productTypeId": "product_type_id", "freePrice": true, "isMarked": true, "amount": 3,
        "giftCardId": 5, "giftCardUseType": "gift_card_use_type", "status": "status",
        "shopMeasurementValues": [{
          "smallLeftMeasurementValue": 1, "hasTrigger": true, "shopId": "shop_id",
          "totalMeasurementValue": 2, "totalMinSupplyPrice": 3, "totalMaxSupplyPrice": 4,
          "totalSupplySum": 5, "totalActiveMeasurementValue": 6, "totalActiveMinSupplyPrice": 7,
          "totalActiveMaxSupplyPrice": 8, "totalActiveSupplySum": 9,
          "totalInactiveMeasurementValue": 10, "totalInactiveSupplySum": 11,
          "totalSoldMeasurementValue": 12, "totalImportedMeasurementValue": 13,
          "totalTransferArrivedMeasurementValue": 14, "totalTransferedMeasurementValue": 15,
          "totalInTransferMeasurementValue": 16, "totalInTransferSupplySum": 17,
          "totalWrittenOffMeasurementValue": 18, "importStartedMeasurementValue": 19,
          "isSmallLeft": true, "totalRetailSum": 20, "totalActiveRetailSum": 21,
          "totalInactiveRetailSum": 22}],
        "shopPrices": [{"shopId": "shop_id", "retailPrice": 1, "minSupplyPrice": 2, "maxSupplyPrice": 3,
                        "supplyPrice": 4, "wholesalePrice": 5, "minPrice": 6, "maxPrice": 7.5}],
        "setProducts": [{"productId": "product_id", "measurementValue": 2.0, "imageUrl": "image_url"}],
        "customFields": [{"customFieldName": "custom_field_name",
                          "customFieldSystemName": "custom_field_system_name",
                          "customFieldId": "custom_field_id", "customFieldValue": "custom_field_value"}]
      }}]
  }
})");
    // parts is const, and the const operator[] of nlohmann::json requires the key to exist. A key
    // renamed in the text above must therefore be renamed here as well.
    o.skipFields = recordFromJson<SkipFieldsEntity>(parts["skipFields"]);
    o.debt = recordFromJson<DebtEntity>(parts["debt"]);
    o.parentOrderDebt = recordFromJson<DebtEntity>(parts["parentOrderDebt"]);
    // Just the first element is read, so a second debt payment added to the text above would go
    // unnoticed.
    o.debtPayments = std::vector{recordFromJson<DebtPayment>(parts["debtPayments"][0])};
    o.eposInfo = recordFromJson<EposInfoEntity>(parts["eposInfo"]);
    o.orderDetail = recordFromJson<OrderDetailEntity>(parts["orderDetail"]);
    return o;
}

// Stored fields an entity never fills: "parent.field" where the name alone is ambiguous.
const std::set<std::string> kNeverFilled = {
    "sync_error",
    // company payment type: only id, name and payment type id are kept
    "company_payment_type.company_id", "payment_type", "token", "is_cash_payment_type", "sequence",
    "dont_show_in_make_payment",
    // shop prices
    "retail_currency", "supply_currency", "from_supply_price", "currency_prices", "promo_price", "promos",
    "from_parent",
};

// Every stored field is filled unless listed above, and every text sits in the field it names.
void expectFilledByName(const ordered_json& value, const std::string& parent, const std::string& key,
                        const std::string& path) {
    // A null is accepted when either the bare key or the key with its parent is listed, for
    // example token or company_payment_type.company_id.
    if (value.is_null()) {
        EXPECT_TRUE(kNeverFilled.count(key) || kNeverFilled.count(parent + "." + key)) << path << " is absent";
    } else if (value.is_object()) {
        // The current key becomes the parent of the fields one level down. Inside
        // order_detail.shop the field id is therefore visited with parent shop and key id.
        for (const auto& [k, v] : value.items()) expectFilledByName(v, key, k, path + "." + k);
    } else if (value.is_array()) {
        // An empty list would let the loop below pass without checking anything, so it counts as a
        // failure.
        EXPECT_FALSE(value.empty()) << path;
        // Elements keep the key and parent of their list. A text in phone_numbers must thus read
        // phone_numbers, and an object in order_items passes order_items on as the parent of its
        // fields.
        for (const auto& element : value) expectFilledByName(element, parent, key, path + "[]");
    } else if (value.is_string()) {
        // The text itself names its target, so two swapped fields fail here with both names in the
        // message.
        EXPECT_EQ(value.get<std::string>(), key) << path;
    } else {
        // A number or flag cannot show which field it came from. This branch just proves that it
        // is present and not listed as unfilled.
        EXPECT_FALSE(kNeverFilled.count(key) || kNeverFilled.count(parent + "." + key)) << path << " is filled";
    }
}

TEST(OrderEntitySnapshotMapper, richEntityFillsEveryStoredFieldFromItsOwnField) {
    const OrderSnapshot s = OrderEntityTableMapper::toSqliteSnapshot(richEntity());

    // The root has neither key nor parent; being an object, it hands its own field names down
    // before anything is compared. The walk sees what toJson writes, so absent fields have to
    // appear there as null to be checked.
    expectFilledByName(toJson(s), "", "", "order");

    // The order's own sync state survives; its past errors leave no trace.
    EXPECT_TRUE(s.createdOffline);
    EXPECT_EQ(s.localRevision, 4);
    EXPECT_EQ(s.serverConfirmedAtMs, 1780000000000);
    // The walk cannot catch this one: a copied message would read sync_error under the key
    // sync_error and pass. This assertion is what proves that the entity's errors are left behind.
    EXPECT_EQ(s.syncError, std::nullopt);
    EXPECT_EQ(s.webkassaLogQty, 2.0);
    EXPECT_EQ(s.eposLogQty, 3.5);
    // The entity holds the integer 40 and the record a real, so the kind changes while the value
    // stays.
    EXPECT_EQ(s.debt->amount, 40.0);
    EXPECT_EQ(s.debt->paidAmount, 10.25);
    // Zero is a value and not an absence: the paid amount 0 must arrive as 0.0.
    EXPECT_EQ(s.parentOrderDebt->paidAmount, 0.0);
    EXPECT_EQ(s.debtPayments, (std::vector<OrderDebtPaymentRecord>{{QStringLiteral("id"), 7.0}}));
    // Stops the test here if the part is missing, because the next lines dereference it.
    ASSERT_TRUE(s.skipFields);
    EXPECT_EQ(s.skipFields->deletedCustomer, true);
    EXPECT_EQ(s.skipFields->finishedDraft, true);

    // A reference into s, which lives until the end of the test; the same holds for the payment,
    // line and product references below.
    const OrderDetailRecord& d = *s.orderDetail;
    // Shift id, version number, sequence number and gift card ids are compared with integers,
    // unlike the amounts around them.
    EXPECT_EQ(d.shiftId, 77);
    EXPECT_EQ(d.totalPrice, 1500.0);
    EXPECT_EQ(d.discountValue, 2.5);
    EXPECT_EQ(d.totalReturnedMeasurementValue, 4.5);
    EXPECT_EQ(d.versionNumber, 3);
    EXPECT_EQ(d.withCashback, 12.5);
    EXPECT_EQ(d.loyaltyBalanceOutcome, 4.0);
    EXPECT_EQ(d.giftCardPayment, 7.0);
    EXPECT_EQ(d.customer->balance, 12.0);
    // The shop record is built from two values, so the legal name and address given to the entity
    // have no place in it.
    EXPECT_EQ(d.shop, (OrderShopRecord{QStringLiteral("id"), QStringLiteral("name")}));

    const OrderPaymentRecord& pay = d.orderPayments->at(0);
    EXPECT_EQ(pay.paidAmount, 1500.0);
    EXPECT_EQ(pay.returnedAmount, 0.5);
    EXPECT_EQ(pay.giftCardId, 9);

    const OrderItemRecord& line = d.orderItems->at(0);
    EXPECT_EQ(line.sequenceNumber, 2);
    EXPECT_EQ(line.returnDaysWithDiscount, 14);
    EXPECT_EQ(line.measurementValue, 1.5);
    EXPECT_EQ(line.returnedMeasurementValue, 0.0);
    EXPECT_EQ(line.roundingPrice, 6.0);
    // The line entity holds its product directly, while the record holds it as an optional, hence
    // the dereference.
    const OrderProductRecord& product = *line.product;
    EXPECT_EQ(product.supplyPrice, 8.5);
    EXPECT_EQ(product.amount, 3.0);
    EXPECT_EQ(product.giftCardId, 5);
    // The measurement values are numbered 1 to 22 in the input, so the 15 expected here would
    // differ if a neighbouring total such as 14 or 16 had been copied.
    EXPECT_EQ(product.shopMeasurementValues->at(0).totalTransferedMeasurementValue, 15.0);
    EXPECT_EQ(product.shopPrices->at(0).maxPrice, 7.5);
    EXPECT_EQ(product.shopPrices->at(0).wholesalePrice, 5.0);
    EXPECT_EQ(product.setProducts->at(0).measurementValue, 2.0);
}

TEST(OrderEntitySnapshotMapper, bareEntityLeavesEveryPartAbsent) {
    // A default entity must map to exactly a default snapshot, so the mapper may not create an
    // empty detail, debt or list for an absent one.
    EXPECT_EQ(OrderEntityTableMapper::toSqliteSnapshot(OrderEntity{}), OrderSnapshot{});

    // Required parts still give records; optional parts stay absent, empty parts empty.
    OrderEntity o;
    // From here the parts are present but nearly empty, which separates "absent" from "present
    // without content" at each level.
    o.skipFields = SkipFieldsEntity{};
    o.skipFields->deletedCustomer = true;
    o.eposInfo = EposInfoEntity{};
    o.debtPayments = std::vector<DebtPayment>{};
    OrderDetailEntity detail;
    // The line is left without product data and its seller entry without a seller's data. Both
    // parts are plain members of their entities and so exist even when nothing was set.
    detail.orderItems = std::vector{OrderItemEntity{}};
    detail.orderItems->front().sellers = std::vector{SellersEntity{}};
    detail.orderPayments = std::vector{OrderPaymentEntity{}};
    o.orderDetail = detail;
    const OrderSnapshot s = OrderEntityTableMapper::toSqliteSnapshot(o);

    OrderSkipFieldsRecord onlyCustomer;
    onlyCustomer.deletedCustomer = true;
    // An optional equals a plain record only when it holds one, so this also proves that the part
    // is present. The same applies to the comparisons with default records below.
    EXPECT_EQ(s.skipFields, onlyCustomer);
    EXPECT_EQ(s.eposInfo, OrderEposInfoRecord{});
    // The empty list stays a list; storing it as absent would lose the difference that entity
    // equality makes between the two.
    EXPECT_EQ(s.debtPayments, std::vector<OrderDebtPaymentRecord>{});
    EXPECT_EQ(s.debt, std::nullopt);
    const OrderItemRecord& line = s.orderDetail->orderItems->at(0);
    EXPECT_EQ(line.product, OrderProductRecord{});
    // The expected entry has two absent ids but a seller record that is present and empty.
    EXPECT_EQ(line.sellers, (std::vector<OrderSellersRecord>{{std::nullopt, std::nullopt, OrderSellerRecord{}}}));
    EXPECT_EQ(s.orderDetail->orderPayments->at(0).companyPaymentType, OrderCompanyPaymentTypeRecord{});
    // Customer and shop are optional in the entity, so leaving them unset gives no record, in
    // contrast to the product and the payment type.
    EXPECT_EQ(s.orderDetail->customer, std::nullopt);
    EXPECT_EQ(s.orderDetail->shop, std::nullopt);
    EXPECT_EQ(s.orderDetail->orderItems->at(0).markingCodeInfos, std::nullopt);
}

// Fields the entity holds as a number of either kind become reals; reals and integers it already
// holds as such are copied.
TEST(OrderEntitySnapshotMapper, numberConversions) {
    struct Case {
        std::optional<Num> number;
        std::optional<double> real;
    };
    // Integers widen to reals, 1500 to 1500.0 and -3 to -3.0. An absent number must stay absent
    // and not turn into 0.0.
    for (const auto& c : {Case{Num(1500), 1500.0}, Case{Num(12.5), 12.5}, Case{Num(-3), -3.0},
                          Case{std::nullopt, std::nullopt}}) {
        OrderDetailEntity d;
        d.totalPrice = c.number;
        // A second field takes the same input, so the rule is checked on the loyalty amounts as
        // well as on the price.
        d.loyaltyPayment = c.number;
        // The detail mapper is called directly, so no surrounding order is needed.
        const OrderDetailRecord r = OrderDetailEntityTableMapper::toSqliteRecord(d);
        EXPECT_EQ(r.totalPrice, c.real);
        EXPECT_EQ(r.loyaltyPayment, c.real);
    }
}

}  // namespace
