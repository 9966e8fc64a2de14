// The catalogue page with real widgets over a real database file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPropertyAnimation>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "catalog_fixture.h"
#include "core/async/completer.h"
#include "catalog_ui.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/utils/extensions/format_number.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "features/catalog/presentation/catalog_filter_panel.h"
#include "features/catalog/presentation/catalog_page.h"
#include "features/catalog/presentation/catalog_table_model.h"
#include "features/catalog/presentation/product_description_view.h"
#include "features/catalog/presentation/product_details_sheet.h"
#include "features/catalog/presentation/table_settings_dialog.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/pagination/pagination_widget.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/multi_selectable_search.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "support/readable_text.h"
#include <QListWidget>
#include "support/screen_files.h"

namespace marvo {
namespace {

using namespace marvo::test;

// The steps share one window and build on one another: the price order left by the header clicks
// decides which rows the pages hold later, so moving a step changes the names expected after it.
TEST(CatalogPage, searchTabsSortPagesAndStatisticsDriveTheGrid) {
    Localization::initialize(QStringLiteral("en"));
    CatalogUi ui;
    ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));

    // The keys go to the inner line edit, because key events sent to the search bar around it
    // would not reach the text.
    auto* search = ui.find<PageSearchBar>(QStringLiteral("catalogSearch"))->field()->lineEdit();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("an"));
    ASSERT_TRUE(ui.shows({"Banana"}));
    // Two presses undo the two letters typed, so an emptied search has to bring back the full
    // list.
    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClick(search, Qt::Key_Backspace);
    ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));

    ASSERT_TRUE(waitUntil([&] { return ui.tabs().size() == 5; })) << "no label-scales tab without the integration";
    // The figures come apart from the rows.
    EXPECT_TRUE(waitUntil([&] { return ui.tabs()[0]->findChild<QLabel*>()->text().contains(QStringLiteral("17")); }));
    // The tab is picked by position, so a tab added or moved before it changes which products are
    // expected here.
    CatalogUi::click(ui.tabs()[3]);  // running low
    ASSERT_TRUE(ui.shows({"Banana", "Delivery"}));
    CatalogUi::click(ui.tabs()[0]);
    ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));

    // The column is looked up by type because its index follows the order and the visibility of
    // the columns.
    const int retailPrice = ui.page->model()->columnOf(CatalogColumnType::retailPrice);
    ui.clickHeader(retailPrice);  // lowest first
    ASSERT_TRUE(ui.shows({"Delivery", "Cherry", "Egg", "Banana", "Apple"}));
    // A second click on the same header turns the order round, so the names expected are the exact
    // reverse of the ones before.
    ui.clickHeader(retailPrice);
    ASSERT_TRUE(ui.shows({"Apple", "Banana", "Egg", "Cherry", "Delivery"}));
    EXPECT_EQ(ui.page->table()->horizontalHeader()->sortIndicatorSection(), retailPrice);
    EXPECT_EQ(ui.page->table()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // With the dearest first, a limit of 2 cuts the five rows into Apple and Banana, Egg and
    // Cherry, then Delivery alone. Page 3 therefore holds one row, and pages count from 1.
    ui.bloc->add(ChangeCatalogLimit{2});
    ASSERT_TRUE(ui.shows({"Apple", "Banana"}));
    ui.bloc->add(ChangeCatalogPage{3});
    ASSERT_TRUE(ui.shows({"Delivery"}));

    // The figures widget exists from the start and is merely hidden, so the pointer found here
    // stays good for the visibility checks after the click.
    auto* statistics = ui.find<QWidget>(QStringLiteral("catalogStatistics"));
    EXPECT_FALSE(statistics->isVisible());
    auto* toggle = ui.find<CustomButton>(QStringLiteral("catalogStatsButton"));
    EXPECT_EQ(toggle->params().text.toStdString(), l10n("CATALOG_SHOW_STATS").toStdString());
    CatalogUi::click(toggle);
    ASSERT_TRUE(waitUntil([&] { return statistics->isVisible(); }));
    EXPECT_EQ(toggle->params().text.toStdString(), l10n("CATALOG_HIDE_STATS").toStdString()) << "the button hides what it showed";
    // The panel can be visible before its figures have been read, so the texts are compared after
    // the request has succeeded.
    ASSERT_TRUE(waitUntil([&] { return ui.bloc->state().statisticsStatus == RequestStatus::success; }));
    EXPECT_EQ(ui.find<QLabel>(QStringLiteral("catalogFigure_CATALOG_STATS_RETAIL_SUM"))->text(), QStringLiteral("1 630"));
    EXPECT_EQ(ui.find<QLabel>(QStringLiteral("catalogFigure_CATALOG_STATS_NAMES"))->text(), QStringLiteral("5"));
}

// The cases pin what counts as no bound: zero, empty text, a lone minus and letters give nullopt,
// while a negative number is kept as it stands.
TEST(CatalogFilterPanel, aTypedBoundIsANumberWithoutItsSpacesAndZeroIsNoBound) {
    struct Case {
        const char* text;
        std::optional<double> bound;
    };
    // "1 500" has to lose its space before it is parsed and gives 1500. "0" parses well too, yet
    // comes back as nullopt, so a zero bound cannot be told from an empty field.
    const std::vector<Case> cases{{"1 500", 1500}, {"12.5", 12.5}, {"-3", -3}, {"0", std::nullopt}, {"", std::nullopt},
                                  {"-", std::nullopt}, {"abc", std::nullopt}};
    // Comparing the optionals checks presence as well as value, so a 0 returned in place of
    // nullopt fails. The text is streamed to name the failing case.
    for (const auto& c : cases) EXPECT_EQ(CatalogFilterPanel::boundOf(QString::fromUtf8(c.text)), c.bound) << c.text;
}

// The filter button opens the panel over the shops, categories, brands and suppliers stored; what
// is applied narrows the grid and its tab labels, reset all brings everything back, and edits not
// applied go when the panel is closed.
TEST(CatalogPage, theFilterPanelNarrowsTheGridAndItsTabsByTheChosenShopsPricesAndBrands) {
    Localization::initialize(QStringLiteral("en"));
    CatalogUi ui;
    // Both brands are stored before the panel is opened, since they are the choices it has to
    // offer. Fresh will be worn by two products and Sunny by none.
    runSync(ui.data.t.db->dao<BrandDao>().putAll({BrandSnapshot{"b1", "Fresh", "c1", std::nullopt},
                                                   BrandSnapshot{"b2", "Sunny", "c1", std::nullopt}}));
    // g1 is Apple and sc is Egg, which is why applying Fresh at the end of the test leaves these
    // two rows.
    change(*ui.data.t.db, QStringLiteral("products"), QStringLiteral("update products set brand_id = 'b1' where id in ('g1', 'sc')"));
    ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));
    // The emptiness check comes first because indexing an empty tab list would fail. Waiting for
    // 17 here makes the later 5 a real change and not a first reading.
    ASSERT_TRUE(waitUntil([&] { return !ui.tabs().isEmpty() && ui.tabs()[0]->findChild<QLabel*>()->text().contains("(17)"); }));

    // toggleFilter gives the panel when the press opens it and nullptr when the press closes it,
    // so its result tells which of the two happened.
    CatalogFilterPanel* panel = ui.toggleFilter();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitUntil([&] { return panel->isVisible(); }));
    // Apply follows the difference between the edits and the filter in force, while reset all
    // follows whether that filter narrows anything. Both are off on a fresh panel.
    EXPECT_FALSE(CatalogUi::enabled(panel, "catalogFilterApply")) << "nothing changed yet";
    EXPECT_FALSE(CatalogUi::enabled(panel, "catalogFilterResetAll")) << "nothing narrows yet";
    // Picking a shop alters the panel's own copy, read through edited(). The grid keeps its rows
    // until apply is pressed.
    CatalogUi::pick(panel, QStringLiteral("catalogFilterShops"), QStringLiteral("Shop s2"));
    EXPECT_EQ(panel->edited().shopIds, std::vector<QString>{"s2"});
    EXPECT_TRUE(CatalogUi::enabled(panel, "catalogFilterApply"));
    // 110 lies above the 100 that the unfiltered grid gives as Apple's retail price, so a match
    // against that price would drop the row. Apple stays because the bound is held against the
    // chosen shop's price.
    CatalogUi::type(panel, QStringLiteral("catalogFilterRetailFrom"), QStringLiteral("110"));
    CatalogUi::click(panel->findChild<CustomButton*>(QStringLiteral("catalogFilterApply")));
    ASSERT_TRUE(ui.shows({"Apple"})) << "retail from 110 in the second shop";
    EXPECT_FALSE(ui.bloc->state().filterOpen);
    ASSERT_TRUE(waitUntil([&] { return ui.tabs()[0]->findChild<QLabel*>()->text().contains("(5)"); }))
        << "the tab counts the second shop's stock only";

    // The reopened panel is filled from the applied filter: one shop and the bound 110. Its edits
    // equal that filter, so apply is off, and reset all is on because the filter now narrows.
    panel = ui.toggleFilter();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->findChild<MultiSelectableSearch*>(QStringLiteral("catalogFilterShops"))->chosen().size(), 1u);
    EXPECT_EQ(panel->findChild<CustomTextField*>(QStringLiteral("catalogFilterRetailFrom"))->text(), QStringLiteral("110"));
    EXPECT_FALSE(CatalogUi::enabled(panel, "catalogFilterApply"));
    EXPECT_TRUE(CatalogUi::enabled(panel, "catalogFilterResetAll"));
    // This pick stays in the panel. Closing with the filter button must drop it, so neither the
    // rows nor the brands in the bloc's filter may change.
    CatalogUi::pick(panel, QStringLiteral("catalogFilterBrands"), QStringLiteral("Sunny"));
    EXPECT_EQ(panel->edited().brandIds, std::vector<QString>{"b2"});
    EXPECT_EQ(ui.toggleFilter(), nullptr);  // closed with the filter button: the brand is not applied
    ASSERT_TRUE(ui.shows({"Apple"}));
    EXPECT_TRUE(ui.bloc->state().filter.brandIds.empty());

    panel = ui.toggleFilter();
    ASSERT_TRUE(panel);
    // The dropped brand must not come back as a leftover edit when the panel opens again.
    EXPECT_TRUE(panel->edited().brandIds.empty());
    // Reset all takes effect at once: the five rows return and the panel closes without a press on
    // apply.
    CatalogUi::click(panel->findChild<CustomButton*>(QStringLiteral("catalogFilterResetAll")));
    ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));
    EXPECT_FALSE(ui.bloc->state().filterOpen);

    panel = ui.toggleFilter();
    ASSERT_TRUE(panel);
    CatalogUi::pick(panel, QStringLiteral("catalogFilterBrands"), QStringLiteral("Fresh"));
    CatalogUi::click(panel->findChild<CustomButton*>(QStringLiteral("catalogFilterApply")));
    ASSERT_TRUE(ui.shows({"Apple", "Egg"}));
}

// No event is sent to the bloc here. The changed row in the database is the sole cause of the new
// quantity, so the test fails if the page stops following stock changes.
TEST(CatalogPage, aSaleLoweringStockShowsOnThePageOnItsOwn) {
    Localization::initialize(QStringLiteral("en"));
    CatalogUi ui;
    ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));
    // The two columns get different values to show which one the grid reads. The active 7 of shop
    // s1 and the 5 held elsewhere make 12, whereas the total of 9 would give a larger sum.
    change(*ui.data.t.db, "product_shop_stocks",
           QStringLiteral("update product_shop_stocks set total_measurement_value = 9, total_active_measurement_value = 7"
                          " where product_id = 'g1' and shop_id = 's1'"));
    const int quantity = ui.page->model()->columnOf(CatalogColumnType::quantity);
    // Row 0 is Apple in the order the page opens with. The text is polled because the change
    // reaches the model some turns of the event loop later.
    ASSERT_TRUE(waitUntil([&] {
        return ui.page->model()->data(ui.page->model()->index(0, quantity), Qt::DisplayRole).toString() == QStringLiteral("12 pcs");
    }));
}

// Markup is the retail price less the supply price, as a share of the supply price: 15000 over
// 10000 gives 5000 / 10000, shown as 50%.
TEST(ProductDetails, markupMeasuresTheRetailPriceAgainstTheSupplyPrice) {
    struct Case {
        std::optional<double> retail;
        std::optional<double> supply;
        const char* shown;
    };
    // Without a supply price, or with one of 0, there is nothing to divide by and a dash is shown.
    // A missing retail price counts as 0, so over 200 it gives -100%. 1 over 3 is -66.666...,
    // rounded to three decimals.
    const std::vector<Case> cases{
        {15000, 10000, "50%"}, {900, 1000, "-10%"}, {1000, std::nullopt, " - "}, {1000, 0, " - "},
        {std::nullopt, 200, "-100%"}, {1, 3, "-66.667%"},
    };
    for (const auto& c : cases) EXPECT_EQ(markupText(c.retail, c.supply, 1), QString::fromUtf8(c.shown)) << c.shown;
}

TEST(CatalogPage, aDoubleClickOpensTheProductsDetailsWithItsOwnFlagsAndPrices) {
    Localization::initialize(QStringLiteral("en"));
    CatalogUi ui;
    // g2 is Banana. Its description holds both a tag and a plain word, so the test can tell drawn
    // markup from text that was shown raw or lost altogether.
    change(*ui.data.t.db, "products", QStringLiteral("update products set is_marked = 1, description = "
                                                     "'<img src=\"file:///etc/passwd\"> fresh' where id = 'g2'"));
    ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));
    // Egg is weighted and not marked, Banana the other way round, so flags mixed up between the
    // two fields or kept from the product opened before would fail.
    ProductDetailsSheet* egg = ui.openDetails(QStringLiteral("Egg"));
    ASSERT_TRUE(egg);
    EXPECT_EQ(egg->characteristic("WEIGHTED_PRODUCT"), QStringLiteral("Yes"));
    EXPECT_EQ(egg->characteristic("MARKED_PRODUCT"), QStringLiteral("No"));
    QStringList cells;
    // The labels of the whole price block are gathered because the check is about the markup
    // appearing somewhere in it, not about its place.
    for (auto* label : egg->findChild<QWidget*>(QStringLiteral("productDetailsPrices"))->findChildren<QLabel*>()) cells << label->text();
    EXPECT_TRUE(cells.contains(QStringLiteral("50%"))) << cells.join('|').toStdString();  // 30 over 20 in shop s1
    // The sheet may be destroyed or just hidden on closing. QPointer turns null in the first case,
    // so the wait covers both without touching a dead widget; the raw pointer must not be used
    // after the click.
    QPointer<ProductDetailsSheet> closing(egg);
    CatalogUi::click(egg->findChild<QWidget*>(QStringLiteral("productDetailsClose")));
    ASSERT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));

    ProductDetailsSheet* banana = ui.openDetails(QStringLiteral("Banana"));
    ASSERT_TRUE(banana);
    EXPECT_EQ(banana->characteristic("WEIGHTED_PRODUCT"), QStringLiteral("No"));
    EXPECT_EQ(banana->characteristic("MARKED_PRODUCT"), QStringLiteral("Yes"));
    // Without clearing, Egg's 50% would still be in the list and the check for no percent sign
    // would fail.
    cells.clear();
    for (auto* label : banana->findChild<QWidget*>(QStringLiteral("productDetailsPrices"))->findChildren<QLabel*>()) cells << label->text();
    EXPECT_FALSE(cells.join('|').contains(QStringLiteral("%"))) << "no supply price, no markup";
    auto* description = banana->findChild<ProductDescriptionView*>(QStringLiteral("productDetailsDescription"));
    ASSERT_TRUE(description);
    EXPECT_FALSE(description->toPlainText().contains(QStringLiteral("<img"))) << "markup is drawn, not shown";
    EXPECT_TRUE(description->toPlainText().contains(QStringLiteral("fresh")));
}

TEST(CatalogPage, columnsMovedInTheHeaderOrHiddenInTheSettingsStayChosen) {
    Localization::initialize(QStringLiteral("en"));
    CatalogUi ui;
    ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));
    using T = CatalogColumnType;
    QHeaderView* header = ui.page->table()->horizontalHeader();
    // moveSection takes visual positions. Retail price stands at 8 in the default column order, so
    // a column added before it means changing this number.
    header->moveSection(8, 0);  // as a drag of the retail price header to the front does
    // The page answers the move by reordering its model, so the new order is read from the model
    // and not from the header.
    ASSERT_TRUE(waitUntil([&] { return !ui.page->model()->columns().empty() && ui.page->model()->columns()[0] == T::retailPrice; }));
    // The photo column, first until now, slides to second place: the move shifts the others along
    // and does not swap two columns.
    EXPECT_EQ(ui.page->model()->columns()[1], T::photo);
    // If the header kept its own moved section while the model was reordered too, the move would
    // be applied twice. Logical and visual index 0 must agree again.
    EXPECT_EQ(header->visualIndex(0), 0) << "the grid is drawn in the new order, not moved on top of it";
    // Saving runs on after the grid has changed, so the stored record is polled. There may be no
    // record at first, hence the check on stored before its columns are read.
    ASSERT_TRUE(waitUntil([&] {
        const auto stored = runSync(ui.data.repo.getTableSettings("c1", "s1"));
        return stored && stored->columns.at(0).type == T::retailPrice;
    }));

    CatalogUi::click(ui.find<CustomButton>(QStringLiteral("catalogColumnsButton")));
    TableSettingsDialog* dialog = nullptr;
    // The lambda assigns the dialog as it polls, so the pointer is set as soon as the wait
    // succeeds.
    ASSERT_TRUE(waitUntil([&] { return (dialog = ui.visibleSettings()) != nullptr; }));
    QListWidgetItem* barcode = dialog->itemOf(T::barcode);
    ASSERT_TRUE(barcode);
    QListWidget* list = dialog->list();
    // visualItemRect is measured in viewport coordinates, so the click has to go to the viewport
    // and not to the list. The centre of the line lies away from the check box.
    CatalogUi::click(list->viewport(), list->visualItemRect(barcode).center());
    EXPECT_EQ(barcode->checkState(), Qt::Unchecked) << "a press anywhere on the line hides the column";
    CatalogUi::click(dialog->findChild<QWidget*>(QStringLiteral("catalogTableSettingsSave")));
    ASSERT_TRUE(waitUntil([&] {
        const auto& columns = ui.page->model()->columns();
        return std::find(columns.begin(), columns.end(), T::barcode) == columns.end();
    }));
    // A hidden column stays in the stored list with its flag false and is not removed, so it keeps
    // its place and can be switched on again.
    ASSERT_TRUE(waitUntil([&] {
        const auto stored = runSync(ui.data.repo.getTableSettings("c1", "s1"));
        return stored && !visibleColumns(stored->columns).empty() &&
               std::find(stored->columns.begin(), stored->columns.end(), TableSettingOption{T::barcode, false}) !=
                   stored->columns.end();
    }));

    // The next opening of the catalogue shows the same choice.
    auto again = std::make_shared<CatalogColumnsBloc>(ui.repo, std::make_shared<CatalogViewerSource>(*ui.repo),
                                                          CatalogTableScope{"c1", "s1"});
    // This second controller shares nothing with the first but the repository and the scope c1 and
    // s1. Equal options therefore show that the choice came back from storage.
    again->add(LoadTableSettings{});
    // A busy machine can take seconds over the second controller's first read.
    ASSERT_TRUE(waitUntil([&] { return again->state().tableOptions == ui.columns->state().tableOptions; }, 20000));
    again->close();
}

// Runs the import in the same interpreter the test uses later and waits for it. The exit code is 0
// just when the module loads; an interpreter that cannot be started gives a negative result, so it
// counts as missing too.
bool hasOpenpyxl() {
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) == 0;
}

TEST(CatalogPage, theExportWritesEveryMatchNotOnlyThePageShown) {
    // The check comes before any window is built, and a machine without the module skips the test
    // instead of failing it.
    if (!hasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    Localization::initialize(QStringLiteral("en"));
    CatalogUi ui;
    QTemporaryDir dir;
    // The name has no suffix, so finding catalogue.xlsx in the folder later shows that the export
    // adds it.
    ui.saveAnswer = dir.filePath(QStringLiteral("catalogue"));
    // The grid is cut down to two rows so that a sheet with five products can be told from a copy
    // of the page shown.
    ui.bloc->add(ChangeCatalogLimit{2});
    std::vector<TableSettingOption> options = ui.columns->state().tableOptions;
    // Every column but barcode is switched on, those hidden until now included, which gives the
    // sheet a known set of headings.
    for (auto& option : options) option.isSelected = option.type != CatalogColumnType::barcode;
    ui.columns->add(UpdateTableOptions{options});  // the sheet has the grid's columns
    ASSERT_TRUE(ui.shows({"Apple", "Banana"}));
    CatalogUi::click(ui.find<CustomButton>(QStringLiteral("catalogExportButton")));
    ASSERT_TRUE(waitUntil([&] { return ui.exports->state().exportStatus == RequestStatus::success; }, 20000));
    // Comparing the whole listing also shows that the export left no other file beside the
    // finished one.
    ASSERT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("catalogue.xlsx")});
    // The script prints one line per row with the cells joined by bars and an empty cell as
    // nothing, then the number format of F2. F is the stock column and row 2 the first product.
    const QString script = QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['Catalog']
for row in ws.iter_rows(values_only=True):
    print('|'.join('' if v is None else str(v) for v in row))
print(ws['F2'].number_format)
)");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, dir.filePath(QStringLiteral("catalogue.xlsx"))});
    // The output is read after the process has ended, so a partly printed sheet cannot be
    // compared.
    ASSERT_TRUE(python.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Seven lines are the headings, five products and the number format. The Python error text is
    // streamed because a failed script shows up here as too few lines.
    ASSERT_EQ(lines.size(), 7) << lines.join('\n').toStdString() << python.readAllStandardError().toStdString();
    // Barcode is missing as chosen above, and the sheet opens with a row number where the grid has
    // its photo.
    EXPECT_EQ(lines[0], QStringLiteral("No.|Name|Article|Category|Suppliers|Stock|Supply price|Retail price|"
                                       "Promotional price|Brand|Wholesale price|Description|Unit"));
    EXPECT_EQ(lines[1], QStringLiteral("1|Apple||||13|60|100|||||")) << "the sellable stock, as the grid shows";
    // Stock below zero is written as it is, not cut to 0 or left blank.
    EXPECT_EQ(lines[3], QStringLiteral("3|Cherry||||-3|5|10|||||"));
    EXPECT_EQ(lines[4], QStringLiteral("4|Delivery|||||||||||")) << "a service holds no stock";
    // The format belongs to the cell, so the stock is written as a plain number and its grouping
    // and decimals are left to the spreadsheet.
    EXPECT_EQ(lines[6], QStringLiteral("#,##0.###"));
}

// The page at both till sizes, in both languages, readable whole.
// What a user sees follows the permissions stored for them: the screen itself, the supply price
// column and figure, the statistics button and the export button.
TEST(CatalogPage, permissionsDecideTheScreenItsSupplyPricesStatisticsAndExport) {
    // The four flags are what a user with these grants should get: the page itself, the supply
    // prices, the statistics button and the export button.
    struct Case {
        const char* name;
        Grants grants;
        bool screen;
        bool supply;
        bool statistics;
        bool exports;
    };
    // A permission that is absent and one stored as false must act alike. The second case also
    // shows that catalog-operations comes first: supply prices granted without it open nothing.
    const std::vector<Case> cases{
        {"nothing granted", {}, false, false, false, false},
        {"catalogue switched off", {{"catalog-operations", false}, {"product-supply-price", true}}, false, false, false, false},
        {"catalogue only", {{"catalog-operations", true}}, true, false, false, false},
        {"supply prices", {{"catalog-operations", true}, {"product-supply-price", true}}, true, true, false, false},
        {"statistics without supply prices", {{"catalog-operations", true}, {"catalog-statistics", true}}, true, false, true, false},
        {"export switched off", {{"catalog-operations", true}, {"product-excel-export", false}}, true, false, false, false},
        {"everything", everyCatalogPermission, true, true, true, true},
    };
    const QString supplyTitle = l10n(columnTitleKey(CatalogColumnType::supplyPrice));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a window and database of its own, so no grant carries over from the case
        // before.
        CatalogUi ui(c.grants);
        // Until the stored permissions have been read, a hidden widget says nothing about them, so
        // the checks wait for access to be known.
        ASSERT_TRUE(waitUntil([&] { return ui.bloc->state().viewer.access.known; }));
        auto* table = ui.page->table();
        auto* denied = ui.find<QWidget>(QStringLiteral("catalogNoAccess"));
        // Without the screen there is no grid to look into, so the case ends after checking that
        // the notice has taken the place of the table and the search.
        if (!c.screen) {
            ASSERT_TRUE(waitUntil([&] { return denied->isVisible(); }));
            EXPECT_FALSE(table->isVisible());
            EXPECT_FALSE(ui.find<QWidget>(QStringLiteral("catalogSearch"))->isVisible());
            continue;
        }
        ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));
        EXPECT_FALSE(denied->isVisible());
        QStringList titles;
        // A column the user may not see is absent from the model, not just hidden in the view, so
        // the headings are read from the model.
        for (int i = 0; i < ui.page->model()->columnCount(); ++i)
            titles << ui.page->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_EQ(titles.contains(supplyTitle), c.supply) << titles.join(", ").toStdString();
        auto* stats = ui.find<CustomButton>(QStringLiteral("catalogStatsButton"));
        EXPECT_EQ(stats->isVisible(), c.statistics);
        EXPECT_EQ(ui.find<CustomButton>(QStringLiteral("catalogExportButton"))->isVisible(), c.exports);
        // Asked for without the permission, the statistics stay closed.
        ui.bloc->add(OpenCatalogStats{});
        auto* figures = ui.find<QWidget>(QStringLiteral("catalogStatistics"));
        ASSERT_TRUE(waitUntil([&] { return figures->isVisible() == c.statistics; }));
        // The statistics and the supply sum in them hang on two permissions. With statistics alone
        // the panel opens, but this figure stays hidden.
        if (c.statistics) {
            EXPECT_EQ(ui.find<QLabel>(QStringLiteral("catalogFigure_CATALOG_STATS_SUPPLY_SUM"))->isVisible(), c.supply);
        }
        // The product's details keep the same rule for its prices per shop.
        ProductDetailsSheet* sheet = ui.openDetails(QStringLiteral("Apple"));
        ASSERT_TRUE(sheet);
        QStringList priceTexts;
        for (auto* label : sheet->findChild<QWidget*>(QStringLiteral("productDetailsPrices"))->findChildren<QLabel*>())
            priceTexts << label->text();
        EXPECT_EQ(priceTexts.contains(l10n("SUPPLY_PRICE")), c.supply);
        EXPECT_EQ(priceTexts.contains(l10n("MARKUP")), c.supply);
        // The price goes through the same formatter as elsewhere and is matched together with its
        // currency, so a bare 60 from another column cannot pass for it.
        EXPECT_EQ(priceTexts.contains(FormatNumber::formatNumber(60.0) + QStringLiteral(" USD")), c.supply)
            << "Apple's supply price in shop s1, in the company's supply currency";
    }
}

// The window stays open while the stored permissions change, so what is hidden here is hidden by
// the page following them and not by opening anew.
TEST(CatalogPage, permissionsTakenAwayWhileOpenHideWhatTheyAllowed) {
    CatalogUi ui;
    ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));
    ui.bloc->add(OpenCatalogStats{});
    auto* figures = ui.find<QWidget>(QStringLiteral("catalogStatistics"));
    ASSERT_TRUE(waitUntil([&] { return figures->isVisible(); }));
    // The count is taken before the change so that the check below does not depend on how many
    // columns the default layout has.
    const int withSupply = ui.page->model()->columnCount();
    // This set replaces the stored one: the screen stays granted, while supply prices, statistics
    // and export are gone by being absent from it.
    storePermissions(*ui.data.t.db, {{"catalog-operations", true}});
    // The figures going away is the sign that the new set has arrived. The column count and the
    // export button are looked at after it, since before it they would still show the old rights.
    ASSERT_TRUE(waitUntil([&] { return !figures->isVisible(); }));
    // Supply price is the one column tied to a permission, so exactly one is lost.
    EXPECT_EQ(ui.page->model()->columnCount(), withSupply - 1);
    EXPECT_FALSE(ui.find<CustomButton>(QStringLiteral("catalogExportButton"))->isVisible());
    storePermissions(*ui.data.t.db, {});
    EXPECT_TRUE(waitUntil([&] { return ui.find<QWidget>(QStringLiteral("catalogNoAccess"))->isVisible(); }));
}

// The real repository, but its figures wait until the test lets them go.
class HeldFiguresCatalog final : public CatalogRepository {
public:
    // The real repository is kept by reference and not owned, so it has to outlive this wrapper.
    explicit HeldFiguresCatalog(CatalogRepository& real) : _real(real) {}
    // The test completes this to let the figures through. Until then a call to getStatistics stays
    // suspended, while the other calls pass straight on.
    Completer<> release;
    QCoro::Task<CatalogPageResult> getProducts(CatalogSearchFilter filter) override { return _real.getProducts(std::move(filter)); }
    // Waits for the release before the real reading begins. The filter is taken by value, so it
    // lives in the coroutine's frame and is still there when the wait ends.
    QCoro::Task<CatalogStatistics> getStatistics(CatalogSearchFilter filter) override {
        co_await release.future();
        auto reading = _real.getStatistics(std::move(filter));
        CatalogStatistics stats = co_await std::move(reading);
        co_return stats;
    }
    QCoro::Task<std::optional<CatalogProductDetails>> getDetails(QString id) override { return _real.getDetails(std::move(id)); }
    QCoro::Task<std::optional<CatalogTableSettingsEntity>> getTableSettings(QString company, QString shop) override {
        return _real.getTableSettings(std::move(company), std::move(shop));
    }
    QCoro::Task<> saveTableSettings(CatalogTableSettingsEntity settings, QString company, QString shop) override {
        return _real.saveTableSettings(std::move(settings), std::move(company), std::move(shop));
    }
    QCoro::Task<CatalogCurrency> getCurrency() override { return _real.getCurrency(); }
    QCoro::Task<CatalogFilterChoices> getFilterChoices() override { return _real.getFilterChoices(); }
    Stream<bool> watchProducts() override { return _real.watchProducts(); }
    Stream<PermissionsBySlug> watchPermissions() override { return _real.watchPermissions(); }
    Stream<std::vector<QString>> watchUserShops() override { return _real.watchUserShops(); }
    QCoro::Task<std::vector<ScalableProductEntity>> getScalableProducts() override { return _real.getScalableProducts(); }
    QCoro::Task<bool> isScalesInstalled() override { return _real.isScalesInstalled(); }
    Stream<bool> watchScalesIntegration() override { return _real.watchScalesIntegration(); }

private:
    CatalogRepository& _real;
};

// Until the figures are read the tabs show their names alone and the statistics a dash each; the
// page's rows do not wait for them.
TEST(CatalogPage, theTabsAndStatisticsShowLoadingUntilTheFiguresCome) {
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        Localization::initialize(QString::fromLatin1(locale));
        qApp->setStyleSheet(AppStyle::styleSheet());
        // The page is put together by hand here because its controllers must be built over the
        // held repository. The fixture is declared first and so destroyed last, after the wrapper
        // that refers to its repository.
        CatalogFixture data;
        storePermissions(*data.t.db, everyCatalogPermission);
        auto held = std::make_shared<HeldFiguresCatalog>(data.repo);
        const CatalogControllers controllers = makeCatalogControllers(held, CatalogOpening{{}, CatalogTableScope{"c1", "s1"}});
        auto bloc = controllers.grid;
        controllers.columns->add(LoadTableSettings{});
        bloc->add(GetCatalogProducts{CatalogSearchFilter{}});
        QWidget window;
        // The save callback gives no path, as nothing is exported in this test.
        auto* page = new CatalogPage(controllers, [](SaveFileRequest) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        auto* box = new QVBoxLayout(&window);
        // Without margins the page fills the window to its edges, so the sizes checked below are
        // the page's own.
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(page);
        window.resize(smallWindow);
        window.show();
        // Five rows arriving while the figures are still held is the proof that the grid does not
        // wait for them.
        ASSERT_TRUE(waitUntil([&] { return bloc->state().productsStatus == RequestStatus::success && page->model()->rowCount() == 5; }));
        bloc->add(OpenCatalogStats{});
        auto* products = window.findChild<QLabel*>(QStringLiteral("catalogFigure_CATALOG_STATS_NAMES"));
        ASSERT_TRUE(waitUntil([&] { return products->isVisible(); }));
        // The tabs are looked up anew on each call, so a tab bar rebuilt when the figures come
        // does not leave the test with old labels.
        const auto tabTexts = [&] {
            QStringList texts;
            for (auto* tab : window.findChild<PageTabSelection*>(QStringLiteral("catalogTabs"))->tabWidgets())
                for (auto* label : tab->findChildren<QLabel*>()) texts << label->text();
            return texts;
        };
        EXPECT_EQ(bloc->state().statisticsStatus, RequestStatus::inProgress);
        // contains on a string list compares whole entries, so a tab name followed by a number
        // would not match. This is what shows that no figure is there yet.
        EXPECT_TRUE(tabTexts().contains(l10n("CATALOG_TAB_ALL"))) << tabTexts().join('|').toStdString();
        EXPECT_EQ(products->text(), QStringLiteral("-"));
        const QString tag = QStringLiteral("_") + QString::fromLatin1(locale);
        for (const QSize size : {smallWindow, largeWindow}) {
            const QStringList problems = expectReadableAt(window, size);
            EXPECT_TRUE(problems.isEmpty()) << "figures loading at " << size.width();
            saveScreen(window, QStringLiteral("catalog_page_figures_loading") + tag +
                                   (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
        }
        // Lets the suspended reading go on. The pictures of the loading state have to be taken
        // before this line.
        held->release.complete();
        ASSERT_TRUE(waitUntil([&] { return bloc->state().statisticsStatus == RequestStatus::success; }));
        // The page draws a change on the next turn of the event loop, not as the state changes.
        waitUntil([&] { return products->text() != QStringLiteral("-"); });
        // The 17 on the tab is not the number of rows: the page lists five products, as the names
        // figure below says.
        EXPECT_TRUE(tabTexts().contains(l10n("CATALOG_TAB_ALL") + QStringLiteral(" (17)"))) << tabTexts().join('|').toStdString();
        EXPECT_EQ(products->text(), FormatNumber::formatNumber(5.0));
        // The controllers are closed before the next language builds its own set.
        controllers.close();
    }
    Localization::initialize(QStringLiteral("en"));
}

TEST(CatalogPage, rendersReadableInRussianAndEnglish) {
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        Localization::initialize(QString::fromLatin1(locale));
        CatalogUi ui;
        // Two products with pictures, the others with the placeholder.
        keepPicture(QStringLiteral("https://images.example/apple.png"), QColor(0x7c, 0xb3, 0x42));
        keepPicture(QStringLiteral("https://images.example/cherry.png"), QColor(0xc6, 0x28, 0x28));
        // The address is built from the product's name in lower case, so g1 leads to apple.png and
        // g3 to cherry.png, the two pictures kept above.
        change(*ui.data.t.db, QStringLiteral("products"),
               QStringLiteral("update products set main_image_url = 'https://images.example/' || lower(name) || '.png'"
                              " where id in ('g1', 'g3')"));
        // Row 0 is Apple and column 0 its photo. The wait keeps the screen from being saved before
        // there is an image to draw.
        ASSERT_TRUE(waitUntil([&] {
            return ui.page->model()->rowCount() == 5 &&
                   !ui.page->model()->data(ui.page->model()->index(0, 0), Qt::DecorationRole).value<QImage>().isNull();
        }));
        ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));
        // The tab labels get their numbers with the figures, so waiting here keeps the loading
        // state out of the pictures.
        ASSERT_TRUE(waitUntil([&] { return ui.bloc->state().statisticsStatus == RequestStatus::success; }));
        const QString tag = QStringLiteral("_") + QString::fromLatin1(locale);
        // Checks and saves the window's present state at both sizes. The name, language and width
        // make up the file name, as in catalog_page_ru_1366, so the states do not overwrite one
        // another.
        const auto shoot = [&](const QString& name) {
            for (const QSize size : {smallWindow, largeWindow}) {
                const QStringList problems = expectReadableAt(ui.window, size);
                EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << " at " << size.width();
                // A layout whose minimum is larger than the size asked for makes the window grow,
                // so a size that differs shows content that does not fit.
                EXPECT_EQ(ui.window.size(), size) << name.toStdString() << ": the page needs more room than the window";
                saveScreen(ui.window, name + tag + (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
            }
        };
        shoot(QStringLiteral("catalog_page"));
        ui.bloc->add(OpenCatalogStats{});
        ASSERT_TRUE(waitUntil([&] { return ui.find<QWidget>(QStringLiteral("catalogStatistics"))->isVisible(); }));
        shoot(QStringLiteral("catalog_page_statistics"));
        // The same event closes the statistics when they are open, so the filter panel is pictured
        // without them.
        ui.bloc->add(OpenCatalogStats{});
        CatalogFilterPanel* filter = ui.toggleFilter();
        ASSERT_TRUE(filter);
        // The shop and the bound are filled in just for the picture and are not applied, so the
        // grid behind the panel keeps its rows.
        CatalogUi::pick(filter, QStringLiteral("catalogFilterShops"), QStringLiteral("Shop s1"));
        CatalogUi::type(filter, QStringLiteral("catalogFilterRetailFrom"), QStringLiteral("1 000"));
        ASSERT_TRUE(waitUntil([&] { return !ui.find<QWidget>(QStringLiteral("catalogStatistics"))->isVisible(); }));
        ASSERT_TRUE(waitUntil([&] { return ui.bloc->state().statisticsStatus == RequestStatus::success; }));
        shoot(QStringLiteral("catalog_filter"));
        // Closing the panel here drops the edits, and the pictures that follow show the unfiltered
        // page.
        ASSERT_EQ(ui.toggleFilter(), nullptr);
        for (const QSize size : {smallWindow, largeWindow}) {
            ui.window.resize(size);
            CatalogUi::click(ui.find<CustomButton>(QStringLiteral("catalogColumnsButton")));
            TableSettingsDialog* dialog = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (dialog = ui.visibleSettings()) != nullptr; }));
            // The dialog is a window of its own, so its text is checked and saved apart from the
            // page's window.
            expectReadable(*dialog->window());
            saveScreen(*dialog->window(), QStringLiteral("catalog_columns") + tag +
                                              (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
            // Rejecting leaves the columns as they were, so the second size and the pictures after
            // it show the same grid.
            closeDialogOf(dialog, QDialog::Rejected);
            QPointer<TableSettingsDialog> closing(dialog);
            ASSERT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));
        }
        for (const QSize size : {smallWindow, largeWindow}) {
            // The window is resized before the sheet opens, so the sheet is laid out for this size
            // from the start.
            ui.window.resize(size);
            ProductDetailsSheet* sheet = ui.openDetails(QStringLiteral("Apple"));
            ASSERT_TRUE(sheet);
            ReadableOptions options;
            // The sheet lies over the page on purpose. Without this allowance the page texts
            // beneath it would be reported as covered.
            options.mayCover << ModalSheet::of(sheet);
            const QStringList problems = expectReadableAt(ui.window, size, options);
            EXPECT_TRUE(problems.isEmpty()) << "details at " << size.width();
            saveScreen(ui.window, QStringLiteral("catalog_details") + tag +
                                      (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
            QPointer<ProductDetailsSheet> closing(sheet);
            CatalogUi::click(sheet->findChild<QWidget*>(QStringLiteral("productDetailsClose")));
            ASSERT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));
        }
        // Success and an empty list are awaited together: the status alone could still be that of
        // the reading before, with its five products.
        ui.bloc->add(SearchCatalog{QStringLiteral("no such product")});
        ASSERT_TRUE(waitUntil([&] {
            return ui.bloc->state().productsStatus == RequestStatus::success && ui.bloc->state().products.empty();
        }));
        shoot(QStringLiteral("catalog_nothing_found"));
        // A second window with nothing granted stands beside the first, because the notice needs a
        // user with other permissions.
        CatalogUi denied(Grants{});
        ASSERT_TRUE(waitUntil([&] { return denied.find<QWidget>(QStringLiteral("catalogNoAccess"))->isVisible(); }));
        for (const QSize size : {smallWindow, largeWindow}) {
            const QStringList problems = expectReadableAt(denied.window, size);
            EXPECT_TRUE(problems.isEmpty()) << "no access at " << size.width();
            saveScreen(denied.window, QStringLiteral("catalog_no_access") + tag +
                                          (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
        }
    }
    Localization::initialize(QStringLiteral("en"));
}

}  // namespace
}  // namespace marvo
