/*
 * Tests replacing the customer of a sale, first on the repository and then through the order page.
 * The repository tests store an order, call replaceCustomer and read back the order, the debt rows
 * and the outbound queue, once with a queue that refuses the write. The screen tests build a
 * ReplaceWindow over the same kind of sale and click through card, sheet and question, then look
 * at the database again. Localization has to be set up before a window is built, because buttons
 * are found by their translated labels.
 */
#include <gtest/gtest.h>

#include "core/utils/ordered_json.h"
#include "shared/presentation/buttons/widget_button.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QVariantAnimation>

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_style.h"
#include "features/order_view/presentation/change_client_sheet.h"
#include "features/order_view/presentation/order_page.h"
#include "order_view_fixture.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/search_field_with_overlay.h"
#include "support/focus_for_typing.h"
#include "support/readable_text.h"
#include "support/screen_files.h"
#include "support/window_sizes.h"

using namespace marvo;
using namespace marvo::test;
using namespace marvo::order_view;
using Kind = OutboundOperationKind;
using OpStatus = OutboundOperationStatus;

namespace marvo::test::change_client_test {
namespace {

const QString id = QStringLiteral("O1");
// Differs from the D-O1 of the stored sale, so looking up each id separately shows whether a debt
// was moved or left behind.
const QString newDebt = QStringLiteral("NEW-DEBT");

// Carries separate name parts and a balance on purpose: the order must end up with the joined name
// and the phones, and with neither the parts nor the balance.
CustomerEntity aziza() {
    CustomerEntity c;
    c.id = QStringLiteral("CU9");
    c.firstName = QStringLiteral("Aziza");
    c.lastName = QStringLiteral("Karimova");
    c.phoneNumbers = std::vector<QString>{QStringLiteral("998901234567")};
    c.balance = Num(300);  // not the order's to keep
    return c;
}

// A confirmed sale of customer CU1 ("Ali Valiyev", one phone, a balance) with a debt of 50 under D-O1.
OrderSnapshot saleOnCredit() {
    OrderSnapshot o = soldOrder(id, true);
    o.orderDetail->customerId = QStringLiteral("CU1");
    // Each optional part of the old customer is filled, so anything the replacement fails to clear
    // shows up in the stored order.
    o.orderDetail->customer = OrderCustomerRecord{QStringLiteral("Ali"), QStringLiteral("Valiyev"), QStringLiteral("Ali Valiyev"),
                                                  QStringLiteral("person"), std::vector<QString>{QStringLiteral("998900000001")},
                                                  120.0};
    // The tests look for this 50 again, as the amount of the moved debt row and as "50 UZS" in the
    // question.
    o.debt->amount = 50;
    return o;
}

// Looks up by debt id and not by order, so a moved debt gives no row under the old id and one
// under the new.
std::vector<ClientDebtSnapshot> debtsUnder(OrderViewFixture& f, const QString& debtId) {
    return runSync(f.t.db->read([debtId](Sql& sql) { return ClientDebtDao::getAll(sql, QStringList{debtId}); }));
}

// True only for a pending edit made for exactly this revision. An edit queued for an earlier
// revision, or another kind of operation on the order, does not count.
bool editWaits(OrderViewFixture& f, qint64 revision) {
    for (const auto& op : f.ops(id))
        if (op.kind == Kind::orderEdit && op.status == OpStatus::pending && op.sourceRevision == revision) return true;
    return false;
}

// The stored record after the customer of a sale on credit was replaced, for each place its debt lives.
TEST(ChangeCustomer, theOrderItsDebtAndTheQueueChangeTogether) {
    // Both emptyId and legacyStoreOnly leave the debt table without a row; they differ in whether
    // the order names a debt id that the legacy store could know.
    enum class DebtAt { nowhere, emptyId, localDatabase, legacyStoreOnly };
    struct Case {
        const char* name;
        DebtAt debt;
        // Expects D-O1 to be dropped from the legacy store, because the debt now lives under a new
        // id in the local database.
        bool forgetsLegacy;
        // Expects the legacy store to be told to move the debt itself, because there is no local
        // row to move.
        bool movesLegacy;
    };
    const std::vector<Case> cases = {
        {"a sale without debt", DebtAt::nowhere, false, false},
        {"a debt without id", DebtAt::emptyId, false, false},
        {"a debt stored here", DebtAt::localDatabase, true, false},
        {"a debt only the legacy store holds", DebtAt::legacyStoreOnly, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderViewFixture f;
        OrderSnapshot order = saleOnCredit();
        if (c.debt == DebtAt::nowhere) order.debt.reset();
        // The id is present but empty, which is not the same as an order without a debt: the debt
        // record stays and must still receive the new id.
        if (c.debt == DebtAt::emptyId) order.debt->id = QString();
        f.store(order);
        // The one case with a row in the debt table. For legacyStoreOnly nothing is set up here:
        // the order still names D-O1 while the table has no such row.
        if (c.debt == DebtAt::localDatabase) f.storeDebt(QStringLiteral("D-O1"), id);

        runSync(f.repo->replaceCustomer(id, aziza(), newDebt));

        const auto after = f.stored(id);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->orderDetail->customerId, QStringLiteral("CU9"));
        const auto& customer = *after->orderDetail->customer;
        // First and last name joined by one space: "Aziza" and "Karimova" give "Aziza Karimova".
        EXPECT_EQ(customer.name, QStringLiteral("Aziza Karimova"));
        EXPECT_EQ(customer.phoneNumbers, std::vector<QString>{QStringLiteral("998901234567")});
        EXPECT_FALSE(customer.firstName || customer.lastName || customer.customerType || customer.balance)
            << "the order keeps the new customer's name and phones only";
        // Customer and debt id change in one step, so the revision rises by one and not by two.
        EXPECT_EQ(after->localRevision, order.localRevision + 1);
        EXPECT_TRUE(editWaits(f, after->localRevision)) << "the change waits for the back office with the new revision";
        // A debt that had an empty id gets the new one as well; only a sale without a debt stays
        // without.
        if (c.debt == DebtAt::nowhere) EXPECT_FALSE(after->debt);
        else EXPECT_EQ(after->debt->id, newDebt);
        // Holds in all four cases: three never had a row under D-O1, and in the fourth the row has
        // moved away.
        EXPECT_TRUE(debtsUnder(f, QStringLiteral("D-O1")).empty());
        const auto moved = debtsUnder(f, newDebt);
        if (c.debt == DebtAt::localDatabase) {
            // Stops the test here if the row is missing, since the next lines index into the
            // result.
            ASSERT_EQ(moved.size(), 1U);
            EXPECT_EQ(moved[0].amount, 50);
            EXPECT_EQ(moved[0].orderId, id);
            ASSERT_TRUE(moved[0].customer);
            // Unlike the order, the debt row keeps the name parts: the first name is expected in
            // two of its fields and the last name in one.
            EXPECT_EQ(*moved[0].customer,
                      (ClientDebtCustomerRecord{QStringLiteral("CU9"), QStringLiteral("Aziza"), QStringLiteral("Aziza"),
                                                QStringLiteral("Karimova")}));
        } else {
            EXPECT_TRUE(moved.empty());
        }
        EXPECT_EQ(f.forgotten, c.forgetsLegacy ? QSet<QString>{QStringLiteral("D-O1")} : QSet<QString>{});
        // Old debt id, new debt id and new customer id, in that order, and one single move.
        const std::vector<std::tuple<QString, QString, QString>> legacyMove = {
            {QStringLiteral("D-O1"), newDebt, QStringLiteral("CU9")}};
        EXPECT_EQ(f.movedLegacy, c.movesLegacy ? legacyMove : decltype(legacyMove){});
    }
}

// Covers the all-or-nothing rule: if the queue entry cannot be written, the new customer and the
// moved debt must not stay either.
TEST(ChangeCustomer, aQueueThatFailsMidwayLeavesOrderDebtAndQueueAsTheyWere) {
    OrderViewFixture f;
    const OrderSnapshot order = saleOnCredit();
    f.store(order);
    f.storeDebt(QStringLiteral("D-O1"), id);
    // In SQLite, ABORT undoes only the failing INSERT and keeps earlier changes of the same
    // transaction. Order and debt therefore stay as they were only if the repository rolls the
    // whole transaction back.
    f.t.exec("CREATE TRIGGER full_queue BEFORE INSERT ON outbound_operations BEGIN SELECT RAISE(ABORT, 'queue is full'); END");
    // A plain try block, because the message is checked too. An exception of another type leaves
    // the block and fails the test.
    try {
        runSync(f.repo->replaceCustomer(id, aziza(), newDebt));
        ADD_FAILURE() << "the failed write was reported as done";
    } catch (const DbException& e) {
        // Only the prefix is fixed; the text after it is left open.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("change order customer debt error: "))) << e.message().toStdString();
    }
    const auto after = f.stored(id);
    EXPECT_EQ(after->orderDetail->customerId, QStringLiteral("CU1"));
    EXPECT_EQ(after->debt->id, QStringLiteral("D-O1"));
    EXPECT_EQ(after->localRevision, order.localRevision);
    EXPECT_EQ(debtsUnder(f, QStringLiteral("D-O1")).size(), 1U);
    EXPECT_TRUE(f.ops(id).empty());
    // This set lives in the fixture and not in the database, so no rollback could empty it: the
    // legacy debt must not be forgotten before the write has succeeded.
    EXPECT_TRUE(f.forgotten.isEmpty());
}

// Gives {"errors":[{"message":"customer deleted"}]}. The innermost braces are a key and its value,
// the pair around them makes the object and the next pair the array, so dropping one level changes
// the shape.
QString refusedForDeletedCustomer() {
    return QString::fromStdString(nlohmann::ordered_json{{"errors", {{{"message", "customer deleted"}}}}}.dump());
}

// The order page over a sale on credit whose customer the back office deleted, with the customers
// Aziza (CU9) and Bobur stored.
struct ReplaceWindow {
    // Declared first and therefore destroyed last: the bloc and the window work on its repository
    // and database and must be gone before it.
    OrderViewFixture f;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::shared_ptr<OrderBloc> bloc;
    OrderPage* page = nullptr;
    // Counts the calls of the retry seam. The seam does nothing else, so the queue is not touched
    // by a retry.
    int retried = 0;

    // The order, its debt, the refused operation and the customers are stored before the bloc and
    // the page exist, so the first read already finds all that the card needs.
    explicit ReplaceWindow(QSize size) {
        OrderSnapshot order = saleOnCredit();
        // The back office refused to create this sale, so it must not look confirmed.
        order.serverConfirmedAtMs.reset();
        f.store(order);
        f.storeDebt(QStringLiteral("D-O1"), id);
        // This refused creation, with its answer, is what the page turns into the card about the
        // deleted customer.
        f.queue({anOperation(id, Kind::orderCreate, OpStatus::failedPermanent, 2000, refusedForDeletedCustomer())});
        for (const auto& [cid, first, last] : {std::tuple{"CU9", "Aziza", "Karimova"}, std::tuple{"CU8", "Bobur", "Aliyev"}}) {
            CustomerSnapshot c;
            c.id = QString::fromLatin1(cid);
            c.firstName = QString::fromLatin1(first);
            c.lastName = QString::fromLatin1(last);
            // The last character of the id keeps the phones apart: CU9 gets 998909234567 and CU8
            // gets 998908234567.
            c.phoneNumbers = QStringList{QStringLiteral("99890") + c.id->right(1) + QStringLiteral("234567")};
            runSync(f.t.db->dao<CustomerDao>().put(c));
        }
        OrderSyncSeams sync;
        sync.statusOf = [](const QString&) { return OutboundEntityStatus::failed; };
        sync.retry = [this](QString) -> QCoro::Task<> {
            ++retried;
            co_return;
        };
        bloc = std::make_shared<OrderBloc>(f.repo, sync);
        window->resize(size);
        // Copied for the search callback, so that it does not reach back through this object.
        auto repo = f.repo;
        page = new OrderPage(bloc,
                             {.orderId = id, .companyId = QStringLiteral("C1"), .currency = QStringLiteral("UZS"), .canDelete = true,
                              .print = {}, .edit = {},
                              .searchCustomers = [repo](QString q, int p) { return repo->searchCustomers(std::move(q), p); },
                              .close = {}},
                             window.get());
        layout::Column{page}.attachTo(window.get());
        window->show();
        // The state reports success before the cards are drawn, so the event loop gets further
        // turns afterwards.
        waitUntil([&] { return bloc->state().getOrderStatus == Progress::success; });
        settle();
    }
    // A question is a top-level window of its own, and a test that stops early can leave it open.
    // It is rejected and its closing events are handled while bloc, page and fixture still exist.
    ~ReplaceWindow() {
        for (auto* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top)) dialog->reject();
        settle();
    }
    // One pass may post work for the next, such as a queued signal that leads to a redraw, hence
    // several passes instead of one.
    void settle() {
        for (int i = 0; i < 5; ++i) QTest::qWait(0);
    }
    // The views name themselves (they have no meta-object of their own).
    [[nodiscard]] ChangeClientSheet* sheet() const {
        // Found by object name and then cast, since a lookup by class needs a meta-object. While
        // no sheet exists the null pointer passes through the cast, so callers can poll for it.
        return static_cast<ChangeClientSheet*>(window->findChild<QWidget*>(QStringLiteral("ChangeClientSheet")));
    }
    // Searches all top-level windows, because the question is not inside the page's window. A
    // hidden one counts as gone, even if it has not been deleted yet; the cancel test waits for
    // that.
    [[nodiscard]] ChangingClientAlertDialog* question() const {
        for (auto* top : QApplication::topLevelWidgets())
            if (auto* d = top->findChild<QWidget*>(QStringLiteral("ChangingClientAlertDialog")); d && d->isVisible())
                return static_cast<ChangingClientAlertDialog*>(d);
        return nullptr;
    }
};


// A failed ASSERT leaves only this helper, not the calling test, though the failure is still
// recorded. That is also why it returns nothing.
void press(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Matches the translated text in the button's "label" property, so it depends on the current
// language. Null means that no such button is visible, which one test expects for the skip button.
WidgetButton* cardButton(const QWidget& root, const QString& label) {
    for (auto* b : root.findChildren<WidgetButton*>(QStringLiteral("errorCardButton")))
        if (b->property("label").toString() == label && b->isVisible()) return b;
    return nullptr;
}

// Types a name into the sheet's search and picks the suggestion of `customerId`.
void pick(ChangeClientSheet& sheet, const QString& text, const QString& customerId) {
    auto* edit = sheet.search()->field()->lineEdit();
    // Simulated keys need a focused field, otherwise the name would not arrive and no suggestion
    // would follow.
    ASSERT_TRUE(focusForTyping(*edit));
    QTest::keyClicks(edit, text);
    QWidget* row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Cleared on each poll: the suggestions may have been rebuilt since the last look, and an
        // old row must not be clicked.
        row = nullptr;
        for (auto* w : sheet.search()->search()->box()->findChildren<QWidget*>(QStringLiteral("CustomerSearchRow")))
            if (w->property("customerId").toString() == customerId && w->isVisible()) row = w;
        return row != nullptr;
    })) << "no suggestion " << customerId.toStdString();
    press(row);
}

ChangeClientSheet* openSheet(ReplaceWindow& w) {
    // The order's cards are drawn a turn after the order is read.
    if (!waitUntil([&] { return cardButton(*w.window, l10n("ORDER_REPLACE_CLIENT")) != nullptr; })) return nullptr;
    press(cardButton(*w.window, l10n("ORDER_REPLACE_CLIENT")));
    // A timeout is not reported here. The function then returns what it finds, and the callers
    // assert that it is not null.
    waitUntil([&] { return w.sheet() != nullptr && w.sheet()->isVisible(); });
    w.settle();
    return w.sheet();
}

TEST(ChangeCustomerScreens, theDeletedCustomerOfASaleOnCreditIsReplacedFromItsCard) {
    Localization::initialize(QStringLiteral("en"));
    ReplaceWindow w(smallWindow);
    const auto cards = w.window->findChildren<QWidget*>(QStringLiteral("errorCard"));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0]->property("cardKind").toString(), QStringLiteral("CustomerDeletedItem"));
    EXPECT_EQ(cardButton(*w.window, l10n("ORDER_ERROR_SKIP")), nullptr) << "a debt needs a debtor: no skip";

    ChangeClientSheet* sheet = openSheet(w);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->applyButton()->params().isDisabled) << "nothing chosen yet";
    QStringList shown;
    for (auto* l : sheet->findChildren<QLabel*>(QStringLiteral("clientName"))) shown << l->text();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Ali Valiyev")}) << "the deleted customer as the order stored it";

    // Bobur is chosen first only to be cleared again, which shows that the apply button follows
    // the choice in both directions.
    pick(*sheet, QStringLiteral("Bobur"), QStringLiteral("CU8"));
    EXPECT_FALSE(sheet->applyButton()->params().isDisabled);
    sheet->search()->clear();
    EXPECT_TRUE(sheet->applyButton()->params().isDisabled) << "the choice was cleared";
    // keyClicks adds to the text that is there, so anything left of "Bobur" would end up in front
    // of "Aziza" and spoil the search.
    sheet->search()->field()->lineEdit()->clear();
    pick(*sheet, QStringLiteral("Aziza"), QStringLiteral("CU9"));
    press(sheet->applyButton());

    ChangingClientAlertDialog* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = w.question()) != nullptr; }));
    QStringList names;
    for (auto* l : question->findChildren<QLabel*>(QStringLiteral("clientName"))) names << l->text();
    // The old customer comes first and the new one second; the comparison checks the order too.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ali Valiyev"), QStringLiteral("Aziza Karimova")}));
    EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("changeClientDebt"))->text(), QStringLiteral("50 UZS"));
    press(question->confirmButton());

    // Confirming only starts the change, so the stored order is polled until the new customer
    // appears.
    ASSERT_TRUE(waitUntil([&] { return w.f.stored(id)->orderDetail->customerId == QStringLiteral("CU9"); }));
    const auto after = w.f.stored(id);
    EXPECT_EQ(after->orderDetail->customer->name, QStringLiteral("Aziza Karimova"));
    ASSERT_TRUE(after->debt->id);
    // Here the screen supplies the new debt id, not the test, so all that can be said is that it
    // differs from D-O1.
    EXPECT_NE(*after->debt->id, QStringLiteral("D-O1"));
    EXPECT_EQ(debtsUnder(w.f, *after->debt->id).size(), 1U) << "the debt moved with the sale";
    // The retry may follow the save by some turns, so it is waited for as well.
    EXPECT_TRUE(waitUntil([&] { return w.retried == 1; })) << "the sale goes to the back office again";
}

TEST(ChangeCustomerScreens, cancellingTheQuestionKeepsTheOrder) {
    Localization::initialize(QStringLiteral("en"));
    ReplaceWindow w(smallWindow);
    ChangeClientSheet* sheet = openSheet(w);
    ASSERT_NE(sheet, nullptr);
    pick(*sheet, QStringLiteral("Aziza"), QStringLiteral("CU9"));
    press(sheet->applyButton());
    ChangingClientAlertDialog* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = w.question()) != nullptr; }));
    press(question->cancelButton());
    ASSERT_TRUE(waitUntil([&] { return w.question() == nullptr; }));
    // Gives a wrongly started change time to reach the database before the order is read.
    w.settle();
    EXPECT_EQ(w.f.stored(id)->orderDetail->customerId, QStringLiteral("CU1"));
    EXPECT_EQ(w.f.stored(id)->debt->id, QStringLiteral("D-O1"));
    EXPECT_EQ(w.retried, 0);
}

// The sheet and its question, readable in Russian and English at both sizes.
TEST(ChangeCustomerScreens, readableInRussianAndEnglishAtBothSizes) {
    forEachLanguageAndSize([&](QSize size, const QString& tail) {
        ReplaceWindow w(size);
        ChangeClientSheet* sheet = openSheet(w);
        // Leaves only this lambda, so the remaining languages and sizes still run.
        ASSERT_NE(sheet, nullptr);
        pick(*sheet, QStringLiteral("Aziza"), QStringLiteral("CU9"));
        w.settle();
        // Only the modal sheets are listed below as allowed to cover the page, so a message bar
        // has to go first.
        for (auto* bar : w.window->findChildren<AppFlashBar*>()) bar->dismiss();
        ReadableOptions options;  // the sheet lies over the page on purpose
        for (auto* modal : w.window->findChildren<ModalSheet*>()) options.mayCover << modal;
        waitUntil([&] { return movesEnded(*w.window); });  // the sheet has slid in
        expectReadableAt(*w.window, size, options);
        saveScreen(*w.window, QStringLiteral("order_change_client_") + tail);
        press(sheet->applyButton());
        ChangingClientAlertDialog* question = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (question = w.question()) != nullptr; }));
        w.settle();
        QWidget* dialogWindow = question->window();
        // The question has a window of its own and is measured at that window's size, not at the
        // size of the page.
        expectReadableAt(*dialogWindow, dialogWindow->size());
        saveScreen(*dialogWindow, QStringLiteral("order_change_client_question_") + tail);
    });
}

}  // namespace
}  // namespace marvo::test::change_client_test
