// The shared customer picker, page by page, on a real SQLite file of 25 customers whose names
// match the typed text: its suggestions scrolled with the wheel, as a cashier scrolls them.

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "../widgets/widget_test_helpers.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/services/localization/localization.h"
#include "customer_test_support.h"
#include "shared/presentation/components/customer/customer_search.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/search_field_with_overlay.h"
#include "support/focus_for_typing.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Pads to two digits so that text order equals number order: 2 gives Z02, which sorts before Z10.
// The last names are not padded, so Karimova 10 would sort before Karimova 2; the expected lists
// follow the ids.
QString idOf(int i) { return QStringLiteral("Z%1").arg(i, 2, 10, QLatin1Char('0')); }

// Counts from 1, as the rows stored by Picker do: 3 gives Z01, Z02, Z03.
QStringList firstIds(int n) {
    QStringList out;
    for (int i = 1; i <= n; ++i) out << idOf(i);
    return out;
}

// Holds the database, a window and the picker inside it. The search callback captures this, so the
// object must stay where it was built. The window owns the picker and is declared after the data
// the callback uses, so it is destroyed before that data.
struct Picker {
    TempDatabase t;
    std::vector<int> pages;  // every page asked, in order
    bool failing = false;
    QWidget window;
    CustomerSearch* field = nullptr;

    Picker() {
        Log::init();
        Localization::initialize(QStringLiteral("en"));
        // With ten rows a page, 25 matches make pages of 10, 10 and 5, so the last page is a
        // partial one.
        for (int i = 1; i <= 25; ++i) {
            CustomerSnapshot c;
            c.id = idOf(i);
            c.firstName = QStringLiteral("Zarina");
            c.lastName = QStringLiteral("Karimova %1").arg(i);
            runSync(t.db->dao<CustomerDao>().put(c));
        }
        // A customer that the typed text does not match, so lists made only of Z ids also show
        // that the search filters.
        CustomerSnapshot other;
        other.id = QStringLiteral("B1");
        other.firstName = QStringLiteral("Bobur");
        runSync(t.db->dao<CustomerDao>().put(other));
        window.resize(800, 700);
        field = new CustomerSearch({.hint = QStringLiteral("Customer"),
                                    .search = [this](QString query, int page) { return search(std::move(query), page); }},
                                   &window);
        field->setGeometry(20, 20, 400, 80);
        showActive(window);
        }
    // The picker's source of rows: it records the page, asks the DAO and turns the rows into
    // entities, passing on the total next to them. The page is recorded before the failure switch
    // is read, so a failed request is counted too.
    QCoro::Task<CustomerSearchPage> search(QString query, int page) {
        pages.push_back(page);
        // Thrown inside a coroutine, so the error reaches the picker when it awaits the task and
        // not at the call itself.
        if (failing) throw std::runtime_error("database is locked");
        auto found = t.db->dao<CustomerDao>().fullTextSearchOrThrow(std::move(query), page);
        const auto [total, rows] = co_await std::move(found);
        CustomerSearchPage out{total, {}};
        for (const auto& c : rows) {
            CustomerEntity e;
            e.id = c.id;
            e.firstName = c.firstName;
            e.lastName = c.lastName;
            out.customers.push_back(e);
        }
        co_return out;
    }
    QStringList suggested() const {
        QStringList ids;
        for (const auto& c : field->search()->suggestions()) ids << c.id.value_or(QString());
        return ids;
    }
    // A failed ASSERT leaves only this function, not the test that called it; the same holds for
    // wheelToEnd.
    void type(const QString& text) {
        ASSERT_TRUE(focusForTyping(*field->field()->lineEdit()));
        typeText(field->field()->lineEdit(), text);
    }
    // Turns the wheel over the suggestions, once they are laid out, until they stand at their end.
    void wheelToEnd() {
        ASSERT_TRUE(field->search()->isOpen()) << "the list closed while it was used";
        QScrollArea* area = field->search()->scrollArea();
        ASSERT_NE(area, nullptr);
        QWidget* viewport = area->viewport();
        const QScrollBar* bar = area->verticalScrollBar();
        // Waits until the content has its hinted height and the bar's range matches it: content of
        // 500 in a viewport of 300 needs a maximum of 200. With an outdated range the loop below
        // could stop early or not turn at all.
        ASSERT_TRUE(waitUntil([&] {
            const QWidget* content = area->widget();
            return content->height() == content->layout()->sizeHint().height() &&
                   bar->maximum() == content->height() - viewport->height() && bar->maximum() > 0;
        })) << area->widget()->height() << " hint " << area->widget()->layout()->sizeHint().height() << " max " << bar->maximum() << " open " << field->search()->isOpen();
        // One turn is a single wheel step of 120, negative to move towards the end. The maximum is
        // read again on each turn because it can change, and the limit of 200 ends the loop if the
        // list does not move.
        for (int turn = 0; turn < 200 && bar->value() < bar->maximum(); ++turn) {
            const QPointF at = viewport->rect().center();
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        ASSERT_EQ(bar->value(), bar->maximum());
    }
};

}  // namespace

TEST(CustomerSearchPaging, scrollingToTheEndLoadsTheNextTenUntilAllAreHeld) {
    Picker p;
    p.type(QStringLiteral("zarina"));
    ASSERT_TRUE(waitUntil([&] { return p.suggested() == firstIds(10); })) << p.suggested().join(u',').toStdString();
    const std::size_t asked = p.pages.size();  // the focus and the typed text each asked page 1
    ASSERT_TRUE(std::all_of(p.pages.begin(), p.pages.end(), [](int page) { return page == 1; }));

    p.wheelToEnd();
    ASSERT_TRUE(waitUntil([&] { return p.suggested() == firstIds(20); })) << p.suggested().join(u',').toStdString();
    // The added rows have lengthened the list, so there is again a distance to scroll.
    p.wheelToEnd();
    ASSERT_TRUE(waitUntil([&] { return p.suggested() == firstIds(25); })) << p.suggested().join(u',').toStdString();
    // Leaves out the requests made before scrolling. Page 2 brings rows 11 to 20 and page 3 the
    // last five, each asked once.
    EXPECT_EQ(std::vector<int>(p.pages.begin() + long(asked), p.pages.end()), (std::vector<int>{2, 3}));

    // All 25 are held: the end of the list asks nothing more.
    p.wheelToEnd();
    // The result is not used: this only gives an unwanted request time to arrive before the count
    // is checked.
    waitUntil([&] { return p.pages.size() > asked + 2; }, 500);
    EXPECT_EQ(p.pages.size(), asked + 2);
    EXPECT_EQ(p.suggested(), firstIds(25));
}

TEST(CustomerSearchPaging, aFailingPageKeepsTheRowsAndTheNextScrollAsksAgain) {
    Picker p;
    p.type(QStringLiteral("zarina"));
    ASSERT_TRUE(waitUntil([&] { return p.suggested() == firstIds(10); }));
    const std::size_t asked = p.pages.size();
    const int failures = errorsLogged(QStringLiteral("CustomerSearch: the next page of customers failed"));
    p.failing = true;
    p.wheelToEnd();
    ASSERT_TRUE(waitUntil([&] { return p.pages.size() == asked + 1; }));
    EXPECT_EQ(p.pages.back(), 2);
    // Waited for separately, because the page is recorded before the error is thrown and the log
    // entry follows later.
    EXPECT_TRUE(waitUntil([&] { return errorsLogged(QStringLiteral("CustomerSearch: the next page of customers failed")) == failures + 1; }));
    EXPECT_EQ(p.suggested(), firstIds(10));
    EXPECT_FALSE(p.field->lastSearchFailed()) << "the rows shown stand";

    p.failing = false;
    // After the failure the bar still stands at its end, where wheelToEnd would send no wheel
    // event. Going back to the top makes the next scroll a real one.
    p.field->search()->scrollArea()->verticalScrollBar()->setValue(0);
    p.wheelToEnd();
    ASSERT_TRUE(waitUntil([&] { return p.suggested() == firstIds(20); })) << p.suggested().join(u',').toStdString();
    // Page 2 again and not 3: a failed page does not move the picker forward.
    EXPECT_EQ(p.pages.back(), 2);
}
