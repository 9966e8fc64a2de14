/*
 * Assembles sales in memory from the inside out: lines and payments are built first and handed to
 * the order builder, which puts a fixed shop, cashier and sale time around them. The order and the
 * shop builder use the same shop id and name, so a receipt made from both is consistent. Totals
 * are taken as given and not summed from the lines, so the caller keeps price, quantity, discount
 * and total in step.
 */
#pragma once

#include <QString>

#include <utility>
#include <vector>

#include "shared/domain/cheque_entity.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/shop_entity.h"

// Small builders of the orders, shops and templates that receipt tests print.
namespace marvo::test {

inline OrderItemEntity aLine(const QString& name, double price, double sold, double returned = 0,
                             double discountPercent = 0, const QString& seller = QString()) {
    OrderItemEntity item;
    item.product.name = name;
    MeasurementUnitEntity unit;
    unit.shortName = QStringLiteral("pcs");
    unit.precision = QStringLiteral("1");
    item.product.measurementUnit = unit;
    item.price = price;
    item.measurementValue = sold;
    // Zero means nothing was returned, and the field then keeps its default instead of being
    // assigned a 0; an empty seller leaves the sellers untouched in the same way.
    if (returned != 0) item.returnedMeasurementValue = returned;
    item.discountPercent = discountPercent;
    if (!seller.isEmpty()) {
        SellersEntity s;
        s.seller.name = seller;
        item.sellers = std::vector<SellersEntity>{s};
    }
    return item;
}

inline OrderPaymentEntity aPayment(const QString& name, double paid, double returned = 0) {
    OrderPaymentEntity payment;
    payment.companyPaymentType.name = name;
    payment.paidAmount = paid;
    // A payment of 50000 with 3100 returned keeps both numbers; nothing is subtracted here.
    if (returned != 0) payment.returnedAmount = returned;
    return payment;
}

inline OrderEntity anOrder(const QString& type, const QString& number, std::vector<OrderItemEntity> lines,
                           double total, std::vector<OrderPaymentEntity> payments = {}) {
    OrderEntity order;
    // The id is derived from the number: C-7001 becomes order-C-7001, and that is the id a test
    // must use to ask for this sale.
    order.id = QStringLiteral("order-") + number;
    order.orderNumber = number;
    order.orderType = type;
    order.displaySoldAt = QStringLiteral("2026-03-14 10:15");
    OrderDetailEntity detail;
    detail.shopId = QStringLiteral("shop-1");
    ShopEntity shop;
    shop.name = QStringLiteral("Chilonzor Market");
    detail.shop = shop;
    UserEntity user;
    user.name = QStringLiteral("Dilnoza Karimova");
    detail.user = user;
    detail.totalPrice = total;
    // Lines and payments are taken by value and moved on, so the detail ends up owning them.
    detail.orderItems = std::move(lines);
    detail.orderPayments = std::move(payments);
    order.orderDetail = std::move(detail);
    return order;
}

inline ChequeItemEntity anOption(const QString& id, const QString& name, bool active = true) {
    ChequeItemEntity item;
    item.chequeOptionId = id;
    item.chequeOption.name = name;
    item.isActive = active;
    return item;
}

// A template printing the shop, the cashier, the sellers, the customer, the phones and the
// order-number barcode.
inline ChequeEntity aTemplate(bool informationBlock = true) {
    ChequeEntity cheque;
    cheque.id = QStringLiteral("cheque-1");
    cheque.hasInformationBlock = informationBlock;
    // Callers may rename options by position, so the order counts: 0 is the shop and 3 the phones.
    cheque.chequeItems = {
        anOption(QStringLiteral("7ab57cd3-eae8-4ef8-ac76-87306421f908"), QStringLiteral("Shop")),
        anOption(QStringLiteral("10375cd3-73af-414f-92c8-4bff64503b9d"), QStringLiteral("Cashier")),
        anOption(QStringLiteral("cff3f41d-0661-4623-a97e-851a8dfef40d"), QStringLiteral("Sellers")),
        anOption(QStringLiteral("c8a08dea-f4cc-45fa-81ef-b71f3968e11f"), QStringLiteral("Phones")),
        anOption(QStringLiteral("d78d4444-d388-405a-b521-b6683a7fe087"), QStringLiteral("Barcode")),
        anOption(QStringLiteral("x-telegram"), QStringLiteral("Telegram")),
    };
    cheque.displayText = QStringLiteral("<p><b>Thank you</b> for shopping with us!</p>");
    return cheque;
}

inline ShopEntity aShop(const QString& nds = QString()) {
    ShopEntity shop;
    shop.id = QStringLiteral("shop-1");
    shop.name = QStringLiteral("Chilonzor Market");
    shop.phoneNumbers = std::vector<QString>{QStringLiteral("+998 90 123 45 67")};
    shop.telegram = QStringLiteral("@chilonzor_market");
    shop.facebook = QStringLiteral("fb.com/chilonzor");  // no Facebook option: not printed
    // Without an argument the field keeps its default, so a test can print a shop with or without
    // it.
    if (!nds.isEmpty()) shop.nds = nds;
    ShopCashBoxEntity box;
    box.ePos = Status::active;
    shop.cashBoxes = std::vector<ShopCashBoxEntity>{box};
    return shop;
}

}  // namespace marvo::test
