// A barcode the catalogue does not know, a customer created from the sale, and a continued
// postponed order that a scan must not change: the sale page over the real controller and cart.

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "features/sale/presentation/widgets/sale_dialogs.h"
#include "features/till/presentation/unknown_barcode_dialog.h"
#include "sale_screen_fixture.h"
#include "shared/presentation/buttons/custom_button.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Feeds scans, clicks and keys into a SaleScreen fixture and reads back the order, the dialogs,
// the notices and the analytics. Card sheets, registry and customer form are replaced by
// coroutines set in NewSalePage::Options before the sale is built. They share a script object with
// the test through a shared_ptr: it holds their answers and records their calls. The card tests
// keep one order: options, sale, allowCards, scan, wait for the dialog. Permissions must come
// before the scan, because they decide which choices the dialog offers.
QString s(const char* text) { return QString::fromUtf8(text); }

// A null widget fails the test and gets no click, but ASSERT_NE leaves only this helper, so the
// calling test runs on to its next line.
void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

const QString kUnknown = s("4780000000017");

// What a product-card sheet answers, in turn; every opening is recorded with its barcode and shop.
struct SheetScript {
    // Indexed by opening, counted over all sheets that share the script. An empty optional means
    // the sheet was closed without a card, and so does any opening past the end of the list.
    std::vector<std::optional<SaleProductEntity>> answers;
    std::vector<std::pair<QString, QString>> opened;
};

QCoro::Task<std::optional<SaleProductEntity>> answerNext(std::shared_ptr<SheetScript> script, QString barcode,
                                                        QString shopId) {
    script->opened.emplace_back(barcode, shopId);
    // The opening is recorded first, so the index is the size minus one: the first opening makes
    // the size 1 and takes answers[0]. With two answers, a third opening would get nullopt.
    const std::size_t i = script->opened.size() - 1;
    co_return i < script->answers.size() ? script->answers[i] : std::nullopt;
}

// Fits both the create and the link option. The lambda holds its own reference to the script, so
// the script lives as long as the page can still open a sheet.
ProductCardSheets::Open sheet(const std::shared_ptr<SheetScript>& script) {
    return [script](QWidget*, QString barcode, QString shopId) { return answerNext(script, barcode, shopId); };
}

// Only what the sheet hands back; nothing is stored here. Tests that expect the card in the cart
// also call addProduct with the same id.
SaleProductEntity cardOf(const char* id, double stock) {
    SaleProductEntity p;
    p.id = s(id);
    p.name = s("New card");
    p.totalActiveMeasurementValue = Num(stock);
    return p;
}

// The sale with the quick product creation switched on and these permissions.
void allowCards(SaleScreen& sale, std::initializer_list<const char*> permissions, bool multipleBarcodes) {
    // manual-discount is granted in every case. The names passed in are added with emplace, so a
    // repeated one leaves the first entry as it is.
    std::map<QString, PermissionEntity> granted{{s("manual-discount"), active()}};
    for (const char* p : permissions) granted.emplace(s(p), active());
    // Set before tell, so that whatever reacts to the new permissions and switches already finds
    // quick creation on.
    sale.references->quickCreate = true;
    sale.tell(granted, TillSwitches{.gs1Enabled = true, .multipleBarcodesEnabled = multipleBarcodes});
    sale.settle();
}

// Gives null when the wait runs out, so callers check the result before using it. The assignment
// inside the condition keeps the pointer that the last poll found.
UnknownBarcodeDialog* waitForDialog(SaleScreen& sale) {
    UnknownBarcodeDialog* dialog = nullptr;
    waitUntil([&] { return (dialog = sale.dialogContent<UnknownBarcodeDialog>()) != nullptr; });
    return dialog;
}

// The customer form as the cashier fills it: stores the customer and closes with it.
struct CustomerForm {
    // Not owned. The database belongs to the fixture, which is built after the options that
    // capture this form, so the test fills the pointer in once the sale exists and before anything
    // opens the form.
    MarvoSqliteDatabase* db = nullptr;
    std::vector<std::pair<QString, QString>> asked;  // shop id, first name given
};

QCoro::Task<std::optional<CustomerEntity>> fillCustomerForm(std::shared_ptr<CustomerForm> form, QString shopId,
                                                           QString firstName) {
    form->asked.emplace_back(shopId, firstName);
    CustomerSnapshot stored;
    stored.id = QStringLiteral("C-NEW");
    // The header button passes no name, and the customer still gets one: an empty first name is
    // stored as "Walk-in", while "Zarina" is kept.
    stored.firstName = firstName.isEmpty() ? QStringLiteral("Walk-in") : firstName;
    stored.lastName = QStringLiteral("Client");
    auto put = form->db->dao<CustomerDao>().put(stored);
    // The write is awaited before the customer is returned, so the sale never receives an id that
    // is not yet in the database.
    co_await std::move(put);
    CustomerEntity created;
    created.id = stored.id;
    created.firstName = stored.firstName;
    created.lastName = stored.lastName;
    co_return created;
}

// isVisibleTo asks whether the button would show once its window does, so the answer does not hang
// on the window itself being visible. A null button counts as not offered.
bool shown(CustomButton* button) { return button && button->isVisibleTo(button->window()); }

// The registry answers once the test opens the gate (a zero timer started by the test).
struct RegistryScript {
    RegistryScript() { gate.setSingleShot(true); }
    QTimer gate;
    std::optional<QString> name;
    // Wins over name: with both set, the lookup throws and the name is never delivered.
    bool fails = false;
    int asked = 0;
};

QCoro::Task<std::optional<QString>> answerRegistry(std::shared_ptr<RegistryScript> registry, QString) {
    // Counted before the coroutine suspends, so a test can see that the registry was asked while
    // the answer is still outstanding.
    ++registry->asked;
    // Only a timeout that fires after this point resumes the lookup, so tests start the gate once
    // the dialog is up. Failure also comes after the gate, and so reaches the dialog as late as an
    // answer would.
    co_await qCoro(&registry->gate, &QTimer::timeout);
    if (registry->fails) throw std::runtime_error("registry: 500");
    co_return registry->name;
}

}  // namespace

TEST(SalePageUnknownBarcode, theDialogOffersWhatTheCashierMayDoAndThisProgramHas) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> permissions;
        bool multipleBarcodes;
        bool online;
        bool haveCreateSheet;
        bool create;
        bool link;
    };
    // The last two rows each change one thing against "both": going offline takes away linking and
    // leaves creating, and dropping the create sheet takes away creating and leaves linking.
    const Case cases[] = {
        {"create only", {"product-create"}, false, true, true, true, false},
        {"link only", {"product-edit"}, true, true, true, false, true},
        {"both", {"product-create", "product-edit"}, true, true, true, true, true},
        {"linking needs the connection", {"product-create", "product-edit"}, true, false, true, true, false},
        {"no card form in this program", {"product-create", "product-edit"}, true, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewSalePage::Options options;
        auto script = std::make_shared<SheetScript>();
        options.productCards.link = sheet(script);
        if (c.haveCreateSheet) options.productCards.create = sheet(script);
        SaleScreen sale(std::move(options));
        // The connection state is stored before the scan, since the dialog it opens is judged by
        // that state.
        runSync(sale.f.storage->setInternetConnection(c.online));
        allowCards(sale, c.permissions, c.multipleBarcodes);
        sale.scanKeys(kUnknown);
        auto* dialog = waitForDialog(sale);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(shown(dialog->createButton()), c.create);
        EXPECT_EQ(shown(dialog->linkButton()), c.link);
        EXPECT_TRUE(sale.flashes().empty()) << "no \"not in the catalogue\" notice besides the dialog";
        click(dialog->closeButton());
        sale.settle();
        // Closing the dialog is a refusal: no sheet may have been opened and nothing may have
        // reached the cart.
        EXPECT_TRUE(script->opened.empty());
        EXPECT_TRUE(sale.state().order.items.empty());
    }
}

TEST(SalePageUnknownBarcode, theNameRowWaitsForTheRegistryAndShowsItsNameOrADash) {
    struct Case {
        const char* name;
        std::optional<QString> registryName;
        bool fails;
        QString shown;
    };
    // The shown name is trimmed, so "  Green tea 100 g " becomes "Green tea 100 g" and three
    // spaces become nothing, hence the dash. The last row has a name and fails as well, to show
    // that a failure hides it.
    const Case cases[] = {
        {"the registry names it", s("  Green tea 100 g "), false, s("Green tea 100 g")},
        {"a blank name", s("   "), false, s("—")},
        {"the registry knows nothing", std::nullopt, false, s("—")},
        {"the registry fails", s("Green tea"), true, s("—")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewSalePage::Options options;
        auto script = std::make_shared<SheetScript>();
        auto registry = std::make_shared<RegistryScript>();
        registry->name = c.registryName;
        registry->fails = c.fails;
        options.productCards.create = sheet(script);
        options.productCards.link = sheet(script);
        options.productCards.registryName = [registry](QString barcode) { return answerRegistry(registry, barcode); };
        SaleScreen sale(std::move(options));
        allowCards(sale, {"product-create", "product-edit"}, true);
        sale.scanKeys(kUnknown);
        auto* dialog = waitForDialog(sale);
        ASSERT_NE(dialog, nullptr);
        // The gate is still closed, so settling cannot finish the lookup; the checks below see the
        // dialog in its waiting state, where linking is already possible and creating is not.
        sale.settle();
        EXPECT_EQ(registry->asked, 1);
        EXPECT_TRUE(dialog->lookingUp());
        EXPECT_TRUE(dialog->createButton()->params().isDisabled) << "the card waits for the registry's answer";
        EXPECT_FALSE(dialog->linkButton()->params().isDisabled);
        // A zero timer fires only when the event loop runs, which happens inside the wait on the
        // next line.
        registry->gate.start(0);
        ASSERT_TRUE(waitUntil([&] { return !dialog->lookingUp(); }));
        EXPECT_EQ(dialog->productName(), c.shown);
        // Holds for all four cases: a blank, missing or failed answer must not leave the cashier
        // unable to create the card.
        EXPECT_FALSE(dialog->createButton()->params().isDisabled);
        click(dialog->closeButton());
        sale.settle();
        EXPECT_TRUE(script->opened.empty());
    }
}

TEST(SalePageUnknownBarcode, aDialogClosedBeforeTheRegistryAnswersIgnoresTheAnswer) {
    NewSalePage::Options options;
    auto script = std::make_shared<SheetScript>();
    auto registry = std::make_shared<RegistryScript>();
    registry->name = s("Green tea");
    options.productCards.create = sheet(script);
    options.productCards.registryName = [registry](QString barcode) { return answerRegistry(registry, barcode); };
    SaleScreen sale(std::move(options));
    allowCards(sale, {"product-create"}, false);
    sale.scanKeys(kUnknown);
    auto* dialog = waitForDialog(sale);
    ASSERT_NE(dialog, nullptr);
    click(dialog->closeButton());
    // The dialog has to be gone before the gate opens, otherwise the answer would reach a live
    // dialog and the test would prove nothing. From here on the dialog pointer must not be used.
    ASSERT_TRUE(waitUntil([&] { return sale.dialogContent<UnknownBarcodeDialog>() == nullptr; }));
    registry->gate.start(0);
    // Gives the resumed lookup time to run to its end, so an effect of the late answer would show
    // in the checks below.
    sale.settle();
    EXPECT_TRUE(script->opened.empty());
    EXPECT_TRUE(sale.state().order.items.empty());
}

TEST(SalePageUnknownBarcode, aCreatedCardGoesIntoTheCartAndAClosedSheetBringsTheDialogBack) {
    NewSalePage::Options options;
    auto script = std::make_shared<SheetScript>();
    // The first opening is closed without a card, the second returns NEW1.
    script->answers = {std::nullopt, cardOf("NEW1", 5)};
    options.productCards.create = sheet(script);
    SaleScreen sale(std::move(options));
    sale.addProduct("NEW1", 70, 5);  // what the card form stored
    allowCards(sale, {"product-create"}, false);
    sale.scanKeys(kUnknown);

    auto* first = waitForDialog(sale);
    ASSERT_NE(first, nullptr);
    click(first->createButton());
    // The form was closed without a card: the dialog again.
    ASSERT_TRUE(waitUntil([&] { return script->opened.size() == 1 && sale.dialogContent<UnknownBarcodeDialog>() != nullptr; }));
    // Looked up afresh, because the pointer in first belongs to the dialog that was already
    // answered.
    click(waitForDialog(sale)->createButton());
    sale.settle();
    ASSERT_EQ(script->opened.size(), 2u);
    EXPECT_EQ(script->opened[1], (std::pair<QString, QString>{kUnknown, s("S1")}));
    EXPECT_EQ(sale.dialogContent<UnknownBarcodeDialog>(), nullptr);
    // The card reports a stock of 5, yet one scan puts a single unit into the cart.
    EXPECT_EQ(sale.quantity(s("NEW1")), 1) << "one unit";
}

// Enter on the dialog takes its main choice (creating a card, or linking when only that is
// offered), as the cashier reads it; it never just closes the dialog.
TEST(SalePageUnknownBarcode, enterTakesTheDialogsMainChoice) {
    struct Case {
        const char* name;
        bool create;
    };
    for (const Case& c : {Case{"creating offered", true}, Case{"only linking offered", false}}) {
        SCOPED_TRACE(c.name);
        NewSalePage::Options options;
        auto script = std::make_shared<SheetScript>();
        script->answers = {cardOf("CARD1", 5)};
        if (c.create)
            options.productCards.create = sheet(script);
        else
            options.productCards.link = sheet(script);
        SaleScreen sale(std::move(options));
        sale.addProduct("CARD1", 40, 5);
        // Permission and switch follow the sheet that was supplied, so exactly one choice is on
        // offer: product-create alone, or product-edit together with multiple barcodes.
        allowCards(sale, {c.create ? "product-create" : "product-edit"}, !c.create);
        sale.scanKeys(kUnknown);
        auto* dialog = waitForDialog(sale);
        ASSERT_NE(dialog, nullptr);
        // Focus arrives some time after the dialog does. The key then goes to whatever widget
        // holds it, as real typing would, so the test also covers where the dialog puts the focus.
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget()); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        sale.settle();
        EXPECT_EQ(script->opened.size(), 1u) << "Enter closed the dialog without its choice";
        EXPECT_EQ(sale.quantity(s("CARD1")), 1);
    }
}

TEST(SalePageUnknownBarcode, aLinkedCardIsConfirmedAndAdded) {
    NewSalePage::Options options;
    auto script = std::make_shared<SheetScript>();
    script->answers = {cardOf("OLD1", 5)};
    options.productCards.link = sheet(script);
    SaleScreen sale(std::move(options));
    sale.addProduct("OLD1", 40, 5);
    // Linking needs more than its sheet: it is offered here with product-edit granted and multiple
    // barcodes switched on.
    allowCards(sale, {"product-edit"}, true);
    sale.scanKeys(kUnknown);
    auto* dialog = waitForDialog(sale);
    ASSERT_NE(dialog, nullptr);
    click(dialog->linkButton());
    sale.settle();
    EXPECT_TRUE(sale.flashed(l10n("BARCODE_LINKED")));
    EXPECT_EQ(sale.quantity(s("OLD1")), 1);
}

TEST(SalePageCustomer, aCustomerCreatedFromTheSaleIsPutOnIt) {
    struct Case {
        const char* name;
        bool fromRow;  // the search's create row (with the typed name) or the header's "CREATE"
    };
    for (const Case c : {Case{"create row", true}, Case{"header button", false}}) {
        SCOPED_TRACE(c.name);
        auto form = std::make_shared<CustomerForm>();
        NewSalePage::Options options;
        options.createCustomer = [form](QWidget*, QString shopId, QString firstName) {
            return fillCustomerForm(form, shopId, firstName);
        };
        SaleScreen sale(std::move(options));
        form->db = sale.f.t.db.get();
        if (c.fromRow) {
            sale.page->customerField()->setFocus();
            // The trailing space is deliberate: the form is expected to receive "Zarina" without
            // it.
            QTest::keyClicks(sale.page->customerField(), s("Zarina "));
            CustomButton* row = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (row = sale.page->findChild<CustomButton*>(s("customerCreateRow"))) != nullptr; }));
            click(row);
        } else {
            click(sale.page->createCustomerButton());
        }
        sale.settle();
        // The form writes the new customer before the sale takes it: wait for the sale, not a pause.
        ASSERT_TRUE(waitUntil([&] { return sale.state().order.customerId == s("C-NEW"); }, 10000));
        sale.settle();
        ASSERT_EQ(form->asked.size(), 1u);
        EXPECT_EQ(form->asked.front(), (std::pair<QString, QString>{s("S1"), c.fromRow ? s("Zarina") : QString()}));
        EXPECT_EQ(sale.state().customer.id, s("C-NEW"));
        EXPECT_EQ(sale.state().order.customerId, s("C-NEW"));
        EXPECT_TRUE(sale.page->customerTile()->isVisible());
        // The assignment is the last event sent, so the creation event, found anywhere in the
        // list, must have come before it.
        EXPECT_EQ(sale.references->analytics.back(), s("new_sale_assign_client"));
        EXPECT_NE(std::find(sale.references->analytics.begin(), sale.references->analytics.end(), s("new_sale_create_assign_client")),
                  sale.references->analytics.end());
    }
}

TEST(SalePageCustomer, withoutACustomerFormNothingOffersToCreateOne) {
    SaleScreen sale;
    EXPECT_FALSE(sale.page->createCustomerButton()->isVisible());
    sale.page->customerField()->setFocus();
    QTest::keyClicks(sale.page->customerField(), s("Zarina"));
    // Waiting until the search shows its state makes the next check mean something: before that,
    // the create row would be absent in any case.
    ASSERT_TRUE(waitUntil([&] { return sale.page->customerState()->isVisible(); }));
    EXPECT_EQ(sale.page->findChild<CustomButton*>(s("customerCreateRow")), nullptr);
}

// The order is taken by value, so it lives in the coroutine's frame and can be moved into the
// answer without touching the test's copy.
QCoro::Task<std::optional<SetPostponeOrder>> pickParked(OrderEntity parked) {
    co_return SetPostponeOrder{std::move(parked), std::nullopt, true};
}

// A postponed order continued from the page's list is read-only: a scan would change the parked
// lines, whose quantities the payment then takes out of the parked stock.
TEST(SalePagePostponed, aContinuedPostponedOrderIsShownAndAScanChangesNothing) {
    OrderItemEntity line;
    line.productId = s("P1");
    // The amounts agree with each other: 2 units at 100 give the line total of 200, which is also
    // the order total.
    line.measurementValue = Num(2);
    line.price = Num(100);
    line.totalPrice = Num(200);
    OrderEntity parked;
    parked.id = s("PARKED");
    parked.orderNumber = s("N-4");
    parked.orderType = s("SALE");
    parked.futureTime = s("2026-03-02 10:00:00");
    parked.orderDetail = OrderDetailEntity{};
    parked.orderDetail->orderItems = std::vector<OrderItemEntity>{line};
    parked.orderDetail->totalPrice = Num(200);
    NewSalePage::Options options;
    options.pickPostponedOrder = [parked](QWidget*, SalePickRequest) { return pickParked(parked); };
    SaleScreen sale(std::move(options));
    // P1 must be in the catalogue, so that the later scan of BC-P1 names a known product and is
    // turned away because of the order, not as an unknown barcode.
    sale.addProduct("P1");
    click(sale.page->postponedButton());
    sale.settle();
    ASSERT_EQ(sale.state().order.orderId, s("PARKED"));
    ASSERT_TRUE(sale.state().isOrderPostpone);
    ASSERT_EQ(sale.page->cartLines().size(), 1u);
    EXPECT_EQ(sale.page->cartLines()[0]->quantityField()->text(), s("2"));
    // A full copy, not a reference, taken before the scan, so that the comparison at the end
    // covers every field the order's equality looks at.
    const SaleOrderEntity before = sale.state().order;
    const RequestStatus statusBefore = sale.state().orderActionStatus;

    sale.scanKeys(s("BC-P1"));
    QWidget* notice = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        // Every top-level widget is searched by object name, because the notice may sit in a
        // window of its own outside the sale page.
        for (auto* w : QApplication::topLevelWidgets())
            if (auto* d = w->findChild<QWidget*>(s("EditDisabledPostponeDialog")); d && d->isVisible()) notice = d;
        return notice != nullptr;
    }));
    // The wait above is an EXPECT, so the test goes on even without a notice; the null check keeps
    // that case from closing nothing.
    if (notice) closeSaleDialog(notice, 0);
    sale.settle();
    EXPECT_EQ(sale.state().order, before);
    EXPECT_EQ(sale.state().orderActionStatus, statusBefore) << "nothing reached the controller";
}
