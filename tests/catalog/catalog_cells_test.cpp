// What the grid's cells, the tab figures, the settings dialog and the details header show, against
// the rows stored in a real database file with shops the user works in and one they do not.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTableView>
#include <QTest>

#include "catalog_fixture.h"
#include "catalog_ui.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_colors.h"
#include "features/catalog/presentation/catalog_cell_delegate.h"
#include "features/catalog/presentation/catalog_page.h"
#include "features/catalog/presentation/product_barcodes_sheet.h"
#include "features/catalog/presentation/catalog_table_model.h"
#include "features/catalog/presentation/product_details_sheet.h"
#include "features/catalog/presentation/table_settings_dialog.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/widgets/custom_cached_network_image.h"
#include "support/readable_text.h"
#include "support/screen_files.h"

namespace marvo {
namespace {

using namespace marvo::test;
using T = CatalogColumnType;

// One constant serves both the stored product row and the kept picture, so the two addresses
// cannot drift apart.
const QString pearPicture = QStringLiteral("https://images.example/pear.png");

// Besides the small catalogue: a third shop "s3" the user does not work in, and three products
// made after the others (so listed first): weighed pears in kilograms with a picture, nails sold
// below zero, and a courier service.
void storeGridGoods(MarvoSqliteDatabase& db) {
    storeShops(db, {shopNamed("s1"), shopNamed("s2"), shopNamed("s3")});
    // The third and fourth figures of a stock row are the ones the tabs add up. For Pear in s1 and
    // s2, tab 0 gives 8 + 5 = 13 and tab 2 gives 2 + 0 = 2; the first figures, 10 + 5, would give
    // 15 and are not what a cell shows.
    ProductSnapshot pear = catalogProduct("p1", "Pear", "2025-03-05", {{"s1", 10, 8, 2, 0}, {"s2", 5, 5, 0, 0}, {"s3", 50, 40, 10, 0}},
                                          {{"s1", 1000, 600}, {"s2", 1200, 700}, {"s3", 5000, 900}});
    // The row is taken as a copy to set the unit and the picture, then joined again below with the
    // stocks and prices of the first snapshot.
    ProductTableData row = pear.product();
    row.measurementUnitShortName = QStringLiteral("kg");
    row.mainImageUrl = pearPicture;
    // The same price in both shops is deliberate: a range whose ends meet is written as one
    // figure, "250 UZS", and not as "250 - 250".
    ProductSnapshot nails = catalogProduct("p2", "Nails", "2025-03-04", {{"s1", -3, -3, 0, 0}}, {{"s1", 250, 100}, {"s2", 250, 100}});
    ProductSnapshot courier =
        catalogProduct("p3", "Courier", "2025-03-03", {{"s1", 5, 5, 0, 0}}, {{"s1", 300, std::nullopt}}, product_types::service);
    putProducts(db, {ProductSnapshot(row, {}, pear.shopStocks(), pear.shopPrices()), nails, courier});
}

// Finds a row by its displayed name, taking the first match. Rows may be replaced whenever the
// page reloads, so callers look the row up again instead of keeping the number.
int rowOf(const CatalogTableModel& model, const QString& name) {
    const int column = model.columnOf(T::name);
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.data(model.index(row, column), Qt::DisplayRole).toString() == name) return row;
    // Stands for "not loaded yet" as well as "not in the list". Callers test for it before
    // building an index from it.
    return -1;
}

// One table of cells: the stock of the tab over the shops the user may count (every shop with
// "product-list", else those they work in), the unit or "pcs", a dash for a service, a negative
// stock in red, and each price as the range over those shops with its currency.
TEST(CatalogGrid, eachCellShowsWhatTheCountedShopsHold) {
    Localization::initialize(QStringLiteral("en"));
    struct Case {
        const char* product;
        T column;
        int tab;  // 0 every product, 2 the inactive ones
        QString text;
        // The default is checked too: a case that leaves this out demands that its cell is not
        // drawn in the error colour.
        bool red = false;
    };
    // Read after the language is set, as the expected texts are built from it.
    const QString pcs = l10n("CATALOG_UNIT_PIECES");
    const std::vector<Case> ownShops{
        {"Pear", T::quantity, 0, "13 kg"},
        {"Pear", T::quantity, 2, "2 kg"},
        {"Pear", T::retailPrice, 0, "1 000 - 1 200 UZS"},
        {"Pear", T::supplyPrice, 0, "600 - 700 USD"},  // the company's supply currency: the rows name none
        {"Nails", T::quantity, 0, "-3 " + pcs, true},
        {"Nails", T::retailPrice, 0, "250 UZS"},
        {"Courier", T::quantity, 0, "-"},
        {"Apple", T::quantity, 0, "13 " + pcs},
        {"Apple", T::quantity, 2, "2 " + pcs},
    };
    // Shop s3 now joins in: 8 + 5 + 40 = 53 and 2 + 0 + 10 = 12. Its prices of 5000 and 900 raise
    // the upper ends of the ranges, while the lower ends stay with s1. Nails have no row in s3, so
    // their stock stays at -3.
    const std::vector<Case> everyShop{
        {"Pear", T::quantity, 0, "53 kg"},
        {"Pear", T::quantity, 2, "12 kg"},
        {"Pear", T::retailPrice, 0, "1 000 - 5 000 UZS"},
        {"Pear", T::supplyPrice, 0, "600 - 900 USD"},
        {"Nails", T::quantity, 0, "-3 " + pcs, true},
    };
    for (const bool productList : {false, true}) {
        SCOPED_TRACE(productList ? "product-list" : "own shops");
        Grants grants = everyCatalogPermission;
        // The permission is written in both passes, so the first one tests an explicit refusal and
        // not merely a missing entry.
        grants.push_back({"product-list", productList});
        CatalogUi ui(grants);
        keepPicture(pearPicture, Qt::darkGreen);  // in this test's own folders
        storeGridGoods(*ui.data.t.db);
        // Twenty rows leave room for the three new products, which are listed first, and for Apple
        // behind them.
        ui.bloc->add(ChangeCatalogLimit{20});
        ui.columns->add(LoadTableSettings{});
        CatalogTableModel& model = *ui.page->model();
        // Both lists are named objects of the same type, so the conditional refers to one of them
        // without making a copy.
        for (const Case& c : productList ? everyShop : ownShops) {
            SCOPED_TRACE(std::string(c.product) + " " + columnTypeName(c.column).toStdString() + " tab " + std::to_string(c.tab));
            ui.bloc->add(ChangeCatalogTab{c.tab});
            const int column = model.columnOf(c.column);
            ASSERT_GE(column, 0);
            QString shown;
            // The status alone is not enough, because the success of the previous tab may still
            // stand. When Pear goes from tab 0 to tab 2, the cell can read "13 kg" for a moment,
            // so the wait ends only when the status and the text both fit.
            EXPECT_TRUE(waitUntil([&] {
                const int row = rowOf(model, QString::fromLatin1(c.product));
                shown = row < 0 ? QString() : model.data(model.index(row, column), Qt::DisplayRole).toString();
                return ui.bloc->state().productsStatus == RequestStatus::success && shown == c.text;
            })) << shown.toStdString() << " instead of " << c.text.toStdString();
            // The wait above is an EXPECT and lets the test run on after a failure, so the row is
            // looked up and checked again before it is used in an index.
            const int row = rowOf(model, QString::fromLatin1(c.product));
            ASSERT_GE(row, 0);
            // A cell without a colour of its own may return an invalid variant, which counts as
            // "not red". Comparing with the flag tests both directions: "-3 pcs" must be red and
            // "13 kg" must not.
            const QVariant colour = model.data(model.index(row, column), Qt::ForegroundRole);
            EXPECT_EQ(colour.isValid() && colour.value<QColor>() == QColor::fromRgba(AppColors::error), c.red);
        }
        // The picture column draws the stored picture; a product without one has none.
        ui.bloc->add(ChangeCatalogTab{0});
        // Tab 0 is asked for again just above because the list of the user's own shops ends with a
        // case in tab 2.
        const int photo = model.columnOf(T::photo);
        ASSERT_EQ(photo, 0);
        // The picture may arrive after the row does, so the wait goes on until the cell holds an
        // image that is not null.
        EXPECT_TRUE(waitUntil([&] {
            const int row = rowOf(model, QStringLiteral("Pear"));
            return row >= 0 && !model.data(model.index(row, photo), Qt::DecorationRole).value<QImage>().isNull();
        }));
        // Nails must return no decoration at all, which is stricter than returning an empty image.
        const int nails = rowOf(model, QStringLiteral("Nails"));
        EXPECT_FALSE(model.data(model.index(nails, photo), Qt::DecorationRole).isValid());
        EXPECT_EQ(model.data(model.index(nails, photo), CatalogTableModel::imageUrlRole).toString(), QString());
    }
}

// Stands in for the source of delivery statuses: it answers with whatever the test has put into
// the snapshot. Nothing links later changes of the snapshot to the stream, so tests fill it before
// handing the object over.
class FixedStatuses final : public OutboundStatusSnapshots {
public:
    OutboundStatusSnapshot snapshot;
    // Returns a copy, so a caller cannot alter the snapshot held here.
    [[nodiscard]] OutboundStatusSnapshot current() const override { return snapshot; }
    [[nodiscard]] Stream<OutboundStatusSnapshot> snapshots() const override { return {}; }
};

// The name cell carries the delivery mark of a card made here; the barcode cell the "+N" of the
// further barcodes, whose press opens them.
TEST(CatalogGrid, theNameShowsTheDeliveryMarkAndTheBarcodeItsFurtherBarcodes) {
    Localization::initialize(QStringLiteral("en"));
    CatalogUi ui;
    auto statuses = std::make_shared<FixedStatuses>();
    statuses->snapshot.set(OutboundEntityKind::product, "g1", OutboundEntityStatus::failed);
    ui.page->setOutboundStatuses(statuses);
    // The barcode is stored twice, as typed and in lower case. 'ABC-1' differs from its lower-case
    // copy, which lets the sheet check below tell which of the two is shown.
    change(*ui.data.t.db, QStringLiteral("product_barcodes"),
           QStringLiteral("insert into product_barcodes (product_id, barcode, barcode_lower) values ('g1', 'ABC-1', 'abc-1'), ('g1', 'abc-2', 'abc-2')"));
    // This also fixes the order that the row numbers below rely on: row 0 is Apple, stored as g1,
    // and row 1 is Banana.
    ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));
    CatalogTableModel& model = *ui.page->model();
    const int name = model.columnOf(T::name);
    const int barcode = model.columnOf(T::barcode);
    // The barcodes were added after the page was built, so the names being listed does not yet
    // mean that the count has reached the cell.
    ASSERT_TRUE(waitUntil([&] { return model.data(model.index(0, barcode), CatalogTableModel::additionalBarcodesRole).toInt() == 2; }));
    EXPECT_FALSE(model.data(model.index(0, name), Qt::DecorationRole).value<QPixmap>().isNull());
    EXPECT_EQ(model.data(model.index(0, name), Qt::ToolTipRole).toString(), l10n("FILTER_SYNC_STATUS_ERROR"));
    EXPECT_FALSE(model.data(model.index(1, name), Qt::DecorationRole).isValid()) << "a product from the server has no mark";
    EXPECT_EQ(model.data(model.index(1, barcode), CatalogTableModel::additionalBarcodesRole).toInt(), 0);

    QTableView* table = ui.page->table();
    // The rectangle is in the coordinates of the viewport, and the click below goes to the
    // viewport too, because that is the widget that receives the mouse events of a Qt item view.
    const QRect cell = table->visualRect(model.index(0, barcode));
    // The badge's place comes from the delegate's own function, so the test keeps no pixel
    // positions. The count passed in must be the one shown, 2, as it is part of what the rectangle
    // is worked out from.
    const QRect badge = CatalogCellDelegate::barcodesBadgeRect(cell, table->fontMetrics(), 2);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, badge.center());
    ProductBarcodesSheet* sheet = nullptr;
    // The sheet is looked for again at each poll, and the null test comes first, since the other
    // two conditions use the pointer.
    ASSERT_TRUE(waitUntil([&] {
        sheet = ui.window.findChild<ProductBarcodesSheet*>();
        return sheet && sheet->isVisible() && sheetSettled(ModalSheet::of(sheet));
    }));
    EXPECT_EQ(sheet->shown(), (QStringList{"ABC-1", "abc-2"}));
    // The sheet may be deleted on closing. QPointer turns null then, so the wait below accepts
    // either a deleted or a hidden sheet without touching freed memory.
    QPointer<ModalSheet> holder(ModalSheet::of(sheet));
    holder->close();
    ASSERT_TRUE(waitUntil([&] { return !holder || !holder->isVisible(); }));
}

bool hasOpenpyxl() {
    // The result is the exit code of the interpreter. A failed import gives a code other than 0,
    // and an interpreter that cannot be started gives a negative one, so both count as "not
    // there".
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) == 0;
}

// Without "product-list" the sheet, like the grid, adds up the user's shops only; with it every
// shop. The promotional price belongs to the company and counts everywhere.
TEST(CatalogGrid, theSheetCountsTheShopsTheGridCounts) {
    // GTEST_SKIP leaves the test at once, before any window or database is made.
    if (!hasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    Localization::initialize(QStringLiteral("en"));
    for (const bool productList : {false, true}) {
        SCOPED_TRACE(productList ? "product-list" : "own shops");
        Grants grants = everyCatalogPermission;
        grants.push_back({"product-list", productList});
        CatalogUi ui(grants);
        storeGridGoods(*ui.data.t.db);
        // The folder is removed at the end of the pass, so the workbook has to be read back inside
        // the loop.
        QTemporaryDir dir;
        // The answer has no extension, while the file is read back as "catalogue.xlsx": the export
        // is expected to add the ending itself.
        ui.saveAnswer = dir.filePath(QStringLiteral("catalogue"));
        std::vector<TableSettingOption> options = ui.columns->state().tableOptions;
        // The other columns are cleared explicitly, so the width of the sheet does not depend on
        // which ones are selected by default. The row compared below has exactly these four values
        // between its number and its unit.
        for (auto& option : options)
            option.isSelected = option.type == T::name || option.type == T::quantity || option.type == T::retailPrice ||
                                option.type == T::supplyPrice;
        ui.columns->add(UpdateTableOptions{options});
        ASSERT_TRUE(waitUntil([&] { return rowOf(*ui.page->model(), QStringLiteral("Pear")) >= 0; }));
        CatalogUi::click(ui.find<CustomButton>(QStringLiteral("catalogExportButton")));
        // The export runs on after the click, and the file is not read before success is reported.
        // The wait is given 20 seconds.
        ASSERT_TRUE(waitUntil([&] { return ui.exports->state().exportStatus == RequestStatus::success; }, 20000));
        // With "-c", Python puts the first extra argument in sys.argv[1], here the path of the
        // workbook. The name is the second cell, after the row number. Empty cells are printed as
        // empty text, so a missing value still keeps its place between the bars.
        const QString script = QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['Catalog']
for row in ws.iter_rows(values_only=True):
    if row[1] == 'Pear': print('|'.join('' if v is None else str(v) for v in row))
)");
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, dir.filePath(QStringLiteral("catalogue.xlsx"))});
        ASSERT_TRUE(python.waitForFinished(30000));
        // The stock is 8 + 5 = 13, or 53 once the 40 of s3 is added. The prices stay the same in
        // both passes because the lowest ones, 600 and 1000, are those of s1. Trimming takes off
        // the line end that print adds.
        const QString pear = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
        // Number, name, stock, supply and retail price (the lowest), unit.
        EXPECT_EQ(pear, productList ? QStringLiteral("1|Pear|53|600|1000|kg") : QStringLiteral("1|Pear|13|600|1000|kg"))
            << python.readAllStandardError().toStdString();
    }
}

// The scales tab ends with the PLU column: the stored PLU, a dash without one.
TEST(CatalogGrid, theScalesTabEndsWithThePlu) {
    Localization::initialize(QStringLiteral("en"));
    CatalogUi ui;
    ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));
    // The id 'sc' is Egg, whose PLU cell is expected to read 42 below.
    change(*ui.data.t.db, QStringLiteral("products"), QStringLiteral("update products set scale_plu = 42 where id = 'sc'"));
    // Honey is stored without a PLU to give the dash a case of its own.
    putProducts(*ui.data.t.db, {catalogProduct("w0", "Honey", "2024-01-07", {{"s1", 3, 3, 0, 0}}, {{"s1", 52, 30}},
                                               product_types::product, true)});
    // The integration has to be stored before the check is asked for, and the tab is opened only
    // after the state reports it as installed.
    storeScalesIntegration(*ui.data.t.db, 1);
    ui.bloc->add(CheckScalesIntegration{});
    ASSERT_TRUE(waitUntil([&] { return ui.bloc->state().isScalesIntegrationInstalled; }));
    ui.bloc->add(ChangeCatalogTab{5});
    CatalogTableModel& model = *ui.page->model();
    ASSERT_TRUE(ui.shows({"Honey", "Egg"}));
    // The columns are waited for separately from the rows. The test for an empty list must come
    // first, because back() on an empty vector is undefined.
    ASSERT_TRUE(waitUntil([&] { return !model.columns().empty() && model.columns().back() == T::plu; }));
    const int plu = model.columnCount() - 1;
    EXPECT_EQ(model.headerData(plu, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("PLU"));
    EXPECT_EQ(model.data(model.index(rowOf(model, "Egg"), plu), Qt::DisplayRole).toString(), QStringLiteral("42"));
    EXPECT_EQ(model.data(model.index(rowOf(model, "Honey"), plu), Qt::DisplayRole).toString(), QStringLiteral("-"));
    // Leaving the tab must take the column away again, so that it does not stay behind in the
    // ordinary grid.
    ui.bloc->add(ChangeCatalogTab{0});
    ASSERT_TRUE(waitUntil([&] { return !model.columns().empty() && model.columns().back() != T::plu; }));
}

// The dialog worked with the keyboard alone: Space hides and shows the current column, Ctrl+Up and
// Ctrl+Down move it, Space on "Select all" selects or clears every column; Save is disabled while
// the choice is the one the dialog opened with.
TEST(TableSettingsDialog, everyChoiceIsMadeFromTheKeyboardAndSaveWaitsForAChange) {
    Localization::initialize(QStringLiteral("en"));
    const std::vector<TableSettingOption> start{{T::name, true}, {T::barcode, true}, {T::quantity, true}, {T::retailPrice, true}};
    QWidget window;
    // The window is passed as the parent, and Qt deletes children with their parent, so the test
    // does not delete the dialog itself.
    auto* dialog = new TableSettingsDialog(start, false, {}, {}, &window);
    window.resize(800, 700);
    dialog->resize(800, 700);
    window.show();
    // A widget reports hasFocus() only while its window is active, so the focus waits below depend
    // on this step.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QListWidget* list = dialog->list();
    list->setFocus();
    ASSERT_TRUE(waitUntil([&] { return list->hasFocus(); }));
    // Both helpers read the dialog anew at each call, so the same line can be used before and
    // after a key press.
    const auto saveDisabled = [&] { return dialog->saveButton()->params().isDisabled; };
    const auto order = [&] {
        std::vector<T> types;
        for (const auto& o : dialog->options()) types.push_back(o.type);
        return types;
    };
    EXPECT_TRUE(saveDisabled()) << "nothing changed yet";
    EXPECT_TRUE(dialog->selectAllBox()->isChecked());

    // The list starts at row 0, so one step down makes the barcode column the current one. The
    // keys that follow act on it.
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentRow(), 1);
    // One hidden column out of four is enough to untick "Select all" and to enable Save.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(dialog->itemOf(T::barcode)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(dialog->selectAllBox()->isChecked());
    EXPECT_FALSE(saveDisabled());
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(dialog->selectAllBox()->isChecked());
    EXPECT_TRUE(saveDisabled()) << "shown again: the choice it opened with";

    // The barcode moves from place 1 to place 0 and takes the selection with it. Without that, the
    // two presses of Ctrl+Down below would move the name instead.
    QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(order(), (std::vector<T>{T::barcode, T::name, T::quantity, T::retailPrice}));
    EXPECT_EQ(list->currentRow(), 0) << "the moved column stays current";
    EXPECT_FALSE(saveDisabled());
    // From place 0 the barcode goes to 1 and then to 2, one place past where it began, so the
    // order ends up different from the opening one.
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(order(), (std::vector<T>{T::name, T::quantity, T::barcode, T::retailPrice}));

    QCheckBox* all = dialog->selectAllBox();
    all->setFocus();
    ASSERT_TRUE(waitUntil([&] { return all->hasFocus(); }));
    // All four columns are selected at this point, so the first press clears them and the second
    // selects them again.
    QTest::keyClick(all, Qt::Key_Space);
    for (const auto& o : dialog->options()) EXPECT_FALSE(o.isSelected);
    QTest::keyClick(all, Qt::Key_Space);
    for (const auto& o : dialog->options()) EXPECT_TRUE(o.isSelected);
    EXPECT_FALSE(saveDisabled()) << "the order still differs";
    // The barcode opened at index 1 and is now at index 2. Clearing and selecting everything has
    // changed the marks but not the order.
    const std::vector<TableSettingOption> moved = dialog->options();
    EXPECT_EQ(moved[2], (TableSettingOption{T::barcode, true}));
}

// The tab figures are written as the language writes numbers: "198,9 тыс." in Russian, never
// "198.9 K".
TEST(CatalogGrid, theTabFiguresFollowTheLanguagesNumbers) {
    struct Case {
        const char* locale;
        QString all;
    };
    for (const Case& c : {Case{"ru", "Все (198,9 тыс.)"}, Case{"en", "All (198.9 K)"}}) {
        SCOPED_TRACE(c.locale);
        // The language is set before the page is built, so its texts are made in that language
        // from the start.
        Localization::initialize(QString::fromLatin1(c.locale));
        CatalogUi ui;
        // 198883 divided by 1000 is 198.883, which is rounded to 198.9. The total and the active
        // figure are set alike, so the stored row stays consistent.
        change(*ui.data.t.db, QStringLiteral("product_shop_stocks"),
               QStringLiteral("update product_shop_stocks set total_measurement_value = 198883, total_active_measurement_value = 198883"
                              " where product_id = 'g1' and shop_id = 's1'"));
        QString label;
        EXPECT_TRUE(waitUntil([&] {
            // The tabs may not exist at the first polls, so an empty list gives an empty label and
            // the wait goes on.
            label = ui.tabs().isEmpty() ? QString() : ui.tabs()[0]->findChild<QLabel*>()->text();
            return label == c.all;
        })) << label.toStdString();
    }
    // The language is shared by the whole process. It is set back so that tests run later in the
    // same process do not inherit the last one used here.
    Localization::initialize(QStringLiteral("en"));
}

// The details header of a till whose shop does not sell the product, or of a till without a shop,
// says so instead of showing the product at 0.
TEST(CatalogGrid, theDetailsHeaderSaysWhenTheTillsShopHasNoPrice) {
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        Localization::initialize(QString::fromLatin1(locale));
        CatalogUi ui;
        ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));
        struct Case {
            std::optional<QString> shop;
            const char* key;
        };
        // Banana is priced in s1 only.
        for (const Case& c : {Case{QStringLiteral("s2"), "CATALOG_DETAILS_NO_PRICE"}, Case{std::nullopt, "CATALOG_DETAILS_NO_SHOP"}}) {
            // The shop is changed while the page is open, so the header has to follow the current
            // value each time the details are opened.
            ui.data.currentShop = c.shop;
            // The screens are drawn of the shop without a price; the till without a shop is read once.
            const std::vector<QSize> sizes = c.shop ? std::vector<QSize>{smallWindow, largeWindow} : std::vector<QSize>{smallWindow};
            for (const QSize size : sizes) {
                // The window gets its size before the sheet opens, so the sheet is laid out for
                // that size.
                ui.window.resize(size);
                ProductDetailsSheet* sheet = ui.openDetails(QStringLiteral("Banana"));
                ASSERT_TRUE(sheet);
                EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("productDetailsPrice"))->text(), l10n(c.key));
                // The promotional price label is still present and must be hidden, so that no
                // second price stands beside the message.
                EXPECT_FALSE(sheet->findChild<QLabel*>(QStringLiteral("productDetailsPromoPrice"))->isVisible());
                if (c.shop) {
                    ReadableOptions options;
                    // The open sheet lies over the grid, so it is listed as allowed to cover the
                    // texts beneath it.
                    options.mayCover << ModalSheet::of(sheet);
                    EXPECT_TRUE(expectReadableAt(ui.window, size, options).isEmpty()) << size.width();
                    // The name carries the language and the width, for example
                    // "catalog_details_no_price_ru_1366", so the four screens do not overwrite one
                    // another.
                    saveScreen(ui.window, QStringLiteral("catalog_details_no_price_") + QString::fromLatin1(locale) +
                                              (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
                }
                QPointer<ProductDetailsSheet> closing(sheet);
                CatalogUi::click(sheet->findChild<QWidget*>(QStringLiteral("productDetailsClose")));
                // The old sheet must be gone before the next pass opens another one, or the two
                // could be confused.
                ASSERT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));
            }
        }
    }
    Localization::initialize(QStringLiteral("en"));
}

// A refused card is offered for correction only to a user allowed to edit products.
TEST(CatalogGrid, theCorrectionIsOfferedOnlyWithTheEditPermission) {
    Localization::initialize(QStringLiteral("en"));
    for (const bool mayEdit : {false, true}) {
        SCOPED_TRACE(mayEdit ? "product-edit" : "no product-edit");
        CatalogFixture data;
        Grants grants = everyCatalogPermission;
        grants.push_back({"product-edit", mayEdit});
        // The grants are stored before the repository and the controllers are made, so the first
        // load already sees them.
        storePermissions(*data.t.db, grants);
        // The repository is given a plain pointer to this object. It is declared before the
        // repository and so destroyed after it; the order of these declarations must be kept.
        FixedStatuses statuses;
        statuses.snapshot.set(OutboundEntityKind::product, "g1", OutboundEntityStatus::failed);
        auto repo = std::make_shared<CatalogRepositoryImpl>(*data.t.db, data.t.db->dao<ProductSearchDao>(), data.t.db->dao<ShopDao>(),
                                                            [] { return std::optional<QString>(QStringLiteral("s1")); }, &statuses);
        const CatalogControllers controllers = makeCatalogControllers(repo, CatalogOpening{{}, CatalogTableScope{"c1", "s1"}});
        auto bloc = controllers.grid;
        controllers.columns->add(LoadTableSettings{});
        bloc->add(GetCatalogProducts{CatalogSearchFilter{}});
        QWidget window;
        auto* page = new CatalogPage(controllers, [](SaveFileRequest) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        // The handler is set in both passes. That leaves the permission as the one difference
        // between them, so a hidden button cannot be put down to a missing handler.
        page->setProductCorrection([](QWidget*, QString) -> QCoro::Task<> { co_return; });
        auto* box = new QVBoxLayout(&window);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(page);
        window.resize(smallWindow);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return bloc->state().productsStatus == RequestStatus::success && page->model()->rowCount() > 0; }));
        // A refused edit permission may look the same as access that has not been loaded yet.
        // Waiting for the catalog permission as well, which is granted in both passes, shows that
        // the grants have arrived.
        ASSERT_TRUE(waitUntil([&] { return bloc->state().viewer.access.productEdit == mayEdit && bloc->state().viewer.access.catalog; }));
        bloc->add(OpenProductDetails{QStringLiteral("g1")});
        ProductDetailsSheet* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            sheet = window.findChild<ProductDetailsSheet*>();
            return sheet && sheetSettled(ModalSheet::of(sheet));
        }));
        // The button is found in both passes and only its visibility changes, so the lookup must
        // not return null without the permission either.
        EXPECT_EQ(sheet->findChild<CustomButton*>(QStringLiteral("productDetailsCorrect"))->isVisible(), mayEdit);
        QPointer<ModalSheet> holder(ModalSheet::of(sheet));
        holder->close();
        ASSERT_TRUE(waitUntil([&] { return !holder || !holder->isVisible(); }));
        // The controllers are closed after the sheet has gone, while the page and its window still
        // exist.
        controllers.close();
    }
}

}  // namespace
}  // namespace marvo
