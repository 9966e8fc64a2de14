// The catalogue's kept sums: each product's kept row and the totals, caught up, follow every kind
// of write the store sees, and the pages, counts and figures read through them are those of the plain
// statements over the stock and price rows.
#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <functional>
#include <random>

#include <sqlite3.h>

#include "catalog_fixture.h"
#include "core/async/detached.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_sale_index.h"
#include "core/database_sqlite/in_list.h"
#include "orders/order_test_support.h"
#include "features/catalog/data/catalog_kept_columns.h"
#include "features/catalog/data/catalog_kept_sums.h"
#include "features/catalog/data/catalog_products_db_client.h"
#include "features/catalog/data/catalog_schema_answers.h"
#include "features/catalog/data/catalog_sql_numbers.h"
#include "features/catalog/data/catalog_stock_coverage.h"
#include "support/held_connection.h"
#include "support/held_syncs.h"

namespace marvo::test::catalog_kept_sums_test {
namespace {

const QString goods = QString::fromLatin1(product_types::product);

// Each kept column beside the plain statement of the same figure over the product's rows.
struct Column {
    const char* kept;
    QString plain;
};
std::vector<Column> columns() {
    const QString s = QStringLiteral("from product_shop_stocks s where s.product_id = p.id");
    const QString priced = QStringLiteral(
        "from product_shop_stocks s join product_shop_prices r on r.product_id = s.product_id and r.shop_id = s.shop_id"
        " where s.product_id = p.id");
    const auto lowest = [](const char* c, const char* way) {
        return QStringLiteral("coalesce((select coalesce(r.%1, 0) from product_shop_prices r where r.product_id = p.id"
                              " order by 1 %2 limit 1), 0)")
            .arg(QLatin1String(c), QLatin1String(way));
    };
    return {
        {"visible", QStringLiteral("coalesce(p.is_visible, 0) = 1")},
        {"goods", QStringLiteral("coalesce(p.product_type_id, '') = '%1'").arg(goods)},
        {"scalable", QStringLiteral("coalesce(p.is_scalable, 0) = 1")},
        {"stock_rows", QStringLiteral("(select count(*) ") + s + u')'},
        {"shop_rows", QStringLiteral("(select count(s.shop_id) ") + s + u')'},
        {"quantity", QStringLiteral("(select total(s.total_measurement_value) ") + s + u')'},
        {"positive", QStringLiteral("(select total(s.total_measurement_value) ") + s + QStringLiteral(" and s.total_measurement_value > 0)")},
        {"active", QStringLiteral("(select total(s.total_active_measurement_value) ") + s +
                       QStringLiteral(" and s.total_active_measurement_value > 0)")},
        {"inactive", QStringLiteral("(select total(s.total_inactive_measurement_value) ") + s +
                         QStringLiteral(" and s.total_inactive_measurement_value > 0)")},
        {"below_zero", QStringLiteral("(select -total(s.total_active_measurement_value) ") + s +
                           QStringLiteral(" and s.total_active_measurement_value < 0)")},
        {"small_rows", QStringLiteral("(select count(*) ") + s +
                           QStringLiteral(" and s.small_left_measurement_value > 0 and s.small_left_measurement_value >="
                                          " coalesce(s.total_measurement_value, 0))")},
        {"zero_rows", QStringLiteral("(select count(*) ") + s + QStringLiteral(" and coalesce(s.total_active_measurement_value, 0) = 0)")},
        {"retail_value", QStringLiteral("(select total(s.total_measurement_value * r.retail_price) ") + priced + u')'},
        {"supply_value", QStringLiteral("(select total(s.total_measurement_value * r.supply_price) ") + priced + u')'},
        {"supply_min", lowest("supply_price", "asc")},
        {"supply_max", lowest("supply_price", "desc")},
        {"retail_min", lowest("retail_price", "asc")},
        {"retail_max", lowest("retail_price", "desc")},
        {"wholesale_min", lowest("wholesale_price", "asc")},
        {"wholesale_max", lowest("wholesale_price", "desc")},
        {"promo_min", lowest("promo_price", "asc")},
        {"promo_max", lowest("promo_price", "desc")},
        {"price_rows", QStringLiteral("(select count(*) from product_shop_prices r where r.product_id = p.id)")},
        {"price_shops", QStringLiteral("(select count(r.shop_id) from product_shop_prices r where r.product_id = p.id)")},
    };
}

double number(const SqlValue& v) {
    if (const auto* i = std::get_if<qint64>(&v)) return double(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return std::nan("");  // a missing kept row or value
}

bool near(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::max(std::abs(a), std::abs(b))); }

// What differs between the kept rows and the plain statements, product by product, then between
// the kept totals and the totals of the plain figures (empty when nothing does).
QStringList differences(MarvoSqliteDatabase& db) {
    runSync(db.read([](Sql& sql) { catalog_kept_sums::catchUp(sql); }));  // as a catalogue read does first
    return runSync(db.read([](Sql& sql) {
        QStringList out;
        if (const auto check = sql.scalar(QStringLiteral("pragma integrity_check")); sqlValueText(*check) != QLatin1String("ok"))
            out << QStringLiteral("integrity: ") + sqlValueText(*check);
        const auto cs = columns();
        QString select = QStringLiteral("select p.id");
        for (const auto& c : cs) select += QStringLiteral(", ") + c.plain + QStringLiteral(", k.") + QLatin1String(c.kept);
        Query q = sql.query(select + QStringLiteral(" from products p left join catalog_product_sums k on k.rowid = p.rowid"));
        std::map<QString, double> totals;
        while (q.next()) {
            const QString id = sqlValueText(q.value(0));
            std::map<QString, double> row;
            for (int i = 0; i < int(cs.size()); ++i) {
                const double plain = number(q.value(1 + 2 * i));
                const double kept = number(q.value(2 + 2 * i));
                row[QLatin1String(cs[std::size_t(i)].kept)] = plain;
                if (!near(plain, kept))
                    out << QStringLiteral("%1.%2: kept %3, rows %4").arg(id, QLatin1String(cs[std::size_t(i)].kept)).arg(kept).arg(plain);
            }
            if (!row["visible"]) continue;
            const double g = row["goods"];
            totals["products"] += 1;
            totals["weighed"] += row["scalable"];
            totals["active"] += row["active"] > 0;
            totals["inactive"] += row["inactive"] > 0;
            totals["smallLeft"] += row["small_rows"] > 0;
            totals["zero"] += g && row["zero_rows"] > 0;
            totals["negative"] += g && row["below_zero"] > 0;
            totals["scalableProducts"] += row["scalable"] && row["stock_rows"] > 0;
            totals["allQuantity"] += g * row["positive"];
            totals["activeQuantity"] += g * row["active"];
            totals["inactiveQuantity"] += g * row["inactive"];
            totals["negativeQuantity"] += g * row["below_zero"];
            totals["totalQuantity"] += g * row["quantity"];
            totals["totalRetailPrice"] += row["retail_value"];
            totals["totalSupplyPrice"] += row["supply_value"];
        }
        const auto orphans = sql.scalar(QStringLiteral(
            "select count(*) from catalog_product_sums k where not exists (select 1 from products p where p.rowid = k.rowid)"));
        if (std::get<qint64>(*orphans) != 0) out << QStringLiteral("%1 kept rows of no product").arg(std::get<qint64>(*orphans));
        const auto kept = catalog_kept_sums::readTotals(sql);
        if (!kept) return out << QStringLiteral("no kept totals");
        const CatalogStatistics& s = kept->statistics;
        const std::vector<std::pair<const char*, double>> read{
            {"products", double(kept->products)},
            {"weighed", double(kept->weighed)},
            {"active", double(kept->active)},
            {"inactive", double(kept->inactive)},
            {"smallLeft", double(kept->smallLeft)},
            {"zero", double(kept->zero)},
            {"negative", double(kept->negative)},
            {"scalableProducts", double(s.scalableProductsCount)},
            {"allQuantity", s.allQuantity},
            {"activeQuantity", s.activeQuantity},
            {"inactiveQuantity", s.inactiveQuantity},
            {"negativeQuantity", s.negativeQuantity},
            {"totalQuantity", s.totalQuantity},
            {"totalRetailPrice", s.totalRetailPrice},
            {"totalSupplyPrice", s.totalSupplyPrice},
        };
        for (const auto& [name, value] : read)
            if (!near(value, totals[QLatin1String(name)]))
                out << QStringLiteral("total %1: kept %2, rows %3").arg(QLatin1String(name)).arg(value).arg(totals[QLatin1String(name)]);
        return out;
    }));
}

std::string lines(const QStringList& differences) { return differences.join(u'\n').toStdString(); }

ProductShopPriceTableData priceRow(const QString& product, const QString& shop, std::optional<double> retail,
                                   std::optional<double> supply, std::optional<double> wholesale, std::optional<double> promo) {
    ProductShopPriceTableData r;
    r.productId = product;
    r.shopId = shop;
    r.retailPrice = retail;
    r.supplyPrice = supply;
    r.wholesalePrice = wholesale;
    r.promoPrice = promo;
    return r;
}

TEST(CatalogKeptSums, theKeptRowsAndTotalsFollowEveryKindOfWrite) {
    CatalogFixture f;
    runSync(f.repo.getProducts({}));  // the first read makes the kept rows from the stored ones
    ASSERT_EQ(lines(differences(*f.t.db)), "") << "as made";
    std::mt19937 random(11);
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    const std::vector<Case> cases{
        {"a new product with stock and prices in two shops",
         [&] {
             putProducts(*f.t.db, {catalogProduct("n1", "New", "2024-02-01", {{"s1", 4, 3, 1, 0}, {"s2", -1, -1, 0, 0}},
                                                  {{"s1", 9, 4}, {"s2", 11, 5}})});
         }},
        {"the store's write of a changed product: stock and a price changed in place",
         [&] {
             putProducts(*f.t.db, {catalogProduct("n1", "New", "2024-02-01", {{"s1", 6, 0, 6, 7}, {"s2", -1, -1, 0, 0}},
                                                  {{"s1", 3, 4}, {"s2", 11, 5}})});
         }},
        {"the store's write with a shop less and a new one",
         [&] {
             putProducts(*f.t.db, {catalogProduct("g1", "Apple", "2024-01-05", {{"s2", 1, 1, 0, 0}, {"s3", 2, 2, 0, 0}},
                                                  {{"s3", 7, 2}})});
         }},
        {"a product replaced whole (its rows go with it)",
         [&] { change(*f.t.db, "products", QStringLiteral("insert or replace into products select * from products where id = 'n1'")); }},
        {"an insert of a stored product ignored",
         [&] { change(*f.t.db, "products", QStringLiteral("insert or ignore into products select * from products where id = 'g1'")); }},
        {"a product hidden by an upsert",
         [&] {
             change(*f.t.db, "products",
                    QStringLiteral("insert into products select * from products where id = 'g2' and 1"
                                   " on conflict (id) do update set is_visible = 0"));
         }},
        {"a stock row replaced",
         [&] {
             // The text index's own triggers take a product's entry out before any insert of its
             // id, also one ignored or turned into an update as the two above: made again here,
             // or the deletes below would find it damaged.
             change(*f.t.db, "products", QStringLiteral("insert into product_search_text (product_search_text) values ('rebuild')"));
             change(*f.t.db, "product_shop_stocks",
                    QStringLiteral("insert or replace into product_shop_stocks (product_id, shop_id, total_measurement_value,"
                                   " total_active_measurement_value) values ('g3', 's2', 4, 4)"));
         }},
        {"stock rows written over by an upsert, and a new one the same way",
         [&] {
             change(*f.t.db, "product_shop_stocks",
                    QStringLiteral("insert into product_shop_stocks (product_id, shop_id, total_measurement_value,"
                                   " small_left_measurement_value) values ('g3', 's2', 0, 2), ('g3', 's1', 5, 1)"
                                   " on conflict (product_id, shop_id) do update set total_measurement_value ="
                                   " excluded.total_measurement_value, small_left_measurement_value = excluded.small_left_measurement_value"));
         }},
        {"a stock row moved to another shop",
         [&] {
             change(*f.t.db, "product_shop_stocks",
                    QStringLiteral("update product_shop_stocks set shop_id = 's3' where product_id = 'g3' and shop_id = 's1'"));
         }},
        {"a stock row moved to another product",
         [&] {
             change(*f.t.db, "product_shop_stocks",
                    QStringLiteral("update product_shop_stocks set product_id = 'sc' where product_id = 'g3' and shop_id = 's2'"));
         }},
        {"a stock row and a price row of no shop",
         [&] {
             change(*f.t.db, "product_shop_stocks",
                    QStringLiteral("insert into product_shop_stocks (product_id, shop_id, total_measurement_value) values ('sv', null, 3)"));
             change(*f.t.db, "product_shop_prices",
                    QStringLiteral("insert into product_shop_prices (product_id, shop_id, retail_price) values ('sv', null, 7)"));
         }},
        {"one price of a row changed, and a row moved to another shop",
         [&] {
             change(*f.t.db, "product_shop_prices",
                    QStringLiteral("update product_shop_prices set promo_price = 5, wholesale_price = 8 where product_id = 'sc';"
                                   " update product_shop_prices set shop_id = 's2' where product_id = 'g1' and shop_id = 's3'"));
         }},
        {"a price row deleted",
         [&] { change(*f.t.db, "product_shop_prices", QStringLiteral("delete from product_shop_prices where product_id = 'sc'")); }},
        {"a product's type and weighing changed, another shown again",
         [&] {
             change(*f.t.db, "products",
                    QStringLiteral("update products set product_type_id = '%1', is_scalable = 1 where id = 'sv';"
                                   " update products set is_visible = 1 where id = 'g2'")
                        .arg(goods));
         }},
        {"a product's stock rows deleted",
         [&] { change(*f.t.db, "product_shop_stocks", QStringLiteral("delete from product_shop_stocks where product_id = 'g1'")); }},
        {"a bulk write of many products, new ones and changed ones",
         [&] {
             std::vector<ProductSnapshot> many;
             for (int i = 0; i < 120; ++i) {
                 std::vector<StockRow> stocks;
                 std::vector<PriceRow> prices;
                 for (const char* shop : {"s1", "s2"}) {
                     if (random() % 3 == 0) continue;
                     stocks.push_back({QLatin1String(shop), double(int(random() % 7) - 2), double(int(random() % 5) - 1),
                                       double(random() % 3), double(random() % 3)});
                     if (random() % 2) prices.push_back({QLatin1String(shop), double(random() % 90), double(random() % 60)});
                 }
                 many.push_back(catalogProduct(QStringLiteral("b%1").arg(i % 80), QStringLiteral("Bulk %1").arg(i),
                                               QStringLiteral("2024-03-01"), stocks, prices,
                                               random() % 4 ? product_types::product : product_types::service, random() % 5 == 0));
             }
             putProducts(*f.t.db, many);
         }},
        {"a product deleted with its rows", [&] { change(*f.t.db, "products", QStringLiteral("delete from products where id = 'g3'")); }},
        {"every product deleted", [&] { change(*f.t.db, "products", QStringLiteral("delete from products")); }},
        {"a fresh download after the wipe, too many products to work out one by one",
         [&] {
             std::vector<ProductSnapshot> many;
             for (int i = 0; i < int(catalog_kept_sums::wholePassFrom) + 100; ++i) {
                 std::vector<StockRow> stocks;
                 std::vector<PriceRow> prices;
                 if (i % 5) stocks.push_back({QStringLiteral("s1"), double(i % 7) - 2, double(i % 5) - 1, double(i % 3), double(i % 2)});
                 if (i % 3) prices.push_back({QStringLiteral("s1"), double(i % 90), double(i % 60)});
                 many.push_back(catalogProduct(QStringLiteral("w%1").arg(i), QStringLiteral("Fresh %1").arg(i),
                                               QStringLiteral("2024-04-01"), stocks, prices,
                                               i % 4 ? product_types::product : product_types::service, i % 6 == 0));
             }
             putProducts(*f.t.db, many);
         }},
        {"a few of them written again (worked out one by one)",
         [&] {
             putProducts(*f.t.db, {catalogProduct("w7", "Fresh 7", "2024-04-01", {{"s2", 3, 3, 0, 0}}, {{"s2", 5, 4}}),
                                   catalogProduct("w8", "Fresh 8", "2024-04-01", {}, {})});
         }},
    };
    for (const auto& c : cases) {
        c.write();
        EXPECT_EQ(lines(differences(*f.t.db)), "") << c.what;
    }
    // A trigger gone while rows were written: the next read makes the kept rows again.
    change(*f.t.db, "products", QStringLiteral("drop trigger catalog_sums_stock_after_insert"));
    putProducts(*f.t.db, {catalogProduct("n2", "Newer", "2024-02-02", {{"s1", 1, 1, 0, 0}}, {{"s1", 2, 1}})});
    runSync(f.repo.getProducts({}));
    EXPECT_EQ(lines(differences(*f.t.db)), "") << "made again";
}

// ---------------------------------------------------------------- the plain statements

struct Asked {
    CatalogSearchFilter filter;
    std::optional<QString> tillShop;
};

QString describe(const Asked& a) {
    return QStringLiteral("tab %1, text \"%2\", weighed %3, sort %4/%5, page %6 of %7, till %8")
        .arg(int(a.filter.productQuantityTab))
        .arg(a.filter.query)
        .arg(a.filter.isScalable)
        .arg(int(a.filter.sort.column))
        .arg(int(a.filter.sort.direction))
        .arg(a.filter.page)
        .arg(a.filter.limit)
        .arg(a.tillShop.value_or(QStringLiteral("-")));
}

// The products the page lists, before the tab: visible, found by the text, stocked in one of the
// company's shops (and in the till's, unless `anyShop`).
SearchSql plainListed(const Asked& a, const std::vector<QString>& companyShops, bool anyShop) {
    SearchSql sql{QStringLiteral("from products p where p.is_visible = 1"), {}};
    ProductSearchDao::appendSearch(sql, a.filter.query, true);
    const InList in = InList::of(companyShops);
    sql.add(QStringLiteral(" and exists (select 1 from product_shop_stocks s where s.product_id = p.id and s.shop_id in ") +
            in.sql() + u')');
    for (const auto& v : in.values()) sql.bind(v);
    if (a.tillShop && !anyShop) {
        sql.add(QStringLiteral(" and exists (select 1 from product_shop_stocks s where s.product_id = p.id and s.shop_id = ?)"));
        sql.bind(*a.tillShop);
    }
    return sql;
}

QString plainTab(ProductQuantityTab tab) {
    const QString any = QStringLiteral(" and exists (select 1 from product_shop_stocks t where t.product_id = p.id and ");
    const QString isGoods = QStringLiteral(" and coalesce(p.product_type_id, '') = '%1'").arg(goods);
    switch (tab) {
        case ProductQuantityTab::all: return {};
        case ProductQuantityTab::active: return any + QStringLiteral("t.total_active_measurement_value > 0)");
        case ProductQuantityTab::noneActive: return any + QStringLiteral("t.total_inactive_measurement_value > 0)");
        case ProductQuantityTab::smallReminded:
            return any + QStringLiteral("t.small_left_measurement_value > 0 and t.small_left_measurement_value >= "
                                        "coalesce(t.total_measurement_value, 0))");
        case ProductQuantityTab::zero: return isGoods + any + QStringLiteral("coalesce(t.total_active_measurement_value, 0) = 0)");
        case ProductQuantityTab::negative: return isGoods + any + QStringLiteral("t.total_active_measurement_value < 0)");
    }
    return {};
}

// The sort: the store's columns with ties by id; the whole stock, or the smallest price going up
// and the largest going down, with ties by the product's row (reversed going down).
QString plainOrder(const CatalogTableSorting& sort) {
    const bool up = sort.direction == SortDirection::asc;
    const QString way = up ? QStringLiteral(" asc") : QStringLiteral(" desc");
    const QString tie = QStringLiteral(", p.rowid") + way;
    const auto price = [&](const char* column) {
        return QStringLiteral("(select %1(coalesce(r.%2, 0)) from product_shop_prices r where r.product_id = p.id)")
            .arg(up ? QStringLiteral("min") : QStringLiteral("max"), QLatin1String(column));
    };
    const auto byPrice = [&](const char* column) { return QStringLiteral("coalesce(") + price(column) + QStringLiteral(", 0)") + way + tie; };
    if (sort.direction == SortDirection::none) return QStringLiteral("p.created_at desc, p.id");
    switch (sort.column) {
        case CatalogSortColumn::name: return sortColumnOf(ProductCatalogOrder::name) + way + QStringLiteral(", p.id");
        case CatalogSortColumn::quantity:
            return QStringLiteral("(select total(q.total_measurement_value) from product_shop_stocks q where q.product_id = p.id)") +
                   way + tie;
        case CatalogSortColumn::supplyPrice: return byPrice("supply_price");
        case CatalogSortColumn::retailPrice: return byPrice("retail_price");
        case CatalogSortColumn::wholesalePrice: return byPrice("wholesale_price");
        case CatalogSortColumn::discountPrice: return byPrice("promo_price");
        default: return sortColumnOf(ProductCatalogOrder::createdAt) + way + QStringLiteral(", p.id");
    }
}

struct PlainPage {
    std::vector<QString> ids;
    qint64 count = 0;
};

PlainPage plainPage(MarvoSqliteDatabase& db, const Asked& a, const std::vector<QString>& companyShops) {
    return runSync(db.read([&](Sql& sql) {
        SearchSql kept = plainListed(a, companyShops, false);
        kept.add(plainTab(a.filter.productQuantityTab));
        if (a.filter.isScalable) kept.add(QStringLiteral(" and p.is_scalable = 1"));
        PlainPage out;
        out.count = std::get<qint64>(*sql.scalar(QStringLiteral("select count(*) ") + kept.text, kept.variables));
        SearchSql page{QStringLiteral("select p.id ") + kept.text + QStringLiteral(" order by ") + plainOrder(a.filter.sort),
                       kept.variables};
        if (a.filter.limit > 0) {
            page.add(QStringLiteral(" limit ? offset ?"));
            page.bind(qint64(a.filter.limit));
            page.bind(qint64(a.filter.limit) * (a.filter.page - 1));
        }
        Query q = sql.query(page.text, page.variables);
        while (q.next()) out.ids.push_back(sqlValueText(q.value(0)));
        return out;
    }));
}

// The figures as the statements over every stock row have them (no shop chosen).
CatalogStatistics plainFigures(MarvoSqliteDatabase& db, const Asked& a, const std::vector<QString>& companyShops) {
    return runSync(db.read([&](Sql& sql) {
        CatalogStatistics stats;
        const SearchSql any = plainListed(a, companyShops, true);
        SearchSql tabs{QStringLiteral(
            "select total(case when m.g and s.total_measurement_value > 0 then s.total_measurement_value end),"
            " total(case when m.g and s.total_active_measurement_value > 0 then s.total_active_measurement_value end),"
            " total(case when m.g and s.total_inactive_measurement_value > 0 then s.total_inactive_measurement_value end),"
            " total(case when m.g and s.total_active_measurement_value < 0 then -s.total_active_measurement_value end),"
            " count(distinct case when s.small_left_measurement_value > 0 and"
            "   s.small_left_measurement_value >= coalesce(s.total_measurement_value, 0) then s.product_id end),"
            " count(distinct case when m.g and coalesce(s.total_active_measurement_value, 0) = 0 then s.product_id end),"
            " count(distinct case when m.sc then s.product_id end)"
            " from product_shop_stocks s join (select p.id as id, coalesce(p.product_type_id, '') = ? as g,"
            " coalesce(p.is_scalable, 0) = 1 as sc ")};
        tabs.bind(goods);
        tabs.add(any.text + QStringLiteral(") m on m.id = s.product_id"));
        for (const auto& v : any.variables) tabs.bind(v);
        Query q = sql.query(tabs.text, tabs.variables);
        q.next();
        stats.allQuantity = number(q.value(0));
        stats.activeQuantity = number(q.value(1));
        stats.inactiveQuantity = number(q.value(2));
        stats.negativeQuantity = number(q.value(3));
        stats.smallLeftProductsCount = std::get<qint64>(q.value(4));
        stats.zeroLeftProductsCount = std::get<qint64>(q.value(5));
        stats.scalableProductsCount = std::get<qint64>(q.value(6));
        const SearchSql listed = plainListed(a, companyShops, false);
        SearchSql totals{QStringLiteral("with m as (select p.id as id, coalesce(p.product_type_id, '') = ? as g ")};
        totals.bind(goods);
        totals.add(listed.text + QStringLiteral(") select (select count(*) from m),"
                                                " total(case when m.g then s.total_measurement_value end),"
                                                " total(s.total_measurement_value * pr.retail_price),"
                                                " total(s.total_measurement_value * pr.supply_price)"
                                                " from m left join product_shop_stocks s on s.product_id = m.id"
                                                " left join product_shop_prices pr on pr.product_id = s.product_id and"
                                                " pr.shop_id = s.shop_id"));
        for (const auto& v : listed.variables) totals.bind(v);
        Query t = sql.query(totals.text, totals.variables);
        t.next();
        stats.totalCount = std::get<qint64>(t.value(0));
        stats.totalQuantity = number(t.value(1));
        stats.totalRetailPrice = number(t.value(2));
        stats.totalSupplyPrice = number(t.value(3));
        return stats;
    }));
}

QStringList figureDifferences(const CatalogStatistics& read, const CatalogStatistics& plain) {
    QStringList out;
    const auto check = [&](const char* what, double a, double b) {
        if (!near(a, b)) out << QStringLiteral("%1: read %2, plain %3").arg(QLatin1String(what)).arg(a).arg(b);
    };
    check("totalCount", double(read.totalCount), double(plain.totalCount));
    check("allQuantity", read.allQuantity, plain.allQuantity);
    check("activeQuantity", read.activeQuantity, plain.activeQuantity);
    check("inactiveQuantity", read.inactiveQuantity, plain.inactiveQuantity);
    check("negativeQuantity", read.negativeQuantity, plain.negativeQuantity);
    check("smallLeft", double(read.smallLeftProductsCount), double(plain.smallLeftProductsCount));
    check("zeroLeft", double(read.zeroLeftProductsCount), double(plain.zeroLeftProductsCount));
    check("scalable", double(read.scalableProductsCount), double(plain.scalableProductsCount));
    check("totalQuantity", read.totalQuantity, plain.totalQuantity);
    check("totalRetailPrice", read.totalRetailPrice, plain.totalRetailPrice);
    check("totalSupplyPrice", read.totalSupplyPrice, plain.totalSupplyPrice);
    return out;
}

// A random product: visible most often, goods most often, some weighed, stock and price rows of
// some of the shops with values that may be missing, zero or negative.
ProductSnapshot randomProduct(std::mt19937& random, int n, bool inTheFirstShop) {
    static const QStringList names{"Milk", "Tea", "Bread", "Milk chocolate", "Water"};
    const QString id = QStringLiteral("r%1").arg(n, 3, 10, QLatin1Char('0'));
    ProductTableData p = productRow(id, names[int(random() % names.size())] + QStringLiteral(" %1").arg(n));
    p.createdAt = QStringLiteral("2024-01-%1").arg(1 + random() % 9, 2, 10, QLatin1Char('0'));
    p.productTypeId = QString::fromLatin1(random() % 5 ? product_types::product : random() % 2 ? product_types::service
                                                                                                 : product_types::kit);
    p.isScalable = random() % 4 == 0;
    p.isArchived = random() % 10 == 0;
    const auto value = [&]() -> std::optional<double> {
        if (random() % 6 == 0) return std::nullopt;
        return double(int(random() % 7) - 2) + (random() % 2 ? 0.5 : 0.0);
    };
    std::vector<ProductShopStockTableData> stocks;
    std::vector<ProductShopPriceTableData> prices;
    for (const char* shop : {"s1", "s2", "s9"}) {
        const bool first = QLatin1String(shop) == QLatin1String("s1");
        if (first ? !inTheFirstShop : random() % 2 == 0) continue;
        ProductShopStockTableData s;
        s.productId = id;
        s.shopId = QString::fromLatin1(shop);
        s.totalMeasurementValue = value();
        s.totalActiveMeasurementValue = value();
        s.totalInactiveMeasurementValue = value();
        s.smallLeftMeasurementValue = value();
        stocks.push_back(s);
        if (random() % 3)
            prices.push_back(priceRow(id, s.shopId.value_or(QString()), value(), value(), value(), value()));
    }
    return ProductSnapshot(p, {}, std::move(stocks), std::move(prices));
}

// Every tab, sort, text and till's shop, two pages and one of everything, against the plain
// statements, on a catalogue written over round after round: first with a shop that stocks every
// product (its condition is left out and the kept totals answer), then with shops missing rows,
// last, twice, with the till's shop missing rows while another of the company's stocks every
// product (the till's condition then looks only at the products without a row in every shop).
TEST(CatalogKeptSums, pagesCountsAndFiguresAgreeWithThePlainStatements) {
    TempDatabase t;
    storeShops(*t.db, {shopNamed("s1"), shopNamed("s2")});
    const std::vector<QString> companyShops{QStringLiteral("s1"), QStringLiteral("s2")};
    auto& search = t.db->dao<ProductSearchDao>();
    std::optional<QString> till;
    CatalogRepositoryImpl repo{*t.db, search, t.db->dao<ShopDao>(), [&till] { return till; }};
    std::mt19937 random(5);
    std::vector<ProductSnapshot> products;
    for (int n = 0; n < 60; ++n) products.push_back(randomProduct(random, n, true));
    putProducts(*t.db, products);
    runSync(search.prepareSaleSearch());

    using C = CatalogSortColumn;
    using D = SortDirection;
    const std::vector<CatalogTableSorting> sorts{
        {C::none, D::none},       {C::name, D::asc},           {C::quantity, D::asc},     {C::quantity, D::desc},
        {C::supplyPrice, D::asc}, {C::supplyPrice, D::desc},   {C::retailPrice, D::asc},  {C::retailPrice, D::desc},
        {C::wholesalePrice, D::asc}, {C::wholesalePrice, D::desc}, {C::discountPrice, D::asc}, {C::discountPrice, D::desc},
    };
    using T = ProductQuantityTab;
    const std::vector<T> tabs{T::all, T::active, T::noneActive, T::smallReminded, T::zero, T::negative};
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            // Products written again with other rows (the first shop no longer stocking all of
            // them), new ones, and some deleted.
            std::vector<ProductSnapshot> written;
            for (int n = 0; n < 25; ++n) written.push_back(randomProduct(random, int(random() % 80), random() % 4 != 0));
            putProducts(*t.db, written);
            change(*t.db, "products", QStringLiteral("delete from products where id in ('r%1', 'r%2')")
                                          .arg(random() % 60, 3, 10, QLatin1Char('0'))
                                          .arg(random() % 60, 3, 10, QLatin1Char('0')));
        }
        if (round >= 3)
            change(*t.db, "product_shop_stocks",
                   QStringLiteral("insert into product_shop_stocks (product_id, shop_id, total_measurement_value) select p.id, 's2', 1"
                                  " from products p where not exists (select 1 from product_shop_stocks s where s.product_id = p.id"
                                  " and s.shop_id = 's2')"));
        // (The figures wait for the making; the opening is answered before its end.)
        runSync(repo.getStatistics({}));  // the first read makes the kept rows
        ASSERT_EQ(lines(differences(*t.db)), "");
        for (const std::optional<QString>& shop : {std::optional<QString>(), std::optional<QString>(QStringLiteral("s1"))}) {
            till = shop;
            for (const QString& text : {QString(), QStringLiteral("milk")}) {
                Asked figures{{}, shop};
                figures.filter.query = text;
                const CatalogStatistics read = runSync(repo.getStatistics(figures.filter));
                EXPECT_EQ(lines(figureDifferences(read, plainFigures(*t.db, figures, companyShops))), "") << describe(figures).toStdString();
                for (const T tab : tabs) {
                    for (const bool weighed : {false, true}) {
                        if (weighed && tab != T::all && tab != T::active) continue;
                        for (const auto& sort : sorts) {
                            for (const auto& [page, limit] : std::vector<std::pair<int, int>>{{1, 7}, {2, 7}, {1, 0}}) {
                                Asked a{{}, shop};
                                a.filter.query = text;
                                a.filter.productQuantityTab = tab;
                                a.filter.isScalable = weighed;
                                a.filter.sort = sort;
                                a.filter.page = page;
                                a.filter.limit = limit;
                                const CatalogPageResult got = runSync(repo.getProducts(a.filter));
                                const PlainPage plain = plainPage(*t.db, a, companyShops);
                                EXPECT_EQ(got.count, plain.count) << describe(a).toStdString();
                                const std::vector<QString> ids = idsOf(got);
                                EXPECT_EQ(QStringList(ids.begin(), ids.end()).join(u' ').toStdString(),
                                          QStringList(plain.ids.begin(), plain.ids.end()).join(u' ').toStdString())
                                    << describe(a).toStdString();
                            }
                        }
                    }
                }
            }
        }
        // While the first shop stocks every product, the texts are read from the copy of the kept
        // rows in memory.
        if (round == 0) {
            EXPECT_GT(runSync(t.db->read([](Sql& sql) { return CatalogKeptColumns::of(sql)->bytes(); })), 0u);
        }
    }
}

// A page that reads nothing of the kept rows (the all tab in one of the store's orders, the till's
// shop stocking every product) is answered from the store and the sale index without catching the
// kept rows up after a write, and is that of the plain statements; the figures asked beside it
// catch the kept rows up, and are the statements' too.
TEST(CatalogKeptSums, aPageThatNeedsNoKeptRowsIsAnsweredBeforeTheirCatchUp) {
    TempDatabase t;
    storeShops(*t.db, {shopNamed("s1"), shopNamed("s2")});
    const std::vector<QString> companyShops{QStringLiteral("s1"), QStringLiteral("s2")};
    auto& search = t.db->dao<ProductSearchDao>();
    const std::optional<QString> till = QStringLiteral("s1");
    CatalogRepositoryImpl repo{*t.db, search, t.db->dao<ShopDao>(), [&till] { return till; }};
    std::mt19937 random(11);
    std::vector<ProductSnapshot> products;
    for (int n = 0; n < 40; ++n) products.push_back(randomProduct(random, n, true));
    putProducts(*t.db, products);
    runSync(search.prepareSaleSearch());
    runSync(repo.getStatistics({}));  // makes the kept rows
    ASSERT_EQ(lines(differences(*t.db)), "");
    const auto noted = [&] { return std::get<qint64>(t.scalar(QStringLiteral("select count(*) from catalog_sums_dirty"))); };
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    const std::vector<Case> cases{
        {"the stock of a third of the products",
         [&] {
             change(*t.db, "product_shop_stocks",
                    QStringLiteral("update product_shop_stocks set total_active_measurement_value = 1 - coalesce(total_active_measurement_value, 0),"
                                   " total_measurement_value = coalesce(total_measurement_value, 0) + 1"
                                   " where product_id in (select id from products where rowid % 3 = 0)"));
         }},
        {"products written again with other names, stock and prices",
         [&] {
             std::vector<ProductSnapshot> written;
             for (int n = 0; n < 12; ++n) written.push_back(randomProduct(random, int(random() % 40), true));
             putProducts(*t.db, written);
         }},
        {"a product hidden", [&] { change(*t.db, "products", QStringLiteral("update products set is_visible = 0 where id = 'r004'")); }},
        {"a product deleted and a new one", [&] {
             change(*t.db, "products", QStringLiteral("delete from products where id = 'r007'"));
             putProducts(*t.db, {randomProduct(random, 40, true)});
         }},
    };
    using C = CatalogSortColumn;
    using D = SortDirection;
    for (const auto& c : cases) {
        c.write();
        ASSERT_GT(noted(), 0) << c.what;
        // (The sale index takes the write in first: while its reader in the background holds it,
        // a page is read through the kept rows instead, which would catch them up.)
        runSync(search.prepareSaleSearch());
        for (const QString& text : {QString(), QStringLiteral("milk")}) {
            for (const CatalogTableSorting sort : {CatalogTableSorting{C::none, D::none}, CatalogTableSorting{C::name, D::asc}}) {
                for (const auto& [page, limit] : std::vector<std::pair<int, int>>{{1, 7}, {2, 7}}) {
                    Asked a{{}, till};
                    a.filter.query = text;
                    a.filter.sort = sort;
                    a.filter.page = page;
                    a.filter.limit = limit;
                    const CatalogPageResult got = runSync(repo.getProducts(a.filter));
                    const PlainPage plain = plainPage(*t.db, a, companyShops);
                    EXPECT_EQ(got.count, plain.count) << c.what << ": " << describe(a).toStdString();
                    const std::vector<QString> ids = idsOf(got);
                    EXPECT_EQ(QStringList(ids.begin(), ids.end()).join(u' ').toStdString(),
                              QStringList(plain.ids.begin(), plain.ids.end()).join(u' ').toStdString())
                        << c.what << ": " << describe(a).toStdString();
                }
            }
        }
        EXPECT_GT(noted(), 0) << c.what << ": a page caught the kept rows up";
        Asked figures{{}, till};
        const CatalogStatistics read = runSync(repo.getStatistics(figures.filter));
        EXPECT_EQ(lines(figureDifferences(read, plainFigures(*t.db, figures, companyShops))), "") << c.what;
        EXPECT_EQ(noted(), 0) << c.what;
        EXPECT_EQ(lines(differences(*t.db)), "") << c.what;
    }
}

// Runs `script` on a connection of its own onto the file (another program's, as far as the
// database's connections can tell).
void writeAside(const QString& path, const QString& script) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    char* error = nullptr;
    const int done = sqlite3_exec(other, script.toUtf8().constData(), nullptr, nullptr, &error);
    EXPECT_EQ(done, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(other);
}

// A till whose shop lacks some products: after each write (the store's own, by hand, or from
// another connection) its pages, counts and figures are those of the plain statements, so that
// what the shop lacks, brought up from the products each catch-up worked out again, never keeps a
// product that came back or misses one that went, nor keeps a lacked product's old sums.
TEST(CatalogKeptSums, whatATillsShopLacksFollowsEachWrite) {
    TempDatabase t;
    storeShops(*t.db, {shopNamed("s1"), shopNamed("s2")});
    const std::vector<QString> companyShops{QStringLiteral("s1"), QStringLiteral("s2")};
    auto& search = t.db->dao<ProductSearchDao>();
    const std::optional<QString> till = QStringLiteral("s1");
    CatalogRepositoryImpl repo{*t.db, search, t.db->dao<ShopDao>(), [&till] { return till; }};
    // Every product in s2; every third one lacks its s1 row.
    std::vector<ProductSnapshot> products;
    for (int n = 0; n < 30; ++n) {
        std::vector<StockRow> stocks{{QStringLiteral("s2"), double(n % 5) - 1, double(n % 4) - 1, double(n % 3), double(n % 2)}};
        if (n % 3 != 0) stocks.push_back({QStringLiteral("s1"), double(n % 7), double(n % 6) - 2, 0, double(n % 4)});
        products.push_back(catalogProduct(QStringLiteral("p%1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("Milk %1").arg(n),
                                          QStringLiteral("2024-01-%1").arg(1 + n % 28, 2, 10, QLatin1Char('0')), stocks,
                                          {{QStringLiteral("s1"), double(10 + n), double(5 + n)}, {QStringLiteral("s2"), double(20 + n), double(n)}},
                                          n % 5 ? product_types::product : product_types::service, n % 4 == 0));
    }
    putProducts(*t.db, products);
    runSync(search.prepareSaleSearch());
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    const QString stockRow = QStringLiteral("insert into product_shop_stocks (product_id, shop_id, total_measurement_value,"
                                            " total_active_measurement_value) values ");
    const std::vector<Case> cases{
        {"nothing written yet", [] {}},
        {"a lacked product stocked in the till's shop", [&] { change(*t.db, "product_shop_stocks", stockRow + "('p03', 's1', 4, 4)"); }},
        {"a stocked product's row of the till's shop deleted, from another connection",
         [&] { writeAside(t.path, QStringLiteral("delete from product_shop_stocks where product_id = 'p04' and shop_id = 's1'")); }},
        {"a lacked product's stock elsewhere and its price changed, from another connection",
         [&] {
             writeAside(t.path, QStringLiteral("update product_shop_stocks set total_measurement_value = 9, total_active_measurement_value = -2"
                                               " where product_id = 'p06' and shop_id = 's2';"
                                               " update product_shop_prices set retail_price = 77 where product_id = 'p06'"));
         }},
        {"a lacked product hidden", [&] { change(*t.db, "products", QStringLiteral("update products set is_visible = 0 where id = 'p09'")); }},
        {"a lacked product deleted", [&] { change(*t.db, "products", QStringLiteral("delete from products where id = 'p12'")); }},
        {"a new product without a row in the till's shop, and one with",
         [&] {
             putProducts(*t.db, {catalogProduct("q1", "Milk new", "2024-02-01", {{"s2", 3, 3, 0, 0}}, {{"s2", 8, 4}}),
                                 catalogProduct("q2", "Milk newer", "2024-02-02", {{"s1", 1, 1, 0, 0}, {"s2", 2, 2, 0, 0}})});
         }},
        {"a product written again by the store without its row in the till's shop",
         [&] { putProducts(*t.db, {catalogProduct("p05", "Milk 5", "2024-01-06", {{"s2", 6, 6, 0, 0}}, {{"s2", 25, 5}})}); }},
        {"a hidden lacked product shown again and a stock row moved into the till's shop",
         [&] {
             change(*t.db, "products", QStringLiteral("update products set is_visible = 1 where id = 'p09'"));
             writeAside(t.path, QStringLiteral("update product_shop_stocks set shop_id = 's1' where product_id = 'p15' and shop_id = 's2'"));
         }},
        {"the kept rows made again, then a write",
         [&] {
             change(*t.db, "products", QStringLiteral("drop trigger catalog_sums_price_after_update"));
             runSync(repo.getProducts({}));
             change(*t.db, "product_shop_stocks", QStringLiteral("delete from product_shop_stocks where product_id = 'p07' and shop_id = 's1'"));
         }},
    };
    using T = ProductQuantityTab;
    for (const auto& c : cases) {
        c.write();
        for (const QString& text : {QString(), QStringLiteral("milk")}) {
            Asked figures{{}, till};
            figures.filter.query = text;
            // The figures first (read on the second connection once the first caught the kept rows up).
            Asked listing = figures;
            listing.filter.limit = 0;
            const CatalogStatistics read = runSync(repo.getStatistics(figures.filter));
            EXPECT_EQ(lines(figureDifferences(read, plainFigures(*t.db, figures, companyShops))), "") << c.what << ", text " << text.toStdString();
            for (const T tab : {T::all, T::active, T::zero, T::negative}) {
                for (const bool weighed : {false, true}) {
                    Asked a = listing;
                    a.filter.productQuantityTab = tab;
                    a.filter.isScalable = weighed && tab == T::all;
                    const CatalogPageResult got = runSync(repo.getProducts(a.filter));
                    const PlainPage plain = plainPage(*t.db, a, companyShops);
                    EXPECT_EQ(got.count, plain.count) << c.what << ": " << describe(a).toStdString();
                    const std::vector<QString> ids = idsOf(got);
                    EXPECT_EQ(QStringList(ids.begin(), ids.end()).join(u' ').toStdString(),
                              QStringList(plain.ids.begin(), plain.ids.end()).join(u' ').toStdString())
                        << c.what << ": " << describe(a).toStdString();
                }
            }
        }
    }
}

// A trigger dropped from another connection while rows were written there: the next read sees the
// schema changed and makes the kept rows again (an answer about the schema kept past the change
// would leave them stale).
TEST(CatalogKeptSums, aTriggerDroppedFromAnotherConnectionIsSeenByTheNextRead) {
    CatalogFixture f;
    runSync(f.repo.getProducts({}));
    runSync(f.repo.getProducts({}));  // the lookups of the schema kept
    writeAside(f.t.path, QStringLiteral("drop trigger catalog_sums_stock_after_update;"
                                        " update product_shop_stocks set total_measurement_value = 40 where product_id = 'g1'"));
    runSync(f.repo.getProducts({}));
    EXPECT_EQ(lines(differences(*f.t.db)), "");
}

// What a connection keeps of the schema's answers: asked again once the schema changed (from
// another connection too) and inside a write transaction, and gone with the connection.
TEST(CatalogKeptSums, theSchemasAnswersFollowTheSchemaAndGoWithTheirConnection) {
    TempDatabase t;
    t.db.reset();
    const std::size_t before = catalog_schema_answers::connectionsKeeping();
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(t.path.toUtf8().constData(), &connection), SQLITE_OK);
    int asked = 0;
    {
        Sql sql(connection);
        const auto answer = [&] {
            return catalog_schema_answers::answer(sql, catalog_schema_answers::Question::keptSums, [&](Sql& s) {
                ++asked;
                return catalog_sql::whole(s.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")).value_or(SqlValue{}));
            });
        };
        const qint64 first = answer();
        EXPECT_EQ(answer(), first);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(catalog_schema_answers::connectionsKeeping(), before + 1);
        writeAside(t.path, QStringLiteral("create table added (a)"));
        EXPECT_EQ(answer(), first + 1);
        EXPECT_EQ(asked, 2);
        sql.transaction([&] {
            sql.execScript(QStringLiteral("create table added_here (a)"));
            EXPECT_EQ(answer(), first + 2);
            EXPECT_EQ(answer(), first + 2);
        });
        EXPECT_EQ(asked, 4);
        EXPECT_EQ(answer(), first + 2);
        EXPECT_EQ(asked, 5);
    }
    sqlite3_close(connection);
    EXPECT_EQ(catalog_schema_answers::connectionsKeeping(), before);
}

// ---------------------------------------------------------------- the copy in memory

QStringList exactDifferences(const CatalogStatistics& copy, const CatalogStatistics& table) {
    QStringList out;
    const auto check = [&](const char* what, double a, double b) {
        if (a != b) out << QStringLiteral("%1: copy %2, table %3").arg(QLatin1String(what)).arg(a, 0, 'g', 17).arg(b, 0, 'g', 17);
    };
    check("totalCount", double(copy.totalCount), double(table.totalCount));
    check("allQuantity", copy.allQuantity, table.allQuantity);
    check("activeQuantity", copy.activeQuantity, table.activeQuantity);
    check("inactiveQuantity", copy.inactiveQuantity, table.inactiveQuantity);
    check("negativeQuantity", copy.negativeQuantity, table.negativeQuantity);
    check("smallLeft", double(copy.smallLeftProductsCount), double(table.smallLeftProductsCount));
    check("zeroLeft", double(copy.zeroLeftProductsCount), double(table.zeroLeftProductsCount));
    check("scalable", double(copy.scalableProductsCount), double(table.scalableProductsCount));
    check("totalQuantity", copy.totalQuantity, table.totalQuantity);
    check("totalRetailPrice", copy.totalRetailPrice, table.totalRetailPrice);
    check("totalSupplyPrice", copy.totalSupplyPrice, table.totalSupplyPrice);
    return out;
}

// Every tab, sort and page of "milk", and the figures of two texts, read through the copy of the kept
// rows and through the kept rows' table, on `sql` as it stands (what differs; empty when nothing).
QStringList copyAgainstTable(Sql& sql, ProductSaleIndex* index, CatalogKeptColumns& copy) {
    using C = CatalogSortColumn;
    using D = SortDirection;
    using T = ProductQuantityTab;
    QStringList out;
    for (const QString& text : {QStringLiteral("milk"), QStringLiteral("tea")}) {
        CatalogDbRequest r;
        r.filter.query = text;
        r.stockShopIds = {QStringLiteral("s1"), QStringLiteral("s2")};
        if (text == QLatin1String("milk")) {
            for (const T tab : {T::all, T::active, T::noneActive, T::smallReminded, T::zero, T::negative}) {
                for (const bool weighed : {false, true}) {
                    if (weighed && tab != T::all && tab != T::active) continue;
                    for (const CatalogTableSorting& sort :
                         {CatalogTableSorting{C::none, D::none}, CatalogTableSorting{C::name, D::desc}, CatalogTableSorting{C::quantity, D::asc},
                          CatalogTableSorting{C::quantity, D::desc}, CatalogTableSorting{C::supplyPrice, D::desc},
                          CatalogTableSorting{C::retailPrice, D::asc}, CatalogTableSorting{C::wholesalePrice, D::desc},
                          CatalogTableSorting{C::discountPrice, D::asc}}) {
                        for (const auto& [page, limit] : std::vector<std::pair<int, int>>{{1, 4}, {3, 4}, {1, 0}}) {
                            r.filter.productQuantityTab = tab;
                            r.filter.isScalable = weighed;
                            r.filter.sort = sort;
                            r.filter.page = page;
                            r.filter.limit = limit;
                            const CatalogDbPage a = CatalogProductsDbClient::read(sql, r, index, &copy);
                            const CatalogDbPage b = CatalogProductsDbClient::read(sql, r, index);
                            QStringList ia, ib;
                            for (const auto& p : a.products) ia << p.product().id;
                            for (const auto& p : b.products) ib << p.product().id;
                            if (a.count != b.count || ia != ib)
                                out << QStringLiteral("\"%1\" tab %2, weighed %3, sort %4/%5, page %6 of %7: copy %8 (%9), table %10 (%11)")
                                           .arg(text)
                                           .arg(int(tab))
                                           .arg(weighed)
                                           .arg(int(sort.column))
                                           .arg(int(sort.direction))
                                           .arg(page)
                                           .arg(limit)
                                           .arg(ia.join(u' '))
                                           .arg(a.count)
                                           .arg(ib.join(u' '))
                                           .arg(b.count);
                        }
                    }
                }
            }
        }
        // (After a page's read, which makes the kept tables when they are missing.)
        r.filter = {};
        r.filter.query = text;
        sql.readTransaction([&] {
            const auto matches = CatalogProductsDbClient::textMatchesOf(sql, r, index);
            if (!matches) {
                out << text + QStringLiteral(": not answered by the index");
                return;
            }
            copy.follow(sql, true);
            CatalogStatistics fromCopy;
            copy.figures(*matches, fromCopy);
            const CatalogStatistics fromTable = CatalogProductsDbClient::readStatistics(sql, r, matches);
            for (const auto& d : exactDifferences(fromCopy, fromTable)) out << text + QStringLiteral(" figures: ") + d;
        });
    }
    return out;
}

// A text's pages and figures read from the copy in memory are those of the kept rows' table, value
// for value, while the copy follows writes caught up by a read or by hand, products past the rows
// it was made with, deleted ones, a read inside a transaction before any catch-up, and the kept
// tables made again.
TEST(CatalogKeptSums, aTextReadFromTheCopyInMemoryEqualsTheKeptRowsTable) {
    TempDatabase t;
    storeShops(*t.db, {shopNamed("s1"), shopNamed("s2")});
    auto& search = t.db->dao<ProductSearchDao>();
    std::mt19937 random(23);
    std::vector<ProductSnapshot> products;
    // Every product in the first shop: its condition narrows nothing, so the texts are all that does.
    for (int n = 0; n < 60; ++n) products.push_back(randomProduct(random, n, true));
    putProducts(*t.db, products);
    runSync(search.prepareSaleSearch());
    ProductSaleIndex* index = search.saleIndex().get();
    const std::shared_ptr<CatalogKeptColumns> copy =
        runSync(t.db->read([](Sql& sql) { return CatalogKeptColumns::of(sql); }));
    const auto rewrite = [&](int from, int to) {
        std::vector<ProductSnapshot> written;
        for (int n = 0; n < 20; ++n) written.push_back(randomProduct(random, from + int(random() % (to - from)), true));
        putProducts(*t.db, written);
    };
    struct Step {
        const char* what;
        std::function<void()> write;
        bool inATransaction = false;  // read before the read catches up
    };
    const std::vector<Step> steps{
        {"as first read", [] {}},
        {"products written again with other rows", [&] { rewrite(0, 60); }},
        {"new products past the rows the copy holds", [&] { rewrite(60, 120); }},
        {"written and caught up by hand before the read",
         [&] {
             rewrite(0, 120);
             runSync(t.db->read([](Sql& sql) { catalog_kept_sums::catchUp(sql); }));
         }},
        {"written, read in a transaction before any catch-up", [&] { rewrite(0, 120); }, true},
        {"then read as usual", [] {}},
        {"products deleted",
         [&] { change(*t.db, "products", QStringLiteral("delete from products where rowid % 4 = 1")); }},
        {"stock written past a trigger gone, the kept tables made again",
         [&] {
             change(*t.db, "product_shop_stocks",
                    QStringLiteral("drop trigger catalog_sums_stock_after_update;"
                                   " update product_shop_stocks set total_measurement_value = -3, total_active_measurement_value = 7"
                                   " where rowid % 2 = 0"));
         }},
    };
    for (const auto& step : steps) {
        step.write();
        const QStringList found = runSync(t.db->read([&](Sql& sql) {
            if (step.inATransaction) return sql.readTransaction([&] { return copyAgainstTable(sql, index, *copy); });
            return copyAgainstTable(sql, index, *copy);
        }));
        EXPECT_EQ(lines(found), "") << step.what;
        EXPECT_EQ(lines(differences(*t.db)), "") << step.what;
    }
    EXPECT_GT(copy->bytes(), 0u);
}


// ---------------------------------------------------------------- the making in steps

// Where a making of the kept sums stands: none under way, its ranges being made (the next from
// `next`), or its noted products being caught up.
struct Making {
    bool underWay = false;
    std::optional<qint64> next;
};
// (On the second connection: the first leaves the kept file unattached while the second makes it.)
Making makingOf(MarvoSqliteDatabase& db) {
    return runSync(db.readAside([](Sql& sql) {
        Making m;
        catalog_kept_sums::attach(sql);
        m.underWay = std::get<qint64>(*sql.scalar(QStringLiteral(
                         "select count(*) from kept.sqlite_master where type = 'table' and name = 'catalog_sums_making'"))) != 0;
        if (!m.underWay) return m;
        const auto next = sql.scalar(QStringLiteral("select next_row from kept.catalog_sums_making"));
        if (next && std::holds_alternative<qint64>(*next)) m.next = std::get<qint64>(*next);
        return m;
    }));
}

// Every product noted as written, as after a wipe and a fresh download.
void noteEveryProduct(MarvoSqliteDatabase& db) {
    change(db, "products",
           QStringLiteral("insert into catalog_sums_dirty (product_row) select rowid from products where true on conflict do nothing"));
}

// The fixture's six products and 25 more (one with a barcode), a few a step.
void addProducts(CatalogFixture& f) {
    std::mt19937 random(5);
    std::vector<ProductSnapshot> products;
    for (int n = 0; n < 24; ++n) products.push_back(randomProduct(random, n, n % 3 != 0));
    products.emplace_back(productRow(QStringLiteral("bc"), QStringLiteral("Scanned"), QStringLiteral("4600123")),
                          std::vector<ProductBarcodeTableData>{}, std::vector<ProductShopStockTableData>{});
    putProducts(*f.t.db, products);
}

const catalog_kept_sums::Slices fewAStep{3, 2, 8, 3, 2, 2};

// Writes landing between the steps of a making, first ever and again over every product noted
// (a wipe and a fresh download): a product in a range made already and one in a range not made
// yet (changed, and deleted), one added past the last range, and more while the noted products are
// caught up at the end. The kept rows and totals are those of the rows at the end.
TEST(CatalogKeptSums, writesBetweenTheStepsOfAMakingEndUpInTheKeptRows) {
    struct Case {
        const char* what;
        bool again;
    };
    for (const Case c : {Case{"the first making", false}, Case{"every product made again", true}}) {
        CatalogFixture f;
        addProducts(f);
        if (c.again) {
            runSync(f.t.db->read([](Sql& sql) { catalog_kept_sums::ensure(sql); }));
            noteEveryProduct(*f.t.db);
        }
        const auto rowOf = [&](const char* id) {
            return std::get<qint64>(f.t.scalar(QStringLiteral("select rowid from products where id = '%1'").arg(QLatin1String(id))));
        };
        const qint64 early = rowOf("g2");  // in the first range
        const qint64 late = rowOf("r020");
        bool wroteInRanges = false;
        bool wroteCatchingUp = false;
        int steps = 0;
        for (bool done = false; !done && steps < 1000; ++steps) {
            done = runSync(f.t.db->read([](Sql& sql) { return catalog_kept_sums::makeStep(sql, fewAStep); }));
            const Making m = makingOf(*f.t.db);
            if (!wroteInRanges && m.next && *m.next > early + 3 && *m.next < late) {
                wroteInRanges = true;
                EXPECT_FALSE(runSync(f.t.db->read([](Sql& sql) { return catalog_kept_sums::present(sql); }))) << c.what;
                // Made already: changed, and deleted; not made yet: changed, and deleted.
                putProducts(*f.t.db, {catalogProduct("g1", "Apple", "2024-01-05", {{"s1", 40, 30, 10, 0}}, {{"s1", 9, 4}})});
                change(*f.t.db, "products", QStringLiteral("delete from products where id = 'g2'"));
                change(*f.t.db, "product_shop_stocks",
                       QStringLiteral("update product_shop_stocks set total_measurement_value = 77 where product_id = 'r020'"));
                change(*f.t.db, "product_shop_prices", QStringLiteral("update product_shop_prices set retail_price = 3 where product_id = 'r020'"));
                change(*f.t.db, "products", QStringLiteral("delete from products where id = 'r021'"));
                // Past the last range.
                putProducts(*f.t.db, {catalogProduct("n1", "New", "2024-02-01", {{"s1", 4, 3, 1, 0}, {"s2", -1, -1, 0, 0}},
                                                     {{"s1", 9, 4}, {"s2", 11, 5}})});
            }
            if (wroteInRanges && !wroteCatchingUp && m.underWay && !m.next) {
                wroteCatchingUp = true;
                putProducts(*f.t.db, {catalogProduct("g3", "Cherry", "2024-01-03", {{"s2", 8, 8, 0, 0}}, {{"s2", 12, 6}}),
                                      catalogProduct("n2", "Newer", "2024-02-02", {{"s1", 1, 1, 0, 0}}, {{"s1", 2, 1}})});
                change(*f.t.db, "product_shop_stocks", QStringLiteral("delete from product_shop_stocks where product_id = 'n1'"));
            }
        }
        EXPECT_TRUE(wroteInRanges) << c.what;
        EXPECT_TRUE(wroteCatchingUp) << c.what;
        EXPECT_GT(steps, 10) << c.what << ": a few products a step";
        EXPECT_FALSE(makingOf(*f.t.db).underWay) << c.what;
        EXPECT_EQ(lines(differences(*f.t.db)), "") << c.what;
    }
}

QCoro::Task<> noteWhenDone(QCoro::Task<> task, std::vector<std::string>& finished, std::string what) {
    co_await std::move(task);
    finished.push_back(std::move(what));
}

// The first catalogue read makes the kept sums a few products a job, and so does the next one that
// needs them once every product is noted (a whole pass, its standing indexes dropped first): a
// scan and a cart write asked for while it is under way are served before it ends, and the page
// then reads them.
TEST(CatalogKeptSums, aScanAndACartWriteDuringTheMakingFinishBeforeIt) {
    struct Case {
        const char* what;
        bool wholePass;
    };
    for (const Case c : {Case{"the first making", false}, Case{"a whole pass over every product noted", true}}) {
        CatalogFixture f;
        addProducts(f);
        CatalogProductsDbClient client(*f.t.db, f.t.db->dao<ProductSearchDao>());
        client.setSlices(fewAStep);
        // (The opening is answered from the store once the stock-row counts are made: a tab needs the kept rows.)
        CatalogDbRequest request;
        request.filter.productQuantityTab = ProductQuantityTab::active;
        if (c.wholePass) {
            runSync(client.getProducts(request));
            noteEveryProduct(*f.t.db);
        }
        std::vector<std::string> finished;
        CatalogDbPage page;
        const auto reading = [](CatalogProductsDbClient& client, CatalogDbRequest request, CatalogDbPage& page) -> QCoro::Task<> {
            page = co_await client.getProducts(std::move(request));
        };
        startDetached(noteWhenDone(reading(client, request, page), finished, "page"), QStringLiteral("test: catalogue read"));
        // Until a range or two are made (each check is a job of its own, queued between the steps).
        Making m;
        for (int checks = 0; checks < 1000 && !(m.next && *m.next > 6); ++checks) m = makingOf(*f.t.db);
        ASSERT_TRUE(m.next && *m.next > 6) << c.what << ": no making in steps seen";
        ASSERT_TRUE(finished.empty()) << c.what;

        std::vector<ProductSnapshot> scanned;
        const auto scan = [](ProductDao& dao, std::vector<ProductSnapshot>& out) -> QCoro::Task<> {
            out = co_await dao.barcodeSearch(QStringLiteral("4600123"));
        };
        startDetached(noteWhenDone(scan(f.t.db->dao<ProductDao>(), scanned), finished, "scan"), QStringLiteral("test: scan"));
        startDetached(noteWhenDone(f.t.db->dao<OrderDao>().put(fullOrder(QStringLiteral("cart-1"), 1)), finished, "cart write"),
                      QStringLiteral("test: cart write"));
        ASSERT_TRUE(waitUntil([&] { return finished.size() == 3; }, 60000)) << c.what;
        EXPECT_EQ(finished, (std::vector<std::string>{"scan", "cart write", "page"})) << c.what;
        EXPECT_EQ(scanned.size(), 1u) << c.what;
        EXPECT_TRUE(runSync(f.t.db->dao<OrderDao>().get(QStringLiteral("cart-1"))).has_value()) << c.what;
        EXPECT_EQ(page.count, runSync(client.getProducts(request)).count) << c.what;
        EXPECT_FALSE(makingOf(*f.t.db).underWay) << c.what;
        EXPECT_TRUE(runSync(f.t.db->read([](Sql& sql) { return catalog_stock_coverage::read(sql).has_value(); }))) << c.what;
        EXPECT_EQ(lines(differences(*f.t.db)), "") << c.what;
    }
}

// What a connection of the test's own onto `db`'s file answers at once (no job of the database's,
// which would queue behind the making's).
bool onOwnConnection(MarvoSqliteDatabase& db, const std::function<bool(Sql&)>& asked) {
    sqlite3* own = nullptr;
    bool answer = false;
    if (sqlite3_open(db.path().toUtf8().constData(), &own) == SQLITE_OK) {
        sqlite3_busy_timeout(own, 5000);
        Sql sql(own);
        answer = asked(sql);
    }
    sqlite3_close(own);
    return answer;
}
// Whether the kept sums are made and in place, as such a connection sees them.
bool keptSumsInPlace(MarvoSqliteDatabase& db) {
    return onOwnConnection(db, [](Sql& sql) { return catalog_kept_sums::present(sql); });
}

// The company's two shops and `count` random products in the first, the sale index read.
std::vector<ProductSnapshot> fillReadByTheIndex(TempDatabase& t, int count, unsigned seed) {
    storeShops(*t.db, {shopNamed("s1"), shopNamed("s2")});
    std::mt19937 random(seed);
    std::vector<ProductSnapshot> products;
    for (int n = 0; n < count; ++n) products.push_back(randomProduct(random, n, true));
    putProducts(*t.db, products);
    runSync(t.db->dao<ProductSearchDao>().prepareSaleSearch());
    return products;
}

// The first catalogue read ever, as the page asks it (the company's shops, the till's stocking
// every product), with the sale index read: the pages that need nothing of the kept rows (the
// opening, a text, a name sort) are answered while the making is still under way, as soon as the
// stock-row counts are in place, and are the statements' pages; a stock tab and the figures asked
// beside them wait for the making, which still ends, and are the statements' too.
TEST(CatalogKeptSums, theOpeningAskedDuringTheMakingIsAnsweredBeforeItsEnd) {
    TempDatabase t;
    const std::vector<QString> companyShops{QStringLiteral("s1"), QStringLiteral("s2")};
    // (Enough for many more steps of the making than the pages' reads take.)
    fillReadByTheIndex(t, 240, 7);
    CatalogProductsDbClient client(*t.db, t.db->dao<ProductSearchDao>());
    client.setSlices(fewAStep);
    const std::optional<QString> till = QStringLiteral("s1");
    const auto requestOf = [&](const CatalogSearchFilter& filter) { return CatalogDbRequest{filter, companyShops, till, {}}; };

    struct Case {
        const char* what;
        CatalogSearchFilter filter;
        bool beforeTheEnd;
    };
    std::vector<Case> cases{{"the opening", {}, true}, {"a text", {}, true}, {"page 2 by name", {}, true}, {"the active tab", {}, false}};
    cases[1].filter.query = QStringLiteral("milk");
    cases[2].filter.sort = {CatalogSortColumn::name, SortDirection::asc};
    cases[2].filter.limit = 7;
    cases[2].filter.page = 2;
    cases[3].filter.productQuantityTab = ProductQuantityTab::active;

    std::vector<std::optional<CatalogDbPage>> pages(cases.size());
    std::vector<int> madeAtArrival(cases.size(), 0);
    std::optional<CatalogStatistics> figures;
    bool figuresAfterTheEnd = false;
    const auto reading = [](CatalogProductsDbClient& client, CatalogDbRequest request, std::optional<CatalogDbPage>& out,
                            int& made, MarvoSqliteDatabase& db) -> QCoro::Task<> {
        CatalogDbPage page = co_await client.getProducts(std::move(request));
        made = keptSumsInPlace(db);
        out = std::move(page);
    };
    const auto summing = [](CatalogProductsDbClient& client, CatalogDbRequest request, std::optional<CatalogStatistics>& out,
                            bool& made, MarvoSqliteDatabase& db) -> QCoro::Task<> {
        CatalogStatistics stats = co_await client.getStatistics(std::move(request));
        made = keptSumsInPlace(db);
        out = stats;
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        startDetached(reading(client, requestOf(cases[i].filter), pages[i], madeAtArrival[i], *t.db),
                      QStringLiteral("test: a page during the making"));
    startDetached(summing(client, requestOf({}), figures, figuresAfterTheEnd, *t.db), QStringLiteral("test: the figures"));
    ASSERT_TRUE(waitUntil([&] { return figures && std::all_of(pages.begin(), pages.end(), [](const auto& p) { return p.has_value(); }); },
                          60000));

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(madeAtArrival[i] == 0, c.beforeTheEnd) << c.what << (c.beforeTheEnd ? ": answered only after the making"
                                                                                     : ": answered before the kept rows were made");
        const PlainPage plain = plainPage(*t.db, Asked{c.filter, till}, companyShops);
        EXPECT_EQ(pages[i]->count, plain.count) << c.what;
        std::vector<QString> ids;
        for (const ProductSnapshot& p : pages[i]->products) ids.push_back(p.product().id);
        EXPECT_EQ(ids, plain.ids) << c.what;
    }
    EXPECT_TRUE(figuresAfterTheEnd) << "the figures were read before the kept rows were made";
    EXPECT_EQ(lines(figureDifferences(*figures, plainFigures(*t.db, Asked{{}, till}, companyShops))), "");
    EXPECT_FALSE(makingOf(*t.db).underWay);
    EXPECT_EQ(lines(differences(*t.db)), "");
}

// A request of the active tab, whose page reads the kept rows (and so waits for their making).
CatalogDbRequest activeTabRequest() {
    CatalogDbRequest request;
    request.filter.productQuantityTab = ProductQuantityTab::active;
    return request;
}

// Whether the stock-row counts are in place, as a connection of the test's own sees them.
bool stockRowsCountedIn(MarvoSqliteDatabase& db) {
    return onOwnConnection(db, [](Sql& sql) { return catalog_stock_coverage::read(sql).has_value(); });
}

// A sync's page of many products during a making (a whole pass here, held on the second
// connection): the sale index is then too far behind to answer the opening itself, and the opening
// waits for the index to take the page in, not for the making, and is the statements' page.
TEST(CatalogKeptSums, theOpeningAfterAPageDuringTheMakingWaitsForTheIndexNotForTheMaking) {
    TempDatabase t;
    const std::vector<QString> companyShops{QStringLiteral("s1"), QStringLiteral("s2")};
    // (More products than a search takes in of the index's log by itself.)
    std::vector<ProductSnapshot> products = fillReadByTheIndex(t, 600, 5);
    auto& search = t.db->dao<ProductSearchDao>();
    CatalogProductsDbClient client(*t.db, search);
    client.setSlices(fewAStep);
    const std::optional<QString> till = QStringLiteral("s1");
    CatalogDbRequest activeTab{{}, companyShops, till, {}};
    activeTab.filter.productQuantityTab = ProductQuantityTab::active;
    runSync(client.getProducts(activeTab));
    ASSERT_TRUE(stockRowsCountedIn(*t.db));

    // Every product noted (a wipe and a fresh download): the next read that needs the kept rows
    // makes them all again, its ranges on the second connection, which a long job holds.
    noteEveryProduct(*t.db);
    auto holdingTheMaking = std::make_unique<HeldConnection>(*t.db, DbJobKind::readAside);
    auto holdingTheIndex = std::make_unique<HeldConnection>(*t.db, DbJobKind::readIndex);
    for (ProductSnapshot& p : products) {
        ProductTableData row = p.product();
        row.name = row.name.value_or(QString()) + QStringLiteral(" new");
        p = p.withProduct(row);
    }
    putProducts(*t.db, products);
    auto index = search.saleIndex();
    ASSERT_FALSE(runSync(t.db->read([index](Sql& sql) { return index->visibleProducts(sql).has_value(); })))
        << "the index took the page in by itself: nothing here waits for it";

    std::optional<CatalogDbPage> tab;
    std::optional<CatalogDbPage> opening;
    const auto reading = [](CatalogProductsDbClient& client, CatalogDbRequest request, std::optional<CatalogDbPage>& out) -> QCoro::Task<> {
        out = co_await client.getProducts(std::move(request));
    };
    startDetached(reading(client, activeTab, tab), QStringLiteral("test: the active tab, which starts the making"));
    startDetached(reading(client, CatalogDbRequest{{}, companyShops, till, {}}, opening), QStringLiteral("test: the opening"));
    holdingTheIndex.reset();
    ASSERT_TRUE(waitUntil([&] { return opening.has_value(); }, 30000)) << "the opening waited for the making";
    EXPECT_FALSE(tab.has_value()) << "the making was not held";
    const PlainPage plain = plainPage(*t.db, Asked{{}, till}, companyShops);
    EXPECT_EQ(opening->count, plain.count);
    std::vector<QString> ids;
    for (const ProductSnapshot& p : opening->products) ids.push_back(p.product().id);
    EXPECT_EQ(ids, plain.ids);

    holdingTheMaking.reset();
    ASSERT_TRUE(waitUntil([&] { return tab.has_value(); }, 60000));
    EXPECT_EQ(lines(differences(*t.db)), "");
}

// The making's jobs on the first connection commit without waiting for the disk, as the till's
// cart edits do: with the store's log slow to sync (held here from before the first catalogue read
// until the making is done), a cart edit asked meanwhile is written, and nothing of the making
// waits for a sync on that connection. (The stock-row counts once kept the connection through a
// synced commit.)
TEST(CatalogKeptSums, aCartEditIsWrittenWhileTheStoresLogIsSlowToSyncDuringTheMaking) {
    HeldSyncs syncs;
    TempDatabase t;
    const std::vector<QString> companyShops{QStringLiteral("s1"), QStringLiteral("s2")};
    fillReadByTheIndex(t, 120, 9);
    CatalogProductsDbClient client(*t.db, t.db->dao<ProductSearchDao>());
    client.setSlices(fewAStep);
    const CatalogDbRequest activeTab{activeTabRequest().filter, companyShops, QStringLiteral("s1"), {}};
    std::optional<CatalogDbPage> tab;
    const auto reading = [](CatalogProductsDbClient& client, CatalogDbRequest request, std::optional<CatalogDbPage>& out) -> QCoro::Task<> {
        out = co_await client.getProducts(std::move(request));
    };
    syncs.hold();
    startDetached(reading(client, activeTab, tab), QStringLiteral("test: the active tab, which starts the making"));
    ASSERT_TRUE(waitUntil([&] { return syncs.waiting() || stockRowsCountedIn(*t.db); }, 30000));

    auto written = std::make_shared<bool>(false);
    const auto edit = [](MarvoSqliteDatabase& db, std::shared_ptr<bool> done) -> QCoro::Task<> {
        const OrderSnapshot order = fullOrder(QStringLiteral("cart-1"), 3);
        auto writing = db.writeUnsynced(OrderDao::allTables(), [order](Sql& sql) { OrderDao::putAll(sql, {order}); });
        co_await std::move(writing);
        *done = true;
    };
    startDetached(edit(*t.db, written), QStringLiteral("test: a cart edit"));
    EXPECT_TRUE(waitUntil([&] { return *written; }, 30000)) << "the cart edit waited behind a synced commit of the making";
    EXPECT_TRUE(waitUntil([&] { return tab.has_value(); }, 60000)) << "the making waited for a sync of the store's log";
    syncs.release();
    ASSERT_TRUE(waitUntil([&] { return *written && tab.has_value(); }, 60000));
    EXPECT_EQ(lines(differences(*t.db)), "");
}

// A sync's page of written products (more than a step of the making works out, no more than a read
// takes itself) is worked out again by the catalogue read itself, in the read's transaction, whose
// commit comes after the answer: the page read there is the statements', and once the job is done
// the notes are gone, the kept rows are the store's and commits wait for the disk again. A read that
// fails there takes the catch-up back with it: the products stay noted, commits are synced, and
// the next read catches them up.
TEST(CatalogKeptSums, aReadWorksOutAPageOfWrittenProductsInItsOwnTransaction) {
    TempDatabase t;
    const std::vector<QString> companyShops{QStringLiteral("s1"), QStringLiteral("s2")};
    fillReadByTheIndex(t, 60, 3);
    const catalog_kept_sums::Slices slices{3, 2, 64, 3, 2, 20};
    CatalogProductsDbClient client(*t.db, t.db->dao<ProductSearchDao>());
    client.setSlices(slices);
    const std::optional<QString> till = QStringLiteral("s1");
    Asked byStock{{}, till};
    byStock.filter.productQuantityTab = ProductQuantityTab::active;
    byStock.filter.sort = {CatalogSortColumn::quantity, SortDirection::desc};
    const CatalogDbRequest request{byStock.filter, companyShops, till, {}};
    runSync(client.getProducts(request));  // makes the kept rows
    const auto noted = [&] { return std::get<qint64>(t.scalar(QStringLiteral("select count(*) from catalog_sums_dirty"))); };
    const auto synced = [&] { return std::get<qint64>(t.scalar(QStringLiteral("pragma synchronous"))); };
    std::mt19937 random(5);
    const auto writeAPage = [&] {
        std::vector<ProductSnapshot> written;
        for (int n = 0; n < 12; ++n) written.push_back(randomProduct(random, n * 5, true));
        putProducts(*t.db, written);
        return noted();
    };
    const auto idsOfPage = [](const CatalogDbPage& page) {
        std::vector<QString> ids;
        for (const ProductSnapshot& p : page.products) ids.push_back(p.product().id);
        return ids;
    };

    const qint64 first = writeAPage();
    ASSERT_GT(first, slices.noted);
    ASSERT_LE(first, slices.caughtUpByARead);
    EXPECT_THROW(runSync(t.db->read([](Sql& sql) {
                     catalog_kept_sums::catchUpAndRead(sql, [] { throw std::runtime_error("the read failed"); });
                 })),
                 std::runtime_error);
    EXPECT_EQ(noted(), first);
    EXPECT_EQ(synced(), 2);

    writeAPage();
    qint64 levelInside = 0;
    qint64 notedInside = -1;
    CatalogDbPage page;
    runSync(t.db->read([&, request](Sql& sql) {
        catalog_kept_sums::catchUpAndRead(sql, [&] {
            levelInside = std::get<qint64>(*sql.scalar(QStringLiteral("pragma synchronous")));
            notedInside = std::get<qint64>(*sql.scalar(QStringLiteral("select count(*) from catalog_sums_dirty")));
            page = CatalogProductsDbClient::read(sql, request, nullptr);
        });
    }));
    EXPECT_EQ(levelInside, 1);
    EXPECT_EQ(notedInside, 0);
    PlainPage plain = plainPage(*t.db, byStock, companyShops);
    EXPECT_EQ(page.count, plain.count);
    EXPECT_EQ(idsOfPage(page), plain.ids);
    EXPECT_EQ(noted(), 0);
    EXPECT_EQ(synced(), 2);
    EXPECT_EQ(lines(differences(*t.db)), "");

    // The page as the catalogue asks it.
    writeAPage();
    page = runSync(client.getProducts(request));
    plain = plainPage(*t.db, byStock, companyShops);
    EXPECT_EQ(page.count, plain.count);
    EXPECT_EQ(idsOfPage(page), plain.ids);
    EXPECT_EQ(noted(), 0);
    EXPECT_EQ(lines(differences(*t.db)), "");
}

// A store of two shops and 30 products, a few a range with `fewAStep`.
void fillStore(TempDatabase& t) {
    storeShops(*t.db, {shopNamed("s1"), shopNamed("s2")});
    std::mt19937 random(11);
    std::vector<ProductSnapshot> products;
    for (int n = 0; n < 30; ++n) products.push_back(randomProduct(random, n, n % 3 != 0));
    putProducts(*t.db, products);
}

// One step of the making as the catalogue takes it with a second connection: on it while it has a
// step (the kept file held off the first meanwhile: `held`), else on the store's own (true when
// nothing is left). A range's notes go a few a job on the store's connection.
bool makeOneStep(MarvoSqliteDatabase& db, std::optional<std::string>& held) {
    using Did = catalog_kept_sums::AsideStep::Did;
    if (!held) held = runSync(db.read([](Sql& sql) { return catalog_kept_sums::beginAside(sql); }));
    if (held) {
        const auto step = runSync(db.readAside([](Sql& sql) { return catalog_kept_sums::makeAside(sql, fewAStep); }));
        if (step.did == Did::made) return false;
        if (step.did == Did::notesFirst) {
            const qint64 taken = runSync(db.read([step](Sql& sql) {
                const qint64 before = std::get<qint64>(*sql.scalar(QStringLiteral("select count(*) from catalog_sums_dirty")));
                catalog_kept_sums::takeNotesOf(sql, step);
                return before - std::get<qint64>(*sql.scalar(QStringLiteral("select count(*) from catalog_sums_dirty")));
            }));
            // (A whole pass notes every product: the store's connection takes a few a job.)
            EXPECT_GE(taken, 1);
            EXPECT_LE(taken, fewAStep.takenNotes);
            return false;
        }
        catalog_kept_sums::endAside(*held);
        held.reset();
    }
    return runSync(db.read([](Sql& sql) { return catalog_kept_sums::makeStep(sql, fewAStep); }));
}

// The kept indexes the second connection sees.
qint64 keptIndexes(MarvoSqliteDatabase& db) {
    return runSync(db.readAside([](Sql& sql) {
        catalog_kept_sums::attach(sql);
        return std::get<qint64>(*sql.scalar(QStringLiteral("select count(*) from kept.sqlite_master where type = 'index'")));
    }));
}

// A making cut short by the program's end at each of its stages, the first one (its tables just
// made, part of its ranges, part of its indexes, its noted products part caught up) and a whole pass
// over every product noted (just begun, part of the standing indexes dropped, part of its ranges,
// part of the indexes built again, its noted products part caught up), with writes before the cut:
// the next start's first catalogue read finishes it (or makes it again), and the kept rows and
// totals are those of the rows. On the way each step drops or builds one index at most (a step
// holds the kept file for one), and no range is made while an index stands.
TEST(CatalogKeptSums, aMakingCutShortIsFinishedByTheNextStart) {
    struct Cut {
        const char* what;
        bool wholePass;
        std::function<bool(const Making&, qint64 indexes)> reached;
    };
    const std::vector<Cut> cuts{
        {"the tables just made", false, [](const Making& m, qint64) { return m.underWay && m.next && *m.next <= 1; }},
        {"part of the ranges made", false, [](const Making& m, qint64) { return m.underWay && m.next && *m.next > 12; }},
        {"part of the indexes built", false, [](const Making& m, qint64 indexes) { return m.underWay && !m.next && indexes > 2 && indexes < 10; }},
        {"the noted products left to catch up", false, [](const Making& m, qint64 indexes) { return m.underWay && !m.next && indexes == 10; }},
        {"a whole pass just begun", true, [](const Making& m, qint64 indexes) { return m.underWay && m.next && *m.next <= 1 && indexes == 10; }},
        {"a whole pass with part of the standing indexes dropped", true,
         [](const Making& m, qint64 indexes) { return m.underWay && m.next && indexes > 2 && indexes < 8; }},
        {"a whole pass with part of its ranges made", true, [](const Making& m, qint64) { return m.underWay && m.next && *m.next > 12; }},
        {"a whole pass with part of the indexes built again", true,
         [](const Making& m, qint64 indexes) { return m.underWay && !m.next && indexes > 2 && indexes < 10; }},
        {"a whole pass with its noted products left to catch up", true,
         [](const Making& m, qint64 indexes) { return m.underWay && !m.next && indexes == 10; }},
    };
    for (const Cut& cut : cuts) {
        TempDatabase t;
        fillStore(t);
        if (cut.wholePass) {
            runSync(t.db->read([](Sql& sql) { catalog_kept_sums::ensure(sql); }));
            noteEveryProduct(*t.db);
        }
        bool cutThere = false;
        std::optional<std::string> held;
        qint64 lastIndexes = keptIndexes(*t.db);
        for (int steps = 0; steps < 1000 && !cutThere; ++steps) {
            if (makeOneStep(*t.db, held)) break;
            const Making m = makingOf(*t.db);
            const qint64 indexes = keptIndexes(*t.db);
            EXPECT_LE(std::abs(indexes - lastIndexes), 1) << cut.what << ": indexes dropped or built in one step";
            lastIndexes = indexes;
            if (m.next && *m.next > 1) {
                EXPECT_EQ(indexes, 0) << cut.what << ": a range made with an index standing";
            }
            if (m.underWay && m.next && *m.next > 6 && *m.next < 20) {
                // Written in a range made already, so that the end has noted products to catch up.
                change(*t.db, "product_shop_stocks", QStringLiteral("update product_shop_stocks set total_measurement_value ="
                                                                    " total_measurement_value + 5 where product_id = 'r001'"));
                change(*t.db, "product_shop_prices", QStringLiteral("update product_shop_prices set retail_price = 1 where product_id = 'r002'"));
                change(*t.db, "product_shop_stocks", QStringLiteral("delete from product_shop_stocks where product_id = 'r003'"));
            }
            cutThere = cut.reached(m, indexes);
        }
        ASSERT_TRUE(cutThere) << cut.what;
        // (What the process held ends with it.)
        if (held) catalog_kept_sums::endAside(*held);
        change(*t.db, "products", QStringLiteral("update products set is_visible = 1 - coalesce(is_visible, 0) where id = 'r004'"));
        t.reopen();
        CatalogProductsDbClient client(*t.db, t.db->dao<ProductSearchDao>());
        client.setSlices(fewAStep);
        // (A tab reads the kept rows, so its page waits for the making; the opening need not.)
        runSync(client.getProducts(activeTabRequest()));
        EXPECT_FALSE(makingOf(*t.db).underWay) << cut.what;
        EXPECT_EQ(lines(differences(*t.db)), "") << cut.what;
    }
}

// The kept file and the store's commit apart: a power cut may keep the store's end of a catch-up
// (its notes taken away) and lose the kept file's (the changed kept rows), as when the kept file
// is put back as it was before it. The next read finds the two states apart and makes the kept
// sums again rather than read the old rows; so too with the kept file gone, or one of another
// store (of more products: its rows past this store's last product go, the others are made again).
TEST(CatalogKeptSums, aKeptFileBehindTheStoreIsMadeAgain) {
    enum class Kept { earlier, gone, otherStore };
    struct Case {
        const char* what;
        Kept kept;
    };
    for (const Case c : {Case{"the kept file put back as it was", Kept::earlier}, Case{"the kept file gone", Kept::gone},
                         Case{"the kept file of a larger store", Kept::otherStore}}) {
        TempDatabase t;
        fillStore(t);
        runSync(t.db->read([](Sql& sql) { catalog_kept_sums::ensure(sql); }));
        const QString kept = t.path + QStringLiteral("-kept");
        const QString earlier = t.path + QStringLiteral("-kept-earlier");
        t.db.reset();  // (the last connection's close folds the log into the file)
        ASSERT_TRUE(QFile::exists(kept)) << c.what;
        ASSERT_FALSE(QFile::exists(kept + QStringLiteral("-wal"))) << c.what;
        if (c.kept == Kept::otherStore) {
            TempDatabase other;
            std::mt19937 random(23);
            std::vector<ProductSnapshot> products;
            for (int n = 0; n < 45; ++n) products.push_back(randomProduct(random, n, n % 2 != 0));
            storeShops(*other.db, {shopNamed("s1"), shopNamed("s2")});
            putProducts(*other.db, products);
            runSync(other.db->read([](Sql& sql) { catalog_kept_sums::ensure(sql); }));
            other.db.reset();
            ASSERT_TRUE(QFile::copy(other.path + QStringLiteral("-kept"), earlier)) << c.what;
        } else {
            ASSERT_TRUE(QFile::copy(kept, earlier)) << c.what;
        }
        t.reopen();
        change(*t.db, "product_shop_stocks", QStringLiteral("update product_shop_stocks set total_measurement_value = 321 where product_id = 'r005'"));
        runSync(t.db->read([](Sql& sql) { catalog_kept_sums::catchUp(sql); }));
        EXPECT_EQ(std::get<qint64>(t.scalar(QStringLiteral("select count(*) from catalog_sums_dirty"))), 0) << c.what;
        t.db.reset();
        ASSERT_TRUE(QFile::remove(kept)) << c.what;
        if (c.kept != Kept::gone) {
            ASSERT_TRUE(QFile::rename(earlier, kept)) << c.what;
        }
        t.reopen();
        CatalogProductsDbClient client(*t.db, t.db->dao<ProductSearchDao>());
        runSync(client.getProducts(activeTabRequest()));
        EXPECT_EQ(lines(differences(*t.db)), "") << c.what;
    }
}

// Kept rows of an earlier layout (without the price rows' counts a price range now reads) are made
// again before a read takes them: a price range then lists what the statements list.
TEST(CatalogKeptSums, keptRowsOfAnEarlierLayoutAreMadeAgain) {
    TempDatabase t;
    fillStore(t);
    runSync(t.db->read([](Sql& sql) { catalog_kept_sums::ensure(sql); }));
    runSync(t.db->write({}, [](Sql& sql) {
        catalog_kept_sums::attach(sql);
        sql.execScript(QStringLiteral("ALTER TABLE kept.catalog_product_sums DROP COLUMN price_shops;"
                                      "ALTER TABLE kept.catalog_product_sums DROP COLUMN price_rows;"));
    }));
    CatalogProductsDbClient client(*t.db, t.db->dao<ProductSearchDao>());
    CatalogDbRequest ranged = activeTabRequest();
    ranged.filter.productQuantityTab = ProductQuantityTab::all;
    ranged.filter.retailPrice = CatalogPriceRange{0, 3};
    const CatalogDbPage page = runSync(client.getProducts(ranged));
    runSync(client.getProducts(activeTabRequest()));  // (which waits for the making's end)
    EXPECT_EQ(lines(differences(*t.db)), "");
    const CatalogDbPage again = runSync(client.getProducts(ranged));
    const qint64 plain = std::get<qint64>(t.scalar(QStringLiteral(
        "select count(*) from products p where p.is_visible = 1 and exists (select 1 from product_shop_prices r where"
        " r.product_id = p.id and coalesce(r.retail_price, 0) between 0 and 3)")));
    EXPECT_EQ(page.count, plain);
    EXPECT_EQ(again.count, plain);
    EXPECT_GT(plain, 0);
}

}  // namespace
}  // namespace marvo::test::catalog_kept_sums_test
