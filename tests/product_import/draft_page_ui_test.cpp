// The goods-receipt document page with real widgets over a real database file, driven by keys and
// pointer presses as a cashier and a scanner drive it.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/files/files_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/product_card/public/di/product_card_composition.h"
#include "features/product_card/presentation/create/create_product_sheet.h"
#include "features/product_card/presentation/link/link_barcode_sheet.h"
#include "features/till/presentation/unknown_barcode_dialog.h"
#include "shared/presentation/dialogs/export_progress.h"
#include "support/back_office_api.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_style.h"
#include "draft_fixture.h"
#include "features/price_tags/data/price_tag_printer.h"
#include "features/price_tags/presentation/price_tag_print_dialog.h"
#include "features/printing/data/cups_print_service.h"
#include "features/product_import/di/product_import_draft_route.h"
#include "price_tags/price_tag_fixtures.h"
#include "printing/pdf_readers.h"
#include "printing/test_cups_server.h"
#include "features/product_import/presentation/product_import_draft_cells.h"
#include "features/product_import/presentation/product_import_draft_dialogs.h"
#include "features/product_import/presentation/product_import_draft_page.h"
#include "features/product_import/presentation/product_import_draft_search.h"
#include "features/product_import/presentation/product_import_draft_table.h"
#include "features/product_import/presentation/widgets/product_import_info_sheet.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "support/markup_names.h"
#include "support/number_field_cases.h"
#include "support/readable_text.h"
#include "support/screen_files.h"
#include "support/virtual_time.h"
#include "support/window_sizes.h"

namespace marvo::test::draft_page_ui_test {
namespace {

using namespace draft_fixture;
using ::marvo::product_import::ProductImportDraftPage;

// Clicks the centre of a widget that must exist and be shown, and names it on failure. The ASSERTs
// return from this helper only, so the calling test goes on to its next line after a failed press.
void press(QWidget* w) {
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Finds a widget by object name and C++ type in every open window. The top-level widget is tested
// itself because findChildren returns descendants only. It gives nullptr when nothing fits, so a
// test can call it inside waitUntil until a dialog appears.
template <typename T>
T* anywhere(const QString& name) {
    for (auto* top : QApplication::topLevelWidgets()) {
        if (auto* self = dynamic_cast<T*>(top); self && top->objectName() == name) return self;
        for (auto* child : top->findChildren<QWidget*>(name))
            if (auto* found = dynamic_cast<T*>(child)) return found;
    }
    return nullptr;
}

// A document page in its own window over a fresh fixture, with the calls that leave the page
// recorded instead of carried out. The fixture is declared before the window, so on destruction
// the window and its page go first, while the controllers they use still exist.
struct PageWindow {
    DraftFixture f;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Not owned here: the page belongs to the window and dies with it.
    ProductImportDraftPage* page = nullptr;
    // One entry for each time the page asks to leave, true when it leaves after accepting the
    // document. Comparing the whole vector also catches a second call.
    std::vector<bool> backs;
    std::vector<QString> offered;

    // By default a new draft in the small window, for a user with catalogue operations. A test
    // passes another document, other grants, or a function that replaces seams.
    explicit PageWindow(QSize size = smallWindow, std::optional<ProductImportEntity> document = std::nullopt,
                        std::function<void(ProductImportDraftPageSeams&)> more = {},
                        const Grants& grants = {{"catalog-operations", true}})
        : f(grants) {
        ProductImportDraftPageSeams seams;
        // By default the user may create a card for an unknown code but not link the code to an
        // existing one.
        seams.cardAccess = [] { return ProductImportCardAccess{true, false, true}; };
        // Records the code and finishes at once. The product callback is never called, so an
        // unknown code adds no line unless a test puts in its own seam.
        seams.offerCard = [this](QWidget*, QString code, ProductImportCardAccess, QString,
                                 std::function<void(QString)>) -> QCoro::Task<> {
            offered.push_back(code);
            co_return;
        };
        seams.back = [this](bool accepted) {
            backs.push_back(accepted);
            return true;
        };
        // Runs after the defaults are set, so it can override them, and before the page is built,
        // because the seams are moved into the page.
        if (more) more(seams);
        auto& bloc = f.open(document ? *document : f.newDraft());
        window->resize(size);
        page = new ProductImportDraftPage(f.controllers, std::move(seams), window.get());
        layout::Column{page}.spacing(Space::none).attachTo(window.get());
        window->show();
        (void)bloc;
        settle();
    }
    // A test that stops at a failed ASSERT can leave a dialog open. The dialogs are rejected and
    // the event loop runs a few times here, in the destructor's body, so that whatever waits for
    // their answer ends while the page and the fixture are still alive.
    ~PageWindow() {
        for (auto* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top)) dialog->reject();
        for (int i = 0; i < 3; ++i) QTest::qWait(0);
    }
    // Waits for the fixture's own work first and then gives the widgets five passes of the event
    // loop, so that rebuilds and focus changes queued by the last state are done before a test
    // looks at them.
    void settle() {
        f.settle();
        for (int i = 0; i < 5; ++i) QTest::qWait(0);
    }
    // A cell's object name is its prefix followed by the product's id, so "supply_" and "p1" find
    // "supply_p1". The result is nullptr both when there is no such cell and when it is of another
    // type than T.
    template <typename T = QWidget>
    T* cell(const char* prefix, const char* productId) {
        return dynamic_cast<T*>(page->findChild<QWidget*>(QLatin1String(prefix) + QLatin1String(productId)));
    }
    // The editor inside a price or markup cell, or nullptr when the page shows no editable cell
    // for that product.
    FormattedLineEdit* editOf(const char* prefix, const char* productId) {
        auto* c = cell<ProductImportNumberCell>(prefix, productId);
        return c ? c->edit() : nullptr;
    }
    // The stored quantity of the product's line (-1 without one), once the table shows it too.
    double quantityOf(const char* id) {
        const double stored = f.quantityOf(QLatin1String(id));
        // The database can be ahead of the page's state. While the two differ the answer is -2,
        // which no test expects, so a waitUntil on a quantity goes on polling until both agree. A
        // product that is not among the rows gets the stored value without this check.
        for (const auto& row : f.state().rows)
            if (row.productId == QLatin1String(id) && (row.line ? row.line->measurementValue : -1) != stored) return -2;
        return stored;
    }
    // Tests the line in the page's current state, not in the database. A product without a row or
    // without a line gives false, so the predicate never sees a missing line and the call can be
    // polled.
    bool shows(const char* id, const std::function<bool(const ProductImportLineEntity&)>& line) {
        for (const auto& row : f.state().rows)
            if (row.productId == QLatin1String(id)) return row.line && line(*row.line);
        return false;
    }
};

TEST(ProductImportDraftPage, AScannerTypesIntoTheScanFieldAtScannerSpeed) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    press(w.page->findChild<QWidget*>(QStringLiteral("product-import-scan-toggle")));
    // The keys below go to whichever widget has the focus, so typing must not begin before the
    // scan field has it.
    ASSERT_TRUE(waitUntil([&] { return w.page->searchField()->scanEdit()->hasFocus(); }));
    // Keys one after another without a pause, each code ended by Enter, the next one at once.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("111"));
    // The focused widget is asked for again at each step instead of being kept, so a scan that
    // moved the focus away would send the next code elsewhere and the totals below would fail.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("222"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("111"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Three scans make three units: 111 twice gives p1 a quantity of 2, and 222 once gives p2 a
    // quantity of 1. The total is awaited first because the scans are handled after the keys have
    // been sent.
    ASSERT_TRUE(w.f.waitFor([](const auto& s) { return s.totalQuantity == 3; }));
    EXPECT_EQ(w.quantityOf("p1"), 2.0);
    EXPECT_EQ(w.quantityOf("p2"), 1.0);
    auto* scan = w.page->searchField()->scanEdit();
    // Each code was cleared after its Enter; otherwise the second scan would have been read as
    // 111222.
    EXPECT_TRUE(scan->text().isEmpty());
    EXPECT_TRUE(scan->hasFocus());
    ASSERT_TRUE(waitUntil([&] { return w.page->searchField()->reportBar()->isVisible(); }));
    // A code nothing has: the card is offered (the user may create one).
    QTest::keyClicks(scan, QStringLiteral("000"));
    QTest::keyClick(scan, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !w.offered.empty(); }));
    EXPECT_EQ(w.offered, std::vector<QString>{QStringLiteral("000")});
    // A click on an empty part of the page leaves the focus in the scan field.
    QTest::mouseClick(w.page, Qt::LeftButton, {}, QPoint(w.page->width() - 4, w.page->height() - 4));
    // One pass of the event loop, so that a focus change queued by the click would have happened
    // before the check.
    QTest::qWait(0);
    EXPECT_TRUE(scan->hasFocus());
    // A price editor the user focuses keeps the focus; once it lets go the scan field takes it.
    w.settle();
    auto* price = w.editOf("supply_", "p1");
    ASSERT_NE(price, nullptr);
    QTest::mouseClick(price, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return price->hasFocus(); }));
    // Gives the page the chance to pull the focus back to the scan field, which it must not do
    // while the price editor is in use.
    QTest::qWait(0);
    EXPECT_TRUE(price->hasFocus());
    price->clearFocus();
    ASSERT_TRUE(waitUntil([&] { return scan->hasFocus(); }));
}

TEST(ProductImportDraftPage, WithoutCatalogueOperationsTheDraftIsOnlyShown) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w(smallWindow, std::nullopt, {}, {{"catalog-operations", false}});
    // The page must have rows, or the missing cells below would prove nothing.
    ASSERT_FALSE(w.f.state().rows.empty());
    // The page's buttons exist but stay hidden, so they are found and checked for visibility. The
    // editable cells further down are not built at all, so there nullptr is expected.
    EXPECT_FALSE(w.page->acceptButton()->isVisible());
    EXPECT_FALSE(w.page->deleteButton()->isVisible());
    EXPECT_FALSE(w.page->findChild<QWidget*>(QStringLiteral("product-import-scan-toggle"))->isVisible());
    EXPECT_EQ(w.cell("quantity_", "p1"), nullptr);
    EXPECT_EQ(w.cell("supply_", "p1"), nullptr);
}

TEST(ProductImportDraftPage, ADocumentDeletedElsewhereClosesThePage) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    // Goes straight to the repository, past the page, as a deletion from another place would. The
    // page can learn of it only through what it watches.
    ASSERT_TRUE(runSync(w.f.repo->deleteDraft(w.f.state().document.id)));
    ASSERT_TRUE(waitUntil([&] { return !w.backs.empty(); }));
    // Leaves time for a second call to arrive, since the page must leave exactly once, and with
    // false because nothing was accepted.
    w.settle();
    EXPECT_EQ(w.backs, std::vector<bool>{false});
}

TEST(ProductImportDraftPage, TheQuantityStepperAddsAndRemovesTheLine) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    auto* quantity = w.cell<ProductImportQuantityCell>("quantity_", "p1");
    ASSERT_NE(quantity, nullptr);
    // A product without a line shows an add button instead of the stepper. Pressing it makes a
    // line with a quantity of 1.
    press(quantity->findChild<QWidget*>(QStringLiteral("productImportQuantityAdd")));
    ASSERT_TRUE(waitUntil([&] { return w.quantityOf("p1") == 1.0; }));
    w.settle();
    // The cell is looked up again because it has changed from the add button to the stepper since
    // the last press.
    press(w.cell<ProductImportQuantityCell>("quantity_", "p1")->plusButton());
    ASSERT_TRUE(waitUntil([&] { return w.quantityOf("p1") == 2.0; }));
    w.settle();
    // A typed quantity commits when Enter is pressed.
    auto* typed = w.cell<ProductImportQuantityCell>("quantity_", "p1")->stepper()->edit();
    typed->setFocus();
    // Selecting everything makes the typed 7 replace the 2 in the field; otherwise the digit would
    // be added to it.
    typed->selectAll();
    QTest::keyClicks(typed, QStringLiteral("7"));
    QTest::keyClick(typed, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return w.quantityOf("p1") == 7.0; }));
    w.settle();
    typed->clearFocus();
    // The quantity is set to 1 through the page's own event rather than by typing, so that the
    // next press of minus goes from 1 to 0 and meets the edge where a line ends.
    w.f.add(ProductImportDraftQuantityChanged{w.f.state().rows.front(), 1.0});
    ASSERT_TRUE(waitUntil([&] { return w.quantityOf("p1") == 1.0; }));
    w.settle();
    press(w.cell<ProductImportQuantityCell>("quantity_", "p1")->minusButton());
    // -1 is the answer for a product without a line, and quantityOf gives it only once the stored
    // document and the page's rows both lack the line.
    ASSERT_TRUE(waitUntil([&] { return w.quantityOf("p1") == -1; })) << "stepping below 1 removes the line";
}

TEST(ProductImportDraftPage, APriceAppliedToAllAndAMarkupGivingTheRetailPrice) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    // Two lines are needed, so that the price typed for p1 can be seen to reach p2 as well.
    w.f.add(ProductImportDraftCardCreated{QStringLiteral("p1")});
    w.f.add(ProductImportDraftCardCreated{QStringLiteral("p2")});
    ASSERT_TRUE(w.f.waitFor([](const auto& s) { return s.receivingLineCount == 2; }));
    w.settle();
    auto* supply = w.editOf("supply_", "p1");
    ASSERT_NE(supply, nullptr);
    supply->setFocus();
    supply->selectAll();
    QTest::keyClicks(supply, QStringLiteral("1000"));
    auto* cell = w.cell<ProductImportNumberCell>("supply_", "p1");
    // The button that applies a price to all lines appears after typing, so it is awaited before
    // it can be pressed.
    ASSERT_TRUE(waitUntil([&] { return cell->applyToAllShown(); }));
    // The button acts on the press, before the field loses the focus.
    QTest::mousePress(cell->applyToAll(), Qt::LeftButton, {}, cell->applyToAll()->rect().center());
    auto supplied = [](const ProductImportLineEntity& l) { return l.supplyPrice == 1000.0; };
    // Both lines must carry 1000, although only the cell of p1 was typed into.
    ASSERT_TRUE(waitUntil([&] { return w.shows("p1", supplied) && w.shows("p2", supplied); }));
    supply->clearFocus();
    w.settle();
    auto* markup = w.editOf("markup_", "p1");
    ASSERT_NE(markup, nullptr);
    EXPECT_FALSE(markup->isReadOnly());
    markup->setFocus();
    markup->selectAll();
    QTest::keyClicks(markup, QStringLiteral("25"));
    QTest::keyClick(markup, Qt::Key_Return);
    // The markup is a percentage on the supply price: 1000 with 25 typed gives 1000 * 1.25 = 1250.
    ASSERT_TRUE(waitUntil([&] { return w.shows("p1", [](const auto& l) { return l.retailPrice == 1250.0; }); }));
    EXPECT_TRUE(w.f.failures().empty());
}

// What a quantity or supply-price cell holds reaches the document only as the number typed, within
// the field's range and from zero (below it a quantity takes the line away, and the grid takes no
// sign). Anything else, a letter among the digits, a minus, a number beyond the range (an infinity
// among them), is refused with a notice that says why, the cell shows the stored value again, and
// the accepted stock stays what was really received.
TEST(ProductImportDraftPage, ANumberCellTakesOnlyANumberWithinItsRange) {
    Localization::initialize(QStringLiteral("en"));
    for (const auto& c : numberFieldCases()) {
        SCOPED_TRACE(c.name);
        // A new window, document and database for each case, so a value accepted in one case
        // cannot pass for the result of the next.
        PageWindow w;
        w.f.add(ProductImportDraftCardCreated{QStringLiteral("p1")});
        ASSERT_TRUE(w.f.waitFor([](const auto& s) { return s.receivingLineCount == 1; }));
        w.settle();
        // A refused supply price must leave this value as it is. It is kept as an optional, so a
        // line without a price is compared correctly too.
        const std::optional<double> supplyBefore = w.f.lines().front().supplyPrice;
        // Holds the number when the case's text is one the field accepts from zero upwards, and is
        // empty when it must be refused. Each step below branches on it, so one table serves both
        // outcomes.
        const auto taken = takenFrom(c, 0);
        const QString refusal = refusalTextFrom(c, 0);
        // True once a notice with exactly the expected text is in the window, so a refusal given
        // for another reason does not count.
        const auto refused = [&] {
            for (auto* bar : w.window->findChildren<AppFlashBar*>())
                if (bar->message() == refusal) return true;
            return false;
        };
        // The text typed into the cell; Enter commits it.
        const auto commit = [&](FormattedLineEdit* edit) {
            ASSERT_NE(edit, nullptr);
            // The quantity and the supply price are refused with the same text. Notices still
            // shown are dismissed first, so that the one found afterwards belongs to this commit.
            for (auto* bar : w.window->findChildren<AppFlashBar*>()) bar->dismiss();
            typeCase(edit, c.text);
            QTest::keyClick(edit, Qt::Key_Return);
        };
        commit(w.cell<ProductImportQuantityCell>("quantity_", "p1")->stepper()->edit());
        if (taken) {
            // quantityOf compares the database with the page, so the accepted number must have
            // reached both.
            ASSERT_TRUE(waitUntil([&] { return w.quantityOf("p1") == *taken; }));
        } else {
            ASSERT_TRUE(waitUntil(refused));
            w.settle();
            // The card was added with a quantity of 1, and a refused text must leave that 1 both
            // in the document and in the cell.
            EXPECT_EQ(w.quantityOf("p1"), 1.0);
            EXPECT_EQ(w.cell<ProductImportQuantityCell>("quantity_", "p1")->stepper()->edit()->text(), QStringLiteral("1"));
        }
        w.settle();
        commit(w.editOf("supply_", "p1"));
        if (taken) {
            ASSERT_TRUE(waitUntil([&] { return w.shows("p1", [&](const auto& l) { return l.supplyPrice == *taken; }); }));
        } else {
            ASSERT_TRUE(waitUntil(refused));
            w.settle();
            // Read after settling, so that a late write of the refused text would show here.
            EXPECT_EQ(w.f.lines().front().supplyPrice, supplyBefore);
        }
        w.settle();
        // Accepting turns the lines into stock, which is the last place where a wrongly read
        // quantity would do harm, so the test follows the number that far.
        w.f.add(ProductImportDraftAcceptRequested{});
        ASSERT_TRUE(w.f.waitFor([](const auto& s) { return !s.isDraft(); }));
        const auto received = runSync(w.f.t.db->dao<ProductDao>().get(QStringLiteral("p1")));
        ASSERT_TRUE(received);
        ASSERT_EQ(received->shopStocks().size(), 1u);
        // The stock received is the number typed, or the 1 the line started with when the text was
        // refused.
        EXPECT_EQ(received->shopStocks()[0].totalActiveMeasurementValue, taken.value_or(1.0));
    }
}

TEST(ProductImportDraftPage, TheColumnsDialogHidesAColumnAndKeepsTheChoice) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    // The column has to be there first, or its absence at the end would say nothing about the
    // dialog.
    ASSERT_NE(w.cell("supply_", "p1"), nullptr);
    press(w.page->table()->columnsButton());
    ProductImportColumnsDialog* dialog = nullptr;
    // The search is repeated until the dialog has opened, and the assignment inside the condition
    // keeps the pointer it found.
    ASSERT_TRUE(waitUntil([&] { return (dialog = anywhere<ProductImportColumnsDialog>(QStringLiteral("productImportColumnsDialog"))); }));
    // Apply is enabled only while the choice differs from the one in force. That is why two
    // clicks, which bring the box back to where it was, leave it disabled, and a third enables it.
    EXPECT_TRUE(dialog->applyButton()->params().isDisabled);
    auto* supply = dialog->checkOf(ProductImportColumn::supplyPrice);
    supply->click();
    supply->click();
    EXPECT_TRUE(dialog->applyButton()->params().isDisabled) << "unchecked and checked again: nothing to apply";
    supply->click();
    EXPECT_FALSE(dialog->applyButton()->params().isDisabled);
    press(dialog->applyButton());
    ASSERT_TRUE(waitUntil([&] { return w.f.state().hiddenColumns == ProductImportColumns{ProductImportColumn::supplyPrice}; }));
    w.settle();
    // The hidden column's cell is gone from the table, while the neighbouring price column is
    // still built.
    EXPECT_EQ(w.cell("supply_", "p1"), nullptr);
    EXPECT_NE(w.cell("retail_", "p1"), nullptr);
    // The choice is also read back from the repository, since the page's state alone would not
    // show that it was kept.
    EXPECT_EQ(runSync(w.f.repo->getHiddenColumns()), ProductImportColumns{ProductImportColumn::supplyPrice});
}

TEST(ProductImportDraftPage, AcceptingAsksWithTheSummaryThenLeavesWithTheResult) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    // A draft without lines cannot be accepted; the card added next is what enables the button.
    EXPECT_TRUE(w.page->acceptButton()->params().isDisabled) << "nothing to receive yet";
    w.f.add(ProductImportDraftCardCreated{QStringLiteral("p1")});
    ASSERT_TRUE(w.f.waitFor([](const auto& s) { return s.receivingLineCount == 1; }));
    w.settle();
    press(w.page->acceptButton());
    ProductImportAcceptDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = anywhere<ProductImportAcceptDialog>(QStringLiteral("productImportAcceptDialog"))); }));
    // The page leaves only after this answer: opening the dialog accepts nothing by itself.
    press(dialog->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return !w.backs.empty(); }));
    EXPECT_EQ(w.backs, std::vector<bool>{true});
    // The document itself must have stopped being a draft; leaving the page with true is not
    // enough.
    EXPECT_TRUE(w.f.waitFor([](const auto& s) { return !s.isDraft(); }));
}

TEST(ProductImportDraftPage, TheHeaderSheetRenamesTheDraft) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    press(w.page->findChild<QWidget*>(QStringLiteral("product-import-edit-header")));
    ProductImportInfoSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The sheet is drawn inside the page's window and not as a window of its own, so it is
        // looked for by type among the window's children.
        for (auto* child : w.window->findChildren<QWidget*>())
            if ((sheet = dynamic_cast<ProductImportInfoSheet*>(child))) return true;
        return false;
    }));
    auto* name = sheet->nameField()->lineEdit();
    name->setFocus();
    name->selectAll();
    // The spaces around the name are typed on purpose: the document must be saved under the name
    // without them.
    QTest::keyClicks(name, QStringLiteral("  Morning delivery "));
    // The button's state follows the text with a delay, and a click on it while disabled would do
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return !sheet->submitButton()->params().isDisabled; }));
    QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(w.f.waitFor([](const auto& s) { return s.document.name == QStringLiteral("Morning delivery"); }));
    w.settle();
    // The label in the page's header must follow the saved document, not just the state behind it.
    EXPECT_EQ(w.page->findChild<QLabel*>(QStringLiteral("productImportDraftName"))->text(), QStringLiteral("Morning delivery"));
}

TEST(ProductImportDraftPage, TabsAndTheStatisticsToggleChangeWhatIsShown) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    // Only p2 gets a line, so the tab of lines to import must show exactly one row, while the tab
    // of all products has more.
    w.f.add(ProductImportDraftCardCreated{QStringLiteral("p2")});
    ASSERT_TRUE(w.f.waitFor([](const auto& s) { return s.receivingLineCount == 1; }));
    w.settle();
    ASSERT_TRUE(w.page->statistics()->isVisible());
    press(w.page->findChild<QWidget*>(QStringLiteral("product-import-statistics-toggle")));
    ASSERT_TRUE(waitUntil([&] { return !w.page->statistics()->isVisible(); }));
    auto* tabs = w.page->findChild<PageTabSelection*>(QStringLiteral("product-import-tabs"));
    ASSERT_NE(tabs, nullptr);
    // The second tab, at index 1, is the one that shows the lines to import.
    press(tabs->tabWidgets().at(1));
    // The tab changes before its rows have been read, so the end of loading is awaited together
    // with it.
    ASSERT_TRUE(w.f.waitFor([](const auto& s) { return s.tab == ProductImportDraftTab::toImport && !s.isLoading; }));
    w.settle();
    EXPECT_EQ(w.page->table()->rowCount(), 1);
    EXPECT_NE(w.cell("row_", "p2"), nullptr);
}

// A receipt line's supply price in Russian, Uzbek and English: a comma and a point alike before
// the fraction; Enter stores the number typed, and the cell draws it with the language's
// separator. What is no number is said with the reason every field gives and stores nothing.
// Before, a comma was no number here.
TEST(ProductImportDraftPage, ASupplyPriceTakesACommaAndAPointAlikeInEveryLanguage) {
    for (const auto& [language, separator] : decimalLanguages()) {
        // Initialized before the window is built, because the widgets take their texts and the
        // decimal separator from the current language.
        Localization::initialize(QString::fromLatin1(language));
        for (const auto& c : decimalCases()) {
            SCOPED_TRACE(std::string(language) + ": " + c.typed);
            PageWindow w;
            w.f.add(ProductImportDraftCardCreated{QStringLiteral("p1")});
            ASSERT_TRUE(w.f.waitFor([](const auto& s) { return s.receivingLineCount == 1; }));
            w.settle();
            const std::optional<double> before = w.f.lines().front().supplyPrice;
            FormattedLineEdit* edit = w.editOf("supply_", "p1");
            ASSERT_NE(edit, nullptr);
            // The same texts are typed in every language, so a comma must be read in English and a
            // point in Russian just as the language's own separator is.
            typeCase(edit, QString::fromUtf8(c.typed));
            QTest::keyClick(edit, Qt::Key_Return);
            if (const auto taken = takenFrom(c, 0)) {
                ASSERT_TRUE(waitUntil([&] { return w.shows("p1", [&](const auto& l) { return l.supplyPrice == *taken; }); }));
                w.settle();
                // The cell may contain only the language's separator. Where that is the comma no
                // point may appear, and the other way round, whichever of the two was typed.
                const QChar other = separator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
                EXPECT_FALSE(w.editOf("supply_", "p1")->text().contains(other)) << w.editOf("supply_", "p1")->text().toStdString();
                continue;
            }
            // The expected text is looked up in the language of this round, so a notice left in
            // another language fails.
            const QString refusal = l10n(refusalFrom(c, 0));
            ASSERT_TRUE(waitUntil([&] {
                for (auto* bar : w.window->findChildren<AppFlashBar*>())
                    if (bar->message() == refusal) return true;
                return false;
            }));
            w.settle();
            EXPECT_EQ(w.f.lines().front().supplyPrice, before);
        }
    }
    // The language is set for the whole process, so the loop's last choice is replaced by a fixed
    // one at the end.
    Localization::initialize(QStringLiteral("ru"));
}

// The accepted document's supply price bound typed with the table of texts an amount field
// meets: Apply filters by the number typed; any other text stays as typed, is said, and Apply
// filters by nothing of it.
TEST(ProductImportDraftPage, ASupplyPriceBoundIsTheNumberTypedOrSaysWhyNot) {
    Localization::initialize(QStringLiteral("en"));
    for (const auto& c : numberFieldCases()) {
        SCOPED_TRACE(c.name);
        PageWindow w;
        const QString id = w.f.state().document.id;
        // The repository is used directly because this test is about the accepted document's
        // filters; adding and accepting on the page have tests of their own.
        runSync(w.f.repo->addCard(id, QStringLiteral("p1")));
        ASSERT_TRUE(runSync(w.f.repo->acceptDraft(id)));
        ASSERT_TRUE(w.f.waitFor([](const auto& s) { return !s.isDraft() && !s.isLoading; }));
        w.settle();
        press(w.page->findChild<QWidget*>(QStringLiteral("product-import-filters")));
        auto* from = w.page->findChild<CustomTextField*>(QStringLiteral("product-import-filter-sum-from"));
        // The filter field exists from the start but is hidden until the filters are opened, so
        // finding it is not enough before typing.
        ASSERT_TRUE(waitUntil([&] { return from->isVisible(); }));
        // No Enter follows: the text stays in the field, and Apply is what reads it.
        typeCase(from->lineEdit(), c.text);
        press(w.page->findChild<QWidget*>(QStringLiteral("product-import-filter-apply")));
        if (const auto taken = takenFrom(c, 0)) {
            // Two optionals are compared, so a case with a number passes only when the state holds
            // that same number.
            ASSERT_TRUE(w.f.waitFor([&](const auto& s) { return s.supplyPriceFrom == taken; }));
            continue;
        }
        const QString refusal = refusalTextFrom(c, 0);
        ASSERT_TRUE(waitUntil([&] {
            for (auto* bar : w.window->findChildren<AppFlashBar*>())
                if (bar->message() == refusal) return true;
            return false;
        }));
        w.settle();
        // Checked after settling, so that a bound applied together with the refusal would be seen.
        EXPECT_FALSE(w.f.state().supplyPriceFrom) << "nothing applied";
    }
}

TEST(ProductImportDraftPage, AnAcceptedDocumentFiltersItsLinesBySupplyPrice) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    const QString id = w.f.state().document.id;
    // Two lines on different sides of 50, so the bound typed later must leave exactly one.
    for (const char* product : {"p1", "p2"}) runSync(w.f.repo->addCard(id, QString::fromLatin1(product)));
    ASSERT_TRUE(runSync(w.f.repo->acceptDraft(id)));
    ASSERT_TRUE(w.f.waitFor([](const auto& s) { return !s.isDraft() && !s.isLoading && s.rows.size() == 2; }));
    w.settle();
    EXPECT_EQ(w.cell("supply_", "p1"), nullptr) << "an accepted document's cells are texts";
    press(w.page->findChild<QWidget*>(QStringLiteral("product-import-filters")));
    auto* from = w.page->findChild<CustomTextField*>(QStringLiteral("product-import-filter-sum-from"));
    ASSERT_TRUE(waitUntil([&] { return from->isVisible(); }));
    auto* apply = dynamic_cast<CustomButton*>(w.page->findChild<QWidget*>(QStringLiteral("product-import-filter-apply")));
    auto* reset = dynamic_cast<CustomButton*>(w.page->findChild<QWidget*>(QStringLiteral("product-import-filter-reset")));
    ASSERT_TRUE(apply && reset);
    // Apply is disabled while the fields show the bounds in force, and Reset while there is
    // nothing to clear. Typing 50 makes a difference for both.
    EXPECT_TRUE(apply->params().isDisabled && reset->params().isDisabled) << "nothing typed, nothing applied";
    from->lineEdit()->setFocus();
    QTest::keyClicks(from->lineEdit(), QStringLiteral("50"));
    EXPECT_FALSE(apply->params().isDisabled);
    EXPECT_FALSE(reset->params().isDisabled);
    press(apply);
    // The bound, the end of loading and the single row are awaited as one condition, because the
    // new bound can be in the state while the old rows are still there.
    ASSERT_TRUE(w.f.waitFor([](const auto& s) { return s.supplyPriceFrom == 50.0 && !s.isLoading && s.rows.size() == 1; }));
    EXPECT_EQ(w.f.state().rows.front().productId, QStringLiteral("p1"));
    w.settle();
    EXPECT_TRUE(apply->params().isDisabled) << "the typed bounds are the applied ones";
    // The field keeps its text after Apply, so the user can see which bound is in force.
    EXPECT_EQ(from->text(), QStringLiteral("50"));
    press(reset);
    // Reset must do both: drop the bound, which brings the second line back, and empty the field,
    // which is checked below.
    ASSERT_TRUE(w.f.waitFor([](const auto& s) { return !s.supplyPriceFrom && !s.isLoading && s.rows.size() == 2; }));
    w.settle();
    EXPECT_TRUE(from->text().isEmpty());
    EXPECT_TRUE(reset->params().isDisabled);
}

TEST(ProductImportDraftPage, EachNoticeIsShownOnce) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    // There is no line in this new draft to give a price to, so the request is refused and the
    // page shows a notice.
    w.f.add(ProductImportDraftRetailPriceAppliedToAll{5.0});
    ASSERT_TRUE(waitUntil([&] { return w.page->shownNotices() == 1; }));
    // The same event gives the same notice again, and it must be shown again: equal notices are
    // not taken for one.
    w.f.add(ProductImportDraftRetailPriceAppliedToAll{5.0});
    ASSERT_TRUE(waitUntil([&] { return w.page->shownNotices() == 2; }));
    w.settle();
    // After settling the count is still 2, so a later redraw of the page does not show the last
    // notice once more.
    EXPECT_EQ(w.page->shownNotices(), 2);
    // The page keeps the notice's key, not its translated text, so this check does not depend on
    // the language.
    EXPECT_EQ(w.page->lastNotice(), QStringLiteral("PRODUCT_IMPORT_SAVE_REFUSED"));
}

// The price tags of an accepted receipt: its products, in its shop, printed on the label queue
// of the test's own CUPS scheduler through the session's price-tag dialog.
TEST(ProductImportDraftPage, PriceTagsOfAReceiptReachTheLabelQueue) {
    Localization::initialize(QStringLiteral("en"));
    TestCupsServer server;
    // Without CUPS on the machine the test is skipped; a scheduler that is installed but does not
    // start is a failure.
    if (!server.installed()) GTEST_SKIP() << server.problem().toStdString();
    ASSERT_TRUE(server.running()) << server.problem().toStdString();
    // The tags are checked by reading the barcodes off the printed pages, which this tool does.
    if (!hasTool("zbarimg")) GTEST_SKIP() << "zbarimg is not installed (zbar-tools)";
    server.addQueue(QStringLiteral("labels"), QStringLiteral("Label printer"), /*isDefault=*/true);
    // Declared before the locator and the printer built over it, so it is destroyed after them.
    CupsPrintService cups;
    ServiceLocator locator;
    locator.registerSingleton<PriceTagRepository>(std::make_shared<MemoryPriceTagTemplates>(std::vector{shelfTemplate()}));
    locator.registerSingleton<PriceTagChoices>(std::make_shared<MemoryPriceTagChoices>());
    // The queue is answered in advance, so that no choice of a printer has to be made during the
    // test.
    locator.registerSingleton(std::make_shared<PriceTagPrinter>(
        cups, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("labels"); }));
    auto printing = productImportPriceTagPrinting(locator);
    ASSERT_TRUE(printing);

    // A document of two products with shelf barcodes, accepted.
    PageWindow w(smallWindow, std::nullopt, [&](ProductImportDraftPageSeams& s) { s.printPriceTags = printing; });
    // Added after the page was built, with real thirteen-digit barcodes, because the tags must
    // carry codes that a reader can decode.
    putProducts(*w.f.t.db, {good("t1", "Tea", "4780000000014", product_types::product, {}, 12500),
                            good("t2", "Cheese", "4780000000021", product_types::product, {}, 30000)});
    const QString id = w.f.state().document.id;
    // The outcome is checked here so that a product the document did not take fails at this line
    // and not later at the printer.
    ASSERT_EQ(runSync(w.f.repo->addCard(id, QStringLiteral("t1"))).outcome, ProductImportScanOutcome::added);
    ASSERT_EQ(runSync(w.f.repo->addCard(id, QStringLiteral("t2"))).outcome, ProductImportScanOutcome::added);
    ASSERT_TRUE(runSync(w.f.repo->acceptDraft(id)));
    ASSERT_TRUE(w.f.waitFor([](const auto& s) { return !s.isDraft() && !s.isLoading && s.rows.size() == 2; }));
    w.settle();
    press(w.page->findChild<QWidget*>(QStringLiteral("product-import-price-tags")));
    PriceTagPrintDialog* dialog = nullptr;
    // The dialog may be a window of its own or a child of one, so both are tried, by type and
    // without relying on an object name.
    ASSERT_TRUE(waitUntil([&] {
        for (auto* top : QApplication::topLevelWidgets()) {
            if ((dialog = dynamic_cast<PriceTagPrintDialog*>(top))) return true;
            for (auto* child : top->findChildren<QWidget*>())
                if ((dialog = dynamic_cast<PriceTagPrintDialog*>(child))) return true;
        }
        return false;
    }));
    // The dialog loads the list of templates and then the chosen template. Printing waits until
    // both are there and a template is selected.
    ASSERT_TRUE(waitUntil([&] {
        const auto& s = dialog->controller().state();
        return !s.isLoadingTemplates() && !s.isLoadingTemplate && s.selected.has_value();
    }));
    QTest::mouseClick(dialog->printAllButton(), Qt::LeftButton);
    // Blocks until the scheduler has written the job of this queue, so what is examined is what a
    // printer would have received.
    const QByteArray pdf = server.waitForOutput(QStringLiteral("labels"));
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    const QStringList codes = pdfBarcodes(pdf);
    // Exactly one tag for each product: a count of 0 would be a missing tag and 2 a repeated one.
    EXPECT_EQ(codes.count(QStringLiteral("4780000000014")), 1) << codes.join('|').toStdString();
    EXPECT_EQ(codes.count(QStringLiteral("4780000000021")), 1) << codes.join('|').toStdString();
    server.removeQueue(QStringLiteral("labels"));
}

// What the product card's sheets reach of a session: the settings, the queue, and the fake back
// office on loopback that answers the registry and the card's creation.
struct CardSessionParts {
    BackOfficeApi api;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<KeyValueStore> kv;
    InMemorySecureStore secure;
    ServiceLocator locator;

    // Fills the locator, and must run after the page's fixture exists, because it uses its
    // database, and before the first unknown code is scanned, because the card sheets take their
    // services from the locator at that moment.
    void serve(DraftFixture& f) {
        // The registry answers with an empty list, so it offers no ready product and the user has
        // to fill in the card.
        api.server.json("GET", QStringLiteral("/v2/gs1-product"), {{"products", Json::array()}});
        // The id the back office gives to the new card. The document's line must carry this id, so
        // the tests look for "srv-new".
        api.server.json("POST", QStringLiteral("/v2/product"), {{"id", "srv-new"}});
        HttpClientOptions options;
        options.defaultHeaders = {{"Authorization", "Bearer access-1"}};
        http = std::make_unique<HttpClient>(options);
        // The local storage table is prepared before the key-value store and the settings are
        // built on it.
        runSync(f.t.db->dao<LocalStorageDao>().initialize());
        kv = std::make_unique<KeyValueStore>(f.t.db->dao<LocalStorageDao>());
        std::shared_ptr<LocalStorage> storage = runSync(LocalStorage::create(*kv, secure));
        runSync(storage->setCompanyId(QStringLiteral("c1")));
        runSync(storage->setUserId(QStringLiteral("U1")));
        // The create sheet needs a unit to choose. One default unit is stored, and the test waits
        // for it to appear in the sheet's list.
        MeasurementUnitSnapshot pcs;
        pcs.id = QStringLiteral("unit-pcs");
        pcs.name = QStringLiteral("Piece");
        pcs.shortName = QStringLiteral("pcs");
        pcs.isDefault = true;
        runSync(f.t.db->dao<MeasurementUnitDao>().putAll({pcs}));
        // The fixture owns the database, so the shared pointer gets a deleter that does nothing;
        // with the default one the locator would delete it a second time. The outbound intents
        // below are registered in the same way.
        locator.registerSingleton(std::shared_ptr<MarvoSqliteDatabase>(f.t.db.get(), [](MarvoSqliteDatabase*) {}));
        locator.registerSingleton(storage);
        locator.registerSingleton(std::shared_ptr<OutboundIntentService>(&f.intents, [](OutboundIntentService*) {}));
        locator.registerSingleton(std::make_shared<ProductsApiClient>(*http, api.urls.baseUrlFor()));
        locator.registerSingleton(std::make_shared<FilesApiClient>(*http, api.urls.baseUrlFor()));
    }
};

// Finds a widget by type alone, and only while it is visible. A sheet that is hidden or not yet
// shown does not count, so the same call serves to wait for a sheet to open and, negated, for it
// to close.
template <typename T>
T* shownAnywhere() {
    for (auto* top : QApplication::topLevelWidgets()) {
        if (auto* self = dynamic_cast<T*>(top); self && self->isVisible()) return self;
        for (auto* child : top->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<T*>(child); found && found->isVisible()) return found;
    }
    return nullptr;
}

// A code the store lacks, scanned on the document page: the unknown-barcode dialog, the product
// card's create sheet filled in and confirmed, the card made on the back office, and its line in
// the document, all through the session's own sheets.
TEST(ProductImportDraftPage, ACardCreatedForAnUnknownScannedCodeIsReceivedInTheDocument) {
    Localization::initialize(QStringLiteral("en"));
    const QString code = QStringLiteral("4780000000999");
    // Shared because the seams below keep copies of it, and it is created before the page since
    // those seams are handed to the page's constructor.
    auto parts = std::make_shared<CardSessionParts>();
    PageWindow w(
        smallWindow, std::nullopt,
        [parts](ProductImportDraftPageSeams& seams) {
            // The user may create cards. The right to edit is not set, so the dialog must not
            // offer to link the code.
            seams.cardAccess = [] { return productImportCardAccess({.productCreate = true, .quickCreate = true, .gs1 = true}); };
            seams.offerCard = [parts](QWidget* context, QString barcode, ProductImportCardAccess access, QString shopId,
                                      std::function<void(QString)> onProduct) {
                // The sheets are put together when a code is offered, not when the page is built,
                // so the services that serve() registers afterwards are found.
                return productImportCardOffer(productImportCardSheets(parts->locator))(context, std::move(barcode), access,
                                                                                  std::move(shopId), std::move(onProduct));
            };
        },
        {{"catalog-operations", true}, {"product-create", true}});
    // Comes after the page, whose database it needs, and before the scan, which leads to the first
    // use of the locator.
    parts->serve(w.f);

    press(w.page->findChild<QWidget*>(QStringLiteral("product-import-scan-toggle")));
    auto* scan = w.page->searchField()->scanEdit();
    ASSERT_TRUE(waitUntil([&] { return scan->hasFocus(); }));
    QTest::keyClicks(scan, code);
    QTest::keyClick(scan, Qt::Key_Return);
    UnknownBarcodeDialog* dialog = nullptr;
    // The dialog first looks the code up in the registry. The test goes on only when that has
    // ended.
    ASSERT_TRUE(waitUntil([&] { return (dialog = shownAnywhere<UnknownBarcodeDialog>()) && !dialog->lookingUp(); }));
    EXPECT_TRUE(!dialog->linkButton() || !dialog->linkButton()->isVisibleTo(dialog)) << "the user may not link a code to a card";
    press(dialog->createButton());
    product_card::CreateProductSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = shownAnywhere<product_card::CreateProductSheet>();
        auto* modal = sheet ? w.window->findChild<ModalSheet*>() : nullptr;
        // The sheet slides in, and a press aimed at a moving button could miss it, so the panel
        // must have reached its final place. The unit list is read separately and must have an
        // entry before the card can be confirmed.
        return modal && modal->panel()->geometry() == modal->panelTarget() && sheet->unitBox()->count() > 0;
    }, 10000));
    // The scanned code is carried through the dialog into the sheet, so the user does not type it
    // again.
    EXPECT_EQ(sheet->barcodeField()->lineEdit()->text(), code);
    // Makes the page's window the active one again, so that the fields of the sheet inside it can
    // take the focus and the keys.
    QApplication::setActiveWindow(w.window.get());
    QTest::keyClicks(sheet->nameField()->lineEdit(), QStringLiteral("Lemon tea"));
    QTest::keyClicks(sheet->supplyField()->lineEdit(), QStringLiteral("12000"));
    QTest::keyClicks(sheet->retailField()->lineEdit(), QStringLiteral("15000"));
    press(sheet->createButton());

    // One line with a quantity of 1, as if the code had been known when it was scanned. On failure
    // the page's last notice and the number of creation requests tell whether the card or the line
    // went wrong.
    ASSERT_TRUE(w.f.waitFor([](const auto& s) { return s.receivingLineCount == 1 && s.totalQuantity == 1; }))
        << w.page->lastNotice().toStdString() << " posts " << parts->api.server.hits(QStringLiteral("/v2/product"));
    EXPECT_EQ(w.quantityOf("srv-new"), 1.0);
    // Exactly one request: a repeated one would make a second card for the same code.
    ASSERT_EQ(parts->api.server.hits(QStringLiteral("/v2/product")), 1);
    const Json body = parts->api.server.requests(QStringLiteral("/v2/product")).front().json();
    EXPECT_EQ(body["barcode"], code.toStdString());
    EXPECT_EQ(body["name"], "Lemon tea");
    // Both the dialog and the sheet over the page must close by themselves once the card is
    // received.
    ASSERT_TRUE(waitUntil([&] { return !shownAnywhere<UnknownBarcodeDialog>() && !w.window->findChild<ModalSheet*>(); }))
        << "the flow ends with the card";
    ASSERT_TRUE(waitUntil([&] {
        auto* cell = w.cell("quantity_", "srv-new");
        return cell && cell->isVisible();
    })) << "the new card's line is in the table";
    EXPECT_TRUE(waitUntil([&] { return scan->hasFocus(); })) << "the scanner goes on into the scan field";
}

// A code linked from the document page to a card: the link sheet offers no service or kit card (a
// receipt never takes them in, and the code would stay on a card the receipt refuses); the card
// picked gets the code on the back office and its line in the document.
TEST(ProductImportDraftPage, AnUnknownCodeIsLinkedOnlyToACardTheReceiptTakesIn) {
    Localization::initialize(QStringLiteral("en"));
    const QString code = QStringLiteral("4780000000777");
    auto parts = std::make_shared<CardSessionParts>();
    PageWindow w(
        smallWindow, std::nullopt,
        [parts](ProductImportDraftPageSeams& seams) {
            seams.cardAccess = [] {
                // The user may edit cards, additional barcodes are on and the till is online,
                // which together allow linking. The right to create is not set.
                return productImportCardAccess({.productEdit = true, .multipleBarcodes = true, .online = true, .quickCreate = true, .gs1 = true});
            };
            seams.offerCard = [parts](QWidget* context, QString barcode, ProductImportCardAccess access, QString shopId,
                                      std::function<void(QString)> onProduct) {
                return productImportCardOffer(productImportCardSheets(parts->locator))(context, std::move(barcode), access,
                                                                                        std::move(shopId), std::move(onProduct));
            };
        },
        {{"catalog-operations", true}, {"product-edit", true}});
    parts->serve(w.f);
    // Linking posts to its own address, which serve() does not answer, so the reply is added for
    // this test.
    parts->api.server.json("POST", QStringLiteral("/v2/product/additional-barcode"), {{"message", "ok"}});
    // A kit whose name also begins with "egg", so that the search has something it must leave out.
    putProducts(*w.f.t.db, {good("k1", "Egg box", "777", product_types::kit)});

    press(w.page->findChild<QWidget*>(QStringLiteral("product-import-scan-toggle")));
    auto* scan = w.page->searchField()->scanEdit();
    ASSERT_TRUE(waitUntil([&] { return scan->hasFocus(); }));
    QTest::keyClicks(scan, code);
    QTest::keyClick(scan, Qt::Key_Return);
    UnknownBarcodeDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = shownAnywhere<UnknownBarcodeDialog>()) && !dialog->lookingUp(); }));
    press(dialog->linkButton());
    product_card::LinkBarcodeSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = shownAnywhere<product_card::LinkBarcodeSheet>();
        auto* modal = sheet ? w.window->findChild<ModalSheet*>() : nullptr;
        // The press on a tile needs the sheet at rest, so the end of its slide is awaited here
        // too.
        return modal && modal->panel()->geometry() == modal->panelTarget();
    }, 10000));
    QApplication::setActiveWindow(w.window.get());
    sheet->searchField()->lineEdit()->setFocus();
    QTest::keyClicks(sheet->searchField()->lineEdit(), QStringLiteral("egg"));
    // The results must belong to the full query: after "e" or "eg" an earlier list may still be
    // shown. The first tile must also be visible, since it is pressed next.
    ASSERT_TRUE(waitUntil([&] {
        const auto& s = sheet->controller().state();
        return s.query == QStringLiteral("egg") && !s.loading && !sheet->tiles().empty() &&
               sheet->tiles().front()->isVisible();
    }, 10000));
    QStringList offered;
    for (const auto& product : sheet->controller().state().results) offered << product.name.value_or(QString());
    // The names are joined into one string, so an extra result fails the check and is named in the
    // message.
    EXPECT_EQ(offered.join(u'|').toStdString(), "Eggplant") << "neither the delivery service nor the kit";
    press(sheet->tiles().front());
    // The link button shows once the choice is drawn.
    ASSERT_TRUE(waitUntil([&] { return sheet->linkButton() && sheet->linkButton()->isVisible(); }, 10000));
    press(sheet->linkButton());
    ASSERT_TRUE(w.f.waitFor([](const auto& s) { return s.receivingLineCount == 1; })) << w.page->lastNotice().toStdString();
    // Eggplant is stored as m1, and its line holds the one unit that was scanned. The stored
    // document is read here, not the table.
    EXPECT_EQ(w.f.quantityOf(QStringLiteral("m1")), 1.0);
    ASSERT_EQ(parts->api.server.hits(QStringLiteral("/v2/product/additional-barcode")), 1);
    // The full scanned code is sent as the additional barcode of the card that was picked.
    EXPECT_EQ(parts->api.server.requests(QStringLiteral("/v2/product/additional-barcode")).front().json()["barcode"],
              code.toStdString());
    ASSERT_TRUE(waitUntil([&] { return !shownAnywhere<UnknownBarcodeDialog>() && !w.window->findChild<ModalSheet*>(); }));
}

// A table over a function of plain facts, with no window and no database. The rows start from
// everything allowed and then switch single facts off, so each row shows what one fact takes away.
TEST(ProductImportDraftPage, AnUnknownCodeLeadsToACardOnlyForAUserWhoMayMakeOrLinkOne) {
    using Facts = ProductImportCardFacts;
    struct Case {
        const char* what;
        // In order: the right to create, the right to edit, additional barcodes, being online,
        // quick creation and the registry. The rows give them by position, so a change of their
        // order in the type changes what the rows mean.
        Facts facts;
        // The first flag is creating a card and the second is linking a code. The third is true
        // only in rows where the registry and quick creation are both on and at least one of the
        // first two is allowed.
        ProductImportCardAccess expected;
    };
    const Facts all{true, true, true, true, true, true};
    const std::vector<Case> cases{
        {"may create and link", all, {true, true, true}},
        {"neither right, every flag on", {false, false, true, true, true, true}, {false, false, false}},
        {"edit only", {false, true, true, true, true, true}, {false, true, true}},
        {"edit only, additional barcodes off", {false, true, false, true, true, true}, {false, false, false}},
        {"edit only, offline", {false, true, true, false, true, true}, {false, false, false}},
        {"create, registry off", {true, false, false, true, true, false}, {true, false, false}},
        {"create, quick creation off", {true, false, false, true, false, true}, {true, false, false}},
    };
    for (const auto& c : cases) {
        // Names the row in the failure message, since the loop reports the same line for each of
        // them.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(productImportCardAccess(c.facts), c.expected);
    }
}

TEST(ProductImportDraftPage, ANewerScanReportReplacesTheShownOneForAFullTwoSeconds) {
    Localization::initialize(QStringLiteral("en"));
    // Created before the field, so that the report's timer runs on this clock and the test moves
    // time forward without waiting.
    VirtualTime time;
    ProductImportDraftSearchField field({}, {});
    field.resize(600, 56);
    field.show();
    auto* bar = field.reportBar();
    field.showReport(QStringLiteral("Apple"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->text(), QStringLiteral("+1 Apple"));
    // 1.5 seconds: the first report is still shown, and its two seconds would end half a second
    // after the next one appears.
    time.advance(std::chrono::milliseconds(1500));
    field.showReport(QStringLiteral("Banana"));
    EXPECT_EQ(bar->text(), QStringLiteral("+1 Banana"));
    // Now 3 seconds after the first report but only 1.5 after the second. A timer that was not
    // started anew would have hidden the bar by now.
    time.advance(std::chrono::milliseconds(1500));
    EXPECT_TRUE(bar->isVisible()) << "two seconds from the newer report, not from the first";
    // 2.1 seconds after the second report, just past its two seconds.
    time.advance(std::chrono::milliseconds(600));
    EXPECT_FALSE(bar->isVisible());
    // Without a name the report says that the product was not found, in the same bar.
    field.showReport(std::nullopt);
    EXPECT_TRUE(bar->text().endsWith(l10n("CATALOG_PRODUCT_NOT_FOUND")));
    EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents)) << "presses reach the field under it";
}

TEST(ProductImportDraftPage, TheColumnWidthsShareWhatIsLeftBetweenTheGrowingColumns) {
    const auto all = productImportShownColumns({});
    // The six widths add up to 1180, and the table needs 216 more around them, which gives 1396.
    EXPECT_EQ(productImportTableWidth({320, 150, 180, 110, 180, 240}), 1396.0);
    struct Case {
        double available;
        std::vector<double> widths;
    };
    // The first and the last column take up the difference. At 1600 the spare 204 is split into
    // 102 each, so 320 becomes 422 and 240 becomes 342. When space is short the first gives way
    // before the last: at 1318 it alone loses 78. At 1000 both stop at three quarters, 240 and
    // 180, and the table stays 1256 wide.
    const std::vector<Case> cases{
        {1600, {422, 150, 180, 110, 180, 342}},  // the spare 204 shared
        {1396, {320, 150, 180, 110, 180, 240}},  // the base widths exactly
        {1318, {242, 150, 180, 110, 180, 240}},  // the page at 1366: the product column gives up 78
        {1000, {240, 150, 180, 110, 180, 180}},  // never below three quarters; the rest scrolls
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.available);
        EXPECT_EQ(productImportColumnWidths(all, c.available), c.widths);
    }
    // Back from the widths to the whole: 1102 for the columns and 216 around them is exactly the
    // space that was given.
    EXPECT_EQ(productImportTableWidth(productImportColumnWidths(all, 1318)), 1318.0);
    // Six columns less the two hidden ones.
    EXPECT_EQ(productImportShownColumns({ProductImportColumn::markup, ProductImportColumn::supplier}).size(), 4u);
    // 80 with a markup of 50 percent is 120. The next line goes the other way: from 80 to 100 is a
    // markup of 25 percent.
    EXPECT_EQ(productImportPriceAt(80, 50, 0, 1), 120.0);
    EXPECT_EQ(productImportMarkup(80, 100, 1), 25.0);
    // A markup on a supply price of zero would be a division by zero, so there is no value instead
    // of a number.
    EXPECT_FALSE(productImportMarkup(0, 100, 1).has_value());
}

// The document's name, its shop's, the products' and the supplier's are drawn as typed.
TEST(ProductImportDraftScreens, theDocumentShowsEveryNameAsTyped) {
    // Each name is made with another index, so a failure shows which text and which place on the
    // page were drawn wrongly.
    const QString document = markupName(0, QStringLiteral("Receipt"));
    const QString shop = markupName(2, QStringLiteral("North"));
    const QString apple = markupName(1, QStringLiteral("Apple"));
    const QString banana = markupName(3, QStringLiteral("Banana"));
    const QString supplier = markupName(4, QStringLiteral("Farm"));
    forEachLanguageAndSize([&](QSize size, const QString& tail) {
        // Built anew in each round, because the widgets take their language and size when they are
        // made.
        PageWindow w(size);
        ShopSnapshot north = shopNamed(QStringLiteral("s1"));
        north.shop.name = shop;
        // The shop replaces the fixture's own under the same id s1, so the document that is
        // already open shows the new name.
        storeShops(*w.f.t.db, {north, shopNamed(QStringLiteral("s2"))});
        SupplierSnapshot farm;
        farm.id = QStringLiteral("sup1");
        farm.companyId = QStringLiteral("c1");
        farm.name = supplier;
        runSync(w.f.t.db->dao<SupplierDao>().putAll({farm}));
        // Stored under the ids the fixture already uses, which renames the products the page is
        // showing.
        putProducts(*w.f.t.db, {good("p1", apple, "111", product_types::product, {}, 100, 80, QStringLiteral("sup1")),
                                good("p2", banana, "222", product_types::product, {"999"}, 50, 40)});
        // The document gets its name through the header's own event, the one path by which a typed
        // name is saved.
        w.f.add(ProductImportDraftHeaderSaveRequested{document, QStringLiteral("s1")});
        w.f.add(ProductImportDraftCardCreated{QStringLiteral("p1")});
        w.f.add(ProductImportDraftCardCreated{QStringLiteral("p2")});
        // The name is awaited together with both lines, since the three requests end one after
        // another.
        ASSERT_TRUE(w.f.waitFor([&](const auto& s) { return s.receivingLineCount == 2 && s.document.name == document; }));
        w.settle();
        // Notices lie over the page and would cover some of the names that are examined next.
        for (auto* bar : w.window->findChildren<AppFlashBar*>()) bar->dismiss();
        w.page->searchField()->reportBar()->hide();  // the last add's report, shown for 2 seconds
        const QStringList problems = markupProblems(*w.window, {document, shop, apple, banana});
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        expectReadableAt(*w.window, size);
        // The picture is kept for the small window only; the checks above run at both sizes.
        if (size == smallWindow) saveScreen(*w.window, QStringLiteral("product_import_document_markup_") + tail);
    });
}

// The document page, the accepted page and their dialogs, readable in Russian and English at
// both till sizes.
TEST(ProductImportDraftScreens, everyDocumentScreenIsReadableInRussianAndEnglishAtBothTillSizes) {
    forEachLanguageAndSize([&](QSize size, const QString& tail) {
        PageWindow w(size);
        w.f.add(ProductImportDraftCardCreated{QStringLiteral("p1")});
        w.f.add(ProductImportDraftCardCreated{QStringLiteral("p2")});
        ASSERT_TRUE(w.f.waitFor([](const auto& s) { return s.receivingLineCount == 2; }));
        // Brings the page to rest, removes what is shown only for a moment, checks the texts at
        // the widget's own size and saves the picture. Language and size are part of the file's
        // name, so the rounds do not overwrite each other.
        auto shot = [&](QWidget& what, const QString& name) {
            w.settle();
            for (auto* bar : w.window->findChildren<AppFlashBar*>()) bar->dismiss();
            w.page->searchField()->reportBar()->hide();  // the last add's report, shown for 2 seconds
            expectReadableAt(what, what.size());
            saveScreen(what, name + u'_' + tail);
        };
        shot(*w.window, QStringLiteral("product_import_document"));
        // The scroll bar's maximum is 0 when the content is no wider than the view, so this holds
        // at both till sizes.
        EXPECT_EQ(w.page->table()->scrollArea()->horizontalScrollBar()->maximum(), 0)
            << "every column of the document in view, none sideways";
        press(w.page->acceptButton());
        ProductImportAcceptDialog* accept = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (accept = anywhere<ProductImportAcceptDialog>(QStringLiteral("productImportAcceptDialog"))); }));
        // The whole window of the dialog is taken, not just the dialog's own widget.
        shot(*accept->window(), QStringLiteral("product_import_accept_dialog"));
        // Cancelled, because the draft must still be open for the columns dialog that comes next.
        press(accept->cancelButton());
        press(w.page->table()->columnsButton());
        ProductImportColumnsDialog* columns = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (columns = anywhere<ProductImportColumnsDialog>(QStringLiteral("productImportColumnsDialog"))); }));
        shot(*columns->window(), QStringLiteral("product_import_columns_dialog"));
        // Closing may delete the dialog. The guarded pointer turns null in that case, so the wait
        // below can ask about it either way.
        QPointer<QWidget> shownColumns(columns);
        closeDialogOf(columns, 0);
        ASSERT_TRUE(waitUntil([&] { return !shownColumns || !shownColumns->isVisible(); }));
        ASSERT_TRUE(runSync(w.f.repo->acceptDraft(w.f.state().document.id)));
        ASSERT_TRUE(w.f.waitFor([](const auto& s) { return !s.isDraft() && !s.isLoading; }));
        // Opens the filters, so that the picture of the accepted page includes them.
        w.f.add(ProductImportDraftFiltersToggled{});
        shot(*w.window, QStringLiteral("product_import_accepted"));
        // The download under way, its share shown over the page until it is cancelled.
        w.f.exporter->holdAt = 0.4;
        press(w.page->findChild<QWidget*>(QStringLiteral("product-import-download")));
        ExportProgress* progress = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            progress = w.page->exportProgress();
            // The bar counts in thousandths, so the share of 0.4 stands at 400. Waiting for the
            // exact value makes the picture the same in each run.
            return progress && progress->isVisible() && progress->bar()->value() == 400;
        }));
        // (The page is busy with the download: no settling for an idle editor here.)
        for (int i = 0; i < 5; ++i) QTest::qWait(0);
        expectReadableAt(*progress->window(), progress->window()->size());
        saveScreen(*progress->window(), QStringLiteral("product_import_download_progress_") + tail);
        // The progress window may be deleted when it closes, so it is watched through a guarded
        // pointer.
        QPointer<ExportProgress> closing(progress);
        press(progress->findChild<QWidget*>(QStringLiteral("exportCancel")));
        ASSERT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));
        // The window closing is not the end of the download, so the download's own state is
        // awaited before the notices are read.
        ASSERT_TRUE(w.f.waitForFiles([](const auto& s) { return !s.isDownloading; }));
        // Other notices may have come earlier, so only the last one is checked: it must not report
        // a finished download.
        EXPECT_TRUE(w.f.effectsOf<ProductImportDraftNotice>().empty() ||
                    w.f.effectsOf<ProductImportDraftNotice>().back().key != QStringLiteral("PRODUCT_IMPORT_DOWNLOAD_SUCCESS"))
            << "a cancelled download saves nothing";
    });
}

}  // namespace
}  // namespace marvo::test::draft_page_ui_test
