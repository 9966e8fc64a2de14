/*
 * Checks the opposite direction: a stored order snapshot, with an optional JSON value holding sync
 * errors, becomes an order entity. One filled snapshot is mapped and inspected part by part, then
 * absent input shows which parts come out present regardless. Errors are taken from the second
 * argument and not from the snapshot's own text. Whole reals come back as integers in the fields
 * that keep a number kind, so isInt is asserted beside the value, which alone would not reveal the
 * kind.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "shared/data/order_snapshot_entity_mapper.h"

using namespace marvo;

namespace {

// Fills the snapshot from the inside out, because each part is copied into its parent once
// finished; a change to line after it is put into detail would have no effect. Several values are
// chosen to be dropped or replaced by the mapping.
OrderSnapshot richOrder() {
    OrderItemRecord line;
    line.id = "line-1";
    line.name = "Milk";
    line.price = 12.0;
    line.measurementValue = 0.5;
    line.markingCodes = std::vector<QString>{"MC1"};
    line.markingCodeInfos = std::vector<OrderMarkingCodeInfoRecord>{{.markingCode = "MC1", .returnedByOrderId = "r-1"}};
    // The display name has three words and the stored first name is x, so the result shows whether
    // the names were split from the display name or copied.
    line.sellers = std::vector<OrderSellersRecord>{
        {.id = "s-1", .sellerId = "u-7", .seller = OrderSellerRecord{.name = "Anna Maria Petrova", .firstName = "x"}}};
    OrderProductRecord product;
    product.id = "p-1";
    product.retailPrice = 15000.0;
    product.measurementUnit = OrderMeasurementUnitRecord{.id = "mu", .precision = "2.0"};
    product.shopPrices = std::vector<OrderShopPriceRecord>{{.shopId = "shop-1", .retailPrice = 9.0, .minPrice = 1.5}};
    product.shopMeasurementValues =
        std::vector<OrderShopMeasurementValueRecord>{{.shopId = "shop-1", .totalMeasurementValue = 4.0}};
    // The flag fromParent is set so that the test can show it does not reach the entity.
    product.customFields = std::vector<OrderCustomFieldRecord>{{.customFieldName = "color", .fromParent = true}};
    line.product = product;

    OrderPaymentRecord payment{.id = "pay-1",
                               .companyPaymentTypeId = "cpt-1",
                               .companyPaymentType = OrderCompanyPaymentTypeRecord{.id = "cpt-1", .name = "Cash", .paymentTypeId = "pt"},
                               .paidAmount = 20000.0,
                               .returnedAmount = 0.25};

    OrderDetailRecord detail;
    detail.id = "d-1";
    detail.totalPrice = 15000.0;
    detail.discountValue = 0.5;
    detail.loyaltyPayment = 100.0;
    detail.withCashback = 3.0;
    detail.customer = OrderCustomerRecord{.firstName = "Ivan", .name = "Ivan I"};
    detail.user = OrderUserRecord{.id = "u-1", .name = "Cashier", .phoneNumber = "+998"};
    detail.shop = OrderShopRecord{.id = "shop-1", .name = "Main"};
    detail.orderItems = std::vector<OrderItemRecord>{line};
    detail.orderPayments = std::vector<OrderPaymentRecord>{payment};

    OrderSnapshot order;
    order.id = "o-1";
    order.orderNumber = "42";
    order.createdOffline = true;
    order.localRevision = 3;
    // This text must not turn into an entry of the entity's error list.
    order.syncError = "boom";
    order.orderDetail = detail;
    order.debt = OrderDebtRecord{.id = "debt-1", .amount = 500.0, .createdBy = OrderCreatedByRecord{.id = "u-1"}, .paidAmount = 0.5};
    order.debtPayments = std::vector<OrderDebtPaymentRecord>{{.id = "dp-1", .amount = 10.0}};
    order.eposInfo = OrderEposInfoRecord{.fiscalSign = "FS"};
    order.skipFields = OrderSkipFieldsRecord{.price = std::vector<QString>{"line-1"}, .finishedDraft = true};
    return order;
}

TEST(DbOrderToEntity, mapsEveryPartOfAStoredOrder) {
    const OrderEntity e = dbOrderToEntity(richOrder());
    EXPECT_EQ(e.id, "o-1");
    EXPECT_EQ(e.orderNumber, "42");
    EXPECT_TRUE(e.createdOffline);
    EXPECT_EQ(e.localRevision, 3);
    // The snapshot does carry a sync error, but no second argument was given, so the list stays
    // absent.
    EXPECT_EQ(e.errors, std::nullopt);

    const OrderDetailEntity& d = *e.orderDetail;
    // Num(15000) also equals Num(15000.0), so the comparison below would pass for a real; this
    // line proves that the whole amount became an integer.
    EXPECT_TRUE(d.totalPrice->isInt());
    EXPECT_EQ(d.totalPrice, Num(15000));
    EXPECT_EQ(d.discountValue, Num(0.5));
    EXPECT_EQ(d.loyaltyPayment, Num(100));
    // The cashback is a plain real in the entity and is compared as such, without a number kind.
    EXPECT_EQ(d.withCashback, 3.0);
    EXPECT_EQ(d.customer->firstName, "Ivan");
    EXPECT_EQ(d.customer->name, "Ivan I");
    EXPECT_EQ(d.user->id, "u-1");
    EXPECT_EQ(d.user->phoneNumber, "+998");
    // The stored user has just a few fields; the cashbox and the shops of the user entity are
    // expected to be empty.
    EXPECT_EQ(d.user->currentCashboxId, QString());
    EXPECT_TRUE(d.user->shops.empty());
    EXPECT_EQ(d.shop->name, "Main");

    ASSERT_EQ(d.orderPayments->size(), 1u);
    const OrderPaymentEntity& pay = d.orderPayments->front();
    EXPECT_EQ(pay.paidAmount, Num(20000));
    EXPECT_TRUE(pay.paidAmount->isInt());
    EXPECT_EQ(pay.returnedAmount, Num(0.25));
    EXPECT_EQ(pay.companyPaymentType, (CompanyPaymentTypeEntity{.id = "cpt-1", .name = "Cash", .paymentTypeId = "pt"}));

    ASSERT_EQ(d.orderItems->size(), 1u);
    const OrderItemEntity& line = d.orderItems->front();
    EXPECT_TRUE(line.price->isInt());
    EXPECT_EQ(line.measurementValue, Num(0.5));
    EXPECT_EQ(line.markingCodes, std::vector<QString>{"MC1"});
    EXPECT_EQ(line.markingCodeInfos->front().returnedByOrderId, "r-1");
    const SellerEntity& seller = line.sellers->front().seller;
    EXPECT_EQ(line.sellers->front().sellerId, "u-7");
    // Anna Maria Petrova gives Anna and Petrova: the middle word is dropped and the stored x is
    // overwritten.
    EXPECT_EQ(seller.firstName, "Anna");
    EXPECT_EQ(seller.lastName, "Petrova");
    EXPECT_TRUE(line.product.retailPrice->isInt());
    EXPECT_EQ(line.product.measurementUnit->precision, "2.0");
    EXPECT_EQ(line.product.shopPrices->front().retailPrice, Num(9));
    EXPECT_TRUE(line.product.shopPrices->front().retailPrice->isInt());
    EXPECT_EQ(line.product.shopPrices->front().minPrice, Num(1.5));
    EXPECT_EQ(line.product.shopMeasurementValues->front().totalMeasurementValue, 4.0);
    // The expected field is built from its name alone, so equality shows that nothing else was
    // filled in.
    EXPECT_EQ(line.product.customFields->front(), CustomFieldEntity{.customFieldName = "color"});
    EXPECT_EQ(line.product.setProducts, std::nullopt);

    EXPECT_EQ(e.debt->amount, Num(500));
    EXPECT_EQ(e.debt->paidAmount, Num(0.5));
    EXPECT_EQ(e.debt->createdBy, CreatedByEntity{.id = "u-1"});
    // Unlike debt, which is present even for an absent order, the parent order's debt stays absent
    // when it was not stored.
    EXPECT_EQ(e.parentOrderDebt, std::nullopt);
    EXPECT_EQ(e.debtPayments, (std::vector<DebtPayment>{{.id = "dp-1", .amount = 10.0}}));
    EXPECT_EQ(e.eposInfo->fiscalSign, "FS");
    EXPECT_EQ(e.skipFields->price, std::vector<QString>{"line-1"});
    EXPECT_EQ(e.skipFields->finishedDraft, true);
}

TEST(DbOrderToEntity, absentOrderStillGivesTheAlwaysPresentParts) {
    // The expected entity lists what is present without any input: a detail with customer, user
    // and shop, a debt, skip fields, an empty payment list and the epos info. Its lines, payments,
    // parent debt and errors stay absent.
    OrderDetailEntity detail;
    detail.customer = OrderCustomerEntity{};
    detail.user = UserEntity{};
    detail.shop = ShopEntity{};
    OrderEntity expected;
    expected.orderDetail = detail;
    expected.debt = DebtEntity{};
    expected.skipFields = SkipFieldsEntity{};
    expected.debtPayments = std::vector<DebtPayment>{};
    expected.eposInfo = EposInfoEntity{};

    EXPECT_EQ(dbOrderToEntity(std::nullopt), expected);
    // A snapshot with nothing set must give the same entity as no snapshot at all, so callers
    // cannot tell the two apart.
    EXPECT_EQ(dbOrderToEntity(OrderSnapshot{}), expected);
}

TEST(DbOrderToEntity, lineWithoutProductGivesEmptyProductAndUnit) {
    const OrderItemEntity line = dbOrderItemToEntity(OrderItemRecord{.id = "l"});
    // The unit is present but empty although no product was stored, so it can be read without
    // checking for absence.
    EXPECT_EQ(line.product.measurementUnit, MeasurementUnitEntity{});
    ProductEntity emptyProduct;
    // A default product has no unit, so it has to be added before the whole product can be
    // compared.
    emptyProduct.measurementUnit = MeasurementUnitEntity{};
    EXPECT_EQ(line.product, emptyProduct);
    EXPECT_EQ(line.sellers, std::nullopt);
    EXPECT_EQ(line.markingCodeInfos, std::nullopt);
}

TEST(DbOrderToEntity, syncErrorsComeFromTheSecondArgument) {
    using Json = nlohmann::ordered_json;
    // A missing errors key means no errors and gives an absent list, while a value that is not a
    // list is rejected with an exception.
    EXPECT_EQ(dbOrderToEntity(std::nullopt, Json::object()).errors, std::nullopt);
    EXPECT_THROW(dbOrderToEntity(std::nullopt, Json{{"errors", "oops"}}), std::invalid_argument);

    const Json errors = {{"errors", Json::array({Json{{"message", "order is updated in online"}, {"data", 5}},
                                                 Json{{"message", nullptr}, {"data", Json{{"k", "v"}}}}})}};
    const auto list = dbOrderToEntity(std::nullopt, errors).errors;
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].message, "order is updated in online");
    // The data is kept as it came, whatever its JSON type: a number here and an object in the
    // second error.
    EXPECT_EQ((*list)[0].data, JsonValue(Json(5)));
    // The message is the one that announces a server order, but the number 5 is no order body, so
    // webOrder stays absent while the error itself is kept.
    EXPECT_FALSE((*list)[0].webOrder);
    EXPECT_EQ((*list)[1].message, std::nullopt);
    EXPECT_EQ((*list)[1].data, JsonValue(Json{{"k", "v"}}));
}

// The server's version of the order rides in an "order is updated in online" error: it becomes the
// error's webOrder; a body that is not a server order is logged and leaves webOrder absent.
TEST(DbOrderToEntity, syncErrorCarriesTheServersOrder) {
    using Json = nlohmann::ordered_json;
    // The first error has both the message and a usable body. The second has an id that is a
    // number instead of text, and the third a usable id under another message.
    const Json errors = {{"errors", Json::array({Json{{"message", "order is updated in online"},
                                                      {"data", Json{{"id", "srv-1"}, {"order_number", "A-7"}}}},
                                                 Json{{"message", "order is updated in online"},
                                                      {"data", Json{{"id", 42}}}},
                                                 Json{{"message", "other"}, {"data", Json{{"id", "srv-2"}}}}})}};
    // The list is copied out of the temporary entity, which is gone after this statement; a
    // reference to it would dangle.
    const auto list = *dbOrderToEntity(std::nullopt, errors).errors;
    // The error whose body does not decode still has its place in the list, so positions match the
    // input.
    ASSERT_EQ(list.size(), 3u);
    ASSERT_TRUE(list[0].webOrder);
    EXPECT_EQ(list[0].webOrder->id, "srv-1");
    // The body uses the server's key order_number, which lands in orderNumber.
    EXPECT_EQ(list[0].webOrder->orderNumber, "A-7");
    EXPECT_FALSE(list[1].webOrder) << "an id of the wrong type must not decode";
    // The message decides whether the body is decoded at all, so the id in this one is not turned
    // into an order.
    EXPECT_FALSE(list[2].webOrder);
}

}  // namespace
