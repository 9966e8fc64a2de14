// The customer field of the return list's and the drafts' filter panels, on a real SQLite file:
// the cashier types a name or phone, picks a suggestion (or clears it again), applies, and only
// that customer's orders are listed.

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "../widgets/widget_test_helpers.h"
#include "draft_support.h"
#include "features/draft_postpone/presentation/pages/draft_postpone_pages.h"
#include "features/return_exchange/presentation/pages/return_exchange_page.h"
#include "return_support.h"
#include "screen_support.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/components/customer/customer_search.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/search_field_with_overlay.h"
#include "shared/presentation/widgets/pressable_picture.h"
#include "support/focus_for_typing.h"
#include "support/readable_text.h"
#include "support/screen_files.h"

using namespace marvo;
using namespace marvo::test;

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

// Waits for the write to finish, so the customer can be found as soon as this returns.
void putCustomer(MarvoSqliteDatabase& db, const char* id, const char* first, const char* last, const char* phone) {
    CustomerSnapshot c;
    c.id = q(id);
    c.companyId = q("C1");
    c.firstName = q(first);
    c.lastName = q(last);
    c.phoneNumbers = QStringList{q(phone)};
    runSync(db.dao<CustomerDao>().put(c));
}

// Three customers; CU3 has no orders.
void seedCustomers(MarvoSqliteDatabase& db) {
    // The data is chosen so that a query in cases() fits one customer at most: "ali" is in Ali
    // Valiyev's name, "7654321" ends the phone number of CU2, "karimova" is the last name of CU2
    // and "bobur" the first name of CU3. A new customer must not match these by accident.
    putCustomer(db, "CU1", "Ali", "Valiyev", "+998901234567");
    putCustomer(db, "CU2", "Aziza", "Karimova", "+998907654321");
    putCustomer(db, "CU3", "Bobur", "Toshev", "+998935550011");
}

OrderSnapshot ofCustomer(OrderSnapshot order, const char* id) {
    // An empty id stands for a sale without a customer: the id and the customer record are both
    // removed, so neither is left from the order passed in. The order must already have its
    // detail.
    if (!*id) {
        order.orderDetail->customerId.reset();
        order.orderDetail->customer.reset();
        return order;
    }
    const QString customer = q(id);
    order.orderDetail->customerId = customer;
    // Meant for CU1 and CU2: any other non-empty id would be stored with the name of CU2.
    const QString first = customer == q("CU1") ? q("Ali") : q("Aziza");
    const QString last = customer == q("CU1") ? q("Valiyev") : q("Karimova");
    order.orderDetail->customer = OrderCustomerRecord{first, last, first + u' ' + last, {}, {}, {}};
    return order;
}

// The ids are sorted as text, so a comparison does not depend on the order in which the list shows
// them. An order without an id still counts, as an empty string.
QStringList idsOf(const std::vector<OrderEntity>& orders) {
    QStringList ids;
    for (const auto& o : orders) ids << o.id.value_or(QString());
    ids.sort();
    return ids;
}

// Unlike idsOf, this keeps the order of the suggestions, so an expected list has to name them in
// the order shown.
QStringList suggestedIds(CustomerSearch& field) {
    QStringList ids;
    for (const auto& c : field.search()->suggestions()) ids << c.id.value_or(QString());
    return ids;
}

// How far a case goes: choose clicks the first expected suggestion and applies it, chooseThenClear
// then reopens the panel, clears the field and applies again, and typeOnly leaves text in the
// field without choosing anybody.
enum class Step { choose, chooseThenClear, typeOnly };

// One row of the table that both list tests run through. The listed ids are those of the sales or
// drafts; the postponed orders are expected under the same ids with a "P" in front. A step that
// chooses somebody needs at least one entry in suggested.
struct Case {
    const char* name;
    Step step;
    const char* query;
    QStringList suggested;
    QStringList listed;  // sorted
};

// Ids of orders, not of customers. Order 3 has no customer, so it shows up when no customer filter
// is applied and drops out under any chosen customer.
const QStringList everyone{q("1"), q("2"), q("3")};

// An empty result and an unfiltered one are kept apart: "bobur" chooses CU3, who has no orders, so
// nothing is listed, while "zzz" chooses nobody and all three orders stay. For a phone number,
// "7654321" suggests CU2, whose order is 2.
std::vector<Case> cases() {
    return {
        {"a name chosen", Step::choose, "ali", {q("CU1")}, {q("1")}},
        {"a phone number chosen", Step::choose, "7654321", {q("CU2")}, {q("2")}},
        {"chosen, then cleared", Step::chooseThenClear, "karimova", {q("CU2")}, everyone},
        {"a customer without orders", Step::choose, "bobur", {q("CU3")}, {}},
        {"nothing matches", Step::typeOnly, "zzz", {}, everyone},
    };
}

// Types into the field and waits for its suggestions; picks the first one unless only typing.
void typeAndPick(CustomerSearch& field, const Case& c) {
    // A failed ASSERT leaves this function but not the test that called it, so the list tests look
    // at HasFatalFailure() right after the call.
    auto* edit = field.field()->lineEdit();
    ASSERT_TRUE(focusForTyping(*edit)) << c.name;
    typeText(edit, q(c.query));
    settle(700);  // past the pause before asking: the answer for the whole text is the one shown
    ASSERT_TRUE(waitUntil([&] { return suggestedIds(field) == c.suggested; }))
        << c.name << ": " << suggestedIds(field).join(u',').toStdString();
    ASSERT_TRUE(field.search()->isOpen()) << c.name << ": the list closed while the field was typed in";
    EXPECT_FALSE(field.lastSearchFailed()) << c.name;
    if (c.suggested.isEmpty()) {
        // No rows is also what the box shows before the answer: wait for the answer's own notice.
        QLabel* empty = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            empty = field.search()->box()->findChild<QLabel*>(q("CustomerSearchEmpty"));
            return empty != nullptr;
        })) << c.name;
        EXPECT_EQ(empty->text(), l10n("NEW_SALE_SEARCH_NO_RESULTS")) << c.name;
    }
    // The field now holds text but no selection, and any suggestions are still open; the screen
    // test relies on that.
    if (c.step == Step::typeOnly) return;
    QWidget* row = nullptr;
    // The row is found by its customerId property rather than by its text, so the check does not
    // depend on how a name or phone number is laid out.
    for (auto* w : field.search()->box()->findChildren<QWidget*>(q("CustomerSearchRow")))
        if (w->property("customerId").toString() == c.suggested.front()) row = w;
    ASSERT_NE(row, nullptr) << c.name;
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_TRUE(field.selected()) << c.name;
    EXPECT_EQ(field.selected()->id, c.suggested.front()) << c.name;
    // The choice must replace the typed text: what was typed as "karimova" has to read as the
    // customer's name.
    EXPECT_EQ(field.field()->text(), CustomerSearch::nameOf(*field.selected())) << c.name;
}

// Clearing has to remove the text and the selection together. If the selection stayed, an
// empty-looking field would still filter by the old customer.
void clearField(CustomerSearch& field) {
    auto* clear = field.findChild<PressablePicture*>(q("CustomerSearchClear"));
    ASSERT_NE(clear, nullptr);
    QTest::mouseClick(clear, Qt::LeftButton, {}, clear->rect().center());
    EXPECT_EQ(field.field()->text(), QString());
    EXPECT_FALSE(field.selected());
}

// Built afresh for each case, so no filter carries over to the next one. The window is declared
// after data and is therefore destroyed first, while the repository and the storage used by its
// page still exist.
struct ReturnListRig {
    ReturnRig data;
    QWidget window;
    return_exchange::ReturnExchangePage* page = nullptr;

    ReturnListRig() {
        seedCustomers(*data.f.t.db);
        data.store(ofCustomer(soldOrder(q("1"), q("AB-1"), q("2026-02-10 10:00:00")), "CU1"));
        data.store(ofCustomer(soldOrder(q("2"), q("AB-2"), q("2026-02-11 10:00:00")), "CU2"));
        data.store(ofCustomer(soldOrder(q("3"), q("AB-3"), q("2026-02-12 10:00:00")), ""));
        window.resize(1400, 900);
        // The times are fixed instead of taken from the clock, and the three sales, from 10 to 12
        // February 2026, lie between them.
        auto bloc = std::make_shared<return_exchange::ReturnExchangeBloc>(
            data.repository, QDateTime(QDate(2026, 3, 1), QTime(12, 0)), q("S1"), QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
        page = new return_exchange::ReturnExchangePage(bloc, data.repository, *data.f.storage, nullptr,
                                                       [](std::optional<return_exchange::ReturnOrderArguments>) {}, &window);
        // The page covers the right-hand 768 of the window's 1400 pixels, starting at x = 632, and
        // its full height.
        page->setGeometry(1400 - 768, 0, 768, 900);
        showActive(window);
        // The first load has to be over before a test touches the filter; otherwise a later check
        // could be met by the opening list.
        EXPECT_TRUE(waitUntil([&] { return listed() == everyone; }));
    }
    [[nodiscard]] QStringList listed() const {
        const auto& s = page->controller().state();
        // Until the load succeeds, a marker that is no order id is returned. Without it, a case
        // that expects no orders could take an unfinished load for its empty result.
        return s.getOrdersStatus == Progress::success ? idsOf(s.orders) : QStringList{q("(loading)")};
    }
    // This toggles, so the panel must be closed when it is called. It returns null if the field is
    // not found.
    CustomerSearch* openPanel() {
        page->toggleFilter();
        // Widgets passed to deleteLater() remain until their deletion event is handled. Sending
        // those events here keeps findChild from returning the previous panel's field, which has
        // the same object name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed panel's fields
        settle();
        return page->findChild<CustomerSearch*>(q("return_filter_customer"));
    }
    // Looked up at each call, because a pointer kept from an earlier panel could belong to a
    // deleted button.
    CustomButton* apply() const { return page->findChild<CustomButton*>(q("return_filter_apply")); }
};

struct DraftListRig {
    DraftRig data;
    QWidget window;
    // Kept beside the page so that the tests can read the state of both lists and the rig can
    // close the bloc at the end.
    std::shared_ptr<draft_postpone::DraftPostponeBloc> bloc;
    draft_postpone::DraftPostponePage* page = nullptr;

    DraftListRig() {
        seedCustomers(*data.f.t.db);
        const char* owners[] = {"CU1", "CU2", ""};
        // With i = 0 this stores draft "1" and postponed order "P1", both for CU1; i = 1 gives "2"
        // and "P2" to CU2, and i = 2 stores "3" and "P3" without a customer.
        for (int i = 0; i < 3; ++i) {
            const QString n = QString::number(i + 1);
            data.store(ofCustomer(draftOrder(n), owners[i]));
            data.store(ofCustomer(postponedOrder(q("P") + n, q("2026-03-05 10:00:00")), owners[i]));
        }
        window.resize(1400, 900);
        bloc = std::make_shared<draft_postpone::DraftPostponeBloc>(data.repository, q("S1"));
        page = new draft_postpone::DraftPostponePage(bloc, *data.f.storage, {}, [](auto) {}, &window);
        page->setGeometry(1400 - 768, 0, 768, 900);
        showActive(window);
        // The two lists have separate load states, so both are awaited; one may be ready while the
        // other is still loading.
        EXPECT_TRUE(waitUntil([&] { return drafts() == everyone && postponed() == QStringList{q("P1"), q("P2"), q("P3")}; }));
    }
    ~DraftListRig() { bloc->close(); }
    [[nodiscard]] QStringList drafts() const {
        const auto& s = bloc->state();
        return s.getDraftsStatus == Progress::success ? idsOf(s.drafts) : QStringList{q("(loading)")};
    }
    [[nodiscard]] QStringList postponed() const {
        const auto& s = bloc->state();
        if (s.getPostponesStatus != Progress::success) return {q("(loading)")};
        QStringList ids;
        // The key of an entry is the order's id. Sorting afterwards makes the comparison
        // independent of the container's order.
        for (const auto& [id, order] : s.postpones) ids << id;
        ids.sort();
        return ids;
    }
    CustomerSearch* openPanel() {
        page->toggleFilter();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed panel's fields
        settle();
        return page->findChild<CustomerSearch*>(q("draft_filter_customer"));
    }
    CustomButton* apply() const { return page->findChild<CustomButton*>(q("draft_filter_apply")); }
};

// Turns 1, 2, 3 into P1, P2, P3. The common prefix keeps a sorted list sorted, so the result can
// be compared with postponed() directly.
QStringList postponedIds(const QStringList& listed) {
    QStringList out;
    for (const QString& id : listed) out << q("P") + id;
    return out;
}

}  // namespace

TEST(CustomerFilter, returnListByChosenCustomer) {
    Localization::initialize(q("en"));
    for (const Case& c : cases()) {
        ReturnListRig rig;
        auto* field = rig.openPanel();
        ASSERT_NE(field, nullptr) << c.name;
        typeAndPick(*field, c);
        // Without this check the test would go on to apply a choice that was never made.
        if (HasFatalFailure()) return;
        if (c.step == Step::typeOnly) {
            // Text alone is not a filter: the button stays disabled and the list keeps all three
            // orders, so there is nothing to click in this case.
            EXPECT_TRUE(rig.apply()->params().isDisabled) << c.name << ": nothing chosen, nothing to apply";
            EXPECT_EQ(rig.listed(), c.listed) << c.name;
            continue;
        }
        EXPECT_FALSE(rig.apply()->params().isDisabled) << c.name;
        QTest::mouseClick(rig.apply(), Qt::LeftButton);
        if (c.step == Step::chooseThenClear) {
            // The filter must be seen to work before it is cleared. The list began with all three
            // orders, so without this step the final check could pass although nothing had ever
            // been filtered. The whole path is 1, 2, 3, then 2, then 1, 2, 3 again.
            ASSERT_TRUE(waitUntil([&] { return rig.listed() == QStringList{q("2")}; })) << c.name;
            field = rig.openPanel();
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->field()->text(), q("Aziza Karimova")) << c.name << ": the applied customer is shown";
            clearField(*field);
            EXPECT_FALSE(rig.apply()->params().isDisabled) << c.name << ": clearing is a change";
            QTest::mouseClick(rig.apply(), Qt::LeftButton);
        }
        EXPECT_TRUE(waitUntil([&] { return rig.listed() == c.listed; }))
            << c.name << ": " << rig.listed().join(u',').toStdString();
        // Applying a filter must leave the list on its first page.
        EXPECT_EQ(rig.page->controller().state().page, 1) << c.name;
    }
}

TEST(CustomerFilter, draftsAndPostponedByChosenCustomer) {
    Localization::initialize(q("en"));
    for (const Case& c : cases()) {
        DraftListRig rig;
        rig.page->selectTab(1);
        auto* field = rig.openPanel();
        ASSERT_NE(field, nullptr) << c.name;
        typeAndPick(*field, c);
        if (HasFatalFailure()) return;
        // The click is made for the typed-only case as well: text without a chosen customer must
        // leave both lists whole.
        QTest::mouseClick(rig.apply(), Qt::LeftButton);
        if (c.step == Step::chooseThenClear) {
            ASSERT_TRUE(waitUntil([&] { return rig.drafts() == QStringList{q("2")}; })) << c.name;
            field = rig.openPanel();
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->field()->text(), q("Aziza Karimova")) << c.name;
            clearField(*field);
            QTest::mouseClick(rig.apply(), Qt::LeftButton);
        }
        // One panel filters both lists, so the tab that is not in view has to follow too. With CU2
        // chosen, the drafts show 2 and the postponed orders P2.
        EXPECT_TRUE(waitUntil([&] { return rig.drafts() == c.listed && rig.postponed() == postponedIds(c.listed); }))
            << c.name << ": drafts " << rig.drafts().join(u',').toStdString() << ", postponed "
            << rig.postponed().join(u',').toStdString();
    }
}

// Opening an order shows its customer in the detail sheet; going back and turning the page must
// not filter the list by that customer.
TEST(CustomerFilter, anOpenedOrdersCustomerDoesNotBecomeTheFilter) {
    Localization::initialize(q("en"));
    DraftListRig rig;
    rig.page->openOrder(q("1"));
    // Waits until the opened order's customer is really in the state; otherwise the checks below
    // could pass because there was no customer to mix up.
    ASSERT_TRUE(waitUntil([&] {
        const auto& s = rig.bloc->state();
        return s.getOrderStatus == Progress::success && s.customer && s.customer->id == q("CU1");
    }));
    for (auto* sheet : rig.window.findChildren<ModalSheet*>()) sheet->close();
    settle(300);
    auto* field = rig.openPanel();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->field()->text(), QString()) << "no customer filter is applied";
    // The second toggle closes the panel again before the search field is used.
    rig.page->toggleFilter();
    // Typing a number asks for page 1 again with the applied filter.
    auto* search = rig.page->findChild<CustomTextField*>(q("draft_search"));
    ASSERT_NE(search, nullptr);
    search->lineEdit()->setFocus();
    typeText(search->lineEdit(), q("-"));
    EXPECT_TRUE(waitUntil([&] {
        // Both lists were already whole before the typing, so the wait also asks for the new
        // search text; without it, the old state would satisfy the check at once.
        return rig.bloc->state().search == q("-") && rig.drafts() == everyone &&
               rig.postponed() == QStringList{q("P1"), q("P2"), q("P3")};
    })) << "drafts " << rig.drafts().join(u',').toStdString();
}

// A store that cannot be read is told apart from a search without matches.
TEST(CustomerFilter, aFailedSearchSaysSo) {
    Localization::initialize(q("en"));
    QWidget window;
    window.resize(600, 400);
    auto* field = new CustomerSearch({.hint = q("Customer"),
                                      .search = [](QString, int) -> QCoro::Task<CustomerSearchPage> {
                                          // The co_return below is never reached, but it makes
                                          // this lambda a coroutine. The exception is therefore
                                          // kept in the task and comes out where the task is
                                          // awaited, not at the call itself.
                                          throw std::runtime_error("database is locked");
                                          co_return CustomerSearchPage{};
                                      }},
                                     &window);
    field->setGeometry(20, 20, 400, 80);
    showActive(window);
    field->field()->lineEdit()->setFocus();
    typeText(field->field()->lineEdit(), q("ali"));
    ASSERT_TRUE(waitUntil([&] { return field->lastSearchFailed(); }));
    settle(200);
    auto* empty = field->search()->box()->findChild<QLabel*>(q("CustomerSearchEmpty"));
    // The notice uses the same label as a search without matches, so the text is what tells a
    // failure from an empty result.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), l10n("NEW_SALE_CUSTOMER_SEARCH_FAILED"));
}

// The filter panels with the customer's suggestions open: every text whole (the date's hint too),
// and the suggestion list wide and high enough for its rows (a name over its phone number) without
// scrolling them out of sight.
void expectPanelReadable(QWidget& window, CustomerSearch& field) {
    QWidget* box = field.search()->box();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    test::ReadableOptions options;
    options.mayCover << box;  // the list opens over the panel on purpose
    const QStringList problems = test::readabilityProblems(window, options);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    // The first pass allows the list to cover the panel; this one checks the list's own content
    // with no such allowance.
    const QStringList inList = test::readabilityProblems(*box);
    EXPECT_TRUE(inList.isEmpty()) << inList.join(u'\n').toStdString();
    EXPECT_GE(box->width(), SearchFieldOverlayBase::minimumListWidth);
    // A scroll bar whose maximum is 0 has nowhere to scroll, which means the content fits.
    EXPECT_EQ(field.search()->scrollArea()->verticalScrollBar()->maximum(), 0) << "one suggestion needs no scrolling";
    for (auto* row : box->findChildren<QWidget*>(q("CustomerSearchRow"))) {
        if (!row->isVisible()) continue;
        // Row and viewport are both expressed in the box's coordinates, and their intersection is
        // the part in sight. The viewport's geometry is relative to the scroll area, hence the
        // shift. A row 60 high at y = 10 in a viewport covering y = 0 to 49 leaves 40 in sight,
        // which differs from 60 and fails.
        const QRect shown = QRect(row->mapTo(box, QPoint()), row->size()) & field.search()->scrollArea()->viewport()->geometry().translated(
                                                                              field.search()->scrollArea()->mapTo(box, QPoint()));
        EXPECT_EQ(shown.size(), row->size()) << "a suggestion is cut by the list's edge";
    }
}

TEST(Screens, customerFilterPanels) {
    ScreenShots shots;
    // The step is typeOnly although the query has a match: clicking a suggestion would end the
    // search, and the suggestions have to stay open for the check and the picture.
    const Case chosen{"a name chosen", Step::typeOnly, "ali", {q("CU1")}, {q("1")}};
    for (const QString& lang : {q("ru"), q("en")}) {
        SCOPED_TRACE(lang.toStdString());
        Localization::setLocale(lang);
        {
            // Each rig lives in its own block, so the first window is gone before the next one is
            // shown and takes the focus for typing.
            ReturnListRig rig;
            auto* field = rig.openPanel();
            ASSERT_NE(field, nullptr);
            typeAndPick(*field, chosen);
            settle(300);
            expectPanelReadable(rig.window, *field);
            saveScreen(rig.window, q("return_filter_customer_") + lang);  // the window: the list opens on it
        }
        {
            DraftListRig rig;
            rig.page->selectTab(1);
            auto* field = rig.openPanel();
            ASSERT_NE(field, nullptr);
            typeAndPick(*field, chosen);
            settle(300);
            expectPanelReadable(rig.window, *field);
            saveScreen(rig.window, q("draft_filter_customer_") + lang);
        }
    }
}
