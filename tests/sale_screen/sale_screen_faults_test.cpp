// Faults of the first design that the sale screen mends: stock rules that removed lines, marked
// quantities stepped without codes, a unit price of an empty line, return codes beyond the
// returned quantity, the change-cashbox wait without end, the shift exit reported before its
// outcome, and the shift gate.

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "core/async/detached.h"
#include "core/shared_ui/styles/app_style.h"
#include "features/sale/presentation/widgets/cashbox_dialogs.h"
#include "features/sale/presentation/widgets/sale_dialogs.h"
#include "features/sale/presentation/widgets/search_highlight.h"
#include "payment/payment_store_fixture.h"
#include "shared/data/order_snapshot_entity_mapper.h"
#include "sale_screen_fixture.h"
#include "shared/presentation/buttons/custom_button.h"

using namespace marvo;
using namespace marvo::test;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The three codes share the product part (01 and 14 digits) and the serial's identifier 21, and
// differ in the last character alone. A comparison that stops short of the whole code would take
// them for one.
const QString kCodeA = s("0104600000000001215abcdefghijkl");
const QString kCodeB = s("0104600000000001215abcdefghijkm");
const QString kCodeC = s("0104600000000001215abcdefghijkn");

// This is the product as a search row carries it. Its stock is passed in separately, so it can
// disagree with what the store holds.
SaleProductEntity catalogueProduct(const char* id, double stock, std::optional<QString> type = std::nullopt) {
    SaleProductEntity p;
    p.id = s(id);
    p.name = s("Product ") + s(id);
    p.totalActiveMeasurementValue = Num(stock);
    p.productTypeId = std::move(type);
    p.isMarked = false;
    return p;
}

// A paid sale in shop S1 with one line per entry: {line id, quantity, unit price} of product P1.
struct SoldLine {
    const char* id;
    double quantity;
    double price;
};

// Builds the record in the form the store keeps, already paid. The total is the sum of the lines:
// {1, 100} and {5, 80} give 100 + 400 = 500.
OrderSnapshot paidSale(const QString& id, const std::vector<SoldLine>& sold) {
    OrderSnapshot order;
    order.id = id;
    order.companyId = s("C1");
    order.orderNumber = s("N-") + id;
    order.orderType = s("SALE");
    order.isPaid = true;
    OrderDetailRecord detail;
    detail.orderId = id;
    detail.shopId = s("S1");
    detail.cashboxId = s("CB1");
    std::vector<OrderItemRecord> lines;
    double total = 0;
    for (const auto& l : sold) {
        OrderItemRecord line;
        line.id = s(l.id);
        line.productId = s("P1");
        line.price = l.price;
        line.measurementValue = l.quantity;
        line.totalPrice = l.price * l.quantity;
        total += *line.totalPrice;
        lines.push_back(line);
    }
    detail.totalPrice = total;
    // The lines move into the detail and the detail into the order once both are complete, since
    // neither local may be read after its move.
    detail.orderItems = std::move(lines);
    order.orderDetail = std::move(detail);
    return order;
}

// The same sale as the return screen hands it over, every line chosen in full.
SaleReturnPick pickOf(const OrderSnapshot& stored) {
    OrderEntity order;
    order.id = stored.id;
    order.orderNumber = stored.orderNumber;
    // The detail is optional, so it is created before the cashbox id can be set on it.
    order.orderDetail = OrderDetailEntity{};
    order.orderDetail->cashboxId = stored.orderDetail->cashboxId;
    std::vector<OrderItemEntity> chosen;
    // The optionals are dereferenced without a check: the order given must have its detail, lines,
    // prices, quantities and line totals, as `paidSale` fills them.
    for (const auto& l : *stored.orderDetail->orderItems) {
        OrderItemEntity line;
        line.id = l.id;
        line.productId = l.productId;
        line.product.id = l.productId;
        line.product.name = s("Product P1");
        line.price = Num(*l.price);
        // The quantity chosen for the return starts as all that was sold; the tests lower it line
        // by line.
        line.measurementValue = Num(*l.measurementValue);
        line.totalPrice = Num(*l.totalPrice);
        chosen.push_back(line);
    }
    return SaleReturnPick{order, chosen};
}

// One number per line, in the order's own line order. A line with nothing returned reads as 0, so
// a line taken out still has its place in the list, as in {1, 0}.
std::vector<double> returnedOf(const OrderSnapshot& order) {
    std::vector<double> out;
    for (const auto& l : *order.orderDetail->orderItems) out.push_back(l.returnedMeasurementValue.value_or(0.0));
    return out;
}

}  // namespace

TEST(SaleScreenStockRule, aLineIsNeverRemovedAndLowStockSellsWhatIsLeft) {
    struct Case {
        const char* name;
        double dbStock;          // what the catalogue holds
        double shownStock;       // what the search row said
        bool allowNegative;
        int scansBefore;         // lines of the product already in the cart
        const char* type;
        double quantity;         // the line afterwards
    };
    // The two stocks differ in the third case alone, where the row says 0 and the store 10. There
    // the scan makes one unit and the row adds a second, so the line ends at 2.
    const Case cases[] = {
        {"stock 0.4, no line: sells the 0.4 left", 0.4, 0.4, false, 0, nullptr, 0.4},
        {"stock 5, no line: one unit", 5, 5, false, 0, nullptr, 1},
        {"row says 0, line present: the line stays, the store's stock decides", 10, 0, false, 1, nullptr, 2},
        {"negative balance allowed, stock 0: one more", 0, 0, true, 0, nullptr, 1},
        {"service goods ignore stock", 0, 0, false, 0, kServiceProductTypeId, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaleScreen sale;
        // `s` must not be given a null pointer, so a case without a type leaves the optional empty
        // instead.
        const std::optional<QString> type = c.type ? std::optional<QString>(s(c.type)) : std::nullopt;
        sale.f.addProduct(saleProduct(s("P1"), 100, c.dbStock, s("S1"), type));
        // The setting is stored before the product is added, since the add has to find it in
        // force.
        if (c.allowNegative) runSync(sale.f.storage->setAllowNegativeBalance(true));
        for (int i = 0; i < c.scansBefore; ++i) sale.scanKeys(s("BC-P1"));
        // The row goes straight to the page's own add, with the stock the row showed, while the
        // fixture's product holds the stock of the store.
        runSync(sale.page->addProduct(catalogueProduct("P1", c.shownStock, type)));
        sale.settle();
        EXPECT_DOUBLE_EQ(sale.quantity(s("P1")), c.quantity);
        // The count shows that the second unit joined the line already in the cart and did not
        // open another one.
        EXPECT_EQ(sale.state().order.items.size(), c.quantity > 0 ? 1u : 0u);
    }
}

TEST(SaleScreenMarkedLine, arrowKeysDoNotStepAQuantityThatCodesMake) {
    SaleScreen sale;
    auto p = saleProduct(s("MK"), 100, 10);
    auto row = p.product();
    // The marked flag sits on the product row, so the snapshot is put together again from the
    // changed row and the same stocks and prices.
    row.isMarked = true;
    sale.f.addProduct(ProductSnapshot(row, {}, p.shopStocks(), p.shopPrices()));
    sale.addProduct("P1");
    // One unit with one code: the number of codes and the quantity start out equal, and a step by
    // key would part them.
    sale.bloc->add(AddItemEvent{s("MK"), Num(1), Num(10), true, std::nullopt, std::nullopt, true, std::vector<QString>{kCodeA}});
    sale.scanKeys(s("BC-P1"));
    const auto& items = sale.state().order.items;
    ASSERT_EQ(items.size(), 2u);
    // The order of the lines in the cart is not taken for granted. The assertion above makes sure
    // there are two, so the other one is `1 - marked`.
    const int marked = items[0].productId == s("MK") ? 0 : 1;
    sale.activate();
    sale.page->setFocus();
    // The first Down selects index 0, so reaching index `marked` takes one press more than the
    // index.
    for (int i = 0; i <= marked; ++i) sale.key(Qt::Key_Down);
    ASSERT_TRUE(sale.page->cartLines().at(static_cast<std::size_t>(marked))->markingDriven());
    sale.key(Qt::Key_Right);
    sale.key(Qt::Key_Right);
    // The condition cannot come true, so this simply lets 700 ms pass. A quantity change that is
    // sent with a delay would otherwise arrive after the checks and go unseen.
    waitUntil([] { return false; }, 700);
    sale.settle();
    // Two steps would have made 3. State, codes and the field's text are all checked, because the
    // field could show a new number while the state keeps the old one.
    EXPECT_EQ(sale.quantity(s("MK")), 1);
    EXPECT_EQ(sale.state().order.lastLineOf(s("MK"))->markingCodes, std::vector<QString>{kCodeA});
    EXPECT_EQ(sale.page->cartLines().at(static_cast<std::size_t>(marked))->quantityField()->text(), s("1"));
    // The unmarked line still steps.
    sale.key(marked == 0 ? Qt::Key_Down : Qt::Key_Up);
    // The selection has just moved to the other line, up or down depending on where the marked one
    // stands. This step proves that the keys were working all along.
    sale.key(Qt::Key_Right);
    EXPECT_TRUE(waitUntil([&] { return sale.quantity(s("P1")) == 2; }));
}

TEST(SaleScreenUnitPrice, anEmptyOrMissingQuantityGivesTheListPriceNotADivisionByZero) {
    struct Case {
        const char* name;
        std::optional<double> quantity;
        double total;
        double price;
        double unit;
    };
    // A discounted line of two units at 150 gives 75 a unit and not the list price of 100. With no
    // quantity to divide by, whether zero or absent, the list price of 100 is the answer.
    const Case cases[] = {
        {"two units", 2, 150, 100, 75},
        {"zero units", 0, 0, 100, 100},
        {"no quantity", std::nullopt, 0, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaleOrderItemEntity line;
        // A case without a quantity leaves the field unset, which is a different input from a
        // quantity of zero.
        if (c.quantity) line.measurementValue = Num(*c.quantity);
        line.totalPrice = Num(c.total);
        line.price = Num(c.price);
        EXPECT_DOUBLE_EQ(LineDiscountPage::unitPrice(line), c.unit);
    }
}

TEST(SaleScreenMarkingCodes, codeFormsAreCheckedBeforeAnyList) {
    struct Case {
        QString code;
        bool accepted;
    };
    // In `kCodeA`, 01 is followed by 14 digits and then by 21, where the serial starts. Several
    // literals are cut in two after \x1D because a hex escape takes in all hex digits that follow:
    // "\x1DCD" would be read as one character, not as a separator and "CD".
    const Case cases[] = {
        {kCodeA, true},
        {s("0104600000000001225abcdefghijkl"), false},  // "22" where the serial number's "21" belongs
        {s("abcdefghijklmnopqrstuvwxyz12345"), false},  // 31 characters without the identifiers
        {s("ABCDEFGHIJKLMNOPQRSTUVWXYZ123"), true},     // 29: no identifiers needed
        {s("AB\u201DCD\u2019EF"), true},
        {s("AB'CD"), true},  // GS1 allows an apostrophe in a serial
        {s("AB CD"), false},
        {s("AB\x1D" "CD"), true},  // two fields and the separator between them
        {s("\x1D" "ABCD"), false},  // a separator before the first field or after the last is none
        {s("ABCD\x1D"), false},
        // Of a known length without its separator: the serial's identifier after it.
        {s("0104600000000001" "10LOT42\x1D" "21SER123"), true},
        {s("0104600000000001" "10LOT42\x1D" "93SER123"), false},
        {s("ABЖCD"), false},
        {QString(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(isMarkingCode(c.code), c.accepted) << c.code.toStdString();
}

TEST(SaleScreenMarkingCodes, returnedCodesStayWithinTheReturnedQuantityAndScanningTwiceTakesOneOut) {
    MarkingCodeDialog::Params p;
    p.isReturn = true;
    // Three codes were sold but two may go back, so the third submission tests the limit with a
    // code that is otherwise acceptable.
    p.soldCodes = {kCodeA, kCodeB, kCodeC};
    p.maxCodes = 2;
    MarkingCodeDialog dialog(p);
    dialog.submit(kCodeA);
    dialog.submit(kCodeB);
    // Over the limit, a sold code gets the same "not_found" as an unknown one, and the list stays
    // as it was.
    dialog.submit(kCodeC);
    EXPECT_EQ(dialog.codes(), (QStringList{kCodeA, kCodeB}));
    EXPECT_EQ(dialog.status(), s("not_found"));
    // A code that is already in the list is taken out by submitting it again, which leaves room
    // for one more.
    dialog.submit(kCodeB);
    EXPECT_EQ(dialog.codes(), QStringList{kCodeA});
    EXPECT_EQ(dialog.status(), s("removing"));
    dialog.submit(s("0104600000000009215abcdefghijkl"));  // a valid code that was not sold here
    // The removal left a place free, so this refusal comes from the code itself and not from the
    // limit.
    EXPECT_EQ(dialog.codes(), QStringList{kCodeA});
    EXPECT_EQ(dialog.status(), s("not_found"));
}

TEST(SaleScreenMarkingCodes, twoReturnedLinesOfOneProductKeepBothLinesCodes) {
    SaleScreen sale;
    OrderItemEntity first;
    first.product.id = s("MK");
    first.product.isMarked = true;
    first.measurementValue = Num(1);
    first.markingCodes = std::vector<QString>{kCodeA};
    // The second line is a copy of the first with another code, so both have the same product id.
    // The result is keyed by that id, and the second line's code has to be appended to the
    // first's, not put in its place.
    OrderItemEntity second = first;
    second.markingCodes = std::vector<QString>{kCodeB};
    std::optional<std::map<QString, std::vector<QString>>> result;
    bool done = false;
    // The coroutine refers to this lambda and to the locals it captures by reference, so the
    // lambda is kept in a variable and the test waits for `done` before it reads the result.
    auto collect = [&]() -> QCoro::Task<> {
        auto step = collectReturnMarkingCodes(sale.page, true, {first, second});
        result = co_await std::move(step);
        done = true;
    };
    // The collecting runs detached because it waits for dialogs that the test itself has to answer
    // below.
    startDetached(collect(), s("test: collect"));
    // The dialogs come one after the other, one for each line, so each code is given to the dialog
    // that is open at the time.
    for (const QString& code : {kCodeA, kCodeB}) {
        MarkingCodeDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // A dialog that was already confirmed may still be among the window's children while
            // it closes. It has a code in its list, so looking for a visible dialog without codes
            // finds the new one.
            for (auto* w : sale.window->findChildren<QWidget*>())
                if (auto* d = dynamic_cast<MarkingCodeDialog*>(w); d && d->codes().isEmpty() && d->isVisible()) dialog = d;
            return dialog != nullptr;
        }));
        dialog->submit(code);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ((*result)[s("MK")], (std::vector<QString>{kCodeA, kCodeB}));
}

// A marked product's codes scanned at the sale come back at its return, through the sale page,
// the payment and the return over the stored orders: each code with its field boundaries, so two
// codes that differ only in where the serial ends stay two codes, and the returned one is the code
// that was sold.
TEST(SaleScreenMarkingCodes, aCodeSoldWithVariableFieldsIsRecognisedAtItsReturn) {
    const QString gs = s("\x1D");
    // Take the separators out and all three codes have the same text, ending in AB'12393Ab1C. They
    // differ only in where the separator stands, after AB'123, AB'1239 or AB'12, so code that
    // drops it cannot tell them apart.
    const QString sold = s("0104600000000017" "21AB'123") + gs + s("93Ab1C");   // a six-character serial
    const QString other = s("0104600000000017" "21AB'1239") + gs + s("3Ab1C");  // its serial a character longer
    const QString unsold = s("0104600000000017" "21AB'12") + gs + s("393Ab1C");

    // The page needs its picker when it is built, but the order to return does not exist until the
    // sale is paid. The shared pointer is filled later and read when the picker is called.
    auto pick = std::make_shared<std::optional<SaleReturnPick>>();
    NewSalePage::Options options;
    options.pickReturn = [pick](QWidget*, SalePickRequest) -> QCoro::Task<std::optional<SaleReturnPick>> { co_return *pick; };
    SaleScreen sale(std::move(options));
    auto product = saleProduct(s("MK"), 100, 5);
    auto row = product.product();
    row.isMarked = true;
    // The barcode is the product number inside the codes without its leading zero: 04600000000017
    // there, 4600000000017 here.
    row.barcode = s("4600000000017");
    sale.f.addProduct(ProductSnapshot(row, {}, product.shopStocks(), product.shopPrices()));
    sale.references->toldSwitches.add(TillSwitches{.eposEnabled = true});
    sale.settle();
    // Acts as the scanner does: waits for the field, types the code into it and ends it with
    // Return. The dialog's status afterwards is returned, which tells whether the code was added
    // or refused.
    const auto scanInto = [](MarkingCodeDialog* dialog, const QString& sent) {
        EXPECT_TRUE(waitUntil([&] { return dialog->input()->isVisible(); }));
        dialog->input()->setFocus();
        typeScan(dialog->input(), sent);
        QTest::keyClick(dialog->input(), Qt::Key_Return);
        return dialog->status();
    };

    // The sale: both codes, as a DataMatrix scanner sends them.
    sale.scanKeys(s("4600000000017"));
    // Scanning the barcode of a marked product opens the code dialog, and the quantity then comes
    // from the codes.
    ASSERT_TRUE(waitUntil([&] { return sale.sheetContent<MarkingCodeDialog>() != nullptr; }));
    auto* scan = sale.sheetContent<MarkingCodeDialog>();
    // "]d2" is the prefix a scanner puts before a GS1 DataMatrix, followed here by a leading
    // separator. Neither belongs to the code, as the list checked below shows.
    EXPECT_EQ(scanInto(scan, s("]d2") + gs + sold), s("adding"));
    EXPECT_EQ(scanInto(scan, s("]d2") + gs + other), s("adding")) << "another code, not the first scanned again";
    ASSERT_EQ(scan->codes(), (QStringList{sold, other}));
    QTest::mouseClick(scan->confirmButton(), Qt::LeftButton);
    sale.settle();
    // Two codes make two units, on one line that holds both codes.
    EXPECT_EQ(sale.quantity(s("MK")), 2);
    const QString saleId = sale.state().order.orderId.value_or(QString());
    // The id is needed to read the order back from the store, so the test stops here if there is
    // none.
    ASSERT_FALSE(saleId.isEmpty());
    ASSERT_EQ(sale.f.stored(saleId).orderDetail->orderItems->size(), 1u);
    EXPECT_EQ(sale.f.stored(saleId).orderDetail->orderItems->at(0).markingCodes, (std::vector<QString>{sold, other}));

    PaymentSession session;
    // Declared before the service whose id function refers to it, so it is still there for as long
    // as that function can be called.
    CountingIds operationIds;
    OutboundIntentService intents(*sale.f.t.db, session,
                                  OutboundIntentFactory(sale.f.clock, [&operationIds] { return operationIds.newId(); }));
    // The payment works on the same database, storage, clock and ids as the sale page, so it pays
    // the very order the page has stored.
    MakePaymentDbClient payment(*sale.f.t.db, *sale.f.storage, intents, sale.f.clock, sale.f.ids);
    MakePaymentRequest paid;
    paid.orderId = saleId;
    paid.orderType = s("SALE");
    // Two units at 100 each.
    paid.payments.insert({cashType(), 200});
    ASSERT_TRUE(runSync(payment.makePayment(paid)));

    // The return of one unit, the sold order as the return screen reads it from the store; the
    // scanner now a QR code reader that types the separator's picture.
    const OrderEntity stored = dbOrderToEntity(sale.f.stored(saleId));
    ASSERT_TRUE(stored.orderDetail && stored.orderDetail->orderItems);
    // The line comes from the stored order and not from the variables above, so its codes have
    // been through the store and back.
    OrderItemEntity line = stored.orderDetail->orderItems->front();
    // One of the two units goes back, for 100. The line still carries both sold codes, and the
    // dialog has to find out which of them is returned.
    line.measurementValue = Num(1);
    line.totalPrice = Num(100);
    *pick = SaleReturnPick{stored, {line}};
    // The return waits for the code dialog, so it runs detached while the test answers it.
    startDetached(sale.page->startReturn(), s("test: return"));
    ASSERT_TRUE(waitUntil([&] { return sale.sheetContent<MarkingCodeDialog>() != nullptr; }));
    auto* back = sale.sheetContent<MarkingCodeDialog>();
    // "]Q3" is the prefix of a GS1 QR code. Apart from the place of the separator this code reads
    // like the sold one, so accepting it would mean that the boundary was lost.
    EXPECT_EQ(scanInto(back, s("]Q3") + unsold), s("not_found")) << "not sold: its serial ends elsewhere";
    // The visible symbol U+241D is typed in place of the control character. The list checked next
    // holds the code with the real separator again.
    EXPECT_EQ(scanInto(back, s("]Q3") + QString(sold).replace(gs, s("\u241D"))), s("adding"));
    ASSERT_EQ(back->codes(), QStringList{sold});
    QTest::mouseClick(back->confirmButton(), Qt::LeftButton);
    // The return lines appear in the state some time after the dialog is confirmed, and the order
    // id read below has to be the return's and no longer the sale's.
    ASSERT_TRUE(waitUntil([&] { return sale.state().returnItems.size() == 1u; }, 10000)) << sale.state().errorMessage.toStdString();
    sale.settle();
    const QString returnId = sale.state().order.orderId.value_or(QString());
    const OrderSnapshot returned = sale.f.stored(returnId);
    ASSERT_TRUE(returned.orderDetail && returned.orderDetail->orderItems);
    ASSERT_EQ(returned.orderDetail->orderItems->size(), 1u);
    // The return order holds the one code that was scanned, not both codes of the line it came
    // from.
    EXPECT_EQ(returned.orderDetail->orderItems->at(0).markingCodes, std::vector<QString>{sold});
    EXPECT_EQ(returned.orderDetail->orderItems->at(0).returnedMeasurementValue, 1.0);

    MakePaymentRequest refund;
    refund.orderId = returnId;
    refund.orderType = returned.orderType.value_or(QString());
    // The same payment call serves sale and refund; this flag and the return's own order type tell
    // it which one it is.
    refund.isRefund = true;
    refund.payments.insert({cashType(), 100});
    ASSERT_TRUE(runSync(payment.makePayment(refund)));
    // The sale is read from the store again, because it is the refund that writes the returned
    // code into the original order.
    const auto saleLines = *sale.f.stored(saleId).orderDetail->orderItems;
    ASSERT_TRUE(saleLines.at(0).markingCodeInfos.has_value());
    // One entry, although two codes were sold: the code that stayed with the customer is not
    // recorded as returned.
    ASSERT_EQ(saleLines.at(0).markingCodeInfos->size(), 1u);
    EXPECT_EQ(saleLines.at(0).markingCodeInfos->at(0).markingCode, sold);
    EXPECT_EQ(saleLines.at(0).markingCodeInfos->at(0).returnedByOrderId, returnId);
}

TEST(SaleScreenSellers, removingASellerWithLinesAsksWhoTakesThemOver) {
    SaleScreen sale;
    sale.addProduct("P1");
    runSync(sale.f.t.db->dao<UserDao>().put(shopUser(s("U1"), s("Anna"), s("Karimova"))));
    runSync(sale.f.t.db->dao<UserDao>().put(shopUser(s("U2"), s("Bob"), s("Stone"))));
    // The users reach the state from the database in their own time, and the seller events below
    // work with these users.
    ASSERT_TRUE(waitUntil([&] { return sale.state().users.size() == 2; }));
    UserEntity bob;
    bob.id = s("U2");
    bob.firstName = s("Bob");
    bob.lastName = s("Stone");
    sale.page->customers().add(SelectSellerEvent{bob, 1});
    sale.page->customers().add(SetSellerEvent{bob});
    sale.settle();
    // The product is scanned after Bob has become the seller, so the line is his and his removal
    // has something to hand over.
    sale.scanKeys(s("BC-P1"));
    // Runs detached, because the removal waits for the answer of the dialog that the test clicks
    // through below.
    startDetached(sale.page->removeSeller(bob), s("test: remove seller"));
    ASSERT_TRUE(waitUntil([&] { return sale.dialogContent<ChangeSellerDialog>() != nullptr; }));
    EXPECT_EQ(sale.state().sellers.size(), 1u);  // nothing removed while the dialog asks
    auto* dialog = sale.dialogContent<ChangeSellerDialog>();
    // The button is recognised by the seller id it carries and not by its caption, so the check
    // does not depend on how names are shown.
    for (auto* b : dialog->findChildren<CustomButton*>())
        if (b->property("sellerId").toString() == s("U1")) QTest::mouseClick(b, Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<CustomButton*>(s("sellerMove")), Qt::LeftButton);
    sale.settle();
    EXPECT_TRUE(sale.state().sellers.empty());
    // The line is still in the cart and now belongs to Anna; removing a seller must not remove
    // what was sold.
    EXPECT_EQ(sale.state().order.items.at(0).seller->id, s("U1"));
}

TEST(SaleScreenChangeCashbox, theWaitIsBoundedAndApplyActsOnTheShownChoiceOnly) {
    SaleScreen sale;
    ShopEntity main;
    main.id = s("S1");
    main.name = s("Main");
    ShopEntity second;
    second.id = s("S2");
    second.name = s("Second");
    sale.screen->shopList = {main, second};
    CashboxEntity cb1;
    cb1.id = s("CB1");
    cb1.shopId = s("S1");
    cb1.name = s("Till 1");
    // A copy of the first cashbox, so both belong to shop S1 and can be chosen without changing
    // the shop.
    CashboxEntity cb2 = cb1;
    cb2.id = s("CB2");
    cb2.name = s("Till 2");
    sale.screen->cashboxList = {cb1, cb2};
    // The last argument limits the wait for an answer. With 200 ms the test can see it run out.
    ChangeCashBoxDialog dialog(*sale.screen, s("CB1"), s("S1"), std::chrono::milliseconds(200));
    // The dialog shows the current cashbox once its lists have been loaded, so nothing is applied
    // before that.
    ASSERT_TRUE(waitUntil([&] { return dialog.selectedCashboxId() == s("CB1"); }));
    EXPECT_EQ(dialog.shopPicker()->currentText(), s("Main"));

    dialog.apply();  // the current cashbox
    EXPECT_TRUE(sale.screen->changeRequests.empty());
    // The notice may be a child of the dialog or of the main window, so both are searched.
    EXPECT_EQ(dialog.findChildren<AppFlashBar*>().size() + sale.window->findChildren<AppFlashBar*>().size() > 0, true);

    // CB2 is chosen and then cleared, so an `apply` that acts on the remembered choice and not on
    // the shown one would send a request here.
    dialog.selectCashbox(s("CB2"));
    dialog.cashboxPicker()->setCurrentIndex(0);  // the cashier clears the choice
    dialog.apply();
    EXPECT_TRUE(sale.screen->changeRequests.empty());

    dialog.selectCashbox(s("CB2"));
    dialog.apply();
    // This is the first request that goes out, which shows that the two calls before it sent
    // nothing.
    ASSERT_EQ(sale.screen->changeRequests, std::vector<QString>{s("CB2")});
    EXPECT_EQ(dialog.status(), ChangeCashBoxDialog::Status::inProgress);
    EXPECT_TRUE(dialog.applyButton()->params().isLoading);
    // No answer is given to the first request, so the dialog has to end the wait by itself. The
    // 3000 ms leave room beyond its own 200.
    ASSERT_TRUE(waitUntil([&] { return dialog.status() == ChangeCashBoxDialog::Status::failure; }, 3000));
    EXPECT_EQ(dialog.errorMessage(), l10n("NEW_SALE_CASHBOX_CHANGE_TIMEOUT"));
    EXPECT_FALSE(dialog.applyButton()->params().isLoading);
    // An answer after the wait ended changes nothing.
    sale.screen->socket.add(Json{{"correlation_id", "corr-1"}, {"status_code", 200}});
    // The answer just sent reports success for the first request, yet the failure stays: its wait
    // is over.
    EXPECT_EQ(dialog.status(), ChangeCashBoxDialog::Status::failure);

    // The dialog can be used again after a failure. The next request is answered under corr-2 and
    // the third under corr-3, so an answer belongs to one request.
    dialog.apply();
    ASSERT_EQ(sale.screen->changeRequests.size(), 2u);
    sale.screen->socket.add(Json{{"correlation_id", "corr-2"}, {"status_code", 400}, {"error", {{"message", "cashbox is closed"}}}});
    // The server's English message is turned into the program's own text for a closed cashbox.
    EXPECT_EQ(dialog.errorMessage(), l10n("NEW_SALE_CASHBOX_CLOSED"));
    dialog.apply();
    sale.screen->socket.add(Json{{"correlation_id", "corr-3"}, {"status_code", 200}});
    EXPECT_EQ(dialog.status(), ChangeCashBoxDialog::Status::success);
}

TEST(SaleScreenExitShift, successIsShownOnlyWhenTheExitSucceededAndUnsentOrdersHoldItBack) {
    struct Case {
        const char* name;
        OrderSyncCounts counts;
        bool online;
        bool exitFails;
        ExitCashboxDialog::View view;  // after confirming
        int exits;
        const char* flash;  // nullptr: none
    };
    // The view is the confirmation both when the exit succeeds and when it is refused, so those
    // two cases differ only in the message. In the other three the exit must not be asked for at
    // all.
    const Case cases[] = {
        {"all delivered, exit succeeds", {}, true, false, ExitCashboxDialog::View::confirm, 1, "EXIT_CASHBOX_SUCCESS"},
        {"all delivered, exit refused", {}, true, true, ExitCashboxDialog::View::confirm, 1, nullptr},
        {"an order on its way", {0, 0, 1, 3}, true, false, ExitCashboxDialog::View::process, 0, nullptr},
        {"orders need attention", {0, 3, 0, 1}, true, false, ExitCashboxDialog::View::errors, 0, nullptr},
        {"offline", {}, false, false, ExitCashboxDialog::View::noInternet, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaleScreen sale;
        sale.references->counts = c.counts;
        sale.shift->exitFails = c.exitFails;
        sale.screen->online = c.online;
        ExitCashboxDialog dialog(*sale.bloc, *sale.gate, *sale.screen, [] {}, std::chrono::milliseconds(50));
        dialog.show();
        dialog.confirm();
        // Reads the messages from the whole window of the dialog, afresh at each call, because
        // they appear while the test waits.
        const auto flashesShown = [&] {
            std::vector<QString> messages;
            for (auto* bar : dialog.window()->findChildren<AppFlashBar*>()) messages.push_back(bar->message());
            return messages;
        };
        const auto successShown = [&](const std::vector<QString>& messages) {
            return std::find(messages.begin(), messages.end(), l10n("EXIT_CASHBOX_SUCCESS")) != messages.end();
        };
        // Until the dialog has come to the case's end: its view, the exits asked, and the flash
        // the exit's answer brings.
        waitUntil([&] {
            // The result of this wait is not checked. The expectations below repeat its conditions
            // one by one, so a failure tells which of them was not met.
            const auto messages = flashesShown();
            return dialog.view() == c.view && sale.shift->exitCalls == c.exits &&
                   successShown(messages) == (c.flash != nullptr) && (!c.exitFails || !messages.empty());
        });
        // Events still under way are handled before the checks, so an exit or a message that comes
        // late is counted too.
        sale.settle();
        EXPECT_EQ(dialog.view(), c.view);
        EXPECT_EQ(sale.shift->exitCalls, c.exits);
        const std::vector<QString> shown = flashesShown();
        const bool success = successShown(shown);
        EXPECT_EQ(success, c.flash != nullptr);
        // A refused exit has to say something, and the check above makes sure it is not the
        // success message. The wording is left open.
        if (c.exitFails) {
            EXPECT_FALSE(shown.empty());
        }
    }
}

TEST(SaleScreenExitShift, theExitWaitsUntilTheLastOrderIsDelivered) {
    SaleScreen sale;
    // One order is still to be delivered and three are done: 3 of 4 is the 75 percent expected
    // below.
    sale.references->counts = {1, 0, 0, 3};
    ExitCashboxDialog dialog(*sale.bloc, *sale.gate, *sale.screen, [] {}, std::chrono::milliseconds(50));
    dialog.show();
    dialog.confirm();
    ASSERT_TRUE(waitUntil([&] { return dialog.view() == ExitCashboxDialog::View::process; }));
    EXPECT_EQ(dialog.progressPercent(), 75);
    // The exit must not have been asked for while the last order is on its way.
    EXPECT_EQ(sale.shift->exitCalls, 0);
    // The counts are merely assigned, and the dialog is not told. The exit follows only if the
    // dialog reads them again while it waits.
    sale.references->counts = {0, 0, 0, 4};
    ASSERT_TRUE(waitUntil([&] { return sale.shift->exitCalls == 1; }));
}

TEST(SaleScreenGate, closedShiftShowsTheNoticeInsteadOfTheSale) {
    NewSalePageArgument argument;
    // With finance enabled the sale depends on an open shift, and this screen is built without a
    // current cashbox.
    argument.financeEnabled = true;
    SaleScreen sale({}, s("en"), argument, QString());
    // The gate is decided from the state that the user's own data fills, so the check waits for
    // that answer.
    ASSERT_TRUE(waitUntil([&] { return sale.state().getUserSelfStatus == RequestStatus::success; }));
    sale.settle();
    // The decision is checked by itself first and then in what the page shows, so a failure tells
    // a wrong decision from a wrong view.
    EXPECT_EQ(cashboxGateDecision(sale.state()).reason, s("noCurrentCashboxId"));
    EXPECT_EQ(sale.page->stack()->currentWidget(), sale.page->gateView());
    EXPECT_EQ(sale.page->gateLabel()->text(), l10n("NEW_SALE_SHIFT_CLOSED"));
    sale.page->setFocus();
    // On an open sale L hands over to payment, so the key is tried too: hiding the cart alone
    // would not stop it.
    sale.key(Qt::Key_L);
    EXPECT_TRUE(sale.handOvers.empty());
}

TEST(SaleScreenSearchRows, theSearchTextIsMarkedWhereverItOccurs) {
    struct Case {
        const char* text;
        const char* query;
        std::vector<HighlightPiece> pieces;
    };
    // The pieces joined together give the text back with its own capitals, while the match ignores
    // case. Matches do not overlap: "aa" in "aaa" marks the first two letters and leaves the
    // third. An empty query marks nothing.
    const Case cases[] = {
        {"Milk chocolate milk", "milk", {{s("Milk"), true}, {s(" chocolate "), false}, {s("milk"), true}}},
        {"Bread", "milk", {{s("Bread"), false}}},
        {"Bread", "", {{s("Bread"), false}}},
        {"aaa", "aa", {{s("aa"), true}, {s("a"), false}}},
    };
    for (const auto& c : cases) EXPECT_EQ(highlightPieces(s(c.text), s(c.query)), c.pieces) << c.text;
}

TEST(SaleScreenReturn, aReturnWhoseCodesAreNotGivenSendsNothing) {
    OrderEntity sold;
    sold.id = s("O1");
    OrderItemEntity line;
    line.product.id = s("MK");
    line.product.isMarked = true;
    line.measurementValue = Num(1);
    line.markingCodes = std::vector<QString>{kCodeA};
    int picks = 0;
    NewSalePage::Options options;
    // The order and the line are captured by value, so the picker holds its own copies whenever
    // the page calls it.
    options.pickReturn = [&picks, sold, line](QWidget*, SalePickRequest) -> QCoro::Task<std::optional<SaleReturnPick>> {
        ++picks;
        co_return SaleReturnPick{sold, {line}};
    };
    SaleScreen sale(std::move(options));
    sale.addProduct("P1");
    sale.scanKeys(s("BC-P1"));
    // The id is taken before the return starts, to show at the end that the same sale is still
    // open.
    const auto orderId = sale.state().order.orderId;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        auto step = sale.page->startReturn();
        co_await std::move(step);
        done = true;
    };
    startDetached(run(), s("test: return"));
    ASSERT_TRUE(waitUntil([&] { return sale.sheetContent<MarkingCodeDialog>() != nullptr; }));
    // Closing the sheet without a code is how the cashier gives the return up.
    for (auto* sheet : sale.window->findChildren<ModalSheet*>()) sheet->close();
    // `startReturn` has to finish even then; if it went on waiting for codes, `done` would stay
    // false.
    ASSERT_TRUE(waitUntil([&] { return done; }));
    sale.settle();
    EXPECT_EQ(picks, 1);
    EXPECT_TRUE(sale.state().returnItems.empty());
    EXPECT_EQ(sale.state().order.orderId, orderId);  // the sale was not cleared
    EXPECT_EQ(sale.quantity(s("P1")), 1);
}

// The lines going back stand above the cart while the return is under way, each with the
// quantity going back; taking the last one out abandons the return for a fresh sale.
TEST(SaleScreenReturn, theReturnedLinesShowAboveTheCartUntilTheLastIsTakenOut) {
    NewSalePage::Options options;
    options.pickReturn = [](QWidget*, SalePickRequest) -> QCoro::Task<std::optional<SaleReturnPick>> { co_return soldPick(); };
    SaleScreen sale(std::move(options));
    sale.addProduct("P1");
    // The block is part of the page from the start and merely hidden, so the pointer is good
    // before, during and after the return.
    auto* block = sale.page->findChild<QWidget*>(s("returnLines"));
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(block->isVisible()) << "no return under way";

    startDetached(sale.page->startReturn(), s("test: return"));
    ASSERT_TRUE(waitUntil([&] { return sale.state().returnItems.size() == 1u; }, 10000))
        << sale.state().errorMessage.toStdString();
    sale.settle();
    EXPECT_TRUE(block->isVisible());
    ASSERT_EQ(sale.page->returnLines().size(), 1u);
    auto* shown = sale.page->returnLines().front();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->params().item.productId, s("P1"));
    EXPECT_DOUBLE_EQ(shown->params().quantity, 2.0) << "the quantity going back";
    EXPECT_TRUE(sale.state().order.items.empty()) << "the return line is not a cart line";

    // This is the last return line, so taking it out has to end the return and hide the block with
    // it.
    QTest::mouseClick(shown->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sale.state().returnItems.empty(); }, 10000));
    sale.settle();
    EXPECT_FALSE(block->isVisible());
    EXPECT_TRUE(sale.page->returnLines().empty());
}

// Two sold lines of one product at different prices. Each returned line is changed, capped and
// taken out by itself, a line taken out stays a return line when the product is sold again in
// exchange, and the refund, the sale's returned quantities and the stock follow the lines.
TEST(SaleScreenReturn, eachReturnedLineOfOneProductIsChangedByItself) {
    // Makes a step to be run later, so the row and quantity are captured by value. The row counts
    // the lines shown at that moment: once the first is taken out, the second is row 0.
    const auto typeQuantity = [](int row, double quantity) {
        return [row, quantity](SaleScreen& sale) {
            // What the quantity field reports once the cashier pauses.
            sale.page->returnLines().at(static_cast<std::size_t>(row))->params().onQuantityChanged(quantity);
            // Lets the change reach the state and the page before the next step looks up its line
            // again.
            sale.settle();
        };
    };
    const auto takeOut = [](int row) {
        return [row](SaleScreen& sale) {
            QTest::mouseClick(sale.page->returnLines().at(static_cast<std::size_t>(row))->deleteButton(), Qt::LeftButton);
            sale.settle();
        };
    };
    const auto scanForExchange = [](SaleScreen& sale) { sale.scanKeys(s("BC-P1")); };
    struct Case {
        const char* name;
        std::vector<std::function<void(SaleScreen&)>> steps;
        // A line taken out stays in the return order with 0. In the exchange case there are three
        // numbers, and the last is the line sold anew, which returns nothing.
        std::vector<double> returned;  // per line of the return order
        double refund;
        double sold;  // units of P1 the exchange sells
    };
    // The sale was 1 at 100 and 5 at 80. Setting the second line to 4 refunds 100 + 320 = 420. In
    // the exchange the second line gives 400 and the new unit costs 110, which leaves 290.
    const Case cases[] = {
        {"the second line set to 4", {typeQuantity(1, 4)}, {1, 4}, 420, 0},
        {"the second line taken out keeps the first", {takeOut(1)}, {1, 0}, 100, 0},
        {"the first line taken out, then the second set to 3", {takeOut(0), typeQuantity(0, 3)}, {0, 3}, 240, 0},
        {"the first line goes no higher than it sold", {typeQuantity(0, 3)}, {1, 5}, 500, 0},
        // The catalogue sells P1 at 110 now: the exchange takes that price, not the returned line's.
        {"the first line taken out, then the product sold in exchange", {takeOut(0), scanForExchange}, {0, 5, 0}, 290, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OrderSnapshot sold = paidSale(s("O1"), {{"O1-L1", 1, 100}, {"O1-L2", 5, 80}});
        NewSalePage::Options options;
        options.pickReturn = [pick = pickOf(sold)](QWidget*, SalePickRequest) -> QCoro::Task<std::optional<SaleReturnPick>> {
            co_return pick;
        };
        SaleScreen sale(std::move(options));
        sale.addProduct("P1", 110, 10);
        // The sold order is put in the store as well, since the refund writes the returned
        // quantities into it.
        runSync(sale.f.t.db->dao<OrderDao>().put(sold));

        startDetached(sale.page->startReturn(), s("test: return"));
        // The return opens with both lines in full; the steps of the case then change it from
        // there.
        ASSERT_TRUE(waitUntil([&] { return sale.state().returnItems.size() == 2u; }, 10000))
            << sale.state().errorMessage.toStdString();
        sale.settle();
        ASSERT_EQ(sale.page->returnLines().size(), 2u);
        for (const auto& step : c.steps) step(sale);

        const QString returnId = sale.state().order.orderId.value_or(QString());
        const OrderSnapshot stored = sale.f.stored(returnId);
        EXPECT_EQ(returnedOf(stored), c.returned);
        // Money goes back to the customer, so the order's total is negative. The stored order and
        // the one on the screen must agree on it.
        EXPECT_DOUBLE_EQ(stored.orderDetail->totalPrice.value_or(0), -c.refund);
        EXPECT_DOUBLE_EQ(sale.state().order.totalPrice->toDouble(), -c.refund);

        // The refund is paid the way the payment screen writes it.
        PaymentSession session;
        // Declared ahead of the service whose id function holds a reference to it.
        CountingIds operationIds;
        OutboundIntentService intents(*sale.f.t.db, session,
                                      OutboundIntentFactory(sale.f.clock, [&operationIds] { return operationIds.newId(); }));
        MakePaymentDbClient payment(*sale.f.t.db, *sale.f.storage, intents, sale.f.clock, sale.f.ids);
        MakePaymentRequest request;
        request.orderId = returnId;
        request.orderType = stored.orderType.value_or(QString());
        request.isRefund = true;
        // The amount paid is positive although the order's total is negative; the refund flag
        // gives the direction.
        request.payments.insert({cashType(), c.refund});
        ASSERT_TRUE(runSync(payment.makePayment(request)));

        double back = 0;
        for (double q : c.returned) back += q;
        double recorded = 0;
        const OrderSnapshot saleAfter = sale.f.stored(s("O1"));
        for (const auto& line : *saleAfter.orderDetail->orderItems) {
            // Checked line by line: a sum alone would not show that one line took back more than
            // it sold while the other took less.
            EXPECT_LE(line.returnedMeasurementValue.value_or(0), line.measurementValue.value_or(0)) << line.id->toStdString();
            recorded += line.returnedMeasurementValue.value_or(0);
        }
        EXPECT_DOUBLE_EQ(recorded, back) << "the sale records what went back";
        const auto product = runSync(sale.f.t.db->dao<ProductDao>().get(s("P1")));
        ASSERT_TRUE(product.has_value());
        // The stock starts at 10, gains what came back and loses what the exchange sold: 10 + 5 -
        // 1 = 14 in the last case.
        EXPECT_DOUBLE_EQ(product->shopStocks().front().totalActiveMeasurementValue.value_or(0), 10 + back - c.sold);
    }
}

// The cart's header never makes the cart wider than its column: the order number gives way (drawn
// smaller) and the lines keep their full width without a sideways scrollbar, whatever the window.
TEST(SaleScreenCart, theHeaderFitsTheColumnAtEveryWindowWidth) {
    // The program's stylesheet gives the number its large type.
    qApp->setStyleSheet(AppStyle::styleSheet());
    // The stylesheet belongs to the whole application, so it has to be taken off for the tests
    // that follow. A destructor does that even when an assertion leaves the test early, and being
    // declared before the screen it runs after the screen is gone.
    struct Reset {
        ~Reset() { qApp->setStyleSheet(QString()); }
    } reset;
    SaleScreen sale;
    sale.addProduct("P1");
    sale.scanKeys(s("BC-P1"));
    ASSERT_EQ(sale.page->cartLines().size(), 1u);
    auto* scroll = sale.page->findChild<QScrollArea*>(s("cartScroll"));
    ASSERT_NE(scroll, nullptr);
    auto* number = sale.page->findChild<QLabel*>(s("orderNumber"));
    ASSERT_NE(number, nullptr);
    ASSERT_FALSE(number->text().isEmpty());
    // A workstation prefix and a long day make a long number; the state does not change below, so
    // the page keeps this text.
    const QString shown = s("#D1100000000000000002");
    // The text is set on the label directly, past the state, and has to survive the resizing below
    // unchanged.
    number->setText(shown);
    // One page is resized from wide to narrow, so the layout also has to adapt while it is shown
    // and not just when it is built.
    for (const int width : {1390, 1200, 1024}) {
        sale.window->resize(width, 860);
        sale.settle();
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << width;
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width()) << width;
        const auto* line = sale.page->cartLines().front();
        // The line's right edge is translated into the viewport's coordinates. This catches a line
        // that is cut off at the side even when no scrollbar appears.
        EXPECT_LE(line->mapTo(scroll->viewport(), QPoint(line->width(), 0)).x(), scroll->viewport()->width()) << width;
        EXPECT_EQ(number->text(), shown) << "the number itself is kept whole";
    }
}
