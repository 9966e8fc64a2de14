/*
 * Tests the order page from the outside: the cards for a refused order, the details, deletion,
 * editing, printing and the look of it all in two languages. PageWindow stores a sale and, if
 * wanted, a refused edit, then builds the bloc, the receipt printing and the page over them; tests
 * click its widgets and read the outcome from the database, the queue or the list of close
 * results. The card tests skip the database and hand an ErrorsSection an order with its errors
 * directly. Clicks start asynchronous work, so results are awaited with waitUntil, while settle()
 * covers work that is merely queued.
 */
#include <gtest/gtest.h>

#include "core/utils/ordered_json.h"
#include "shared/presentation/buttons/widget_button.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QVariantAnimation>

#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "features/order_view/presentation/edit_order_page.h"
#include "features/order_view/presentation/order_error_section.h"
#include "features/order_view/presentation/order_page.h"
#include "features/payment/public/presentation/widgets/payment_types_widget.h"
#include "features/payment/public/presentation/widgets/selected_payment_types_widget.h"
#include "features/printing/data/cups_print_service.h"
#include "features/printing/data/receipt_logo_loader.h"
#include "features/printing/pdf_printer_service.h"
#include "features/printing/public/app_files.h"
#include "order_view_fixture.h"
#include "printing/cups_queue_fixture.h"
#include "shared/presentation/blocs/print_receipt/print_receipt_cubit.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "shared/presentation/widgets/decorations.h"
#include "shared/presentation/widgets/outbound_status_views.h"
#include "shared/data/order_snapshot_entity_mapper.h"
#include "support/markup_names.h"
#include "support/readable_text.h"
#include "support/screen_files.h"
#include "support/window_sizes.h"

using namespace marvo;
using namespace marvo::test;
using namespace marvo::order_view;
using Kind = OutboundOperationKind;
using OpStatus = OutboundOperationStatus;

namespace order_page_test {
namespace {

const QString id = QStringLiteral("O1");

// The order the fixture stores, read by the receipt as it is stored.
class StoredOrders : public ReceiptDataSource {
public:
    // Keeps a reference, so the database has to outlive this source. PageWindow ensures it by
    // declaring its fixture first.
    explicit StoredOrders(MarvoSqliteDatabase& db) : _db(db) {}
    // The id is taken by value, so it lives in the coroutine's frame and stays valid across the
    // co_await.
    QCoro::Task<std::optional<OrderEntity>> order(QString orderId) override {
        auto reading = _db.dao<OrderDao>().get(orderId);
        const auto found = co_await reading;
        if (!found) co_return std::nullopt;
        co_return dbOrderToEntity(found);
    }
    // Shop, cheque template, user name and settings are reported as absent, so a receipt is built
    // from what the order itself holds.
    QCoro::Task<std::optional<ShopEntity>> shop(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<ChequeEntity>> cheque(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<std::pair<QString, QString>>> userName(QString) override { co_return std::nullopt; }
    [[nodiscard]] std::optional<QString> setting(const QString&) const override { return std::nullopt; }

private:
    MarvoSqliteDatabase& _db;
};

// The default refusal. Its two errors become two cards in this order: the first carries a whole
// order as data and gives the card for a change made online, the second lists a product with its
// actual price and gives the price card.
QString refusedEdit() {
    nlohmann::ordered_json web = {{"id", "O1"}, {"order_number", "AB-O1"}, {"order_type", "SALE"}};
    return QString::fromStdString(
        nlohmann::ordered_json{{"errors",
                                {{{"message", "order is updated in online"}, {"data", web}},
                                 {{"message", "product retail price does not match"},
                                  {"data", {{{"product_id", "PR0"}, {"actual_price", 120}}}}}}}}
            .dump());
}

PaymentTypeEntity paymentType(const char* typeId, const char* name, bool cash) {
    PaymentTypeEntity t;
    t.id = QString::fromLatin1(typeId);
    t.name = QString::fromLatin1(name);
    t.isCashPaymentType = cash;
    return t;
}

// Wraps the awaitable of showModalSheet in a plain task that startDetached accepts. What the sheet
// returns is dropped, and the awaitable is held in a local so that it lives in the frame until the
// sheet is done.
QCoro::Task<> sheetOf(QWidget* window, QWidget* page, ModalSheetOptions options) {
    auto shown = showModalSheet(window, page, std::move(options));
    co_await std::move(shown);
}

// A sale of 100 partly on credit: `debt` of it in the debt record D-O1, the rest in cash.
std::function<void(OrderSnapshot&)> onCredit(double debt) {
    // PageWindow clears the debt before it calls this, so the record is taken anew from soldOrder.
    // With a debt of 50.5 the cash payment becomes 49.5, and the two still add up to 100.
    return [debt](OrderSnapshot& order) {
        order.debt = soldOrder(id, true).debt;
        order.debt->amount = debt;
        (*order.orderDetail->orderPayments)[0].paidAmount = 100 - debt;
    };
}

// The order page in a window over the real database, the queue and a receipt printer.
struct PageWindow {
    // The order of these members is the order of their dependencies: the source reads the
    // fixture's database, files uses source and logos, the resolver uses files and cups, and print
    // uses guard, resolver and settings. Destruction runs backwards, so the window is gone before
    // anything the page works with.
    OrderViewFixture f;
    StoredOrders source{*f.t.db};
    ReceiptLogoLoader logos;
    AppFiles files{source, logos};
    CupsPrintService cups;
    PrintJobGuard guard;
    PrinterServiceResolver resolver{std::make_shared<PdfPrinterService>(files, cups)};
    SavedPrinterSettings settings{ReceiptPrintMode::always};
    std::shared_ptr<PrintReceiptCubit> print = std::make_shared<PrintReceiptCubit>(guard, resolver, settings);
    // Read through a callback each time the bloc asks, so the field stands for the sync state at
    // that moment and not at construction.
    OutboundEntityStatus status = OutboundEntityStatus::failed;
    bool online = true;  // the stored connection flag
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::shared_ptr<OrderBloc> bloc;
    OrderPage* page = nullptr;
    // Collects each result the page closes with. Comparing the whole list with one entry therefore
    // also shows that the page closed just once.
    QStringList closed;

    // `shape` changes the stored sale of 100 paid in cash; `canDelete` is the "order-delete" right.
    // `refusal`: the back office's answer to the refused edit (none: refusedEdit()).
    explicit PageWindow(QSize size, bool refused = true, bool inSheet = false,
                        const std::function<void(OrderSnapshot&)>& shape = {}, bool canDelete = true,
                        const QString& refusal = {}) {
        // A refused sale is stored as unconfirmed, a sale that went through as confirmed.
        OrderSnapshot order = soldOrder(id, !refused);
        // Zero stands for a sale without a fiscal registration. One of the card tests sets it to
        // 1.0 to lock the deletion.
        order.eposLogQty = 0.0;
        order.orderDetail->comment = QStringLiteral("Delivered to the back door");
        OrderPaymentRecord cash = (*order.orderDetail->orderPayments)[0];
        cash.companyPaymentTypeId = QStringLiteral("cash");
        cash.paidAmount = 100;
        cash.returnedAmount = 0.0;
        cash.companyPaymentType->id = QStringLiteral("cash");
        cash.companyPaymentType->name = QStringLiteral("Cash");
        order.orderDetail->orderPayments = std::vector<OrderPaymentRecord>{cash};
        order.debt.reset();  // paid in full
        order.debtPayments.reset();
        // Runs after the defaults and before the order is stored: earlier, the lines above would
        // overwrite its changes; later, the page would not see them.
        if (shape) shape(order);
        f.store(order);
        if (refused)
            f.queue({anOperation(id, Kind::orderEdit, OpStatus::failedPermanent, 2000, refusal.isEmpty() ? refusedEdit() : refusal)});
        // Has to agree with the queue filled above, because the bloc takes the status from this
        // field and the errors from the queued operation.
        status = refused ? OutboundEntityStatus::failed : OutboundEntityStatus::synced;
        OrderSyncSeams sync;
        // Both callbacks capture this. PageWindow can be neither copied nor moved, owing to its
        // unique_ptr and its own destructor, so the pointer stays valid.
        sync.statusOf = [this](const QString&) { return status; };
        sync.isOnline = [this] { return online; };
        bloc = std::make_shared<OrderBloc>(f.repo, sync);
        window->resize(size);
        // The page calls this when its edit button is pressed. It offers cash, which the sale was
        // paid with, and card, so a test can move the payment from one to the other, and it grants
        // every edit permission.
        auto edit = [this](QWidget* over, OrderEntity o) {
            const std::vector<PaymentTypeEntity> types = {paymentType("cash", "Cash", true), paymentType("card", "Card", false)};
            UserEntity anna;
            anna.id = QStringLiteral("U1");
            anna.name = QStringLiteral("Anna");
            auto repo = f.repo;
            return showEditOrderSheet(over, std::make_shared<EditOrderBloc>(f.repo, std::move(o), types,
                                                                            std::vector<UserEntity>{anna}, 0,
                                                                            EditPermissions{true, true, true, true}),
                                      QStringLiteral("UZS"),
                                      [repo](QString q, int p) { return repo->searchCustomers(std::move(q), p); });
        };
        // In a sheet the page starts without a parent, since the sheet takes it in below;
        // otherwise it belongs to the window from the start.
        page = new OrderPage(bloc, {.orderId = id, .companyId = QStringLiteral("C1"), .currency = QStringLiteral("UZS"),
                                    .canDelete = canDelete, .print = print, .edit = edit,
                                    .close = [this](const QString& r) { closed << r; }},
                             inSheet ? nullptr : window.get());
        window->show();
        if (inSheet) {
            ModalSheetOptions options;
            options.width = 1152;
            options.fullHeight = true;
            // Started detached because the sheet stays open while the test works with the page;
            // waiting for its end here would block the constructor.
            startDetached(sheetOf(window.get(), page, options), QStringLiteral("order page test: sheet"));
        } else {
            layout::Column{page}.attachTo(window.get());
        }
        // The result is not checked. If the order does not load in time, the assertions of the
        // test itself fail.
        waitUntil([&] { return bloc->state().getOrderStatus == Progress::success; });
        // The page draws the order a turn after it is read: until then it shows its loader.
        waitUntil([&] {
            // Looks for the one kind of stack that has a page named "loading" and passes over the
            // others. Until such a stack exists the answer is false, so a page that is not built
            // yet does not count as ready.
            for (auto* views : page->findChildren<QStackedWidget*>())
                if (auto* named = dynamic_cast<layout::NamedStack*>(views); named && named->page(QStringLiteral("loading")))
                    return named->currentName() != QStringLiteral("loading");
            return false;
        });
        settle();
    }
    // Runs before the members are destroyed. Dialogs left open, for instance after a failed
    // assertion, are rejected so that the next test's search through the top-level windows does
    // not find them, and the turns that follow let their cleanup run while the fixture still
    // exists.
    ~PageWindow() {
        for (auto* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top)) dialog->reject();
        for (int i = 0; i < 3; ++i) QTest::qWait(0);
    }
    // Gives queued work five turns of the event loop. Hardly any time passes, so animations are
    // not over afterwards; the screen tests wait for those with movesEnded.
    void settle() {
        for (int i = 0; i < 5; ++i) QTest::qWait(0);
    }
    [[nodiscard]] QList<QWidget*> cards() const { return window->findChildren<QWidget*>(QStringLiteral("errorCard")); }
    // Takes the first visible button with the label. More than one card can offer the same action,
    // so the result need not belong to a particular card. Null means that no card offers it.
    [[nodiscard]] WidgetButton* cardButton(const QString& label) const {
        for (auto* b : window->findChildren<WidgetButton*>(QStringLiteral("errorCardButton")))
            if (b->property("label").toString() == label && b->isVisible()) return b;
        return nullptr;
    }
};


// Accepts null, so the result of cardButton() or confirmOfDeleteDialog() can be passed straight
// in: a button that is not there is then reported as a failure.
void press(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Visibility is judged relative to the window, which leaves out labels on a hidden page of a
// stack, for example the details while the cards are shown.
QStringList labelsOf(const QWidget* root) {
    QStringList out;
    for (auto* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root->window())) out << l->text();
    return out;
}

TEST(OrderPage, aRefusedOrderOpensOnItsCardsAndIsSettledWithTheLocalVersion) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w(smallWindow);
    // An assertion and not an expectation, because the next lines index into the list.
    ASSERT_EQ(w.cards().size(), 2);
    EXPECT_EQ(w.cards()[0]->property("cardKind").toString(), QStringLiteral("EditedItem"));
    EXPECT_EQ(w.cards()[1]->property("cardKind").toString(), QStringLiteral("PriceMissMatchItem"));
    EXPECT_TRUE(w.page->bodySwitch()->isVisible());
    EXPECT_FALSE(w.page->printButton()->isVisible()) << "no action bar over the cards";

    // The switch shows the details with the action bar, and back.
    press(w.page->bodySwitch());
    w.settle();
    EXPECT_TRUE(w.page->printButton()->isVisible());
    EXPECT_TRUE(labelsOf(w.page).contains(QStringLiteral("Delivered to the back door")));
    press(w.page->bodySwitch());
    w.settle();
    ASSERT_TRUE(w.cards().first()->isVisible());

    // "Keep this computer's version": the local order is forced as an edit.
    press(w.cardButton(l10n("ORDER_ERROR_APPLY_OFFLINE_CHANGES")));
    // The action runs after the click has returned, so the stored row is polled until the flag
    // appears.
    ASSERT_TRUE(waitUntil([&] { return w.f.stored(id)->forceEdit == true; }));
    // PageWindow does not touch the revision, so a fresh soldOrder supplies the starting value.
    EXPECT_EQ(w.f.stored(id)->localRevision, soldOrder(id, false).localRevision + 1);
    // The queue began with an edit that had failed for good. Now one has to be pending, or the
    // forced version would not be sent.
    bool editWaits = false;
    for (const auto& op : w.f.ops(id)) editWaits = editWaits || (op.kind == Kind::orderEdit && op.status == OpStatus::pending);
    EXPECT_TRUE(editWaits);
}

// The confirmation dialog of a deletion, once it is shown; its confirm button.
CustomButton* confirmOfDeleteDialog() {
    QWidget* dialog = nullptr;
    waitUntil([&] {
        dialog = nullptr;
        // The dialog is looked for beneath every top-level widget, because it may be a window of
        // its own and not a child of the page's window.
        for (auto* top : QApplication::topLevelWidgets())
            if (auto* d = top->findChild<QWidget*>(QStringLiteral("orderDeleteDialog")); d && d->isVisible()) dialog = d;
        return dialog != nullptr;
    });
    if (!dialog) return nullptr;
    // The button is found by its text, so the language set when the dialog was built must still be
    // the current one.
    for (auto* b : dialog->findChildren<CustomButton*>())
        if (b->params().text == l10n("DELETE")) return b;
    return nullptr;
}

// 50.5 of the sale is owed, so the page has to ask the back office about the debt. The answer has
// no payments and no transactions, which allows the deletion, and the three units bring the stock
// from 10 to 13.
TEST(OrderPage, deletingAConfirmedSaleAsksThenClosesWithDeleted) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w(smallWindow, false, false, onCredit(50.5));
    w.f.api.server.json("GET", QStringLiteral("/v1/debt/D-O1"),
                        Json{{"id", "D-O1"}, {"amount", 50}, {"payments", Json::array()}, {"transactions", Json::array()}});
    press(w.page->deleteButton());
    press(confirmOfDeleteDialog());
    ASSERT_TRUE(waitUntil([&] { return w.closed == QStringList{QStringLiteral("deleted")}; }));
    EXPECT_EQ(w.f.stored(id)->deleted, true);
    EXPECT_DOUBLE_EQ(w.f.stock(), 13);
}

// Offline, and for a sale whose debt was repaid in part, Delete explains itself in a dialog (one
// button, no notice) and nothing is deleted.
TEST(OrderPage, aDeletionRefusedOfflineOrForARepaidDebtIsExplainedInADialog) {
  for (const char* language : {"ru", "en"}) {
    Localization::initialize(QString::fromLatin1(language));
    const struct {
        const char* name;
        bool online;
        const char* dialog;
    } cases[] = {
        {"offline", false, "ActionRequiresInternetConnectionDialog"},
        {"the debt has a repayment", true, "CannotDeleteOrderWithParitallyPayedDebt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + language);
        PageWindow w(smallWindow, false, false, onCredit(50.5));
        // Set after construction, which is early enough: the flag is read through the bloc's
        // callback when the deletion is requested.
        w.online = c.online;
        // No payments but one transaction of 20, which already counts as a repayment. The offline
        // case gets the same answer registered and must still show the connection dialog, so the
        // connection is checked before the debt.
        w.f.api.server.json("GET", QStringLiteral("/v1/debt/D-O1"),
                            Json{{"id", "D-O1"}, {"amount", 50}, {"payments", Json::array()},
                                 {"transactions", Json::array({{{"id", "t-1"}, {"amount", 20}}})}});
        press(w.page->deleteButton());
        CommonAlertDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (auto* top : QApplication::topLevelWidgets())
                if (auto* d = top->findChild<CommonAlertDialog*>(QString::fromLatin1(c.dialog)); d && d->isVisible()) dialog = d;
            return dialog != nullptr;
        }));
        // The dialog merely explains, so there is nothing to cancel and its confirm button carries
        // the text for closing.
        EXPECT_EQ(dialog->cancelButton(), nullptr);
        EXPECT_EQ(dialog->confirmButton()->params().text, l10n("DEBT_CLOSE"));
        // An absent notice proves nothing until it has had time to appear, so a few turns pass
        // before the check.
        for (int i = 0; i < 5; ++i) QTest::qWait(0);
        EXPECT_TRUE(w.window->findChildren<AppFlashBar*>().isEmpty()) << "no notice beside the dialog";
        {
            // The dialog is a window of its own.
            auto* shown = dialog->window();
            expectReadableAt(*shown, shown->size());
            saveScreen(*shown, QStringLiteral("order_delete_refused_") + (c.online ? QStringLiteral("debt_") : QStringLiteral("offline_")) +
                                   QString::fromLatin1(language));
        }
        press(dialog->confirmButton());
        for (int i = 0; i < 5; ++i) QTest::qWait(0);
        // Checked after the dialog was dismissed, since pressing its confirm button must not be
        // taken for a consent to the deletion.
        EXPECT_FALSE(w.f.stored(id)->deleted.value_or(false));
        EXPECT_TRUE(w.closed.isEmpty());
    }
  }
  Localization::initialize(QStringLiteral("en"));
}

// The cards' "delete sale" is the page's own deletion: not offered on a sale that went through
// the fiscal module or the QR service nor without "order-delete", and otherwise asked like it.
TEST(OrderPage, aCardDeletesTheSaleOnlyAsThePageWould) {
    Localization::initialize(QStringLiteral("en"));
    struct Case {
        const char* name;
        std::function<void(OrderSnapshot&)> shape;
        bool canDelete;
        bool offered;
    };
    // Three rows each remove one condition and keep the others, and the last one meets them all.
    // An empty shape leaves the stored sale as PageWindow made it.
    const std::vector<Case> cases = {
        {"registered by the fiscal module", [](OrderSnapshot& o) { o.eposLogQty = 1.0; }, true, false},
        {"paid through the QR service",
         [](OrderSnapshot& o) {
             (*o.orderDetail->orderPayments)[0].companyPaymentType->paymentTypeId = QLatin1String(kMarvoPayPaymentTypeId);
         },
         true, false},
        {"without the order-delete right", {}, false, false},
        {"with the right, not locked", {}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageWindow w(smallWindow, true, false, c.shape, c.canDelete);
        ASSERT_EQ(w.cards().size(), 2) << "the price card offers a deletion of its own";
        WidgetButton* remove = w.cardButton(l10n("ORDER_PRODUCT_CONFLICT_DELETE_SALE"));
        EXPECT_EQ(remove != nullptr, c.offered);
        // For three of the four rows a missing button is the expected result, so the case ends
        // here instead of going on to a press.
        if (!remove) {
            EXPECT_FALSE(w.f.stored(id)->deleted.value_or(false));
            continue;
        }
        press(remove);
        EXPECT_FALSE(w.f.stored(id)->deleted.value_or(false)) << "the cashier is asked first";
        press(confirmOfDeleteDialog());
        ASSERT_TRUE(waitUntil([&] { return w.closed == QStringList{QStringLiteral("deleted")}; }));
        EXPECT_EQ(w.f.stored(id)->deleted, true);
        // Looks for the deletion whatever its status, since it may already have moved on from
        // pending by the time it is read.
        bool deletionQueued = false;
        for (const auto& op : w.f.ops(id)) deletionQueued = deletionQueued || op.kind == Kind::orderDelete;
        EXPECT_TRUE(deletionQueued);
    }
}

EditOrderPage* openEdit(PageWindow& w) {
    press(w.page->editButton());
    EditOrderPage* edit = nullptr;
    waitUntil([&] {
        // Searched as a plain QWidget by object name and cast afterwards. If nothing is found the
        // cast keeps the null, and the wait goes on.
        auto* found = w.window->findChild<QWidget*>(QStringLiteral("EditOrderPage"));
        edit = static_cast<EditOrderPage*>(found);  // the page names itself
        return edit != nullptr && edit->isVisible();
    });
    w.settle();
    // Null if the edit page did not appear, so callers assert on it before they use it.
    return edit;
}

// Moves the whole payment of 100 from cash to card and changes the comment in one save. The
// comment sits on the first tab and the payments on the second, so this also shows that switching
// tabs keeps what was typed.
TEST(OrderPage, theCommentAndThePaymentsAreEditedAndSaved) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w(smallWindow, false);
    ASSERT_TRUE(w.page->editButton()->isVisible());
    EditOrderPage* edit = openEdit(w);
    ASSERT_NE(edit, nullptr);
    // The comment, typed.
    auto* comment = edit->commentField()->lineEdit();
    comment->setFocus();
    comment->selectAll();
    QTest::keyClicks(comment, QStringLiteral("Paid by the neighbour"));
    // The payments: the whole 100 by card, nothing in cash.
    press(edit->tab(1));
    w.settle();
    auto* cash = edit->chosenPayments()->tile(QStringLiteral("cash"));
    ASSERT_NE(cash, nullptr);
    press(cash->findChild<QWidget*>(QStringLiteral("removePayment")));
    // A payment type has an amount field just while it is chosen, so null here means the removal
    // has been taken over.
    ASSERT_TRUE(waitUntil([&] { return edit->amountField(QStringLiteral("cash")) == nullptr; }));
    // Pressed only when enabled, because a click on a disabled tile would be lost and the wait for
    // its amount field would then run out.
    ASSERT_TRUE(waitUntil([&] { return edit->typeTile(QStringLiteral("card")) && !edit->typeTile(QStringLiteral("card"))->args().isDisabled; }));
    press(edit->typeTile(QStringLiteral("card")));
    ASSERT_TRUE(waitUntil([&] { return edit->amountField(QStringLiteral("card")) != nullptr; }));
    w.settle();
    // No amount is typed for the card: choosing it has to take over the uncovered 100 by itself,
    // or saving would stay closed.
    ASSERT_FALSE(edit->saveButton()->params().isDisabled) << "the card covers the total";
    press(edit->saveButton());
    ASSERT_TRUE(waitUntil([&] { return w.closed == QStringList{QStringLiteral("edited")}; }));
    const auto after = w.f.stored(id);
    EXPECT_EQ(after->orderDetail->comment, QStringLiteral("Paid by the neighbour"));
    // One payment left means that the cash was removed and not merely set to zero.
    ASSERT_EQ(after->orderDetail->orderPayments->size(), 1U);
    EXPECT_EQ((*after->orderDetail->orderPayments)[0].companyPaymentTypeId, QStringLiteral("card"));
    EXPECT_DOUBLE_EQ(*(*after->orderDetail->orderPayments)[0].paidAmount, 100);
}

// The sheet takes the cards' tables at 1152 and the details at 768; a delivered order shows its pill
// with the delivery's icon.
TEST(OrderPage, theSheetWidensForTheCardsAndNarrowsForTheDetails) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w(smallWindow, true, true);
    ModalSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = ModalSheet::of(w.page)) != nullptr; }));
    // Waits for the final width, because the panel may pass through other widths on its way there.
    auto widthBecomes = [&](int width) { return waitUntil([&] { return sheet->panel()->width() == width; }); };
    EXPECT_TRUE(widthBecomes(1152)) << "the cards: " << sheet->panel()->width();
    press(w.page->bodySwitch());
    EXPECT_TRUE(widthBecomes(768)) << "the details: " << sheet->panel()->width();
    press(w.page->bodySwitch());
    EXPECT_TRUE(widthBecomes(1152)) << sheet->panel()->width();

    // A second window with a confirmed sale, outside a sheet. PageWindow gives it the synced
    // status, which the icon must repeat.
    PageWindow delivered(smallWindow, false);
    auto* pill = delivered.window->findChild<QWidget*>(QStringLiteral("orderStatusPill"));
    ASSERT_NE(pill, nullptr);
    EXPECT_TRUE(pill->isVisible());
    auto* icon = pill->findChild<OutboundStatusIcon*>();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->status(), OutboundEntityStatus::synced);
}

struct OrderPagePrinting : CupsQueueTest {};

TEST_F(OrderPagePrinting, theReceiptIsPrintedAgainToTheReceiptQueue) {
    // Added as the default queue before the window exists. The window's printer settings are given
    // a print mode and no printer, so the receipt has to find this queue on its own.
    server->addQueue(QStringLiteral("receipt"), QStringLiteral("Receipt printer"), /*isDefault=*/true);
    PageWindow w(smallWindow, false);
    ASSERT_TRUE(w.page->printButton()->isVisible());
    press(w.page->printButton());
    // Blocks until the print server has received the job. The check for "%PDF" also catches an
    // empty result, because then there is no beginning to match.
    const QByteArray pdf = server->waitForOutput(QStringLiteral("receipt"));
    ASSERT_TRUE(pdf.startsWith("%PDF")) << "no receipt reached the printer";
    const QString text = pdfFlatText(pdf);
    // The stored line, three sold at 100.
    EXPECT_TRUE(text.contains(QStringLiteral("1.Item 0 3 pc x 100 300 UZS"))) << text.toStdString();
}

// Every message of the back office -> the card, its rows, its buttons and what each sends.
// Each card as it is drawn: the warning icon, the title, the columns at their fixed widths spread
// over the line between dividers, rows of 56 in turn grey and white, a dashed line, and buttons of
// 48 sharing the line, each with its icon and look.
TEST(OrderErrorCards, eachCardIsDrawnWithItsIconColumnsRowsAndButtons) {
    Localization::initialize(QStringLiteral("en"));
    struct Case {
        const char* name;
        Json error;
        std::vector<int> widths;           // of the columns, none: no table
        int rows;
        std::vector<const char*> looks;    // of the buttons, left to right
        // False for the payment type table alone: its two columns stay at the left, and the test
        // then expects them to end within the first half of the row.
        bool spread = true;                // the last column ends the line
    };
    const Json pr0 = {{"product_id", "PR0"}, {"actual_price", 60}, {"active_measurement_value", 1}};
    const Json pr1 = {{"product_id", "PR1"}, {"actual_price", 70}, {"active_measurement_value", 1}};
    // The last row differs from "stock" by a capital letter. Messages are compared
    // case-sensitively, so it gets the technical card, without a table and with a single button.
    const std::vector<Case> cases = {
        {"prices", {{"message", "product retail price does not match"}, {"data", {pr0, pr1}}}, {172, 128, 128, 154, 128, 160}, 2,
         {"primary", "secondary", "destructive"}},
        {"stock", {{"message", "not enough product"}, {"data", {pr0}}}, {172, 128, 128, 154, 128, 160}, 1, {"secondary", "destructive"}},
        {"customer deleted", {{"message", "customer deleted"}}, {256, 172, 128}, 1, {"primary", "secondary", "destructive"}},
        {"payment type", {{"message", "company payment type not found"}, {"data", {"cash"}}}, {256, 172}, 1,
         {"primary", "secondary", "destructive"}, false},
        {"technical", {{"message", "Not enough product"}}, {}, 0, {"secondary"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorsSlice slice;
        OrderSnapshot order = soldOrder(id, false);
        // The sold order needs a line for PR1 as well, since a row is drawn for a product found on
        // the order. With both lines the price case shows two rows.
        auto second = (*order.orderDetail->orderItems)[0];
        second.id = QStringLiteral("line-2");
        second.productId = QStringLiteral("PR1");
        order.orderDetail->orderItems->push_back(second);
        (*order.orderDetail->orderPayments)[0].companyPaymentTypeId = QStringLiteral("cash");
        // The errors are attached while the entity is built, so this test needs neither a
        // repository nor a queue.
        slice.order = dbOrderToEntity(order, Json{{"errors", {c.error}}});
        slice.canDeleteSale = true;
        QWidget window;
        window.resize(smallWindow);
        // The action is ignored because nothing is clicked here; just the drawing is examined.
        auto* section = new ErrorsSection([](const CardAction&) {});
        layout::Column{section}.attachTo(&window);
        window.show();
        section->present(slice);
        for (int i = 0; i < 3; ++i) QTest::qWait(0);
        const auto cards = window.findChildren<QWidget*>(QStringLiteral("errorCard"));
        ASSERT_EQ(cards.size(), 1);
        auto* card = cards[0];
        auto* icon = card->findChild<QLabel*>(QStringLiteral("errorCardIcon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->pixmap().height(), 20);
        const auto rows = card->findChildren<QWidget*>(QStringLiteral("errorCardRow"));
        ASSERT_EQ(rows.size(), c.rows);
        auto* columns = card->findChild<QWidget*>(QStringLiteral("errorCardColumns"));
        EXPECT_EQ(columns != nullptr, !c.widths.empty());
        // Two dividers, one on each side of the column titles; a card without a table has none.
        EXPECT_EQ(card->findChildren<QWidget*>(QStringLiteral("errorCardDivider")).size(), c.widths.empty() ? 0 : 2);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            SCOPED_TRACE(r);
            auto* row = rows[r];
            EXPECT_GE(row->height(), 56);
            // Rows alternate: 0 and 2 carry the panel surface, 1 and 3 have no surface of their
            // own.
            EXPECT_EQ(row->property("surface").toString(), r % 2 == 0 ? tokenName(Surface::panel) : QString());
            std::vector<QWidget*> cells;
            // Direct children only, so that labels nested inside a cell are not counted as
            // columns.
            for (auto* cell : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (cell->isVisible()) cells.push_back(cell);
            // Child order follows creation and need not match the layout, so the cells are sorted
            // by position before their widths are compared.
            std::sort(cells.begin(), cells.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
            ASSERT_EQ(cells.size(), c.widths.size());
            for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i]->width(), c.widths[i]) << i;
            const int margin = row->layout()->contentsMargins().right();
            // QRect::right() is the last pixel inside the rectangle, hence the + 1: a cell at x
            // 100 with width 50 has right() 149 and ends at 150.
            if (c.spread) EXPECT_EQ(cells.back()->geometry().right() + 1, row->width() - margin) << "the last column ends the line";
            else EXPECT_LT(cells.back()->geometry().right() + 1, row->width() / 2);
        }
        EXPECT_NE(card->findChild<DottedLine*>(), nullptr);
        const auto buttons = card->findChildren<WidgetButton*>(QStringLiteral("errorCardButton"));
        ASSERT_EQ(buttons.size(), qsizetype(c.looks.size()));
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i]->property("look").toString(), QString::fromLatin1(c.looks[std::size_t(i)])) << i;
            EXPECT_EQ(buttons[i]->height(), 48);
            EXPECT_NE(buttons[i]->findChild<QLabel*>(QStringLiteral("errorCardButtonIcon")), nullptr) << i;
            // A line that cannot be divided evenly leaves a spare pixel for some of the buttons,
            // so a difference of one is accepted.
            EXPECT_LE(std::abs(buttons[i]->width() - buttons[0]->width()), 1) << "the buttons share the line";
        }
    }
}

TEST(OrderErrorCards, everyRefusalHasItsCard) {
    Localization::initialize(QStringLiteral("en"));
    struct Case {
        const char* name;
        Json error;
        const char* kind;
        int rows;
        std::vector<std::string> sends;  // the action of each button, left to right
        // Compared for SaveOrder actions alone. It stays empty where a skip names no ids, as for
        // the deleted customer.
        std::vector<QString> skipped;    // the ids the skip sends
        bool withoutDebt = false;         // the order was not sold on credit
    };
    const Json line = {{"product_id", "PR0"}, {"actual_price", 60}, {"active_measurement_value", 1}};
    // This product is not on the order, so it adds no row: "stock" lists two products and shows
    // one.
    const Json unknownLine = {{"product_id", "nowhere"}};
    // Some rows fix the order of the checks. The payment amount message also contains "error while
    // creating debt" and must still give the amount card. A deleted customer can be skipped on a
    // paid sale, but has to be replaced on a sale on credit. Data of an unexpected shape leads to
    // a card without rows, or to the technical card when the server's order is missing from it.
    const std::vector<Case> cases = {
        {"stock", {{"message", "not enough product"}, {"data", {line, unknownLine}}}, "NotEnoughProductItem", 1,
         {"retry", "delete"}, {}},
        {"price", {{"message", "product retail price does not match"}, {"data", {line}}}, "PriceMissMatchItem", 1,
         {"skip", "retry", "delete"}, {QStringLiteral("PR0")}},
        {"archived, nothing on the order", {{"message", "products archived"}, {"data", {unknownLine}}}, "ArchivedItem", 0,
         {"skip", "retry", "delete"}, {}},
        {"archived, data of another shape", {{"message", "products archived"}, {"data", "PR0"}}, "ArchivedItem", 0,
         {"skip", "retry", "delete"}, {}},
        {"customer deleted, on credit", {{"message", "customer deleted"}}, "CustomerDeletedItem", 1, {"replace", "retry", "delete"}, {}},
        {"customer deleted", {{"message", "customer deleted"}}, "CustomerDeletedItem", 1, {"skip", "retry", "delete"}, {}, true},
        {"payment type", {{"message", "company payment type not found"}, {"data", {"cash-type", "gone"}}}, "PaymentTypeDeletedItem",
         0, {"skip", "retry", "delete"}, {}},
        {"user not found", {{"message", "user not found"}, {"data", {{"id", "U9"}, {"name", "Bobur"}}}}, "SellerDeletedItem", 1,
         {"skip", "retry", "delete"}, {QStringLiteral("U9")}},
        {"no shop access", {{"message", "no accees to shop"}, {"data", {"U7", "U8"}}}, "NoAccessItem", 0,
         {"skip", "retry", "delete"}, {QStringLiteral("U7"), QStringLiteral("U8")}},
        {"returned", {{"message", "not enough products for return"}}, "ReturnedItem", 0, {"retry", "delete"}, {}},
        {"accepted", {{"message", "order is accepted"}}, "PostponeFinishedItem", 0, {"retry", "keep server"}, {}},
        {"children", {{"message", "order has children"}}, "EditedAfterReturnItem", 0, {"retry", "cancel delete"}, {}},
        {"payment amount", {{"message", "x wrong payment amount; error while creating debt"}}, "PaymentAmountDoesntMatchItem", 0,
         {"retry", "delete"}, {}},
        {"debt", {{"message", "error while creating debt"}}, "CreateDebtFailedItem", 0, {"retry", "delete"}, {}},
        {"capital letter", {{"message", "Not enough product"}}, "SomeErrorItem", 0, {"retry"}, {}},
        {"no message", {{"data", nullptr}}, "SomeErrorItem", 0, {"retry"}, {}},
        {"edited without a server order", {{"message", "order is updated in online"}, {"data", "x"}}, "SomeErrorItem", 0,
         {"retry"}, {}},
    };
    // Turns each action into a short word, so that a failed comparison prints readable lists.
    // SafeDelete is split by its flag, because the same type stands for two different answers, and
    // an unlisted action becomes "other", which no case expects.
    auto nameOf = [](const CardAction& a) -> std::string {
        if (std::holds_alternative<RetrySync>(a)) return "retry";
        if (std::holds_alternative<RequestDelete>(a)) return "delete";
        if (const auto* d = std::get_if<SafeDelete>(&a)) return d->deleteLocal ? "delete at once" : "keep server";
        if (std::holds_alternative<CancelDelete>(a)) return "cancel delete";
        if (std::holds_alternative<SaveOrder>(a)) return "skip";
        if (std::holds_alternative<AcceptLocalOrder>(a)) return "local";
        if (std::holds_alternative<AcceptWebOrder>(a)) return "web";
        if (std::holds_alternative<RequestReplaceCustomer>(a)) return "replace";
        return "other";
    };
    // Where the page offers no deletion (no "order-delete", a locked sale) no card does.
    for (const auto& [c, canDelete] : [&] {
             // Doubles the table: each case runs once with deletion offered and once without. The
             // vector is returned by value and lives as long as the loop over it.
             std::vector<std::pair<Case, bool>> both;
             for (const auto& c : cases) both.insert(both.end(), {{c, true}, {c, false}});
             return both;
         }()) {
        SCOPED_TRACE(std::string(c.name) + (canDelete ? "" : ", no deletion offered"));
        // Without the right just "delete" disappears, so skip, retry, delete becomes skip, retry.
        // "keep server" and "cancel delete" stay, since they delete nothing.
        std::vector<std::string> expected;
        for (const auto& name : c.sends)
            if (canDelete || name != "delete") expected.push_back(name);
        const Json errors = {{"errors", {c.error}}};
        ErrorsSlice slice;
        OrderSnapshot order = soldOrder(id, false);
        if (c.withoutDebt) order.debt.reset();
        slice.order = dbOrderToEntity(order, errors);
        slice.canDeleteSale = canDelete;
        std::vector<CardAction> sent;
        QWidget window;
        window.resize(smallWindow);
        auto* section = new ErrorsSection([&](const CardAction& a) { sent.push_back(a); });
        layout::Column{section}.attachTo(&window);
        window.show();
        section->present(slice);
        // Read without a turn of the event loop, so present() has to build the cards before it
        // returns.
        const auto cards = window.findChildren<QWidget*>(QStringLiteral("errorCard"));
        ASSERT_EQ(cards.size(), 1);
        EXPECT_EQ(cards[0]->property("cardKind").toString(), QString::fromLatin1(c.kind));
        EXPECT_EQ(cards[0]->findChildren<QWidget*>(QStringLiteral("errorCardRow")).size(), c.rows);
        const auto buttons = cards[0]->findChildren<WidgetButton*>(QStringLiteral("errorCardButton"));
        ASSERT_EQ(buttons.size(), static_cast<qsizetype>(expected.size()));
        // The callback merely records, so no click changes the cards and the pointers in the list
        // stay valid until the last button.
        for (auto* b : buttons) QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        std::vector<std::string> names;
        for (const auto& a : sent) names.push_back(nameOf(a));
        EXPECT_EQ(names, expected);
        for (const auto& a : sent)
            if (const auto* save = std::get_if<SaveOrder>(&a)) {
                // Takes the first list that is set and compares the ids alone, not the field they
                // came in. A skip without any list counts as empty.
                const auto& s = save->skipFields;
                const auto list = s.price ? *s.price : s.archive ? *s.archive : s.deletedUser ? *s.deletedUser
                                  : s.sellerAccessToShop ? *s.sellerAccessToShop
                                  : s.deletedCompanyPaymentType ? *s.deletedCompanyPaymentType : std::vector<QString>{};
                EXPECT_EQ(list, c.skipped);
            }
    }
}


// The names of the sale (customer, cashier, product, sellers) and those the back office sends back
// in its refusal are drawn as typed, on the cards and in the details.
TEST(OrderPageScreens, theCardsAndTheDetailsShowEveryNameAsTyped) {
    const QString customer = markupName(2, QStringLiteral("Ivan"));
    const QString cashier = markupName(0, QStringLiteral("Anna"));
    const QString product = markupName(1, QStringLiteral("Tea"));
    const QString seller = markupName(4, QStringLiteral("Bob"));
    const QString stranger = markupName(3, QStringLiteral("Olim"));
    const QString reason = markupName(2, QStringLiteral("timeout"));
    const QString shop = markupName(3, QStringLiteral("Main"));
    // Writes the names into the stored order itself, where the page reads them. The product's name
    // is kept in two places, on the line and in its product record, and both are changed so that
    // neither can show an ordinary name.
    const auto shape = [&](OrderSnapshot& order) {
        order.orderDetail->customer->name = customer;
        order.orderDetail->shop->name = shop;
        order.orderDetail->user->name = cashier;
        auto& line = (*order.orderDetail->orderItems)[0];
        line.name = product;
        line.product->name = product;
        (*line.sellers)[0].seller->name = seller;
    };
    // Four errors for four cards. The stranger's name and the unknown reason occur just here and
    // not in the order, so they test text that comes straight from the back office.
    const QString refusal = QString::fromStdString(
        nlohmann::ordered_json{{"errors",
                                {{{"message", "product retail price does not match"},
                                  {"data", {{{"product_id", "PR0"}, {"actual_price", 120}}}}},
                                 {{"message", "customer deleted"}},
                                 {{"message", "user not found"},
                                  {"data", {{"id", "U9"}, {"name", stranger.toStdString()}, {"phone_number", "+998901112233"}}}},
                                 {{"message", reason.toStdString()}}}}}
            .dump());
    forEachLanguageAndSize([&](QSize size, const QString& tail) {
        PageWindow w(size, true, false, shape, true, refusal);
        ASSERT_EQ(w.cards().size(), 4);
        // Each view is checked for the names it shows: the cards for customer, product, stranger
        // and reason, the details further down for cashier, seller and shop as well.
        QStringList problems = markupProblems(*w.window, {customer, product, stranger, reason});
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        expectReadableAt(*w.window, size);
        // Pictures are saved for the small window alone, while the checks run at each size.
        if (size == smallWindow) saveScreen(*w.window, QStringLiteral("order_error_cards_markup_") + tail);
        press(w.page->bodySwitch());
        w.settle();
        waitUntil([&] { return movesEnded(*w.page->bodySwitch()); });  // the switch's knob has slid to its side
        problems = markupProblems(*w.window, {customer, cashier, product, seller, shop});
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        expectReadableAt(*w.window, size);
        if (size == smallWindow) saveScreen(*w.window, QStringLiteral("order_details_markup_") + tail);
    });
}

// The order page, its details and its cards, readable in Russian and English at both sizes.
TEST(OrderPageScreens, readableInRussianAndEnglishAtBothSizes) {
    forEachLanguageAndSize([&](QSize size, const QString& tail) {
        PageWindow w(size);
        auto shot = [&](const QString& name) {
            w.settle();
            // The switch's knob has slid to its side.
            waitUntil([&] { return movesEnded(*w.window); });
            // Notices lie over the page, so they are dismissed before the page is judged and its
            // picture is saved.
            for (auto* bar : w.window->findChildren<AppFlashBar*>()) bar->dismiss();
            expectReadableAt(*w.window, size);
            saveScreen(*w.window, name + u'_' + tail);
        };
        shot(QStringLiteral("order_error_cards"));
        press(w.page->bodySwitch());
        shot(QStringLiteral("order_details"));
        // The second window is needed because the first one holds a refused sale. Here 40 is owed
        // and 60 was paid in cash, so the payments tab has both parts to show.
        PageWindow confirmed(size, false, false, onCredit(40));
        EditOrderPage* edit = openEdit(confirmed);
        ASSERT_NE(edit, nullptr);
        auto editShot = [&](const QString& name) {
            confirmed.settle();
            waitUntil([&] { return movesEnded(*confirmed.window); });  // the sheet has slid in
            ReadableOptions options;  // the sheet lies over the page on purpose
            // The readability check is told about the sheets, since it would otherwise report the
            // page's widgets beneath them as covered.
            for (auto* sheet : confirmed.window->findChildren<ModalSheet*>()) options.mayCover << sheet;
            expectReadableAt(*confirmed.window, size, options);
            saveScreen(*confirmed.window, name + u'_' + tail);
        };
        editShot(QStringLiteral("order_edit_details"));
        press(edit->tab(1));
        editShot(QStringLiteral("order_edit_payments"));
    });
}

}  // namespace
}  // namespace order_page_test
