/*
 * Runs the favourites repository against a server whose state is the JSON array `bookmarks`, so a
 * test can compare what the client shows with what the server did. A test seeds with `onServer`,
 * arms a failure on the inherited `server`, changes favourites through `repo`, then calls
 * `refresh`. Both `shown` and `tiles` read the list of the latest `refresh`, so they are stale
 * until it runs again. The counters move only in the route handlers, so seeding leaves them at 0.
 */
#pragma once

// The quick-sale favourites store over a real database file and the fake back office, which keeps
// one bookmark per product (a second is refused with 409), pages its list by 100 and counts what
// it carried out.

#include <QStringList>

#include "../sale/sale_test_support.h"
#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/network/clients/favourites/bookmarks_api_client.h"
#include "features/quick_sale/data/bookmark_local_data_source.h"
#include "features/quick_sale/data/company_bookmark_repository_impl.h"
#include "support/back_office_api.h"
#include "support/run_sync.h"

namespace marvo::test::favourites_world {

inline const QString kList = QStringLiteral("/v2/company-bookmark");
inline const QString kPositions = QStringLiteral("/v2/company-bookmark/positions");

// The route handlers capture `this`, so a world has to stay where it was constructed. Member order
// matters too: `api` uses the base's client, `entities` the database in `f`, and `repo` is built
// last from them.
struct FavouritesWorld : BackOfficeApi {
    SaleFixture f;
    BookmarksApiClient api{*client, urls.baseUrlFor()};
    std::unique_ptr<BookmarkLocalDataSource> rows;
    FavouriteEntitiesImpl entities{f.t.db->dao<ProductDao>(), f.t.db->dao<CatalogCategoryDao>(), f.t.db->dao<OrderDao>(), *f.kv};
    std::unique_ptr<CompanyBookmarkRepositoryImpl> repo;
    Json bookmarks = Json::array();
    // Ids are not reused after a removal: the first bookmark is bm-1, the second bm-2, which the
    // tests' paths and expected texts rely on.
    int nextId = 1;
    int created = 0;
    int deleted = 0;
    int reorders = 0;
    std::vector<GroceryFavorite> last;

    FavouritesWorld() {
        // Nothing to upload from earlier releases.
        runSync(f.kv->put(QStringLiteral("bookmarksMigratedToBackend_C1_U1"), QStringLiteral("true")));
        f.addProduct(saleProduct(QStringLiteral("p-1"), 100, 5));
        f.addProduct(saleProduct(QStringLiteral("p-2"), 200, 5));
        auto& dao = f.t.db->dao<CompanyBookmarkDao>();
        // Capturing the reference binds to the DAO itself, not to the constructor's local name, so
        // the callback still works after the constructor returns.
        rows = std::make_unique<BookmarkLocalDataSource>(dao, *f.kv, [&dao](QString company, std::vector<CompanyBookmarkSnapshot> list) {
            return dao.replaceForCompany(std::move(company), std::move(list));
        });
        repo = std::make_unique<CompanyBookmarkRepositoryImpl>(api, *rows, entities, *f.storage);
        server.route("GET", kList, [this](const SeenRequest& r) {
            const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
            Json out = Json::array();
            // Pages count from 1: with 150 bookmarks, page 2 yields indexes 100 to 149, while
            // `count` stays 150. A missing page reads as 0, wraps to a huge start index and yields
            // an empty list.
            for (std::size_t i = (page - 1) * 100; i < bookmarks.size() && i < std::size_t(page) * 100; ++i)
                out.push_back(bookmarks[i]);
            return FakeReply::json({{"bookmarks", out}, {"count", bookmarks.size()}});
        });
        server.route("POST", kList, [this](const SeenRequest& r) {
            const Json body = r.json();
            for (const auto& b : bookmarks)
                if (b["entity_id"] == body["entity_id"]) return FakeReply::json({{"message", "exists"}}, 409);
            // Counted after the duplicate check, so a refused second POST leaves `created`
            // unchanged.
            ++created;
            return FakeReply::json(add(body["entity_id"].get<std::string>()));
        });
        server.routeUnder("DELETE", kList + QStringLiteral("/"), [this](const SeenRequest& r) {
            const std::string id = r.path.section(QLatin1Char('/'), -1).toStdString();
            for (auto it = bookmarks.begin(); it != bookmarks.end(); ++it)
                if ((*it)["id"] == id) {
                    bookmarks.erase(it);
                    ++deleted;
                    return FakeReply::json("deleted");
                }
            // A repeated removal of the same id ends here, leaving `deleted` as it was.
            return FakeReply::json({{"message", "not found"}}, 404);
        });
        server.route("PATCH", kPositions, [this](const SeenRequest& r) {
            ++reorders;
            const Json body = r.json();
            // Only the position values change; the array keeps its order, so the list still
            // returns bm-1 before bm-2 and the client has to order by position. Unknown ids are
            // skipped.
            for (const auto& moved : body["bookmarks"])
                for (auto& b : bookmarks)
                    if (b["id"] == moved["id"]) b["position"] = moved["position"];
            return FakeReply::json("ok");
        });
    }
    // Does not check for duplicates, so seed each product once. The position is the size before
    // the push: 0, then 1.
    Json add(const std::string& productId) {
        Json b{{"id", "bm-" + std::to_string(nextId++)}, {"company_id", "C1"}, {"entity_type", "product"},
               {"entity_id", productId}, {"entity_info", nullptr}, {"position", bookmarks.size()},
               {"updated_at", "2026-12-01T10:00:00.000Z"}};
        bookmarks.push_back(b);
        return b;
    }
    // A bookmark the back office already has.
    void onServer(const QString& productId) { add(productId.toStdString()); }
    // The favourites screen's refresh: the queued changes go out, then the server's list is read.
    void refresh() { last = runSync(repo->getFavorites(FavoritesSource::remote)); }
    // Follows the argument order, not that of `last`; a product absent from `last` is left out, so
    // refresh first.
    std::vector<GroceryFavorite> tiles(const QString& first, const QString& second) {
        std::vector<GroceryFavorite> out;
        for (const QString& id : {first, second})
            for (const auto& tile : last)
                if (tile.entityId == id) out.push_back(tile);
        return out;
    }
    // The tiles the screen shows, in order, with the server id each is known by.
    [[nodiscard]] QString shown() const {
        QStringList out;
        for (const auto& tile : last) out << tile.entityId + QStringLiteral(" as ") + tile.bookmarkId.value_or(QStringLiteral("-"));
        return out.join(QStringLiteral(", "));
    }
};

}  // namespace marvo::test::favourites_world
