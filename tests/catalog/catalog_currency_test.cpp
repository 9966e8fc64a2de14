// The company's second currency: which columns it brings, the rate read from the store, and the
// amounts the grid and the sheet show in it.
#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "catalog_ui.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "features/catalog/domain/catalog_columns.h"
#include "features/catalog/domain/catalog_workbook.h"
#include "core/utils/extensions/format_number.h"
#include "features/catalog/presentation/catalog_table_model.h"
#include "features/catalog/presentation/product_details_sheet.h"

namespace marvo {
namespace {

using namespace marvo::test;
using T = CatalogColumnType;

// Follows the second currency from the pure column functions, through the repository that reads
// the stored rate, to cell texts, sheet rows and the whole page. In the page tests the rate is
// stored after the page is built, so LoadTableSettings has to be sent before the columns or the
// currency are looked at, and results are waited for. Those tests also switch the language and set
// it back to English at the end. Lists are often reduced to their types where only order or
// presence matters.
std::vector<T> typesOf(const std::vector<TableSettingOption>& options) {
    std::vector<T> out;
    for (const auto& o : options) out.push_back(o.type);
    return out;
}

TEST(CatalogCurrencyColumns, theSecondCurrencyColumnsFollowTheirPlainOnesOnlyWithARate) {
    const CatalogCurrency one{1};
    const CatalogCurrency none{0};
    const CatalogCurrency two{12500};
    // A rate of 1 and a rate of 0 both mean that there is no second currency to show.
    for (const auto& currency : {one, none}) {
        const auto types = typesOf(defaultTableOptions(currency));
        EXPECT_EQ(std::count(types.begin(), types.end(), T::supplyPriceUSD), 0) << currency.rate;
        EXPECT_EQ(std::count(types.begin(), types.end(), T::retailPriceUSD), 0) << currency.rate;
    }
    const auto types = typesOf(defaultTableOptions(two));
    // The position of a type in the list; a missing one gives the list's length instead of
    // failing.
    const auto at = [&types](T t) { return std::find(types.begin(), types.end(), t) - types.begin(); };
    EXPECT_EQ(at(T::supplyPriceUSD), at(T::supplyPrice) + 1);
    EXPECT_EQ(at(T::retailPriceUSD), at(T::retailPrice) + 1);

    // A stored currency column is left out while the rate is 1; once a rate applies, both come at
    // the end of the stored order, shown.
    const CatalogTableSettingsEntity stored{{{T::supplyPriceUSD, false}, {T::name, true}}, false};
    const auto single = typesOf(buildTableOptions(stored, one));
    EXPECT_EQ(single.front(), T::name);
    EXPECT_EQ(std::count(single.begin(), single.end(), T::supplyPriceUSD), 0);
    // A choice saved while the company kept one currency.
    const auto dual = buildTableOptions(CatalogTableSettingsEntity{defaultTableOptions(one), false}, two);
    // Stops the test on a shorter list, where size() - 2 would wrap around to a huge index.
    ASSERT_GE(dual.size(), 2u);
    EXPECT_EQ(dual[dual.size() - 2], (TableSettingOption{T::supplyPriceUSD, true}));
    EXPECT_EQ(dual.back(), (TableSettingOption{T::retailPriceUSD, true}));
    EXPECT_EQ(buildTableOptions(stored, two).front(), (TableSettingOption{T::supplyPriceUSD, false})) << "its place kept";
}

TEST(CatalogCurrencyColumns, theRateComesFromTheFirstStoredRateBetweenTwoCurrencies) {
    const auto rateOf = [](std::optional<QString> source, std::optional<QString> target, std::optional<double> rate) {
        CompanyCurrencySnapshot set;
        set.companyId = QStringLiteral("c1");
        set.currencyRates.push_back({std::move(source), std::move(target), rate});
        // A usable rate always follows the case's own one. No case expects 14000: when the first
        // rate names one currency twice or has no number, the answer is 1 and the search does not
        // go on to this one.
        set.currencyRates.push_back({QStringLiteral("EUR"), QStringLiteral("UZS"), 14000});
        return set;
    };
    struct Case {
        const char* what;
        std::optional<CompanyCurrencySnapshot> stored;
        double rate;
    };
    const std::vector<Case> cases{
        {"nothing stored", std::nullopt, 1},
        {"a set without rates", CompanyCurrencySnapshot{QStringLiteral("c1"), {}, std::nullopt, {}}, 1},
        {"one currency", rateOf(QStringLiteral("UZS"), QStringLiteral("UZS"), 3), 1},
        {"two currencies", rateOf(QStringLiteral("USD"), QStringLiteral("UZS"), 12500), 12500},
        {"two currencies without a rate", rateOf(QStringLiteral("USD"), QStringLiteral("UZS"), std::nullopt), 1},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, so that a set stored by one is not there for the next.
        CatalogFixture f;
        if (c.stored) {
            ASSERT_TRUE(runSync(f.t.db->dao<CompanyCurrencyDao>().replace(*c.stored))) << c.what;
        }
        // The last callback supplies the two currency codes, sale first and supply second. The
        // supply code is therefore USD in each case, even with nothing stored or with a rate from
        // UZS to UZS.
        CatalogRepositoryImpl repo{*f.t.db, f.t.db->dao<ProductSearchDao>(), f.t.db->dao<ShopDao>(),
                                   [] { return std::nullopt; }, nullptr,
                                   [] { return std::pair{QStringLiteral("UZS"), QStringLiteral("USD")}; }};
        const CatalogCurrency currency = runSync(repo.getCurrency());
        EXPECT_EQ(currency.rate, c.rate) << c.what;
        EXPECT_EQ(currency.supplyCode, QStringLiteral("USD")) << c.what;
    }
}

TEST(CatalogCurrencyColumns, amountsInTheSupplyCurrency) {
    CatalogProductEntity p;
    CatalogProductShopPriceEntity first;
    first.shopId = "s1";
    first.retailPrice = 15000;
    // Supply amounts are already in the supply currency and are shown without dividing by the
    // rate, unlike the retail prices.
    first.currencyMinSupplyPrice = 1;
    first.currencyMaxSupplyPrice = 1.2;
    CatalogProductShopPriceEntity second;
    second.shopId = "s2";
    second.retailPrice = 25000;
    second.currencyMinSupplyPrice = 0;  // no price kept there
    p.shopPrices = {first, second};
    const CatalogCurrency currency{12500, "UZS", "USD"};
    // The second shop's 0 is not taken as the lowest price, otherwise the range would start at 0.
    EXPECT_EQ(CatalogTableModel::textOf(p, T::supplyPriceUSD, {currency}), QStringLiteral("1 - 1.2 USD"));
    // Retail prices are divided by the rate: 15000 / 12500 = 1.2 and 25000 / 12500 = 2.
    EXPECT_EQ(CatalogTableModel::textOf(p, T::retailPriceUSD, {currency}), QStringLiteral("1.2 - 2 USD"));
    // A product without shop prices shows the bare dash, with no currency code after it.
    EXPECT_EQ(CatalogTableModel::textOf(CatalogProductEntity{}, T::supplyPriceUSD, {currency}), QStringLiteral(" - "));
    const auto rows = catalogSheetRows({p}, 0, 1, {T::supplyPriceUSD, T::retailPriceUSD}, currency);
    ASSERT_EQ(rows.size(), 1u);
    // The sheet has one number where the grid shows a range: 1 of 1 to 1.2 here, and 15000 / 12500
    // = 1.2 for retail in the next cell.
    EXPECT_EQ(rows[0][1], XlsxCell::ofNumber(1.0)) << "the lowest, as a number";
    EXPECT_EQ(rows[0][2], XlsxCell::ofNumber(1.2));
}

// A company with a second currency: the grid shows both columns with the supply currency's code,
// readable at both sizes.
TEST(CatalogPage, aCompanyWithASecondCurrencyShowsItsColumns) {
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        Localization::initialize(QString::fromLatin1(locale));
        CompanyCurrencySnapshot set;
        set.companyId = QStringLiteral("c1");
        set.currencyRates.push_back({QStringLiteral("USD"), QStringLiteral("UZS"), 100});
        CatalogUi ui;
        ASSERT_TRUE(runSync(ui.data.t.db->dao<CompanyCurrencyDao>().replace(set)));
        change(*ui.data.t.db, QStringLiteral("product_currency_prices"),
               QStringLiteral("insert into product_currency_prices (product_id, shop_id, currency, min_supply_price, max_supply_price)"
                              " values ('g1', 's1', 'USD', 0.5, 0.6)"));
        ui.columns->add(LoadTableSettings{});
        // The wait below relies on this being the model's own list; a copy taken here would never
        // gain the new column.
        const auto& columns = ui.page->model()->columns();
        // The rows are waited for along with the column, because the checks below take row 0 to be
        // Apple.
        ASSERT_TRUE(waitUntil([&] {
            return std::find(columns.begin(), columns.end(), T::retailPriceUSD) != columns.end() &&
                   ui.shownNames() == std::vector<QString>{"Apple", "Banana", "Cherry", "Delivery", "Egg"};
        }));
        const int retail = int(std::find(columns.begin(), columns.end(), T::retailPriceUSD) - columns.begin());
        const int supply = int(std::find(columns.begin(), columns.end(), T::supplyPriceUSD) - columns.begin());
        // Only the retail column was waited for. A missing supply column would give the list's
        // length as its index, so that is ruled out before the index is used.
        ASSERT_LT(supply, int(columns.size()));
        auto* model = ui.page->model();
        ASSERT_TRUE(waitUntil([&] { return model->data(model->index(0, supply), Qt::DisplayRole).toString() == "0.5 - 0.6 USD"; }))
            << model->data(model->index(0, supply), Qt::DisplayRole).toString().toStdString();
        EXPECT_EQ(model->data(model->index(0, retail), Qt::DisplayRole).toString(), QStringLiteral("1 - 1.2 USD"));  // 100 and 120 at 100
        const QString tag = QStringLiteral("_") + QString::fromLatin1(locale);
        for (const QSize size : {smallWindow, largeWindow}) {
            EXPECT_TRUE(expectReadableAt(ui.window, size).isEmpty()) << size.width();
            saveScreen(ui.window, QStringLiteral("catalog_page_currency") + tag +
                                      (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
        }
    }
    // Later tests in the same process would otherwise run in the last language of the loop.
    Localization::initialize(QStringLiteral("en"));
}

// A company selling in sum that buys in sum, and one that buys in dollars at 12 700 (both keep the
// dollar's rate): the grid's purchase price column, the shop's figures, the statistics and the
// details sheet name a purchase price in the currency its row keeps it in, and the markup compares
// it with the sale price at the rate only when that currency is another.
TEST(CatalogPage, aPurchasePriceIsNamedInTheCurrencyItsRowKeepsItIn) {
    struct Case {
        const char* what;
        const char* supplyCurrency;
        // Goes into the SQL statement as it stands, while the number beside it builds the expected
        // text; the two must be kept equal.
        const char* purchasePrice;  // as stored
        double price;
        // The gain over the purchase price: (12000 - 9600) / 9600 = 25%. In dollars the price is
        // first converted, 0.75 * 12700 = 9525, and (12000 - 9525) / 9525 = 25.984%.
        const char* markup;  // of a sale price of 12 000
    };
    const Case cases[] = {
        {"buying in sum", "UZS", "9600", 9600, "25%"},
        {"buying in dollars", "USD", "0.75", 0.75, "25.984%"},  // 0.75 dollars are 9 525 sum
    };
    for (const char* locale : {"ru", "en"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + ", " + c.what);
            Localization::initialize(QString::fromLatin1(locale));
            const QString code = QString::fromLatin1(c.supplyCurrency);
            CatalogUi ui;
            CompanyCurrencySnapshot set;
            set.companyId = QStringLiteral("c1");
            // Stored for the company buying in sum too, which shows that having a rate is not by
            // itself a reason to convert.
            set.currencyRates.push_back({QStringLiteral("USD"), QStringLiteral("UZS"), 12700});
            ASSERT_TRUE(runSync(ui.data.t.db->dao<CompanyCurrencyDao>().replace(set)));
            ui.data.currencyCodes = {QStringLiteral("UZS"), code};
            // No shop is named, so each of Banana's price rows gets the same prices and the grid
            // shows one amount, not a range.
            change(*ui.data.t.db, QStringLiteral("product_shop_prices"),
                   QStringLiteral("update product_shop_prices set supply_price = %1, retail_price = 12000, supply_currency = '%2' "
                                  "where product_id = 'g2'")
                       .arg(QLatin1String(c.purchasePrice), code));
            ui.columns->add(LoadTableSettings{});
            ASSERT_TRUE(waitUntil([&] { return ui.columns->state().currency.supplyCode == code; }));
            auto* model = ui.page->model();
            const auto& columns = model->columns();
            const QString expected = FormatNumber::formatNumber(c.price) + u' ' + code;
            // Looks up column and row again on each call, since both may move while the page
            // reloads. The texts in brackets can never equal an expected price, so the wait goes
            // on, and they tell in the failure message which one was missing.
            const auto banana = [&](T type) {
                const auto at = std::find(columns.begin(), columns.end(), type);
                if (at == columns.end()) return QStringLiteral("(no column)");
                const auto names = ui.shownNames();
                const auto row = std::find(names.begin(), names.end(), QStringLiteral("Banana"));
                if (row == names.end()) return QStringLiteral("(no row)");
                return model->data(model->index(int(row - names.begin()), int(at - columns.begin())), Qt::DisplayRole).toString();
            };
            EXPECT_TRUE(waitUntil([&] { return banana(T::supplyPrice) == expected; })) << banana(T::supplyPrice).toStdString();
            // The sale price stays in sum in both cases; only the purchase price changes its
            // currency.
            EXPECT_EQ(banana(T::retailPrice), FormatNumber::formatNumber(12000) + QStringLiteral(" UZS"));
            ui.click(ui.find<QWidget>(QStringLiteral("catalogStatsButton")));
            auto* statistics = ui.find<QWidget>(QStringLiteral("catalogStatistics"));
            ASSERT_NE(statistics, nullptr);
            EXPECT_TRUE(waitUntil([&] {
                for (auto* label : statistics->findChildren<QLabel*>())
                    if (label->isVisibleTo(statistics) && label->text() == code) return true;
                return false;
            })) << "the purchase sum's currency";
            ProductDetailsSheet* sheet = ui.openDetails(QStringLiteral("Banana"));
            ASSERT_TRUE(sheet);
            QStringList cells;
            for (auto* label : sheet->findChild<QWidget*>(QStringLiteral("productDetailsPrices"))->findChildren<QLabel*>())
                cells << label->text();
            // Matches a label's whole text, so a price with the wrong code or an extra digit does
            // not pass.
            EXPECT_TRUE(cells.contains(expected)) << cells.join('|').toStdString();
            EXPECT_TRUE(cells.contains(QString::fromLatin1(c.markup))) << cells.join('|').toStdString() << " " << c.markup;
            if (code == QLatin1String("USD")) {
                EXPECT_TRUE(expectReadableAt(ui.window, smallWindow).isEmpty());
                saveScreen(ui.window, QStringLiteral("catalog_details_purchase_currency_") + QLatin1String(locale));
            }
        }
    }
    Localization::initialize(QStringLiteral("en"));
}

}  // namespace
}  // namespace marvo
