// The sale controller over a real database: scanning, stock rules, quantity edits, discounts,
// sellers, the customer and postponing, each driven by events as the sale screen sends them.

#include <gtest/gtest.h>

#include <functional>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "features/till/public/discount_limit_errors.h"
#include "sale_controller_support.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Literals are read as UTF-8, so names and messages may hold letters outside ASCII.
QString s(const char* text) { return QString::fromUtf8(text); }

// A snapshot is rebuilt here instead of edited: the product row is copied and changed, while the
// stock and price rows are carried over. Dropping those would leave the product without its 10 in
// stock and its price of 100.
ProductSnapshot marked(const QString& id) {
    auto p = saleProduct(id, 100, 10);
    auto row = p.product();
    row.isMarked = true;
    return ProductSnapshot(row, {}, p.shopStocks(), p.shopPrices());
}

// Replaces the barcode saleProduct() gave, which is how two products come to share one.
ProductSnapshot withBarcode(ProductSnapshot p, const QString& barcode) {
    auto row = p.product();
    row.barcode = barcode;
    return ProductSnapshot(row, {}, p.shopStocks(), p.shopPrices());
}

// Has no barcode of its own, so a scan can reach it only through its scale code.
ProductSnapshot weighed(const QString& id, qint64 scaleCode) {
    auto p = saleProduct(id, 50, 100);
    auto row = p.product();
    row.isScalable = true;
    row.scaleCode = scaleCode;
    row.barcode.reset();
    return ProductSnapshot(row, {}, p.shopStocks(), p.shopPrices());
}

// Fills the shop and has to run before open(). P1 and M1 have 10 in stock at 100, while SV and ST
// have none, so selling them shows that their kinds ignore stock. Scans use the barcodes
// saleProduct() gives, such as "BC-P1".
void stockTheShop(RealSale& sale) {
    sale.f.addProduct(saleProduct(s("P1"), 100, 10));
    sale.f.addProduct(marked(s("M1")));
    sale.f.addProduct(saleProduct(s("SV"), 30, 0, s("S1"), QString::fromLatin1(kServiceProductTypeId)));
    sale.f.addProduct(saleProduct(s("ST"), 70, 0, s("S1"), QString::fromLatin1(kSetProductTypeId)));
    sale.f.addProduct(weighed(s("W1"), 42));
    // D1 and D2 differ in price but share "DUP", so a scan of it has no single answer.
    sale.f.addProduct(withBarcode(saleProduct(s("D1"), 10, 5), s("DUP")));
    sale.f.addProduct(withBarcode(saleProduct(s("D2"), 11, 5), s("DUP")));
}

// Each case gets a shop, database and controller of its own, so no line, effect or error carries
// over to the next.
TEST(SaleControllerScan, eachKindOfScanEndsAsTheCashierExpects) {
    struct Case {
        const char* name;
        std::vector<const char*> scans;
        // Changes the open sale before the first scan, for example by telling switches or turning
        // the scales on.
        std::function<void(RealSale&)> before;
        const char* product;  // the product whose line is checked (nullptr: no line may exist)
        // The sum over all scans of the case: two like weighings of 1.234 give 2.468. Not read
        // when product is null.
        double quantity;
        RequestStatus status;
        // Looks at what is particular to the case, after the line and the status have been checked
        // for all.
        std::function<void(const RealSale&)> check;
    };
    const auto none = [](RealSale&) {};
    const auto nothingElse = [](const RealSale&) {};
    const Case cases[] = {
        {"known barcode", {"BC-P1"}, none, "P1", 1, RequestStatus::success, nothingElse},
        {"two quick scans each count", {"BC-P1", "BC-P1"}, none, "P1", 2, RequestStatus::success, nothingElse},
        {"blank text", {"   "}, none, nullptr, 0, RequestStatus::success, nothingElse},
        {"unknown barcode",
         {"4780000000001"},
         none,
         nullptr,
         0,
         RequestStatus::failure,
         [](const RealSale& r) {
             // The message is expected both in the state and in the notice, and no product card is
             // offered while quick creation is not set up.
             EXPECT_EQ(r.state().errorMessage, l10n("PRODUCT_DOES_NOT_EXIST_IN_CATALOG"));
             ASSERT_TRUE(r.effects->last<SaleNotice>());
             EXPECT_EQ(r.effects->last<SaleNotice>()->text, l10n("PRODUCT_DOES_NOT_EXIST_IN_CATALOG"));
             EXPECT_FALSE(r.effects->last<OfferProductCard>());
         }},
        {"unknown barcode offered for creation",
         {"4780000000001"},
         [](RealSale& r) {
             // This case differs from the one before by three things together: quick creation, the
             // gs1 switch and the permission to create products. The scan still counts as failed,
             // but the cashier gets the card with the barcode filled in.
             r.references->quickCreate = true;
             r.tell(TillSwitches{.gs1Enabled = true});
             r.tell(std::map<QString, PermissionEntity>{
                 {s("product-create"), PermissionEntity{s("1"), s("create"), true, s("product-create")}}});
         },
         nullptr,
         0,
         RequestStatus::failure,
         [](const RealSale& r) {
             ASSERT_TRUE(r.effects->last<OfferProductCard>());
             EXPECT_EQ(r.effects->last<OfferProductCard>()->barcode, s("4780000000001"));
             EXPECT_FALSE(r.effects->last<SaleNotice>()) << "the card dialog instead of a notice";
         }},
        {"weighed goods with the scales on", {"2000042012342", "2000042012342"},
         [](RealSale& r) { r.activateScales(); }, "W1", 2.468, RequestStatus::success, nothingElse},
        {"weighed goods with the scales off", {"2000042012342"}, none, nullptr, 0, RequestStatus::failure, nothingElse},
        {"piece-count scale barcode", {"2100042000070"}, [](RealSale& r) { r.activateScales(); }, "W1", 7,
         RequestStatus::success, nothingElse},
        {"marked product, fiscal service off", {"BC-M1"}, none, "M1", 1, RequestStatus::success, nothingElse},
        {"marked product, fiscal service on: codes asked first",
         {"BC-M1"},
         [](RealSale& r) { r.tell(TillSwitches{.eposEnabled = true}); },
         nullptr,
         0,
         RequestStatus::success,
         [](const RealSale& r) {
             // Asked exactly once, with no line written and no error shown: a marked product
             // waiting for its codes is not a failed scan.
             ASSERT_EQ(r.effects->count<AskMarkingCodes>(), 1);
             EXPECT_EQ(r.effects->last<AskMarkingCodes>()->product.id, s("M1"));
             EXPECT_EQ(r.state().errorMessage, QString());
         }},
        {"service product without stock", {"BC-SV"}, none, "SV", 1, RequestStatus::success, nothingElse},
        {"set product without stock", {"BC-ST"}, none, "ST", 1, RequestStatus::success, nothingElse},
        {"two products share the barcode",
         {"DUP"},
         none,
         nullptr,
         0,
         RequestStatus::failure,
         [](const RealSale& r) {
             // Both products are offered and neither is put in the cart, so the choice is left to
             // the cashier.
             ASSERT_TRUE(r.effects->last<ChooseSameBarcodeProduct>());
             EXPECT_EQ(r.effects->last<ChooseSameBarcodeProduct>()->products.size(), 2u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealSale sale;
        stockTheShop(sale);
        sale.open();
        // Runs after open(), so the switches and permissions reach a controller that is already
        // working.
        c.before(sale);
        // Adds all scans before anything is settled, so in the cases with two scans the second
        // arrives while the first may still be under way. Waiting between them would hide a lost
        // count.
        for (const char* scan : c.scans) sale.bloc->add(AddByBarcode{s(scan)});
        sale.settle();
        if (c.product) {
            // Prints the controller's error message on a mismatch, which usually tells why the
            // line is missing.
            EXPECT_DOUBLE_EQ(sale.quantity(s(c.product)), c.quantity) << sale.state().errorMessage.toStdString();
        } else {
            EXPECT_TRUE(sale.state().order.items.empty());
        }
        // Checked in every case, since a refused scan and a blank one both leave the cart empty
        // and differ only here.
        EXPECT_EQ(sale.state().orderActionStatus, c.status);
        c.check(sale);
    }
}

// Follows the prompt to its end: the scan writes no line, and the answer of the screen writes one
// that holds the codes.
TEST(SaleControllerScan, markedProductPromptCarriesTheSignalToTheScreen) {
    RealSale sale;
    stockTheShop(sale);
    sale.open();
    sale.tell(TillSwitches{.eposEnabled = true});
    sale.act(AddByBarcode{s("BC-M1")});
    // Stops the test when no prompt came, as the next line reads through the pointer.
    ASSERT_TRUE(sale.effects->last<AskMarkingCodes>());
    EXPECT_EQ(sale.effects->last<AskMarkingCodes>()->product.id, s("M1"));
    // The screen answers with the codes; the line is written with them.
    sale.act(AddItemEvent{s("M1"), Num(1), Num(10), true, std::nullopt, std::nullopt, true, std::vector<QString>{s("CODE-1")}});
    // Exactly one line: the scan that led to the prompt must not have left a line of its own.
    ASSERT_EQ(sale.state().order.items.size(), 1u);
    EXPECT_EQ(sale.state().order.items[0].markingCodes, std::vector<QString>{s("CODE-1")});
}

// P1 has 10 in stock. With 4 on the line, a change to 11 is refused and the line stays at 4; with
// negative balance allowed the same 11 goes through.
TEST(SaleControllerCart, stockRulesAndQuantityEdits) {
    struct Case {
        const char* name;
        const char* product;
        // Each value is the new quantity of the line, not an addition: 3, then 8, then 1 ends at 1
        // and not at 12.
        std::vector<double> quantities;  // successive quantities the cashier sets
        bool allowNegative;
        double expected;
        RequestStatus status;
        // True when the refusal must also send its analytics event and name the stock in the
        // message.
        bool refusedForStock;
    };
    const Case cases[] = {
        {"within stock", "P1", {5}, false, 5, RequestStatus::success, false},
        {"raised then lowered", "P1", {3, 8, 1}, false, 1, RequestStatus::success, false},
        {"exactly the stock", "P1", {10}, false, 10, RequestStatus::success, false},
        {"above stock is refused and the line stays", "P1", {4, 11}, false, 4, RequestStatus::failure, true},
        {"above stock with negative balance allowed", "P1", {11}, true, 11, RequestStatus::success, false},
        {"service product ignores stock", "SV", {50}, false, 50, RequestStatus::success, false},
        {"set product ignores stock", "ST", {3}, false, 3, RequestStatus::success, false},
        {"quantity 0 removes the line", "P1", {2, 0}, false, 0, RequestStatus::success, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealSale sale;
        stockTheShop(sale);
        // Stored before open(), so the sale starts with the setting already in force.
        if (c.allowNegative) runSync(sale.f.storage->setAllowNegativeBalance(true));
        sale.open();
        // One edit is finished before the next is sent, unlike in the test of edits started
        // together.
        for (double q : c.quantities) sale.act(setQuantity(s(c.product), q));
        EXPECT_DOUBLE_EQ(sale.quantity(s(c.product)), c.expected);
        // Read back from the database, because a refused edit could leave the cart right and the
        // stored order wrong. For a removed line both are 0.
        EXPECT_DOUBLE_EQ(quantityOf(sale.f.stored(*sale.state().order.orderId), s(c.product)), c.expected)
            << "the stored order agrees with the cart";
        EXPECT_EQ(sale.state().orderActionStatus, c.status);
        // Exactly one event counts as sent. In the case 4 then 11, the accepted 4 must add none
        // and the refused 11 must add one.
        const bool sent = std::count(sale.references->analytics.begin(), sale.references->analytics.end(),
                                     s("new_sale_not_enough_product")) == 1;
        EXPECT_EQ(sent, c.refusedForStock);
        if (c.refusedForStock) {
            EXPECT_TRUE(sale.state().errorMessage.startsWith(s("Not enough in stock"))) << sale.state().errorMessage.toStdString();
            // The message has to tell the cashier how many there are, which is 10 for P1.
            EXPECT_TRUE(sale.state().errorMessage.contains(s("10")));
        }
    }
}

// Three scans of P1 and one edit each of SV and ST are mixed on purpose. A write that started from
// an old cart would drop a line or a scan, and the totals 3, 3 and 2 would not come out.
TEST(SaleControllerCart, cartEditsStartedTogetherAllReachTheStoredOrder) {
    RealSale sale;
    stockTheShop(sale);
    sale.open();
    // Scans and cart edits arrive before any write has finished: each goes through the order's
    // write queue, so none undoes another.
    sale.bloc->add(AddByBarcode{s("BC-P1")});
    // Added to the bloc directly, since act() would let each edit finish and the writes would
    // never meet.
    sale.bloc->add(setQuantity(s("SV"), 3));
    sale.bloc->add(AddByBarcode{s("BC-P1")});
    sale.bloc->add(setQuantity(s("ST"), 2));
    sale.bloc->add(AddByBarcode{s("BC-P1")});
    // The first wait of the test: all five events are under way by now.
    sale.settle();
    const auto stored = sale.f.stored(*sale.state().order.orderId);
    EXPECT_DOUBLE_EQ(quantityOf(stored, s("P1")), 3);
    EXPECT_DOUBLE_EQ(quantityOf(stored, s("SV")), 3);
    EXPECT_DOUBLE_EQ(quantityOf(stored, s("ST")), 2);
    // The cart's own count must agree with the stored lines: 3 + 3 + 2 = 8.
    EXPECT_DOUBLE_EQ(sale.bloc->cartProductsCount(), 8);
}

// One unit at 100 with a limit of 20 percent: 15 percent passes and gives 85, while 30 percent is
// cut to 20 and gives 80. Going below cost is not cut but refused, so the line stays at 100.
TEST(SaleControllerDiscounts, lineDiscountsWithinAndPastTheLimit) {
    struct Case {
        const char* name;
        std::optional<DiscountLimitSettings> settings;
        bool bypass;
        const char* unit;
        // A percentage to take off, or with CURRENCY the price to sell at: 70 means 30 off 100,
        // which is past the limit and ends at 80.
        double value;
        double lineTotal;  // one unit at 100
        // Empty when the cashier must be told nothing, as with the bypass permission, which lets
        // 90 percent through.
        std::optional<DiscountLimitViolation> notice;
    };
    DiscountLimitSettings limit20{true, 20, false, false, {}};
    // Here 60 percent is expected to be turned down for the supply price and not cut to a maximum,
    // which sets the two kinds of limit apart.
    DiscountLimitSettings belowCost{true, 0, false, true, {}};
    const Case cases[] = {
        {"no limits", std::nullopt, false, "PERCENTAGE", 90, 10, std::nullopt},
        {"within the limit", limit20, false, "PERCENTAGE", 15, 85, std::nullopt},
        {"past the limit is cut", limit20, false, "PERCENTAGE", 30, 80, DiscountLimitViolation::maxDiscountExceeded},
        {"an amount past the limit is cut", limit20, false, "CURRENCY", 70, 80,
         DiscountLimitViolation::maxDiscountExceeded},
        {"holder of the bypass permission", limit20, true, "PERCENTAGE", 90, 10, std::nullopt},
        {"below cost is refused", belowCost, false, "PERCENTAGE", 60, 100, DiscountLimitViolation::belowSupplyPrice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealSale sale;
        stockTheShop(sale);
        sale.open();
        // The line comes first, so the limits told next meet a cart that already has goods.
        sale.act(setQuantity(s("P1"), 1));
        sale.tell(TillSwitches{.discountLimitSettings = c.settings});
        if (c.bypass)
            sale.tell(std::map<QString, PermissionEntity>{
                {s("discount-limit"), PermissionEntity{s("9"), s("limit"), true, s("discount-limit")}}});
        sale.act(SetDiscountEvent{s(c.unit), Num(c.value), s("P1")});
        ASSERT_EQ(sale.state().order.items.size(), 1u);
        // A missing total is read as -1, which no case expects, so it fails instead of passing as
        // some amount.
        EXPECT_NEAR(sale.state().order.items[0].totalPrice.value_or(Num(-1)).toDouble(), c.lineTotal, 1e-6);
        EXPECT_NEAR(sale.state().order.totalPrice.value_or(Num(-1)).toDouble(), c.lineTotal, 1e-6);
        // Null when no such notice was sent, which is what the cases without a violation expect.
        const auto* notice = sale.effects->last<DiscountLimitNotice>();
        if (c.notice) {
            ASSERT_TRUE(notice);
            EXPECT_EQ(notice->violation, *c.notice);
            // The notice names the product as the cashier knows it, not by its id.
            EXPECT_EQ(notice->productNames, std::vector<QString>{s("Product P1")});
        } else {
            EXPECT_FALSE(notice);
        }
        EXPECT_EQ(sale.state().totalDiscountSyncToken, 0) << "line discounts never touch the receipt field";
    }
}

// Two units give 200. A limit of 10 percent allows no total under 180, so the wanted 150 becomes
// 180. When the limit drops to 5 percent the lowest total is 190; 180 no longer fits, and the
// discount is dropped whole.
TEST(SaleControllerDiscounts, receiptDiscountPastTheLimitIsCutAndResetWhenTheCartChanges) {
    RealSale sale;
    stockTheShop(sale);
    sale.open();
    sale.act(setQuantity(s("P1"), 2));  // base sum 200
    sale.tell(TillSwitches{.discountLimitSettings = DiscountLimitSettings{true, 10, false, false, {}}});
    // With CURRENCY the value is the total to pay, so 150 asks for 50 off the 200.
    sale.act(SetTotalDiscountEvent{s("CURRENCY"), Num(150), true, ChequeDiscountTrigger::manual});
    EXPECT_TRUE(sale.state().hasTotalDiscount);
    EXPECT_NEAR(sale.state().totalDiscount, 180, 1e-6) << "cut to the total the limit allows";
    // Moves from 0 to 1 because the amount in force is not the one typed, so the receipt field has
    // to be brought in line.
    EXPECT_EQ(sale.state().totalDiscountSyncToken, 1);
    ASSERT_TRUE(sale.effects->last<DiscountLimitNotice>());
    EXPECT_EQ(sale.effects->last<DiscountLimitNotice>()->violation, DiscountLimitViolation::maxDiscountExceeded);
    EXPECT_NEAR(sale.state().order.totalPrice.value_or(Num(0)).toDouble(), 180, 1e-6);
    // Kept so that the later notice can be shown to be a new one and not this one read again.
    const auto first = sale.effects->last<DiscountLimitNotice>()->sequence;

    // Tighter limits arrive while the receipt discount is in force: it no longer fits and is dropped.
    sale.tell(TillSwitches{.discountLimitSettings = DiscountLimitSettings{true, 5, false, false, {}}});
    sale.settle();
    // The total goes back to the full 200 and not to the 190 the new limit would allow: a discount
    // that no longer fits is removed, not cut a second time.
    EXPECT_FALSE(sale.state().hasTotalDiscount);
    ASSERT_TRUE(sale.effects->last<DiscountLimitNotice>());
    EXPECT_EQ(sale.effects->last<DiscountLimitNotice>()->violation, DiscountLimitViolation::chequeDiscountReset);
    // The number must grow from notice to notice, so a screen can tell a new one from one it has
    // already shown.
    EXPECT_GT(sale.effects->last<DiscountLimitNotice>()->sequence, first);
    EXPECT_NEAR(sale.state().order.totalPrice.value_or(Num(0)).toDouble(), 200, 1e-6);
}

// Follows one receipt through its sellers: the first takes over the cashier's line, the second
// gets only lines added later, and once the current one is removed new lines go to the cashier U1
// again.
TEST(SaleControllerSellers, sellersPerLineAndPerReceipt) {
    RealSale sale;
    stockTheShop(sale);
    // Both sellers are put in the database before the sale opens, so the ids on the lines belong
    // to stored users.
    runSync(sale.f.t.db->dao<UserDao>().put(saleUser(s("U2"), s("Bek"), s("Aliev"))));
    runSync(sale.f.t.db->dao<UserDao>().put(saleUser(s("U3"), s("Dina"), s("Sultan"))));
    sale.open();
    UserEntity u2;
    u2.id = s("U2");
    UserEntity u3;
    u3.id = s("U3");

    sale.act(setQuantity(s("P1"), 1));  // the cashier's own line
    // The first seller put on the sale takes over the cashier's lines.
    sale.customerAct(SelectSellerEvent{u2, 1});
    // Lets the change of the existing lines finish before they are read.
    sale.settle();
    ASSERT_EQ(sale.state().order.items.size(), 1u);
    EXPECT_EQ(sale.state().order.items[0].seller->id, s("U2"));
    // A second seller changes no line; the current seller takes the next line.
    sale.customerAct(SelectSellerEvent{u3, 2});
    // Being put on the sale and being the current seller are separate: this event makes U3 the one
    // who gets the next line.
    sale.customerAct(SetSellerEvent{u3});
    sale.act(setQuantity(s("SV"), 1));
    // P1 keeps U2 although U3 is current now, so a change of seller does not reach back to earlier
    // lines.
    EXPECT_EQ(sale.state().order.lastLineOf(s("P1"))->seller->id, s("U2"));
    EXPECT_EQ(sale.state().order.lastLineOf(s("SV"))->seller->id, s("U3"));
    // In the order they were put on the sale, each with the colour index its event gave.
    EXPECT_EQ(sale.state().sellers, (std::vector<SaleSellerColour>{{u2, 1}, {u3, 2}}));
    // Removing the current seller: the next line goes to the signed-in user again.
    sale.customerAct(DeleteSellerEvent{u3});
    // An empty user stands for no chosen seller.
    EXPECT_EQ(sale.state().selectedSeller, UserEntity{});
    sale.act(setQuantity(s("ST"), 1));
    // U2 was put on the sale as well but does not become current by U3's removal.
    EXPECT_EQ(sale.state().order.lastLineOf(s("ST"))->seller->id, s("U1"));
    // Clearing the cart empties the sellers.
    sale.act(ClearItemsEvent{sale.state().order.orderId});
    // Lines and sellers go together, so the next customer's goods are not credited to the last
    // sellers.
    EXPECT_TRUE(sale.state().order.items.empty());
    EXPECT_TRUE(sale.state().sellers.empty());
}

// The customer is held in three places: the state, the cart's order and the stored order. Each is
// checked after setting and after removing, since one left behind would tie the sale to the wrong
// person.
TEST(SaleControllerCustomer, customerSetAndRemoved) {
    RealSale sale;
    stockTheShop(sale);
    sale.open();
    sale.act(setQuantity(s("P1"), 1));
    CustomerEntity customer;
    customer.id = s("C1");
    customer.firstName = s("Aziz");
    CustomerDebtEntity debt;
    debt.totalActiveDebtAmount = Num(40);

    sale.customerAct(SetCustomerEvent{customer, false, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(sale.state().customer, customer);
    EXPECT_EQ(sale.state().order.customerId, s("C1"));
    EXPECT_EQ(sale.f.stored(*sale.state().order.orderId).orderDetail->customerId, s("C1"));

    sale.customerAct(RemoveCustomerEvent{});
    EXPECT_EQ(sale.state().customer, CustomerEntity{});
    EXPECT_FALSE(sale.state().order.customerId);
    // No id and an empty id both count as no customer in the stored order.
    EXPECT_FALSE(sale.f.stored(*sale.state().order.orderId).orderDetail->customerId.value_or(QString()).size());
    EXPECT_EQ(sale.state().order.items.size(), 1u) << "the lines stay";
}

// Parks a sale with a time to come back to, checks that a new order takes its place, then restores
// another parked order with lines by several sellers.
TEST(SaleControllerPostpone, parkingReportsProgressAndRestoringColoursTheSellers) {
    RealSale sale;
    stockTheShop(sale);
    sale.open();
    sale.act(setQuantity(s("P1"), 1));
    // Copied before parking, because afterwards the state holds the next sale's order.
    const QString parkedId = *sale.state().order.orderId;
    // Starts here, so the first logged state is the first change parking makes and not one from
    // opening the sale.
    StateLog log(*sale.bloc);
    sale.returnAct(CreatePostponeEvent{s("later"), s("2026-03-02 10:00:00")});
    // Guards the two reads below. They check that progress is shown before success, which the
    // final state alone could not tell.
    ASSERT_GE(log.states.size(), 2u);
    EXPECT_EQ(log.states[0].createPostponeStatus, RequestStatus::inProgress);
    EXPECT_EQ(log.states[1].createPostponeStatus, RequestStatus::success);
    EXPECT_EQ(sale.f.stored(parkedId).futureTime, s("2026-03-02 10:00:00"));
    // The cashier is told once, the receipt may be asked for, and the next sale has an order of its own.
    ASSERT_EQ(sale.effects->count<PostponeCreated>(), 1);
    EXPECT_EQ(sale.effects->last<PostponeCreated>()->orderId, parkedId);
    ASSERT_TRUE(sale.effects->last<SaleNotice>());
    EXPECT_FALSE(sale.effects->last<SaleNotice>()->error);
    EXPECT_EQ(std::count(sale.references->analytics.begin(), sale.references->analytics.end(), s("new_sale_postponed")), 1);
    ASSERT_TRUE(sale.state().order.orderId);
    // The parked order must be let go: a new line written under the same id would end up in the
    // parked sale.
    EXPECT_NE(*sale.state().order.orderId, parkedId);
    EXPECT_TRUE(sale.state().order.items.empty());

    // Restoring: users U1 (the cashier), A, B, C, D; lines by U1, B, D, X (not a user here), B.
    auto user = [](const char* id) {
        UserEntity u;
        u.id = s(id);
        ShopEntity shop;
        shop.id = s("S1");
        u.shops = {shop};
        return u;
    };
    sale.tell(std::vector<UserEntity>{user("U1"), user("A"), user("B"), user("C"), user("D")});
    // One unit at 10 with a single seller, so the lines differ only in product and seller.
    auto line = [](const char* product, const char* seller) {
        OrderItemEntity item;
        item.productId = s(product);
        item.measurementValue = Num(1);
        item.price = Num(10);
        SellersEntity sellers;
        sellers.sellerId = s(seller);
        item.sellers = std::vector<SellersEntity>{sellers};
        return item;
    };
    OrderEntity parked;
    parked.id = s("PARKED");
    parked.orderNumber = s("N-9");
    parked.orderType = s("SALE");
    parked.orderDetail = OrderDetailEntity{};
    parked.orderDetail->orderItems = std::vector<OrderItemEntity>{line("P1", "U1"), line("SV", "B"), line("ST", "D"),
                                                                  line("D1", "X"), line("D2", "B")};
    parked.orderDetail->comment = s("note");
    // Put on the current sale just before restoring, so the check that the restored order has no
    // receipt discount means something.
    sale.act(SetTotalDiscountEvent{s("PERCENTAGE"), Num(5), true, ChequeDiscountTrigger::manual});
    sale.returnAct(SetPostponeOrder{parked, std::nullopt, true});
    EXPECT_EQ(sale.state().order.orderId, s("PARKED"));
    // All five lines come back, including the one whose seller X is not a user here.
    EXPECT_EQ(sale.state().order.items.size(), 5u);
    EXPECT_EQ(sale.state().order.comment, s("note"));
    EXPECT_TRUE(sale.state().isOrderPostpone);
    EXPECT_FALSE(sale.state().hasTotalDiscount);
    std::vector<std::pair<QString, qint64>> colours;
    for (const auto& seller : sale.state().sellers) colours.emplace_back(*seller.user.id, seller.colorIndex);
    // U1 is the cashier and gets no entry, and B has two lines but one entry. B's 2 is the place
    // in the told list counted from 0. D stands at place 4 and is expected at 0, as is X, who is
    // not in the list.
    EXPECT_EQ(colours, (std::vector<std::pair<QString, qint64>>{{s("B"), 2}, {s("D"), 0}, {s("X"), 0}}));
    EXPECT_EQ(sale.references->analytics.back(), s("new_sale_postpone_restored"));
}

// The goods were sold at 120, not at the catalogue's 100, and with 10 percent off. The refund must
// follow what was paid: 324 for three, 108 for one. A refund of 360 or 300 would mean the list
// price of the sale or the catalogue was used.
TEST(SaleControllerReturn, aRealReturnWithExchangeRefundsTheDiscountedAmounts) {
    RealSale sale;
    stockTheShop(sale);
    ShopSnapshot shop;
    shop.shop.id = s("S1");
    shop.shop.companyId = s("C1");
    shop.shop.name = s("Main shop");
    // The company row goes in first, as the shop stored next refers to it by id.
    sale.f.t.exec(s("INSERT INTO company (id) VALUES ('C1')"));
    runSync(sale.f.t.db->dao<ShopDao>().replaceAll({shop}));
    sale.open();
    OrderEntity parent;
    // A stored order, so the return has a real parent to refer to.
    parent.id = sale.f.newOrder();
    parent.orderNumber = s("N-1");
    // Three units at 120 sold with 10 % off: 324 paid.
    OrderItemEntity sold;
    sold.id = s("sold-P1");
    sold.productId = s("P1");
    sold.product.id = s("P1");
    sold.product.name = s("Product P1");
    sold.price = Num(120);
    sold.discountPercent = Num(10);
    sold.discountUnit = s("PERCENTAGE");
    sold.measurementValue = Num(3);
    // The paid amount the refund is taken from: 3 x 120 = 360, less 10 percent.
    sold.totalPrice = Num(324);

    // Ends the sale open() began, so the return starts from a clean state and not from that sale's
    // order.
    sale.act(ClearStateEvent{});
    sale.returnAct(ReturnOrderEvent{s("CB1"), s("S1"), {sold}, parent, {}});
    // Shows the controller's message when the return was refused; without the line the checks
    // below have nothing to read.
    ASSERT_EQ(sale.state().returnItems.size(), 1u) << sale.state().errorMessage.toStdString();
    EXPECT_EQ(sale.state().order.orderType, s("RETURN"));
    EXPECT_NEAR(sale.bloc->calculatePriceReturnItems(), -324, 1e-6) << "not 3 x 120";
    // Refunds are negative, in the cart's sum and in the order's total alike.
    EXPECT_NEAR(sale.state().order.totalPrice->toDouble(), -324, 1e-6);

    // Lowers the returned quantity from 3 to 1. The line's id is read from the state, as it
    // belongs to the return and not to the line that was sold. The refund becomes 324 / 3 = 108.
    sale.returnAct(PutReturnItemEvent{s("P1"), sale.state().returnItems.at(0).id.value_or(QString()), Num(1)});
    EXPECT_NEAR(sale.bloc->calculatePriceReturnItems(), -108, 1e-6);

    // Exchange: a new product goes into the return order.
    sale.act(setQuantity(s("SV"), 2));
    // Two of SV at 30 make 60. Together with the refund of 108 that leaves -48, so the shop still
    // owes the customer money.
    EXPECT_NEAR(sale.bloc->calculatePriceItems(), 60, 1e-6);
    EXPECT_NEAR(sale.bloc->calculatePriceItems() + sale.bloc->calculatePriceReturnItems(), -48, 1e-6);
    EXPECT_DOUBLE_EQ(quantityOf(sale.f.stored(*sale.state().order.orderId), s("SV")), 2);
}

}  // namespace

// An exchange that sells again the product being returned: a line discount on the new goods
// leaves the returned line and its refund as they were.
TEST(SaleControllerReturn, aLineDiscountOnExchangeGoodsKeepsTheRefund) {
    struct Case {
        const char* name;
        const char* unit;
        double value;
    };
    // Both cases lead to the same 180: 10 percent off 200, or two units at 90. The checks below
    // serve both.
    const Case cases[] = {
        {"ten percent off", "PERCENTAGE", 10},
        {"sold at 90", "CURRENCY", 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealSale sale;
        stockTheShop(sale);
        sale.open();
        OrderEntity parent;
        parent.id = sale.f.newOrder();
        parent.orderNumber = s("N-1");
        // Three units at 120 went for 360.
        OrderItemEntity sold;
        sold.id = s("sold-P1");
        sold.productId = s("P1");
        sold.product.id = s("P1");
        sold.price = Num(120);
        sold.measurementValue = Num(3);
        sold.totalPrice = Num(360);
        // As in the test above, the open sale is dropped before the return begins.
        sale.act(ClearStateEvent{});
        sale.returnAct(ReturnOrderEvent{s("CB1"), s("S1"), {sold}, parent, {}});
        ASSERT_EQ(sale.state().returnItems.size(), 1u) << sale.state().errorMessage.toStdString();
        sale.act(setQuantity(s("P1"), 2));  // two at the catalogue's 100 in exchange
        sale.act(SetDiscountEvent{s(c.unit), Num(c.value), s("P1")});

        const auto stored = sale.f.stored(*sale.state().order.orderId);
        double refund = 0, goods = 0;
        for (const auto& line : *stored.orderDetail->orderItems) {
            // The two lines have the same product, so only the returned quantity tells them apart.
            if (line.returnedMeasurementValue.value_or(0) > 0) {
                EXPECT_DOUBLE_EQ(line.returnedMeasurementValue.value_or(0), 3);
                refund += line.totalPrice.value_or(0);
            } else {
                goods += line.totalPrice.value_or(0);
            }
        }
        // Three at 120, negative because it is paid out. The goods' 180 added to it give the
        // order's total of -180.
        EXPECT_DOUBLE_EQ(refund, -360) << "the returned line keeps what it was sold for";
        EXPECT_DOUBLE_EQ(goods, 180);
        EXPECT_DOUBLE_EQ(stored.orderDetail->totalPrice.value_or(0), -180);
        // The cart must show the same total as the stored order read above.
        EXPECT_DOUBLE_EQ(sale.state().order.totalPrice.value_or(Num(0)).toDouble(), -180);
    }
}

// A discount below zero never reaches the order: the controller refuses it with the limit's
// message, whether limits are in force or not.
TEST(SaleControllerDiscounts, aDiscountBelowZeroIsRefusedAndWritesNothing) {
    struct Case {
        const char* name;
        std::optional<DiscountLimitSettings> settings;
        // Sends the one event the case is about, once the cart holds two of P1.
        std::function<void(RealSale&)> send;
    };
    const DiscountLimitSettings limit20{true, 20, false, false, {}};
    // Builds the sender for a line discount. The values are captured by copy, since the function
    // is called later from the case table.
    const auto line = [](const char* unit, double value) {
        return [unit, value](RealSale& sale) { sale.act(SetDiscountEvent{s(unit), Num(value), s("P1")}); };
    };
    // The same refusal for the whole receipt: -10 percent would turn 200 into 220.
    const auto receipt = [](RealSale& sale) {
        sale.act(SetTotalDiscountEvent{s("PERCENTAGE"), Num(-10), true, ChequeDiscountTrigger::manual});
    };
    // A CURRENCY value is the price to sell at, so 110 for goods priced at 100 is a discount below
    // zero although the number itself is positive.
    const Case cases[] = {
        {"line percent below zero", std::nullopt, line("PERCENTAGE", -10)},
        {"line percent below zero under limits", limit20, line("PERCENTAGE", -10)},
        {"line amount above the price", std::nullopt, line("CURRENCY", 110)},
        {"receipt percent below zero", std::nullopt, receipt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealSale sale;
        stockTheShop(sale);
        sale.open();
        sale.act(setQuantity(s("P1"), 2));
        sale.tell(TillSwitches{.discountLimitSettings = c.settings});
        // Taken after the limits are told and right before the event, so a difference can only
        // come from the discount.
        const auto before = sale.f.stored(*sale.state().order.orderId);
        c.send(sale);
        // Compares the whole stored order and not just its total, so a unit or percentage written
        // without a change of price is found too.
        EXPECT_EQ(sale.f.stored(*sale.state().order.orderId), before);
        EXPECT_NEAR(sale.state().order.totalPrice.value_or(Num(-1)).toDouble(), 200, 1e-6);
        // The line in the cart must not show a discount the stored order does not have.
        EXPECT_FALSE(sale.state().order.items.at(0).discountUnit.has_value());
        EXPECT_FALSE(sale.state().hasTotalDiscount);
        const auto* notice = sale.effects->last<DiscountLimitNotice>();
        ASSERT_TRUE(notice);
        QStringList names;
        for (const auto& n : notice->productNames) names << n;
        // Compares the text the cashier reads, built from the notice's violation and product
        // names, so the wording is checked and not only the kind of refusal.
        EXPECT_EQ(discountLimitMessage(notice->violation, names), l10n("DISCOUNT_LIMIT_NEGATIVE"));
    }
}

// Right after a payment the next sale's order does not exist yet: the page asks for it once the
// shift gate is through. A product scanned in that moment waits for the order and lands in it,
// instead of failing on a missing order (a scan the cashier would have to repeat).
TEST(SaleCartController, aScanBeforeTheNextOrderExistsLandsInItOnceItIsMade) {
    RealSale sale;
    stockTheShop(sale);
    // Signs the user in without making an order, which is the moment the test is about.
    sale.gate->add(GetUserSelfEvent{false});
    ASSERT_TRUE(waitUntil([&] { return sale.state().getUserSelfStatus == RequestStatus::success; }));
    sale.bloc->add(AddByBarcode{s("BC-P1")});
    // Two scans, so that the test also shows a second one is kept while the first is waiting.
    sale.bloc->add(AddByBarcode{s("BC-P1")});
    // The first scan's product is found and its line is on its way.
    ASSERT_TRUE(waitUntil([&] { return sale.state().orderActionStatus == RequestStatus::inProgress; }));
    // Nothing is shown in the cart yet: the line appears only when there is an order to hold it.
    EXPECT_TRUE(sale.state().order.items.empty());
    // Makes the order both scans are waiting for; settling then lets them write their lines one
    // after the other.
    sale.bloc->add(CreateOrderEvent{s("CB1"), s("S1"), s("H1")});
    sale.settle();
    EXPECT_DOUBLE_EQ(sale.quantity(s("P1")), 2.0) << sale.state().errorMessage.toStdString();
    // The wait must not end as a failed scan, even though the lines got in.
    EXPECT_NE(sale.state().orderActionStatus, RequestStatus::failure);
}


namespace {

// What a cart write can change in the stored order, as one comparable text.
QString cartOf(const OrderSnapshot& order) {
    QStringList parts;
    const auto& d = *order.orderDetail;
    parts << QString::number(d.totalPrice.value_or(-1)) << d.customerId.value_or(QString()) << d.comment.value_or(QString());
    for (const auto& line : d.orderItems.value_or(std::vector<OrderItemRecord>{})) {
        // Only the first seller of a line is taken; a line without one leaves the place empty.
        const QString seller = line.sellers && !line.sellers->empty() ? line.sellers->front().sellerId.value_or(QString()) : QString();
        parts << line.productId.value_or(QString()) + QLatin1Char('x') + QString::number(line.measurementValue.value_or(-1)) +
                     QLatin1Char('=') + QString::number(line.totalPrice.value_or(-1)) + QLatin1Char('%') +
                     QString::number(line.discountPercent.value_or(0)) + QLatin1Char('@') + seller;
    }
    return parts.join(QLatin1Char('|'));
}

}  // namespace

// The refusal has to come from the stored order, as the controller's state still takes it for
// unpaid. Each way of changing the cart is tried on an order of its own, so one that skips the
// check shows up by name.
TEST(SaleControllerPaidOrder, everyCartWriteToAPaidOrderIsRefusedAndWritesNothing) {
    // The order was paid (its payment stored) while the cart still shows it: a write that arrives
    // now would change a paid order's lines, money or stock behind its receipt.
    CustomerEntity customer;
    customer.id = s("C1");
    struct Case {
        const char* name;
        // Runs after the order has been marked as paid.
        std::function<void(RealSale&)> write;
    };
    // Each write would change something cartOf() shows if it went through: three of P1, for
    // instance, would turn 2 and 200 into 3 and 300. A new kind of cart write belongs in this
    // list.
    const std::vector<Case> cases{
        {"new line", [](RealSale& sale) { sale.act(setQuantity(s("SV"), 1)); }},
        {"quantity", [](RealSale& sale) { sale.act(setQuantity(s("P1"), 3)); }},
        {"line removed", [](RealSale& sale) { sale.act(setQuantity(s("P1"), 0)); }},
        {"line discount", [](RealSale& sale) { sale.act(SetDiscountEvent{s("PERCENTAGE"), Num(10), s("P1")}); }},
        {"receipt discount",
         [](RealSale& sale) { sale.act(SetTotalDiscountEvent{s("CURRENCY"), Num(50), true, ChequeDiscountTrigger::manual}); }},
        {"customer",
         [customer](RealSale& sale) { sale.customerAct(SetCustomerEvent{customer, false, std::nullopt, std::nullopt, std::nullopt}); }},
        {"seller", [](RealSale& sale) { sale.customerAct(ChangeSellerEvent{s("U1"), s("U2")}); }},
        {"note", [](RealSale& sale) { sale.act(SetCommentEvent{s("gift wrap")}); }},
        {"cart cleared", [](RealSale& sale) { sale.act(ClearItemsEvent{sale.state().order.orderId}); }},
    };
    for (const auto& c : cases) {
        RealSale sale;
        stockTheShop(sale);
        sale.open();
        sale.act(setQuantity(s("P1"), 2));
        // Copied, so that the database write below and the checks use one id whatever happens to
        // the state.
        const QString id = *sale.state().order.orderId;
        // Marks the order as paid straight in the database, past the controller, so that its cart
        // does not learn of the payment.
        runSync(sale.f.t.db->write(OrderDao::allTables(), [id](Sql& sql) {
            OrderDao::rewrite(sql, id, [](OrderSnapshot& order) { order.isPaid = true; });
        }));
        // Read after the order is marked, so the comparison covers only what the cart write does.
        const QString before = cartOf(sale.f.stored(id));

        c.write(sale);

        EXPECT_EQ(cartOf(sale.f.stored(id)), before) << c.name;
        // The cashier must learn why nothing happened, with the same message for each kind of
        // write.
        EXPECT_EQ(sale.state().errorMessage, l10n(msgKey("SALE_ORDER_ALREADY_PAID"))) << c.name;
        // The cart on screen keeps its two units as well; otherwise it would differ from the order
        // that was paid.
        EXPECT_EQ(sale.state().order.quantityOf(s("P1")), 2) << c.name;
        // No note and an empty note both count as unchanged; only a text that got into the cart
        // fails the check.
        EXPECT_FALSE(sale.state().order.comment.has_value() && !sale.state().order.comment->isEmpty()) << c.name;
    }
}
