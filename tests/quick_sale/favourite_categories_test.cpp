// The favourites store's category reads over a real database file: the category search with its
// counts and an opened category's products, sold most recently first.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/favourites/bookmarks_api_client.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/quick_sale/data/company_bookmark_repository_impl.h"
#include "orders/order_test_support.h"
#include "sale/sale_test_support.h"
#include "support/back_office_api.h"
#include "support/fake_clock.h"
#include "support/run_sync.h"

namespace marvo::test {
namespace {

// Now, for the clock: the sale times below are counted back from it.
const QDateTime kNow(QDate(2026, 12, 19), QTime(12, 0), Qt::UTC);

struct CategoriesWorld : BackOfficeApi {
    TempDatabase t;
    std::unique_ptr<KeyValueStore> kv;
    InMemorySecureStore secure;
    std::unique_ptr<LocalStorage> local;
    BookmarksApiClient api{*client, urls.baseUrlFor()};
    std::unique_ptr<BookmarkLocalDataSource> rows;
    std::unique_ptr<FavouriteEntitiesImpl> entities;
    std::unique_ptr<CompanyBookmarkRepositoryImpl> repo;
    FakeClock clock{kNow};
    int orders = 0;

    CategoriesWorld() {
        Log::init();
        Clock::setInstance(&clock);
        runSync(t.db->dao<LocalStorageDao>().initialize());
        kv = std::make_unique<KeyValueStore>(t.db->dao<LocalStorageDao>());
        runSync(kv->put(QStringLiteral("companyId"), QStringLiteral("company-1")));
        runSync(kv->put(QStringLiteral("currentShopId"), QStringLiteral("S1")));
        local = std::make_unique<LocalStorage>(*kv, secure);
        auto& dao = t.db->dao<CompanyBookmarkDao>();
        rows = std::make_unique<BookmarkLocalDataSource>(dao, *kv, [&dao](QString company, std::vector<CompanyBookmarkSnapshot> list) {
            return dao.replaceForCompany(std::move(company), std::move(list));
        });
        entities = std::make_unique<FavouriteEntitiesImpl>(t.db->dao<ProductDao>(), t.db->dao<CatalogCategoryDao>(),
                                                           t.db->dao<OrderDao>(), *kv);
        repo = std::make_unique<CompanyBookmarkRepositoryImpl>(api, *rows, *entities, *local);
    }
    ~CategoriesWorld() { Clock::setInstance(nullptr); }

    void category(const QString& id, const QString& name) {
        runSync(t.db->dao<CatalogCategoryDao>().putAll({CatalogCategorySnapshot{id, name}}));
    }
    // Products filed under `categoryId`, created in the order given (the last one newest).
    void products(const QString& categoryId, const std::vector<QString>& ids) {
        std::vector<ProductSnapshot> list;
        int minute = 0;
        for (const auto& id : ids) {
            auto p = saleProduct(id, 1000, 10);
            auto row = p.product();
            row.categoryId = categoryId;
            row.createdAt = QStringLiteral("2026-01-01 10:%1:00").arg(minute++, 2, 10, QLatin1Char('0'));
            list.push_back(ProductSnapshot(row, {}, p.shopStocks(), p.shopPrices()));
        }
        runSync(t.db->write(ProductDao::tables(), [list](Sql& sql) { ProductDao::putAll(sql, list); }));
    }
    // One paid order selling `productIds`, with its sale time as stored.
    void sold(const std::vector<QString>& productIds, const std::optional<QString>& soldAtUtc) {
        auto order = fullOrder(QStringLiteral("O%1").arg(++orders), static_cast<int>(productIds.size()));
        order.soldAtUtc = soldAtUtc;
        for (std::size_t i = 0; i < productIds.size(); ++i) {
            auto& line = (*order.orderDetail->orderItems)[i];
            line.productId = productIds[i];
            line.id = order.id.value_or(QString()) + QStringLiteral("-L%1").arg(i);
        }
        runSync(t.db->dao<OrderDao>().put(order));
    }
    static QString daysAgo(double days) { return kNow.addSecs(static_cast<qint64>(-days * 86400)).toString(Qt::ISODateWithMs); }
    std::vector<QString> opened(const QString& categoryId) {
        std::vector<QString> ids;
        for (const auto& p : runSync(repo->getCategoryProducts(categoryId))) ids.push_back(p.id.value_or(QString()));
        return ids;
    }
    // The category query's own order, archived and deleted rows left out.
    std::vector<QString> queryOrder(const QString& categoryId) {
        std::vector<QString> ids;
        for (const auto& p : runSync(t.db->dao<ProductDao>().getCategoryProducts(categoryId)))
            if (!p.product().isArchived.value_or(false) && !p.product().deleted.value_or(false)) ids.push_back(p.product().id);
        return ids;
    }
};

TEST(FavouriteCategories, anOpenedCategoryListsWhatSoldLatelyFirst) {
    CategoriesWorld w;
    w.category(QStringLiteral("dairy"), QStringLiteral("Dairy"));
    w.products(QStringLiteral("dairy"), {"milk", "kefir", "cream", "butter", "cheese", "curd", "yogurt"});
    // A row whose marks changed without its visibility being derived again: still never listed.
    w.t.exec(QStringLiteral("UPDATE products SET is_archived = 1 WHERE id = 'butter'"));
    w.t.exec(QStringLiteral("UPDATE products SET deleted = 1 WHERE id = 'yogurt'"));
    w.sold({"cream", "milk"}, CategoriesWorld::daysAgo(10));
    w.sold({"kefir"}, CategoriesWorld::daysAgo(2));
    w.sold({"milk"}, CategoriesWorld::daysAgo(30));         // milk's latest sale is the 10-day one
    w.sold({"cheese"}, CategoriesWorld::daysAgo(91));       // too long ago: never sold
    w.sold({"curd"}, QStringLiteral("yesterday morning"));  // a time that does not parse
    w.sold({"butter", "yogurt"}, CategoriesWorld::daysAgo(1));

    // The query lists the newest created first; of the products never sold (in time), that order stays.
    EXPECT_EQ(w.queryOrder(QStringLiteral("dairy")), (std::vector<QString>{"curd", "cheese", "cream", "kefir", "milk"}));
    // Cream before milk: sold at the same time, the query's order decides.
    EXPECT_EQ(w.opened(QStringLiteral("dairy")), (std::vector<QString>{"kefir", "cream", "milk", "curd", "cheese"}));
}

TEST(FavouriteCategories, theSaleTimesAreKeptFiveMinutesUnlessASaleIsCompleted) {
    CategoriesWorld w;
    w.category(QStringLiteral("tea"), QStringLiteral("Tea"));
    w.products(QStringLiteral("tea"), {"green", "black"});
    w.sold({"green"}, CategoriesWorld::daysAgo(3));
    EXPECT_EQ(w.opened(QStringLiteral("tea")), (std::vector<QString>{"green", "black"}));
    w.sold({"black"}, CategoriesWorld::daysAgo(0));
    w.clock.advanceMs(4 * 60 * 1000 + 59 * 1000);
    EXPECT_EQ(w.opened(QStringLiteral("tea")), (std::vector<QString>{"green", "black"})) << "still the kept times";
    EXPECT_EQ(w.repo->soldLineReads(), 1);

    w.repo->invalidateLastSoldCache();  // a sale was completed
    EXPECT_EQ(w.opened(QStringLiteral("tea")), (std::vector<QString>{"black", "green"}));
    EXPECT_EQ(w.repo->soldLineReads(), 2);

    w.sold({"green"}, CategoriesWorld::daysAgo(-0.001));
    w.clock.advanceMs(5 * 60 * 1000);
    EXPECT_EQ(w.opened(QStringLiteral("tea")), (std::vector<QString>{"green", "black"})) << "five minutes on: read again";
    EXPECT_EQ(w.repo->soldLineReads(), 3);
}

// The store's entities, with something happening once a read of the sold lines has been made and
// before its answer is handed on: the read was under way while it happened.
struct WhileSoldLinesAreRead final : FavouriteEntities {
    FavouriteEntities& real;
    std::function<void()> meanwhile;
    explicit WhileSoldLinesAreRead(FavouriteEntities& entities) : real(entities) {}
    QCoro::Task<std::optional<SaleProductEntity>> liveProduct(QString id) override { return real.liveProduct(std::move(id)); }
    QCoro::Task<std::optional<Category>> category(QString id) override { return real.category(std::move(id)); }
    QCoro::Task<std::map<QString, qint64>> countByCategories(std::set<QString> ids) override {
        return real.countByCategories(std::move(ids));
    }
    QCoro::Task<std::vector<Category>> searchCategories(QString query) override { return real.searchCategories(std::move(query)); }
    QCoro::Task<std::vector<SaleProductEntity>> categoryProducts(QString id) override {
        return real.categoryProducts(std::move(id));
    }
    QCoro::Task<std::vector<SoldLine>> soldLines() override {
        auto reading = real.soldLines();
        auto lines = co_await std::move(reading);
        if (auto now = std::exchange(meanwhile, {})) now();
        co_return lines;
    }
};

// A sale completed while the sale times are being read makes that read old: its answer serves the
// open it was made for, but is not kept, so the next open reads again and sees the sale.
TEST(FavouriteCategories, aReadUnderWayWhenASaleIsCompletedIsNotKept) {
    CategoriesWorld w;
    WhileSoldLinesAreRead entities(*w.entities);
    CompanyBookmarkRepositoryImpl repo(w.api, *w.rows, entities, *w.local);
    w.category(QStringLiteral("tea"), QStringLiteral("Tea"));
    w.products(QStringLiteral("tea"), {"green", "black"});
    w.sold({"green"}, CategoriesWorld::daysAgo(3));
    entities.meanwhile = [&] {
        w.sold({"black"}, CategoriesWorld::daysAgo(0));
        repo.invalidateLastSoldCache();  // the sale page completed it
    };
    const auto opened = [&] {
        std::vector<QString> ids;
        for (const auto& p : runSync(repo.getCategoryProducts(QStringLiteral("tea")))) ids.push_back(p.id.value_or(QString()));
        return ids;
    };
    EXPECT_EQ(opened(), (std::vector<QString>{"green", "black"})) << "read before the sale was stored";
    EXPECT_EQ(opened(), (std::vector<QString>{"black", "green"})) << "the old answer was kept";
    EXPECT_EQ(repo.soldLineReads(), 2);
    EXPECT_EQ(opened(), (std::vector<QString>{"black", "green"}));
    EXPECT_EQ(repo.soldLineReads(), 2) << "the fresh answer is kept";
}

TEST(FavouriteCategories, aSearchCountsEveryVisibleProductOfEachCategory) {
    CategoriesWorld w;
    w.category(QStringLiteral("fruit"), QStringLiteral("Fruit"));
    w.category(QStringLiteral("dried"), QStringLiteral("Dried fruit"));
    w.category(QStringLiteral("bread"), QStringLiteral("Bread"));
    w.products(QStringLiteral("fruit"), {"apple", "pear", "plum"});
    w.t.exec(QStringLiteral("UPDATE products SET is_archived = 1 WHERE id = 'plum'"));
    const auto found = runSync(w.repo->searchCategories(QStringLiteral("FRUIT")));
    std::map<QString, qint64> counts;
    for (const auto& c : found) {
        counts[c.id] = c.productCount;
        EXPECT_FALSE(c.image.has_value());
    }
    const std::map<QString, qint64> expected{{"fruit", 3}, {"dried", 0}};
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(w.opened(QStringLiteral("fruit")).size(), 2U) << "the opened list leaves the archived one out";
}

TEST(FavouriteCategories, gridTilesReadTheirProductsFromTheCatalogue) {
    CategoriesWorld w;
    w.category(QStringLiteral("dairy"), QStringLiteral("Dairy"));
    w.products(QStringLiteral("dairy"), {"milk", "kefir", "cream"});
    w.t.exec(QStringLiteral("UPDATE products SET is_archived = 1 WHERE id = 'kefir'"));
    for (const char* id : {"cream", "kefir", "milk", "gone"})
        runSync(w.repo->addFavorite(QString::fromLatin1(id), std::nullopt, QString::fromLatin1(id)));
    auto tiles = runSync(w.repo->getFavorites(FavoritesSource::cache));
    GroceryFavorite dairy;
    dairy.type = GroceryFavorite::Type::category;
    dairy.entityId = QStringLiteral("dairy");
    tiles.push_back(dairy);
    std::set<QString> keys;
    for (const auto& t : tiles) keys.insert(t.key());
    runSync(w.repo->replaceFavorites(tiles, keys));
    tiles = runSync(w.repo->getFavorites(FavoritesSource::cache));
    // An archived product and one the catalogue lacks show no tile; the category counts all three.
    ASSERT_EQ(tiles.size(), 3U);
    EXPECT_EQ(tiles[0].entityId, QStringLiteral("cream"));
    ASSERT_TRUE(tiles[0].product.has_value());
    EXPECT_EQ(tiles[0].product->name, QStringLiteral("Product cream"));
    EXPECT_DOUBLE_EQ(tiles[0].product->retailPrice.value_or(Num(0)).toDouble(), 1000) << "the price of the current shop";
    EXPECT_EQ(tiles[1].entityId, QStringLiteral("milk"));
    ASSERT_TRUE(tiles[2].category.has_value());
    EXPECT_EQ(tiles[2].category->productCount, 3);
}

}  // namespace
}  // namespace marvo::test
