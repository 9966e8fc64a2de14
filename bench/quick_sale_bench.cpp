// The quick sale's own costs, measured on the UI thread:
//   - a scanned product to its line in the state, with 5 open cheques of 50 lines each: once with
//     lookups that answer at once (the controller's share: stock over all cheques, the line, the
//     cheque model, the saved-state projection), once through the sale cart's real lookups on a
//     catalogue of 1,000,000 products (MARVO_BENCH_PRODUCTS sets the size; MARVO_BENCH_FILE keeps
//     the catalogue's file for later runs);
//   - the scanner at the page: from Enter in the page's search field to the line drawn in the
//     cart, 5 open cheques of 50 lines, through the sale cart's lookups on the same catalogue;
//   - the favourites grid of 1,000 tiles (900 products, 100 categories with their product counts)
//     from the stored rows of a real database file;
//   - how many times the saved state was written for a run of selections (none expected);
//   - the quick-sale page's grid of 1,000 tiles: its first paint, a switch to an opened category
//     and back, and the longest gap between event-loop turns while the grid scrolls.
// Reports medians; asserts nothing. Run from a Release build: build/rel/bench/quick_sale_bench

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/favourites/bookmarks_api_client.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/quick_sale/data/company_bookmark_repository_impl.h"
#include "features/till/data/sale_product_lookup.h"
#include "features/till/data/till_session_lookups.h"
#include "features/quick_sale/presentation/cart_panel.h"
#include "features/quick_sale/presentation/favourites_panel.h"
#include "product_catalogue.h"
#include "quick_sale/quick_sale_page_fixture.h"
#include "quick_sale/quick_sale_fixture.h"
#include "sale/sale_test_support.h"
#include "support/back_office_api.h"
#include "loop_gap.h"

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
        w.lines->add(GroceryAddByBarcodeEvent{QStringLiteral("4780000000001")});
        w.settle();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("scan to line in state (5 cheques x 50 lines): median %.3f ms\n", median(ms));
    std::fflush(stdout);
    const int writes = w.bloc->savedStateWrites();
    for (int i = 0; i < 100; ++i) w.lines->add(GrocerySelectNextLineEvent{});
    w.settle();
    std::printf("saved-state writes for 100 selections: %d\n", w.bloc->savedStateWrites() - writes);
    w.flush();  // the scans' saved-state writes reach the file before the world closes it
}


QString barcodeOf(int i) { return QStringLiteral("478%1").arg(1000000000LL + i); }

// The catalogue's file (MARVO_BENCH_PRODUCTS products, a million by default) in the shop "shop-1",
// with the sale cart's real lookups over it.
struct CatalogueLookups {
    int size = qEnvironmentVariableIsSet("MARVO_BENCH_PRODUCTS") ? qEnvironmentVariableIntValue("MARVO_BENCH_PRODUCTS") : 1000000;
    QTemporaryDir dir;
    std::shared_ptr<MarvoSqliteDatabase> db = bench::openCatalogue(dir, size);
    std::shared_ptr<KeyValueStore> kv = [this] {
        runSync(db->dao<LocalStorageDao>().initialize());
        auto store = std::make_shared<KeyValueStore>(db->dao<LocalStorageDao>());
        runSync(store->put(QStringLiteral("currentShopId"), QStringLiteral("shop-1")));
        return store;
    }();
    InMemorySecureStore secure;
    LocalStorage local{*kv, secure};
    std::shared_ptr<SaleProductLookup> lookup = std::make_shared<SaleProductLookup>(*db, local);
    TillSessionLookups lookups{TillSessionLookups::Parts{lookup, nullptr, nullptr, db.get(), &local}};
};

// Scans through the sale cart's lookups: the products' own barcodes, looked up in the catalogue's
// file in the shop "shop-1".
void scansOnCatalogue() {
    CatalogueLookups catalogue;
    const int size = catalogue.size;
    auto& lookups = catalogue.lookups;

    QuickSaleWorld w;
    w.set(QStringLiteral("allowNegativeBalance"), QStringLiteral("true"));  // a shop's stock may be 0
    w.set(QStringLiteral("currentShopId"), QStringLiteral("shop-1"));
    w.buildOver(lookups);
    w.bloc->add(GroceryInitialEvent{});
    w.settle();
    std::mt19937 rng(11);
    // Waits without spinning, so that the UI thread's own time is what it spends on the scan (the
    // lookups' answers from the database thread wake the loop).
    auto settleIdle = [&] {
        while (w.bloc->runningHandlers() != 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    auto scan = [&](int i) {
        w.lines->add(GroceryAddByBarcodeEvent{barcodeOf(i)});
        settleIdle();
    };
    for (int c = 0; c < 5; ++c) {
        if (c > 0) {
            w.bloc->add(GroceryCreateChequeEvent{});
            w.settle();
        }
        for (int i = 0; i < 50; ++i) scan(static_cast<int>(rng() % size));
    }
    std::size_t lines = 0;
    for (const auto& cheque : w.state().cheques) lines += cheque.items.size();
    std::vector<double> added;
    std::vector<double> raised;
    std::vector<double> addedOnUi;
    std::vector<double> raisedOnUi;
    auto uiThreadMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    };
    for (int n = 0; n < 200; ++n) {
        // A product new to the cheque, then the same scanned again; the line goes afterwards.
        const int i = static_cast<int>(rng() % size);
        QElapsedTimer t;
        t.start();
        double ui = uiThreadMs();
        scan(i);
        added.push_back(t.nsecsElapsed() / 1e6);
        addedOnUi.push_back(uiThreadMs() - ui);
        t.restart();
        ui = uiThreadMs();
        scan(i);
        raised.push_back(t.nsecsElapsed() / 1e6);
        raisedOnUi.push_back(uiThreadMs() - ui);
        w.lines->add(GroceryDeleteLineEvent{w.active().chequeId, w.active().items.front().id.value_or(QString())});
        w.settle();
    }
    std::printf("scan to line in state on %d products (5 cheques, %zu lines): new line median %.3f ms (%.3f ms on the UI thread), "
                "raised line median %.3f ms (%.3f ms on the UI thread)\n",
                size, lines, median(added), median(addedOnUi), median(raised), median(raisedOnUi));
    w.flush();  // the scans' saved-state writes reach the file before the world closes it
}

// The scanner at the till: the code typed into the page's search field at scanner speed, then
// Enter; timed from the Enter to the line drawn in the cart (the cart's model holds it and the
// window has painted it), with 5 open cheques of 50 lines over the sale cart's real lookups.
void pageScansOnCatalogue() {
    CatalogueLookups catalogue;
    const int size = catalogue.size;
    auto& lookups = catalogue.lookups;

    QuickSalePageWorld t;
    t.w.set(QStringLiteral("allowNegativeBalance"), QStringLiteral("true"));  // a shop's stock may be 0
    t.w.set(QStringLiteral("currentShopId"), QStringLiteral("shop-1"));
    t.w.buildOver(lookups);
    t.w.bloc->add(GroceryInitialEvent{});
    t.w.settle();
    std::mt19937 rng(13);
    auto idle = [&] {
        while (t.w.bloc->runningHandlers() != 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    for (int c = 0; c < 5; ++c) {
        if (c > 0) {
            t.w.bloc->add(GroceryCreateChequeEvent{});
            t.w.settle();
        }
        for (int i = 0; i < 50; ++i) {
            t.w.lines->add(GroceryAddByBarcodeEvent{barcodeOf(static_cast<int>(rng() % size))});
            idle();
        }
    }
    QuickSalePage& page = t.open(smallWindow);
    const CartPanel& cart = *page.cart();
    // The page quiet: no handler running and the search's 300 ms pause over.
    auto quiet = [&] {
        QElapsedTimer still;
        still.start();
        while (still.elapsed() < 400) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (t.w.bloc->runningHandlers() != 0) still.restart();
        }
    };
    auto scan = [&](int i, const std::function<bool()>& drawn) {
        page.searchEdit()->setFocus(Qt::OtherFocusReason);
        for (const QChar digit : barcodeOf(i)) {
            const int key = Qt::Key_0 + digit.digitValue();
            QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
            t.keyStream.add(key);
        }
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        t.keyStream.add(Qt::Key_Return);
        while (!drawn()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        t.window->repaint();
        return timer.nsecsElapsed() / 1e6;
    };
    quiet();
    std::vector<double> added;
    std::vector<double> raised;
    for (int n = 0; n < 60; ++n) {
        const int i = static_cast<int>(rng() % size);
        const QString top = cart.lines().rowCount() > 0 ? cart.lines().at(0).lineId : QString();
        added.push_back(scan(i, [&] { return cart.lines().rowCount() > 0 && cart.lines().at(0).lineId != top; }));
        quiet();
        const QString quantity = cart.lines().at(0).quantity;
        raised.push_back(scan(i, [&] { return cart.lines().rowCount() > 0 && cart.lines().at(0).quantity != quantity; }));
        quiet();
        t.w.lines->add(GroceryDeleteLineEvent{t.w.active().chequeId, t.w.active().items.front().id.value_or(QString())});
        quiet();
    }
    std::printf("scanner Enter to the line drawn in the cart on %d products (5 cheques): new line median %.3f ms, "
                "raised line median %.3f ms\n",
                size, median(added), median(raised));
    std::fflush(stdout);
    t.close();
    t.w.flush();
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
        s.updatedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);  // as the store writes a row never changed here
        s.serverUpdatedAt = s.updatedAt;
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
    std::fflush(stdout);
}

// The page's grid of 1,000 tiles (900 products, 100 categories) drawn from the controller's state.
void pageGrid() {
    QuickSalePageWorld t;
    for (int i = 0; i < 1000; ++i) {
        GroceryFavorite f;
        if (i < 900) {
            f.entityId = QStringLiteral("p-%1").arg(i);
            f.product = goods(f.entityId, 10 + i, 1000 + i);
        } else {
            f.type = GroceryFavorite::Type::category;
            f.entityId = QStringLiteral("cat-%1").arg(i);
            f.category = GroceryCategoryEntity{f.entityId, QStringLiteral("Category %1").arg(i), 12, std::nullopt};
        }
        t.w.favourites.stored.push_back(f);
    }
    t.w.favourites.server = t.w.favourites.stored;
    for (int i = 0; i < 50; ++i) t.w.favourites.productsOf[QStringLiteral("cat-950")].push_back(goods(QStringLiteral("c-%1").arg(i), 5));
    t.w.open();
    t.w.favouritesBloc->add(GroceryLoadFavouritesEvent{});
    t.w.addProduct(goods(QStringLiteral("p-1"), 11, 1001));
    QuickSalePage& page = t.open(smallWindow);
    ProductsPanel& panel = *page.products();
    const GroceryState cheques = t.w.state();
    const GroceryFavouritesState grid = t.w.favouritesBloc->state();
    GroceryFavouritesState category = grid;
    category.selectedFavoriteCategory = *grid.favorites[950].category;
    category.categoryProducts = t.w.favourites.productsOf[QStringLiteral("cat-950")];
    GroceryFavouritesState none = grid;
    none.favorites.clear();
    std::vector<double> first, toCategory, back;
    auto paint = [&](const GroceryFavouritesState& s) {
        QElapsedTimer timer;
        timer.start();
        panel.present(productsPanelOf(cheques, s, t.w.searchState(), QString(), QStringLiteral("UZS")));
        t.window->repaint();
        return timer.nsecsElapsed() / 1e6;
    };
    for (int i = 0; i < 20; ++i) {
        paint(none);
        first.push_back(paint(grid));
        toCategory.push_back(paint(category));
        back.push_back(paint(grid));
    }
    // Scrolling: a timer at every loop turn notes the longest gap between two turns.
    LongestLoopGap gap;
    gap.start();
    QWidget* viewport = panel.grid()->viewport();
    for (int i = 0; i < 60; ++i) {
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, i < 30 ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        gap.mark();
        for (int k = 0; k < 3; ++k) QApplication::processEvents();
    }
    gap.stop();
    std::printf("page grid of 1000 tiles: first paint median %.3f ms, category switch median %.3f ms, back to the grid %.3f ms, "
                "longest loop gap while scrolling %.3f ms\n",
                median(first), median(toCategory), median(back), gap.longestMs());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Log::init();
    pageGrid();
    if (qEnvironmentVariableIsSet("MARVO_BENCH_PAGE_ONLY")) return 0;
    pageScansOnCatalogue();
    if (qEnvironmentVariableIsSet("MARVO_BENCH_PAGE_SCANS_ONLY")) return 0;
    scans();
    favouritesGrid();
    scansOnCatalogue();
    return 0;
}
