// The customer suggestions of the sale page, page by page, on a real SQLite file of 25 customers
// whose names match the typed text: scrolled with the wheel, as a cashier scrolls them.

#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/shared_ui/styles/app_style.h"
#include "features/sale/presentation/pages/sections/sale_customer_section.h"
#include "sale_screen_fixture.h"
#include "shared/presentation/buttons/custom_button.h"
#include "support/readable_text.h"
#include "support/screen_files.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Types a name into the customer field, turns the wheel over the suggestion list and compares the
// rows shown with the rows expected. The seeded customers have numbered ids, so a list of rows can
// be written as a count. Beside the rows, the tests check the record of page numbers asked for,
// which tells a page loaded once from one loaded twice or too early. The last test draws the same
// list in two languages and two window sizes.
QString s(const char* text) { return QString::fromUtf8(text); }

// Finishes at once without a customer, so the create option is present but makes nobody.
QCoro::Task<std::optional<CustomerEntity>> noCustomer() { co_return std::nullopt; }

// The ASSERT leaves this helper only, and the calling test goes on. A caller that needs the widget
// must check it first.
void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// 25 customers named "Zarina …" (ids Z01…Z25, the store's order) and two others.
void seedCustomers(MarvoSqliteDatabase& db, const QString& first, const QString& last = QStringLiteral("Karimova")) {
    for (int i = 1; i <= 25; ++i) {
        CustomerSnapshot c;
        // Padded to two digits so that ids sorted as text keep the order of the numbers: Z02 comes
        // before Z10, where Z2 would come after it.
        c.id = QStringLiteral("Z%1").arg(i, 2, 10, QLatin1Char('0'));
        c.firstName = first;
        // The number ends the last name, which lets a test pick out a few customers by typing, as
        // "karimova 17" does.
        c.lastName = QStringLiteral("%1 %2").arg(last).arg(i);
        c.phoneNumbers = QStringList{QStringLiteral("99890%1").arg(1000000 + i)};
        runSync(db.dao<CustomerDao>().put(c));
    }
    // These have neither the first name nor the last name the tests type, so a row for one of them
    // would show that the search lets strangers in.
    for (const char* other : {"Bobur", "Dilshod"}) {
        CustomerSnapshot c;
        c.id = s(other);
        c.firstName = s(other);
        runSync(db.dao<CustomerDao>().put(c));
    }
}

// The ids of the rows the block shows, the create row as "+", top to bottom.
QStringList rowsShown(SaleCustomerSection* section) {
    // findChildren gives the order of the object tree, not of the screen, so each row is kept with
    // its y and sorted by it. Buttons that are neither the create row nor carry a customerId are
    // passed over.
    std::vector<std::pair<int, QString>> rows;
    for (auto* b : section->results()->widget()->findChildren<CustomButton*>()) {
        if (b->objectName() == s("customerCreateRow")) rows.emplace_back(b->y(), s("+"));
        else if (b->property("customerId").isValid()) rows.emplace_back(b->y(), b->property("customerId").toString());
    }
    std::sort(rows.begin(), rows.end());
    QStringList out;
    for (const auto& [y, id] : rows) out << id;
    return out;
}

// The create row counts as a row of its own: expected(10) is "+" and Z01 to Z10, eleven entries.
QStringList expected(int customers) {
    QStringList out{s("+")};
    for (int i = 1; i <= customers; ++i) out << QStringLiteral("Z%1").arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

// Turns the mouse wheel over the list until it stands at its end.
void wheelToEnd(QScrollArea* area) {
    QWidget* viewport = area->viewport();
    const QScrollBar* bar = area->verticalScrollBar();
    // The rows shown are laid out (as the cashier sees them) before the wheel turns.
    ASSERT_TRUE(waitUntil([&] {
        // After rows are added, the content height and the bar's range can lag behind the layout,
        // and the wheel would then stop at an old end. A maximum of 0 is refused too, because the
        // loop below would not turn at all and the final check would pass without any scrolling.
        const QWidget* content = area->widget();
        return content->height() == content->layout()->sizeHint().height() &&
               bar->maximum() == content->height() - viewport->height() && bar->maximum() > 0;
    })) << "the list does not scroll";
    // The limit of 200 turns ends the loop if the wheel doesn't move the bar; the check after it
    // then fails instead of the test hanging.
    for (int turn = 0; turn < 200 && bar->value() < bar->maximum(); ++turn) {
        const QPointF at = viewport->rect().center();
        // An angle delta of -120 is one notch of a usual wheel, turned down.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    ASSERT_EQ(bar->value(), bar->maximum());
}

// The section is fetched from sale's page, so sale has to stay declared before it. options() is
// static because it is called while the first member is still being built.
struct PagingScreen {
    SaleScreen sale;
    SaleCustomerSection* section;

    explicit PagingScreen(const QString& locale = s("en"))
        : sale(options(), locale), section(sale.page->customerSection()) {
        seedCustomers(*sale.f.t.db, s("Zarina"));
    }
    static NewSalePage::Options options() {
        NewSalePage::Options o;
        o.createCustomer = [](QWidget*, QString, QString) { return noCustomer(); };
        return o;
    }
    void type(const QString& text) {
        sale.page->customerField()->setFocus();
        typeKeys(sale.page->customerField(), text);
    }
    bool shows(int customers) { return rowsShown(section) == expected(customers); }
};

}  // namespace

TEST(SalePageCustomerPaging, scrollingToTheEndLoadsTheNextTenUntilAllAreHeld) {
    PagingScreen p;
    p.type(s("zarina"));
    ASSERT_TRUE(waitUntil([&] { return p.shows(10); })) << rowsShown(p.section).join(u',').toStdString();
    // Only the first page has been asked for: the second must wait for the scroll.
    EXPECT_EQ(p.sale.screen->customerPages, (std::vector<qint64>{1}));

    wheelToEnd(p.section->results());
    ASSERT_TRUE(waitUntil([&] { return p.shows(20); })) << rowsShown(p.section).join(u',').toStdString();
    wheelToEnd(p.section->results());
    // The third page is a short one: 10 + 10 + 5.
    ASSERT_TRUE(waitUntil([&] { return p.shows(25); })) << rowsShown(p.section).join(u',').toStdString();
    EXPECT_EQ(p.sale.screen->customerPages, (std::vector<qint64>{1, 2, 3}));

    // All 25 are held: the end of the list asks nothing more.
    wheelToEnd(p.section->results());
    // Gives a request started by mistake time to be recorded before the pages are compared.
    p.sale.settle();
    EXPECT_EQ(p.sale.screen->customerPages, (std::vector<qint64>{1, 2, 3}));
    EXPECT_TRUE(p.shows(25));

    // The 25th can be picked.
    CustomButton* last = nullptr;
    for (auto* b : p.section->results()->widget()->findChildren<CustomButton*>())
        if (b->property("customerId").toString() == s("Z25")) last = b;
    ASSERT_NE(last, nullptr);
    p.section->results()->ensureWidgetVisible(last);
    click(last);
    p.sale.settle();
    EXPECT_EQ(p.sale.state().customer.id, s("Z25"));
}

TEST(SalePageCustomerPaging, aFailingPageKeepsTheRowsAndTheNextScrollAsksAgain) {
    PagingScreen p;
    p.type(s("zarina"));
    ASSERT_TRUE(waitUntil([&] { return p.shows(10); }));
    // Set once the first ten rows stand, so that the failure falls on page 2.
    p.sale.screen->failCustomers = true;
    wheelToEnd(p.section->results());
    // The failed request is recorded as well, which is how the test knows that page 2 was really
    // asked for.
    ASSERT_TRUE(waitUntil([&] { return p.sale.screen->customerPages.size() == 2u; }));
    p.sale.settle();
    EXPECT_TRUE(p.shows(10)) << rowsShown(p.section).join(u',').toStdString();
    EXPECT_TRUE(p.sale.page->customerState()->text().isEmpty()) << "the shown matches stand; no failure notice over them";

    p.sale.screen->failCustomers = false;
    // The bar already stands at its end, where wheelToEnd would not turn the wheel once. Going
    // back to the top makes it scroll again.
    p.section->results()->verticalScrollBar()->setValue(0);
    wheelToEnd(p.section->results());
    ASSERT_TRUE(waitUntil([&] { return p.shows(20); })) << rowsShown(p.section).join(u',').toStdString();
    // Page 2 is asked twice. Going on to page 3 after the failure would leave out Z11 to Z20.
    EXPECT_EQ(p.sale.screen->customerPages, (std::vector<qint64>{1, 2, 2}));
}

TEST(SalePageCustomerPaging, tenOrFewerMatchesComeAtOnceAndEnterTakesTheOnlyOne) {
    PagingScreen p;
    p.type(s("karimova 2"));  // Z02 and Z20…Z25
    // Seven customers and the create row.
    ASSERT_TRUE(waitUntil([&] { return rowsShown(p.section).size() == 8; })) << rowsShown(p.section).join(u',').toStdString();
    EXPECT_EQ(rowsShown(p.section).front(), s("+"));
    p.sale.settle();
    EXPECT_EQ(p.sale.screen->customerPages, (std::vector<qint64>{1}));

    // type() doesn't empty the field, so the new text would otherwise be added to the old.
    p.sale.page->customerField()->clear();
    p.type(s("karimova 17"));
    // Enter is pressed without waiting for the suggestions, so the choice must still be made when
    // the match arrives later.
    QTest::keyClick(p.sale.page->customerField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return p.sale.state().customer.id == s("Z17"); }));
}

TEST(SaleScreens, rendersTheCustomerSuggestionsPageByPageInRussianAndEnglish) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    // The style sheet belongs to the whole application. A destructor takes it off even when an
    // ASSERT leaves the test early, so later tests don't inherit it.
    struct Reset {
        ~Reset() { qApp->setStyleSheet(QString()); }
    } reset;
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        const bool ru = s(locale) == s("ru");
        SaleScreen sale(PagingScreen::options(), s(locale));
        seedCustomers(*sale.f.t.db, ru ? s("Зарина") : s("Zarina"), ru ? s("Каримова") : s("Karimova"));
        SaleCustomerSection* section = sale.page->customerSection();
        sale.page->customerField()->setFocus();
        // Typed in lower case against capitalised names, so the match must ignore case in Cyrillic
        // as well as in Latin letters.
        typeKeys(sale.page->customerField(), ru ? s("зарина") : s("zarina"));
        ASSERT_TRUE(waitUntil([&] { return rowsShown(section) == expected(10); }));
        wheelToEnd(section->results());
        ASSERT_TRUE(waitUntil([&] { return rowsShown(section) == expected(20); }));
        for (const QSize size : {smallWindow, largeWindow}) {
            SCOPED_TRACE(size.width());
            expectReadableAt(*sale.window, size);
            // Size and locale are part of the name, which keeps the pictures of the separate runs
            // apart.
            saveScreen(*sale.window, QStringLiteral("sale_customer_paging_%1x%2_%3").arg(size.width()).arg(size.height()).arg(s(locale)));
        }
    }
}
