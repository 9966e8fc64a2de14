/*
 * Builds one richly filled order in memory for the order tests, which use it both as input to the
 * store and as the expected result. The values are constants or come from the two arguments, so
 * calling it again with the same arguments gives an equal snapshot. Set, empty and absent values
 * are mixed on purpose, and several lists are out of sorted order, so a store that loses, sorts or
 * fills in something fails a plain comparison. The detail, with its lines and payments, is built
 * separately and copied into the snapshot at the end.
 */
#pragma once

#include <QString>

#include "../database/database_test_support.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/models/order_snapshot.h"

namespace marvo::test {

// An order with every part present: detail, customer with phones, user, shop, debts with a
// creator, repayments, skip fields, promo codes, fiscal data, lines with sellers, roles, marking
// codes and a product copy with unit, stock, prices, currency prices, promos, set parts and custom
// fields, and payments with their company payment type.
inline OrderSnapshot fullOrder(const QString& id, int lines = 2) {
    // Only a few fields depend on the id. Line, payment and seller ids are the same in every
    // order, so two stored orders both have a line L0 and the store must keep them apart by order.
    OrderSnapshot s;
    s.id = id;
    // Tests that write an order without this time expect exactly this value to remain stored.
    s.serverConfirmedAtMs = 1700000000000;
    s.createdOffline = true;
    s.localRevision = 3;
    s.parentId = QStringLiteral("P-1");
    s.companyId = QStringLiteral("C1");
    s.orderNumber = QStringLiteral("AB-") + id;
    s.orderStatus = QStringLiteral("done");
    s.orderType = QStringLiteral("SALE");
    s.createdAt = QStringLiteral("2026-01-02 10:00:00");
    s.createdAtUtc = QStringLiteral("2026-01-02T07:00:00Z");
    // The records are filled by position, with {} for a field left unset. A field added in the
    // middle of such a record shifts the values after it, here and in the initialisers below.
    s.debt = OrderDebtRecord{QStringLiteral("D1"), id, QStringLiteral("AB"), QStringLiteral("X"), 50.5, QStringLiteral("c"),
                             QStringLiteral("2026-02-01"), OrderCreatedByRecord{QStringLiteral("U1"), {}, {}, {}},
                             QStringLiteral("2026-01-02 10:00:00"), QStringLiteral("open"), 0.0, {}, {}, {}};
    // Only the id and the amount are set, so a nearly empty debt is covered next to the full one.
    s.parentOrderDebt = OrderDebtRecord{QStringLiteral("D0"), {}, {}, {}, 10.0, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    s.deleted = false;
    s.webkassaLogQty = 0.0;
    s.eposLogQty = 1.0;
    s.displaySoldAt = QStringLiteral("2026-01-02 10:00");
    s.soldAtUtc = QStringLiteral("2026-01-02T07:00:00Z");
    s.isPaid = true;
    s.forceEdit = false;
    // Holds filled lists, a list that is present but empty, and absent ones. Reading the order
    // back must keep the last two apart.
    s.skipFields = OrderSkipFieldsRecord{std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")},
                                         std::vector<QString>{},
                                         {},
                                         {},
                                         std::vector<QString>{QStringLiteral("a")},
                                         true,
                                         {},
                                         false};
    // The second and third repayments have no id and differ only in amount; all three must come
    // back, in this order.
    s.debtPayments = std::vector<OrderDebtPaymentRecord>{{QStringLiteral("DP1"), 5.0}, {{}, 6.0}, {{}, 7.0}};
    s.eposInfo = OrderEposInfoRecord{QStringLiteral("https://qr"), QStringLiteral("sign"), {}, QStringLiteral("7"), {}};

    OrderDetailRecord d;
    d.id = QStringLiteral("DET-") + id;
    // Must equal the order's own id, since that is what the store gives back here whatever was
    // written.
    d.orderId = id;
    d.customerId = QStringLiteral("CU1");
    // The phones are not in sorted order, so the comparison also checks that their positions are
    // kept. The promo codes and marking codes below do the same.
    d.customer = OrderCustomerRecord{QStringLiteral("Ivan"), QStringLiteral("Ivanov"), QStringLiteral("Ivan Ivanov"),
                                     QStringLiteral("person"),
                                     std::vector<QString>{QStringLiteral("+2"), QStringLiteral("+1")}, 12.0};
    d.userId = QStringLiteral("U1");
    d.user = OrderUserRecord{QStringLiteral("U1"), QStringLiteral("Anna"), {}, {}, QStringLiteral("+3")};
    d.cashboxHistoryId = QStringLiteral("H1");
    d.shiftId = 4;
    d.shopId = QStringLiteral("S1");
    d.shop = OrderShopRecord{QStringLiteral("S1"), QStringLiteral("Main")};
    // Each line costs 100, so the default two lines give 200.
    d.totalPrice = 100.0 * lines;
    d.hasDiscount = false;
    d.versionNumber = 2;
    d.promoCodes = std::vector<QString>{QStringLiteral("P2"), QStringLiteral("P1")};
    std::vector<OrderItemRecord> items;
    // Ids count from zero: ten lines run from L0 to L9. Tests find lines both by index and by
    // these ids, so the two must keep matching.
    for (int i = 0; i < lines; ++i) {
        OrderItemRecord line;
        line.id = QStringLiteral("L%1").arg(i);
        line.productId = QStringLiteral("PR%1").arg(i);
        line.name = QStringLiteral("Item %1").arg(i);
        line.price = 100.0;
        line.totalPrice = 100.0;
        line.measurementValue = 1.0;
        line.returnedMeasurementValue = 0.0;
        line.sequenceNumber = i;
        line.isReturned = false;
        // Two sellers per line, the first with roles and the second with little more than a name.
        // Tests count these rows, and the ids repeat on every line, so a seller row is tied to its
        // line and not found by its id alone.
        line.sellers = std::vector<OrderSellersRecord>{
            {QStringLiteral("SR1"), QStringLiteral("SEL1"),
             OrderSellerRecord{QStringLiteral("Bob"), {}, {}, QStringLiteral("+4"),
                               std::vector<QString>{QStringLiteral("seller"), QStringLiteral("admin")}}},
            {QStringLiteral("SR2"), QStringLiteral("SEL2"), OrderSellerRecord{QStringLiteral("Eve"), {}, {}, {}, {}}}};
        line.markingCodes = std::vector<QString>{QStringLiteral("MC2"), QStringLiteral("MC1")};
        // Only one of the two codes has an info entry, so the two lists differ in length.
        line.markingCodeInfos = std::vector<OrderMarkingCodeInfoRecord>{{QStringLiteral("MC2"), {}}};
        OrderProductRecord p;
        // The product copy shares its id and name with the line, so they are set on the line
        // first.
        p.id = line.productId;
        p.name = line.name;
        p.retailPrice = 100.0;
        p.measurementUnit = OrderMeasurementUnitRecord{QStringLiteral("MU"), QStringLiteral("piece"), {}, QStringLiteral("pc"),
                                                       QStringLiteral("0"), true};
        OrderShopMeasurementValueRecord stock;
        stock.shopId = QStringLiteral("S1");
        stock.totalActiveMeasurementValue = 9.0;
        p.shopMeasurementValues = std::vector<OrderShopMeasurementValueRecord>{stock};
        OrderShopPriceRecord price;
        price.shopId = QStringLiteral("S1");
        price.retailPrice = 100.0;
        // Currency prices and promos sit inside a shop price, and the promo has its own list of
        // shops. This is the deepest nesting in the order and checks that rows find their parent
        // at each level.
        price.currencyPrices = std::vector<OrderCurrencyPriceRecord>{{QStringLiteral("USD"), 8.0, {}, {}, {}, {}, {}, {}}};
        price.promos = std::vector<OrderProductPromoRecord>{
            {QStringLiteral("PM1"), {}, QStringLiteral("Sale"), 10.0, QStringLiteral("PERCENTAGE"),
             std::vector<QString>{QStringLiteral("S1"), QStringLiteral("S2")}}};
        p.shopPrices = std::vector<OrderShopPriceRecord>{price};
        // One set part per line; a test counts these rows to find leftovers of removed lines.
        p.setProducts = std::vector<OrderSetProductRecord>{{QStringLiteral("K1"), 2.0, {}}};
        p.customFields = std::vector<OrderCustomFieldRecord>{{QStringLiteral("Colour"), QStringLiteral("colour"),
                                                              QStringLiteral("CF1"), QStringLiteral("red"), {}}};
        p.isMarked = true;
        // Copies the product, so it has to come after all of its fields are filled.
        line.product = p;
        items.push_back(line);
    }
    d.orderItems = items;
    // The first payment carries its company payment type, while the second has only the id of one,
    // so both the present and the absent record are covered.
    d.orderPayments = std::vector<OrderPaymentRecord>{
        {QStringLiteral("PAY1"), QStringLiteral("CPT1"),
         OrderCompanyPaymentTypeRecord{QStringLiteral("CPT1"), {}, OrderPaymentTypeRecord{QStringLiteral("PT"), QStringLiteral("Cash")},
                                       {}, QStringLiteral("Cash"), true, 1, false, QStringLiteral("PT")},
         60.0, 0.0, {}, {}, {}},
        {QStringLiteral("PAY2"), QStringLiteral("CPT2"), {}, 40.0 * lines, {}, {}, {}, {}}};
    // Also a copy: a change made to d after this would not reach the returned order.
    s.orderDetail = d;
    return s;
}

}  // namespace marvo::test
