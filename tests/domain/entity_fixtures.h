/*
 * Builds sample domain entities by value, with the smaller ones nested in the larger: an order
 * holds a user, a shop and two order items, and the user holds a shop of its own. Each call makes
 * a new object, so a test may change its copy freely. Ids refer to one another across builders,
 * for example "cb-1" is a cash box of the shop, the user's current cash box and the id of the
 * separate cashbox entity. The functions are inline so that several test sources can include this
 * header.
 */
#pragma once

// Entities with every optional part filled ("rich") for the value and JSON tests. Each field
// holds a value that differs from its default, so dropping a field anywhere shows up.

#include "core/utils/ordered_json.h"
#include "shared/domain/cashbox_entity.h"
#include "shared/domain/cheque_entity.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/option.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo::fixtures {

// The two statuses are separate parameters so that a caller can make them differ; with equal
// values, code that swapped them would go unnoticed.
inline ShopCashBoxEntity cashBox(const QString& id, Status ePos, Status webKassa) {
    ShopCashBoxEntity c;
    c.id = id;
    c.name = "Kassa " + id;
    c.isActive = true;
    c.ePos = ePos;
    c.webKassa = webKassa;
    return c;
}

inline ShopEntity richShop() {
    ShopEntity s;
    s.id = "shop-1";
    s.companyId = "company-1";
    s.name = QStringLiteral("Магазин №1");
    s.chequeId = "cheque-1";
    // A real number here and an integer in cashBoxesCount, so both kinds of Num pass through the
    // tests.
    s.quadrature = Num(120.5);
    s.phoneNumbers = std::vector<QString>{"+998901112233", "+998907778899"};
    s.facebook = "fb";
    s.instagram = "ig";
    s.telegram = "tg";
    s.website = "https://shop.example";
    s.hasUniqueDetails = true;
    WorkingHourEntity hour;
    hour.id = "wh-1";
    hour.shopId = "shop-1";
    hour.weekDay = 3;
    hour.startTime = "09:00";
    hour.endTime = "21:00";
    hour.isActive = true;
    s.workingHours = std::vector{hour};
    s.legalName = "LLC Shop";
    s.address = "Tashkent";
    s.legalCountryId = "uz";
    s.postcode = "100000";
    // The boxes have opposite status pairs, so mixing up ePos with webKassa or the first box with
    // the second changes the value.
    s.cashBoxes = std::vector{cashBox("cb-1", Status::active, Status::inactive),
                              cashBox("cb-2", Status::inactive, Status::active)};
    // Nothing derives this from cashBoxes; keep it equal to the list's length by hand.
    s.cashBoxesCount = Num(2);
    s.color = "#ff0000";
    s.nds = "12";
    s.inn = "123456789";
    s.companyInn = "987654321";
    return s;
}

inline UserEntity richUser() {
    UserEntity u;
    u.id = "user-1";
    u.name = "Ali Valiev";
    u.firstName = "Ali";
    u.lastName = "Valiev";
    u.phoneNumber = "+998900000001";
    u.currentCashboxId = "cb-1";
    u.currentShopId = "shop-1";
    u.companyId = "company-1";
    u.shopName = QStringLiteral("Магазин №1");
    u.imageUrl = "https://img.example/u.png";
    // As a result the user's shop is not equal to a fresh richShop(), which has one working hour.
    auto shop = richShop();
    shop.workingHours.reset();  // the JSON form does not carry them
    u.shops = {shop};
    return u;
}

// dateOfBirth is left unset. The JSON form does not carry it, so setting it here would make the
// read-back comparison for customers fail.
inline CustomerEntity richCustomer() {
    CustomerEntity c;
    c.id = "cust-1";
    c.firstName = "Dilnoza";
    c.lastName = "Karimova";
    c.phoneNumbers = std::vector<QString>{"+998911234567"};
    c.balance = Num(1500);
    c.loyaltyProgramLevelId = "gold";
    c.purchaseAmount = Num(250000.75);
    return c;
}

inline PaymentTypeEntity richPaymentType() {
    PaymentTypeEntity p;
    p.id = "pt-1";
    p.companyId = "company-1";
    p.paymentTypeId = "cash";
    p.token = "tok";
    p.name = "Cash";
    p.isEditable = true;
    p.isCashPaymentType = true;
    p.returnedAmount = Num(10.5);
    p.balance = Num(5000);
    p.initialAmount = Num(100.25);
    p.giftCardId = 77;
    p.isRemovable = false;
    p.dontShowInMakePayment = false;
    p.isActive = true;
    return p;
}

inline CashboxEntity richCashbox() {
    CashboxEntity c;
    c.id = "cb-1";
    c.companyId = "company-1";
    c.shopId = "shop-1";
    c.name = "Kassa 1";
    c.chequeId = "cheque-1";
    c.ePos = Num(1);
    return c;
}

inline CustomFieldEntity richCustomField() {
    CustomFieldEntity f;
    f.customFieldName = "Colour";
    f.customFieldSystemName = "colour";
    f.customFieldId = "cf-1";
    f.customFieldValue = "red";
    return f;
}

// The id also forms the product id: "1" gives "product-1", written both to product.id and to
// productId, which should stay in step. richOrder() lists "product-1" in its skipFields, matching
// its first item.
inline OrderItemEntity richOrderItem(const QString& id) {
    OrderItemEntity item;
    item.id = id;
    SellersEntity seller;
    // The link's own id differs from the seller's id, so taking one for the other shows up.
    seller.id = "link-1";
    seller.sellerId = "seller-1";
    seller.seller.name = "Bobur Aliev";
    seller.seller.roles = std::vector<QString>{"seller"};
    item.sellers = std::vector{seller};
    item.product.id = "product-" + id;
    item.product.name = "Milk";
    MeasurementUnitEntity unit;
    unit.id = "unit-1";
    unit.precision = "2";
    item.product.measurementUnit = unit;
    ShopPriceEntity price;
    price.shopId = "shop-1";
    price.retailPrice = Num(12000);
    item.product.shopPrices = std::vector{price};
    SetProductEntity component;
    component.productId = "component-1";
    // A plain real number, whereas the item's own measurementValue below is a Num.
    component.measurementValue = 2.0;
    item.product.setProducts = std::vector{component};
    item.product.customFields = std::vector{richCustomField()};
    item.productId = "product-" + id;
    item.price = Num(12000);
    item.measurementValue = Num(1.5);
    item.sequenceNumber = 1;
    item.markingCodes = std::vector<QString>{"010460"};
    MarkingCodeInfoEntity code;
    code.markingCode = "010460";
    item.markingCodeInfos = std::vector{code};
    return item;
}

// The amounts are independent samples: two items of 12000 × 1.5 come to 36000, while totalPrice is
// 1500. That suits value and JSON tests, not tests that recompute totals.
inline OrderEntity richOrder() {
    OrderEntity o;
    o.id = "order-1";
    o.parentId = "order-0";
    o.companyId = "company-1";
    o.orderNumber = "A-1";
    o.orderStatus = "FINISHED";
    OrderDetailEntity d;
    d.id = "detail-1";
    d.orderId = "order-1";
    d.customerId = "cust-1";
    OrderCustomerEntity customer;
    customer.name = "Dilnoza Karimova";
    customer.phoneNumbers = std::vector<QString>{"+998911234567"};
    customer.balance = 10.0;
    d.customer = customer;
    // This user carries a shop without working hours, while d.shop on the next line has them, so
    // the two shops of one order differ.
    d.user = richUser();
    d.shop = richShop();
    d.shiftId = 4;
    d.totalPrice = Num(1500);
    d.orderItems = std::vector{richOrderItem("1"), richOrderItem("2")};
    OrderPaymentEntity payment;
    payment.id = "pay-1";
    // Filled by position with three strings, so reordering the struct's fields would still compile
    // and quietly move the values. The same holds for CreatedByEntity and EposInfoEntity below.
    payment.companyPaymentType = CompanyPaymentTypeEntity{"pt-1", "Cash", "cash"};
    payment.paidAmount = Num(1500);
    d.orderPayments = std::vector{payment};
    d.promoCodes = std::vector<QString>{"SPRING"};
    d.withCashback = 12.5;
    o.orderDetail = d;
    o.orderType = "SALE";
    DebtEntity debt;
    debt.id = "debt-1";
    debt.amount = Num(500);
    debt.createdBy = CreatedByEntity{"user-1", "Ali", "Ali", "Valiev"};
    o.debt = debt;
    // Equal to debt above; a test that must tell the two apart has to change one of them.
    o.parentOrderDebt = debt;
    o.deleted = false;
    o.webkassaLogQty = 0.0;
    o.eposLogQty = 1.0;
    o.displaySoldAt = "2026-12-01 10:00";
    o.isPaid = true;
    // Larger than a 32-bit integer can hold, so a narrowing conversion on the way would change it.
    o.serverConfirmedAtMs = 1'780'000'000'000;
    o.createdOffline = true;
    o.localRevision = 3;
    o.errorType = "retry limit reached";
    o.forceEdit = false;
    ErrorEntity error;
    // ordered_json keeps insertion order, so "field" stays before "value" when this is written
    // out.
    error.data = JsonValue(nlohmann::ordered_json{{"field", "price"}, {"value", 1}});
    error.message = "price changed";
    o.errors = std::vector{error};
    SkipFieldsEntity skip;
    skip.price = std::vector<QString>{"product-1"};
    skip.deletedCustomer = true;
    o.skipFields = skip;
    o.debtPayments = std::vector{DebtPayment{"dp-1", 100.0}};
    o.eposInfo = EposInfoEntity{"https://ofd.example/qr", "sign", "term", "7", "2026-12-01T10:00:00"};
    return o;
}

}  // namespace marvo::fixtures
