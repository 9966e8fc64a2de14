// The quick sale's own costs, measured on the UI thread:
//   - a scanned product to its line in the state, with 5 open cheques of 50 lines each (the
//     catalogue look-up is the sale cart's, measured by sale_cart_bench; here the lookups answer at
//     once, so the figure is the controller's share: stock over all cheques, the line, the cheque
//     model, the saved-state projection);
//   - the favourites grid of 1,000 tiles (900 products, 100 categories with their product counts)
//     from the stored rows of a real database file;
//   - how many times the saved state was written for a run of selections (none expected).
// Reports medians; asserts nothing. Run from a Release build: build/rel/bench/quick_sale_bench

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/favourites/bookmarks_api_client.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/quick_sale/data/company_bookmark_repository_impl.h"
#include "quick_sale/quick_sale_fixture.h"
#include "sale/sale_test_support.h"
#include "support/back_office_api.h"

using namespace marvo;
using namespace marvo::test;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void scans() {
    QuickSaleWorld w;
    w.open();
    for (int c = 0; c < 5; ++c) {
        if (c > 0) {
            w.bloc->add(GroceryCreateChequeEvent{});
            w.settle();
        }
        for (int i = 0; i < 50; ++i) w.addProduct(goods(QStringLiteral("p-%1-%2").arg(c).arg(i), 1000));
    }
    w.lookups.byBarcode["4780000000001"] = {goods(QStringLiteral("p-4-7"), 1000)};
    std::vector<double> ms;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        w.bloc->add(GroceryAddByBarcodeEvent{QStringLiteral("4780000000001")});
        w.settle();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("scan to line in state (5 cheques x 50 lines): median %.3f ms\n", median(ms));
    const int writes = w.bloc->savedStateWrites();
    for (int i = 0; i < 100; ++i) w.bloc->add(GrocerySelectNextLineEvent{});
    w.settle();
    std::printf("saved-state writes for 100 selections: %d\n", w.bloc->savedStateWrites() - writes);
}

void favouritesGrid() {
    BackOfficeApi office;  // never asked: the grid is read from the stored rows
    TempDatabase t;
    runSync(t.db->dao<LocalStorageDao>().initialize());
    KeyValueStore kv(t.db->dao<LocalStorageDao>());
    runSync(kv.put(QStringLiteral("companyId"), QStringLiteral("company-1")));
    runSync(kv.put(QStringLiteral("currentShopId"), QStringLiteral("S1")));
    InMemorySecureStore secure;
    LocalStorage local(kv, secure);
    std::vector<CatalogCategorySnapshot> categories;
    for (int c = 0; c < 100; ++c) categories.push_back(CatalogCategorySnapshot{QStringLiteral("cat-%1").arg(c), QStringLiteral("Category %1").arg(c)});
    runSync(t.db->dao<CatalogCategoryDao>().putAll(categories));
    std::vector<ProductSnapshot> products;
    for (int i = 0; i < 5000; ++i) {
        auto p = saleProduct(QStringLiteral("p-%1").arg(i), 1000 + i, 10);
        auto row = p.product();
        row.categoryId = QStringLiteral("cat-%1").arg(i % 100);
        products.push_back(ProductSnapshot(row, {}, p.shopStocks(), p.shopPrices()));
    }
    runSync(t.db->write(ProductDao::tables(), [products](Sql& sql) { ProductDao::putAll(sql, products); }));
    std::vector<CompanyBookmarkSnapshot> rows;
    for (int i = 0; i < 1000; ++i) {
        CompanyBookmarkSnapshot s;
        s.localId = QStringLiteral("row-%1").arg(i);
        s.companyId = QStringLiteral("company-1");
        s.entityType = i < 900 ? QStringLiteral("product") : QStringLiteral("category");
        s.entityId = i < 900 ? QStringLiteral("p-%1").arg(i) : QStringLiteral("cat-%1").arg(i - 900);
        s.position = i;
        rows.push_back(s);
    }
    auto& dao = t.db->dao<CompanyBookmarkDao>();
    runSync(dao.replaceForCompany(QStringLiteral("company-1"), rows));
    BookmarksApiClient api(*office.client, office.urls.baseUrlFor());
    BookmarkLocalDataSource source(dao, kv, [&dao](QString company, std::vector<CompanyBookmarkSnapshot> list) {
        return dao.replaceForCompany(std::move(company), std::move(list));
    });
    FavouriteEntitiesImpl entities(t.db->dao<ProductDao>(), t.db->dao<CatalogCategoryDao>(), t.db->dao<OrderDao>(), kv);
    CompanyBookmarkRepositoryImpl store(api, source, entities, local);
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto tiles = runSync(store.getFavorites(FavoritesSource::cache));
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (tiles.size() != 1000) std::printf("unexpected: %zu tiles\n", tiles.size());
    }
    std::printf("favourites grid of 1000 tiles with category counts: median %.3f ms\n", median(ms));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Log::init();
    scans();
    favouritesGrid();
    return 0;
}
