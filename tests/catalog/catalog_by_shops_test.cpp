// The catalogue shown by shops: one column per shop with its stock and prices, in the retail and
// in the supply currency, chosen in the settings dialog and kept with the column choice.
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "catalog_ui.h"
#include "xlsx_rows.h"
#include "features/catalog/domain/catalog_columns.h"

namespace marvo {
namespace {

using namespace marvo::test;
using T = CatalogColumnType;

// The ids are the ones the stored options and product rows below refer to, while the names appear
// in column titles alone.
const std::vector<CatalogShop> twoShops{{"s1", "North"}, {"s2", "South"}};

TEST(CatalogByShops, eachShopHasItsColumnsBetweenThePricesAndTheDiscount) {
    const auto options = defaultTableOptions({}, twoShops);
    std::vector<CatalogColumn> columns;
    for (const auto& o : options) columns.push_back(o.column());
    // Gives the position of a column, or the number of columns when it is not there.
    const auto at = [&columns](const CatalogColumn& c) { return std::find(columns.begin(), columns.end(), c) - columns.begin(); };
    const auto retail = at({T::retailPrice});
    // The columns go by currency first and by shop within it, not shop by shop.
    const std::vector<CatalogColumn> expected{{T::shopsInRetail, "s1"}, {T::shopsInRetail, "s2"}, {T::shopsInSupply, "s1"},
                                              {T::shopsInSupply, "s2"}, {T::discountPrice}};
    // The five columns right after the retail price, the discount being the fifth. Comparing the
    // whole run also shows that nothing else stands between them.
    EXPECT_EQ(std::vector<CatalogColumn>(columns.begin() + retail + 1, columns.begin() + retail + 6), expected);
    // The flag for the view by shops is left at its default here, so the shop columns are held
    // back although they are among the options.
    const auto hidden = visibleColumns(options);
    EXPECT_EQ(std::count_if(hidden.begin(), hidden.end(), [](const CatalogColumn& c) { return perShop(c.type); }), 0)
        << "not shown by shops";
    // With the flag on, nothing is held back, so every default option counts as selected.
    EXPECT_EQ(visibleColumns(options, true).size(), options.size());
}

TEST(CatalogByShops, aStoredShopColumnKeepsItsPlaceWhileItsShopIsListed) {
    // Four entries, each for one rule: a listed shop's column switched off, a column of a shop
    // that is not listed, a shop column without a shop, and an ordinary column.
    const QString json = QStringLiteral(
        R"([{"type":"shopsInSupply","shop_id":"s2","is_selected":false},{"type":"shopsInRetail","shop_id":"gone"},)"
        R"({"type":"shopsInRetail","shop_id":null},{"type":"name","shop_id":null,"is_selected":true}])");
    const auto stored = decodeTableColumns(json);
    ASSERT_EQ(stored.size(), 3u) << "a shop column without its shop is left out";
    // Decoding cannot know the shops, so it kept the column of "gone"; it is dropped here, where
    // the shops are given. The first and the last stored entries then become the first two
    // columns.
    const auto built = buildTableOptions(CatalogTableSettingsEntity{stored, true}, {}, twoShops);
    EXPECT_EQ(built[0], (TableSettingOption{T::shopsInSupply, false, "s2"}));
    EXPECT_EQ(built[1], (TableSettingOption{T::name, true})) << "the shop no longer listed is dropped";
    // The columns the stored choice does not name are added, and the named ones are not doubled,
    // so the size is that of the defaults.
    EXPECT_EQ(built.size(), defaultTableOptions({}, twoShops).size());
    // A quote inside a shop's id has to be escaped, or the stored text could not be read back.
    EXPECT_EQ(encodeTableColumns({{T::shopsInRetail, true, "s\"1"}}),
              QStringLiteral(R"([{"type":"shopsInRetail","shop_id":"s\"1","is_selected":true}])"));
}

TEST(CatalogByShops, aShopsCellHoldsItsStockAndPricesInTheColumnsCurrency) {
    CatalogProductEntity p;
    p.unitShortName = "kg";
    CatalogProductShopPriceEntity s1;
    s1.shopId = "s1";
    s1.supplyPrice = 10000;
    s1.retailPrice = 15000;
    s1.wholesalePrice = 12500;
    p.shopPrices = {s1};
    p.shopMeasurementValues = {{"s1", 3, {}, {}, {}}};
    // The rate is 12 500 UZS to one USD; the retail currency comes first, then the supply
    // currency.
    const CatalogCurrency currency{12500, "UZS", "USD"};
    // The lines are stock, supply, retail and wholesale price. The supply price keeps the currency
    // it was recorded in, so 10 000 stays 10 000 and is not multiplied by the rate.
    EXPECT_EQ(CatalogTableModel::textOf(p, {T::shopsInRetail, "s1"}, {currency}),
              QStringLiteral("3 kg\n10 000 USD\n15 000 UZS\n12 500 UZS"))
        << "a purchase price in the company's supply currency, its row naming none";
    // Here the sale prices are converted: 15 000 / 12 500 = 1.2 and 12 500 / 12 500 = 1. The
    // supply price is already in USD and stays.
    EXPECT_EQ(CatalogTableModel::textOf(p, {T::shopsInSupply, "s1"}, {currency}), QStringLiteral("3 kg\n10 000 USD\n1.2 USD\n1 USD"));
    s1.supplyCurrency = "UZS";
    // The product holds a copy of the row, so the changed currency has to be put into it again.
    p.shopPrices = {s1};
    EXPECT_EQ(CatalogTableModel::textOf(p, {T::shopsInSupply, "s1"}, {currency}), QStringLiteral("3 kg\n10 000 UZS\n1.2 USD\n1 USD"))
        << "a purchase price kept in sum stays in sum";
    // The last flag says whether supply prices may be shown. The line stays in its place with a
    // dash, so the other prices keep their positions.
    EXPECT_EQ(CatalogTableModel::textOf(p, {T::shopsInRetail, "s1"}, {currency, {}, false}),
              QStringLiteral("3 kg\n - \n15 000 UZS\n12 500 UZS"))
        << "no supply price without its permission";
    EXPECT_EQ(CatalogTableModel::textOf(p, {T::shopsInRetail, "s2"}, {currency}), QStringLiteral("0 kg\n0 USD\n0 UZS\n0 UZS"))
        << "a shop without rows counts 0";
    EXPECT_EQ(CatalogTableModel::titleOf({T::shopsInSupply, "s2"}, twoShops, currency), QStringLiteral("South (USD)"));
}

// The settings dialog turns the shop columns on; the choice is kept and the next opening shows it.
TEST(CatalogPage, showByShopsChosenInTheSettingsShowsEachShopsColumns) {
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        // Set before the window is built, so that its texts are made in this language.
        Localization::initialize(QString::fromLatin1(locale));
        CatalogUi ui;
        ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));
        // The shops arrive with the settings load, after the products may already be shown. The
        // dialog is opened once they are there, so that it has lines for them.
        ASSERT_TRUE(waitUntil([&] { return ui.columns->state().shops.size() == 2; }));
        CatalogUi::click(ui.find<CustomButton>(QStringLiteral("catalogColumnsButton")));
        TableSettingsDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = ui.visibleSettings()) != nullptr; }));
        EXPECT_EQ(dialog->itemOf({T::shopsInSupply, "s1"})->text(), QStringLiteral("Shop s1 (USD)"));
        CatalogUi::click(dialog->byShopsBox());
        CatalogUi::click(dialog->findChild<QWidget*>(QStringLiteral("catalogTableSettingsSave")));
        auto* model = ui.page->model();
        // No column was switched off, so by shops the grid shows as many columns as there are
        // options.
        ASSERT_TRUE(waitUntil([&] { return model->columnCount() == int(ui.columns->state().tableOptions.size()); }));
        QStringList titles;
        for (int i = 0; i < model->columnCount(); ++i) titles << model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_TRUE(titles.contains(QStringLiteral("Shop s1")) && titles.contains(QStringLiteral("Shop s2 (USD)")))
            << titles.join(", ").toStdString();
        // The search is for the whole title, so it finds the retail column and not the one ending
        // in "(USD)".
        const int north = int(titles.indexOf(QStringLiteral("Shop s1")));
        EXPECT_EQ(model->data(model->index(0, north), Qt::DisplayRole).toString(),
                  QStringLiteral("10 ") + l10n("CATALOG_UNIT_PIECES") + QStringLiteral("\n60 USD\n100 UZS\n0 UZS"));  // Apple in the first shop
        // Saving runs on its own after the press, so the store is asked until the choice is there.
        ASSERT_TRUE(waitUntil([&] {
            const auto stored = runSync(ui.data.repo.getTableSettings("c1", "s1"));
            return stored && stored->showByShops;
        }));
        const QString tag = QStringLiteral("_") + QString::fromLatin1(locale);
        for (const QSize size : {smallWindow, largeWindow}) {
            EXPECT_TRUE(expectReadableAt(ui.window, size).isEmpty()) << size.width();
            saveScreen(ui.window, QStringLiteral("catalog_page_by_shops") + tag +
                                      (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
        }
        // A second controller over the same store and scope stands for the next opening. It shares
        // no state with the first, so what it shows must have come from the stored choice.
        auto again = std::make_shared<CatalogColumnsBloc>(ui.repo, std::make_shared<CatalogViewerSource>(*ui.repo),
                                                          CatalogTableScope{"c1", "s1"});
        again->add(LoadTableSettings{});
        ASSERT_TRUE(waitUntil([&] { return again->state().showByShops && again->state().shops.size() == 2; }));
        again->close();
    }
    // The language is global, so it is set back for the tests that run after this one.
    Localization::initialize(QStringLiteral("en"));
}

// The export's header row, read back by an independent reader.
QStringList exportedHeader(CatalogUi& ui, const QTemporaryDir& dir) {
    // The name is given without an ending, and the file is read back below with ".xlsx", so the
    // page has to add it.
    ui.saveAnswer = dir.filePath(QStringLiteral("catalogue"));
    CatalogUi::click(ui.find<CustomButton>(QStringLiteral("catalogExportButton")));
    if (!waitUntil([&] { return ui.exports->state().exportStatus == RequestStatus::success; }, 20000)) return {};
    const QStringList lines = test::catalogSheetLines(dir.filePath(QStringLiteral("catalogue.xlsx")));
    return lines.isEmpty() ? QStringList{} : lines.front().split(u'|');
}

// The company has a third shop the user does not work in. Shown by shops, a user without
// "product-list" got its columns too, in the grid and in the export, with its stock and prices
// (the catalogue holds the user's shops for them); now only the user's shops have columns, and the
// settings dialog does not offer the other one. With "product-list" every shop of the company has
// them.
TEST(CatalogPage, byShopsAUserSeesTheShopsTheirRightsAllow) {
    if (!test::hasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    Localization::initialize(QStringLiteral("en"));
    for (const bool productList : {false, true}) {
        SCOPED_TRACE(productList ? "with product-list" : "without product-list");
        // A copy, so that the added right does not leak into the other run or the other tests.
        Grants grants = everyCatalogPermission;
        if (productList) grants.push_back({"product-list", true});
        CatalogUi ui(grants);
        storeShops(*ui.data.t.db, {shopNamed("s1"), shopNamed("s2"), shopNamed("s3")});
        // The product has stock and prices in the third shop alone, the one outside the user's own
        // shops.
        putProducts(*ui.data.t.db, {catalogProduct("g9", "Apricot", "2024-01-07", {{"s3", 40, 40, 0, 0}}, {{"s3", 300, 200}})});
        ui.columns->add(LoadTableSettings{});
        // All three shops are in the state in both runs. Which of them get columns is decided by
        // the viewer's rights, so those must be known too before the columns are compared.
        ASSERT_TRUE(waitUntil([&] { return ui.columns->state().shops.size() == 3 && ui.bloc->state().viewer.access.known; }));
        ui.columns->add(UpdateTableOptions{ui.columns->state().tableOptions, true});
        const QStringList seen = productList ? QStringList{"s1", "s2", "s3"} : QStringList{"s1", "s2"};
        QStringList shopTitles;
        for (const QString& shop : seen) shopTitles << QStringLiteral("Shop ") + shop << QStringLiteral("Shop ") + shop + QStringLiteral(" (USD)");
        const auto gridTitles = [&] {
            QStringList titles;
            auto* model = ui.page->model();
            for (int i = 0; i < model->columnCount(); ++i) {
                // Only shop titles are collected; the other columns are not part of the question.
                const QString title = model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
                if (title.startsWith(QStringLiteral("Shop "))) titles << title;
            }
            // The grid puts all retail columns before the supply ones, while the expected titles
            // are made shop by shop, so both lists are sorted before they are compared.
            std::sort(titles.begin(), titles.end());
            return titles;
        };
        std::sort(shopTitles.begin(), shopTitles.end());
        ASSERT_TRUE(waitUntil([&] { return gridTitles() == shopTitles; })) << gridTitles().join(", ").toStdString();

        CatalogUi::click(ui.find<CustomButton>(QStringLiteral("catalogColumnsButton")));
        TableSettingsDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = ui.visibleSettings()) != nullptr; }));
        for (const char* shop : {"s1", "s2", "s3"})
            for (const T type : {T::shopsInRetail, T::shopsInSupply}) {
                SCOPED_TRACE(shop);
                // A column that is not offered still has its line in the list and is just hidden,
                // so the pointer must be there in both runs.
                ASSERT_NE(dialog->itemOf({type, shop}), nullptr);
                EXPECT_EQ(!dialog->itemOf({type, shop})->isHidden(), seen.contains(QString::fromLatin1(shop)));
            }
        if (!productList) {
            // A move goes past the next line offered, never only past a column not offered.
            const auto offeredOrder = [&] {
                QStringList order;
                for (int row = 0; row < dialog->list()->count(); ++row)
                    if (!dialog->list()->item(row)->isHidden()) order << dialog->list()->item(row)->text();
                return order;
            };
            const QStringList before = offeredOrder();
            // The line right below is the third shop's retail column, which is hidden. A move by
            // one plain row would pass it and change nothing the user can see.
            dialog->list()->setCurrentItem(dialog->itemOf({T::shopsInRetail, "s2"}));
            dialog->moveCurrent(1);
            QStringList expected = before;
            const auto at = expected.indexOf(QStringLiteral("Shop s2"));
            ASSERT_GE(at, 0);
            // The expected order swaps "Shop s2" with the next visible line, the first shop's
            // supply column.
            expected.swapItemsAt(at, at + 1);
            EXPECT_EQ(offeredOrder(), expected);
        }
        // Rejected, so the move made above is given up and does not reach the saved choice.
        closeDialogOf(dialog, QDialog::Rejected);
        ASSERT_TRUE(waitUntil([&] { return ui.visibleSettings() == nullptr; }));

        QTemporaryDir dir;
        QStringList header = exportedHeader(ui, dir);
        QStringList exported;
        for (const QString& title : header)
            if (title.startsWith(QStringLiteral("Shop "))) exported << title;
        std::sort(exported.begin(), exported.end());
        // The file must follow the same rights as the grid: a shop hidden on screen may not turn
        // up in the export.
        EXPECT_EQ(exported, shopTitles) << header.join(" | ").toStdString();
    }
}

// A company of eight shops: the settings list scrolls inside a dialog that fits the smaller window.
TEST(CatalogPage, theColumnSettingsOfManyShopsFitTheSmallerWindow) {
    Localization::initialize(QStringLiteral("ru"));
    Grants everyShop = everyCatalogPermission;
    everyShop.push_back({"product-list", true});  // every shop's columns are offered
    CatalogUi ui(everyShop);
    std::vector<ShopSnapshot> shops;
    for (int i = 1; i <= 8; ++i) shops.push_back(shopNamed(QStringLiteral("s%1").arg(i)));
    // The shops are stored after the window was built, so the settings are loaded again below to
    // bring them in.
    storeShops(*ui.data.t.db, shops);
    ui.columns->add(LoadTableSettings{});
    ASSERT_TRUE(waitUntil([&] { return ui.columns->state().shops.size() == 8; }));
    CatalogUi::click(ui.find<CustomButton>(QStringLiteral("catalogColumnsButton")));
    TableSettingsDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = ui.visibleSettings()) != nullptr; }));
    // Lets the dialog finish its layout, so that the height measured next is the final one.
    QCoreApplication::processEvents();
    EXPECT_LE(dialog->window()->height(), smallWindow.height());
    expectReadable(*dialog->window());
    // The last shop's line exists although the list has to be scrolled to reach it.
    EXPECT_TRUE(dialog->itemOf({T::shopsInSupply, "s8"}));
    saveScreen(*dialog->window(), QStringLiteral("catalog_columns_many_shops_ru_1366"));
    closeDialogOf(dialog, QDialog::Rejected);
    Localization::initialize(QStringLiteral("en"));
}

}  // namespace
}  // namespace marvo
