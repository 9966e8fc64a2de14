// The favourites store over a real database file and the fake back office on loopback.
#include <gtest/gtest.h>

#include <memory>

#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/favourites/bookmarks_api_client.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "database/database_test_support.h"
#include "features/quick_sale/data/company_bookmark_repository_impl.h"
#include "support/back_office_api.h"
#include "support/run_sync.h"

namespace marvo::test {
namespace {

// Listing and creating share this path, and deletes add an id to it. A failure set with
// failNext(kList, ...) therefore meets whichever request on the path comes next, a GET as well as
// a POST.
const QString kList = QStringLiteral("/v2/company-bookmark");
const QString kPositions = QStringLiteral("/v2/company-bookmark/positions");

// Plays the till's own products and categories from maps that a test fills. An id missing from a
// map gives nullopt, which is how an archived product or a category not yet synchronised looks to
// the store.
class FakeEntities final : public FavouriteEntities {
public:
    std::map<QString, SaleProductEntity> products;
    std::map<QString, Category> categories;
    std::map<QString, qint64> counts;
    QCoro::Task<std::optional<SaleProductEntity>> liveProduct(QString id) override {
        const auto found = products.find(id);
        co_return found == products.end() ? std::nullopt : std::optional(found->second);
    }
    QCoro::Task<std::optional<Category>> category(QString id) override {
        const auto found = categories.find(id);
        co_return found == categories.end() ? std::nullopt : std::optional(found->second);
    }
    // Counts calls, not ids, so a test can prove that the counts of several categories were read
    // in one go.
    int countReads = 0;
    QCoro::Task<std::map<QString, qint64>> countByCategories(std::set<QString> ids) override {
        ++countReads;
        std::map<QString, qint64> out;
        // An id without a count is left out of the answer instead of being given as 0. contains()
        // is asked first because operator[] would insert the missing entry.
        for (const auto& id : ids)
            if (counts.contains(id)) out[id] = counts[id];
        co_return out;
    }
    // These tests do not need a category search, a category's products or sold lines, so the
    // answers are empty lists.
    QCoro::Task<std::vector<Category>> searchCategories(QString) override { co_return std::vector<Category>{}; }
    QCoro::Task<std::vector<SaleProductEntity>> categoryProducts(QString) override { co_return std::vector<SaleProductEntity>{}; }
    QCoro::Task<std::vector<SoldLine>> soldLines() override { co_return std::vector<SoldLine>{}; }
};

// The back office's bookmarks: listed in pages of 100, created with ids "bm-<n>", deleted, moved.
struct FavouritesWorld : BackOfficeApi {
    // Members are destroyed in reverse order. The database comes first, so it outlives the
    // key-value store, the row source and the repository built on it.
    TempDatabase t;
    std::unique_ptr<KeyValueStore> kv;
    InMemorySecureStore secure;
    std::unique_ptr<LocalStorage> local;
    // Uses client and urls of the base class, which are constructed before any member here.
    BookmarksApiClient api{*client, urls.baseUrlFor()};
    std::unique_ptr<BookmarkLocalDataSource> rows;
    FakeEntities entities;
    std::unique_ptr<CompanyBookmarkRepositoryImpl> repo;
    // The server's list. The routes read and change it, and a test edits it directly to play
    // another till.
    Json bookmarks = Json::array();
    int nextId = 1;
    // Keeps the body of each PATCH as it came in, so that tests can see which positions were sent
    // and in how many requests.
    std::vector<Json> positionsSent;

    // The storage table is initialised before the first put(). Company and user are written next:
    // without a company reads come back empty and writes throw, as the last test shows. The
    // migration flag is named after both ids, so it has to match them.
    FavouritesWorld() {
        Log::init();
        runSync(t.db->dao<LocalStorageDao>().initialize());
        kv = std::make_unique<KeyValueStore>(t.db->dao<LocalStorageDao>());
        runSync(kv->put(QStringLiteral("companyId"), QStringLiteral("company-1")));
        runSync(kv->put(QStringLiteral("userId"), QStringLiteral("user-1")));
        // Nothing to upload from earlier releases unless a test says so.
        runSync(kv->put(QStringLiteral("bookmarksMigratedToBackend_company-1_user-1"), QStringLiteral("true")));
        local = std::make_unique<LocalStorage>(*kv, secure);
        auto& dao = t.db->dao<CompanyBookmarkDao>();
        // The callback is used long after this constructor returns. dao is a reference to the
        // object handed out by t.db and not a local copy, so it stays usable while the database
        // does.
        rows = std::make_unique<BookmarkLocalDataSource>(
            dao, *kv, [&dao](QString company, std::vector<CompanyBookmarkSnapshot> list) {
                return dao.replaceForCompany(std::move(company), std::move(list));
            });
        repo = std::make_unique<CompanyBookmarkRepositoryImpl>(api, *rows, entities, *local);
        server.route("GET", kList, [this](const SeenRequest& r) {
            // Pages count from 1: page 1 covers indexes 0 to 99, page 2 covers 100 to 199. A page
            // past the end is an empty list, while count still gives the whole number.
            const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
            Json out = Json::array();
            for (std::size_t i = (page - 1) * 100; i < bookmarks.size() && i < std::size_t(page) * 100; ++i)
                out.push_back(bookmarks[i]);
            return FakeReply::json({{"bookmarks", out}, {"count", bookmarks.size()}});
        });
        server.route("POST", kList, [this](const SeenRequest& r) {
            const Json body = r.json();
            // A new bookmark starts at position 0 whatever the till wanted. Its real place arrives
            // by a separate PATCH, which is why a create is followed by positions in the same
            // delivery.
            Json created = bookmark(QStringLiteral("bm-%1").arg(nextId++), body["entity_type"], body["entity_id"], 0);
            bookmarks.push_back(created);
            return FakeReply::json(created);
        });
        server.routeUnder("DELETE", kList + QStringLiteral("/"), [this](const SeenRequest& r) {
            // The id is the last part of the path: ".../company-bookmark/bm-3" gives "bm-3".
            const std::string id = r.path.section(QLatin1Char('/'), -1).toStdString();
            for (auto it = bookmarks.begin(); it != bookmarks.end(); ++it)
                if ((*it)["id"] == id) {
                    // erase() invalidates the iterator, so the handler returns at once instead of
                    // going on with the loop.
                    bookmarks.erase(it);
                    return FakeReply::json("deleted");
                }
            // The answer for a bookmark that is gone already; the store has to treat it as a
            // delete that is done.
            return FakeReply::json({{"message", "not found"}}, 404);
        });
        server.route("PATCH", kPositions, [this](const SeenRequest& r) {
            const Json body = r.json();
            positionsSent.push_back(body);
            // Ids not in the list are passed over without an error. updated_at is left alone, so a
            // test that needs a newer server time sets it by hand.
            for (const auto& moved : body["bookmarks"])
                for (auto& b : bookmarks)
                    if (b["id"] == moved["id"]) b["position"] = moved["position"];
            return FakeReply::json("ok");
        });
    }
    // Builds a bookmark in the shape the server lists. The fixed default time makes two bookmarks
    // equally old unless a test says otherwise, and entity_info is null unless a name is given.
    static Json bookmark(const QString& id, const Json& type, const Json& entity, qint64 position,
                         const char* updatedAt = "2026-12-01T10:00:00.000Z", const char* name = nullptr) {
        Json b{{"id", id.toStdString()}, {"company_id", "company-1"}, {"entity_type", type}, {"entity_id", entity},
               {"entity_info", name ? Json{{"name", name}, {"image", nullptr}} : Json(nullptr)}, {"position", position},
               {"updated_at", updatedAt}};
        return b;
    }
    // The raw rows, including queued deletes and favourites that are hidden from the tiles.
    // Compare with remote() to tell "not shown" from "not stored".
    std::vector<BookmarkLocalModel> stored() { return runSync(rows->getAll()); }
    // Matches by entity id without looking at the type, so a test should not use one id for both a
    // product and a category.
    std::optional<BookmarkLocalModel> row(const QString& productId) {
        for (const auto& r : stored())
            if (r.entityId == productId) return r;
        return std::nullopt;
    }
    // Makes the product known to the till. A favourite whose product is unknown keeps its row but
    // has no tile.
    void addProduct(const QString& id) {
        SaleProductEntity p;
        p.id = id;
        p.name = id;
        entities.products[id] = p;
    }
    // One full synchronisation: what is pending goes out first, then the server's list is read and
    // merged, and the resulting tiles come back.
    std::vector<GroceryFavorite> remote() { return runSync(repo->getFavorites(FavoritesSource::remote)); }
};

TEST(Favourites, aCreateByTheServersAnswer) {
    // sync and op stay empty where no row is expected to survive; the loop leaves such a case
    // before it dereferences them.
    struct Case {
        const char* what;
        std::function<void(FavouritesWorld&)> arrange;
        bool rowKept;
        std::optional<BookmarkSync> sync;
        std::optional<BookmarkOp> op;
        bool hasServerId;
    };
    // The answers fall into three groups. A 400 drops the row. A 401 or 403 marks it as failed, so
    // it waits for retryFailed(). A 500 or no answer leaves it in process, so the next
    // synchronisation sends it again. In the last two groups the operation is still create and
    // there is no server id.
    const std::vector<Case> cases{
        {"created: its position goes out in the same delivery", [](FavouritesWorld&) {}, true, BookmarkSync::success,
         BookmarkOp::none, true},
        {"400: refused for good", [](FavouritesWorld& w) { w.server.failNext(kList, 400); }, false, {}, {}, false},
        {"401: left until a retry", [](FavouritesWorld& w) { w.server.failNext(kList, 401, 3); }, true, BookmarkSync::fail,
         BookmarkOp::create, false},
        {"403: left until a retry", [](FavouritesWorld& w) { w.server.failNext(kList, 403); }, true, BookmarkSync::fail,
         BookmarkOp::create, false},
        {"409, found in the list", [](FavouritesWorld& w) {
             // The server lists milk already, as if another till had added it. After the 409 the
             // store looks the bookmark up by its entity and takes bm-77 as its server id.
             w.bookmarks.push_back(FavouritesWorld::bookmark("bm-77", "product", "milk", 0));
             // One failure only: the look-up that follows uses the same path and has to get
             // through.
             w.server.failNext(kList, 409);
         }, true, BookmarkSync::success, BookmarkOp::none, true},
        {"500: tried again next time", [](FavouritesWorld& w) { w.server.failNext(kList, 500); }, true, BookmarkSync::process,
         BookmarkOp::create, false},
        {"no answer: tried again next time", [](FavouritesWorld& w) { w.server.stopped = true; }, true,
         BookmarkSync::process, BookmarkOp::create, false},
    };
    for (const auto& c : cases) {
        // A new world per case, so that queued failures or a stopped server do not reach the next
        // one.
        FavouritesWorld w;
        w.addProduct(QStringLiteral("milk"));
        // Adding writes a pending row and sends nothing yet. That is why the failure can be
        // arranged after it and still meet the create.
        runSync(w.repo->addFavorite(QStringLiteral("milk"), std::nullopt, QStringLiteral("Milk")));
        c.arrange(w);
        const auto tiles = w.remote();
        const auto r = w.row(QStringLiteral("milk"));
        ASSERT_EQ(r.has_value(), c.rowKept) << c.what;
        // Nothing more to compare when the row is gone, and the checks below would dereference an
        // empty optional.
        if (!r) continue;
        EXPECT_EQ(r->syncStatus, *c.sync) << c.what;
        EXPECT_EQ(r->pendingOp, *c.op) << c.what;
        EXPECT_EQ(r->serverId.has_value(), c.hasServerId) << c.what;
        EXPECT_EQ(tiles.size(), 1U) << c.what << ": the pending favourite still shows";
    }
}

TEST(Favourites, a409WhoseBookmarkCannotBeFoundIsTakenAsDone) {
    FavouritesWorld w;
    w.addProduct(QStringLiteral("milk"));
    runSync(w.repo->addFavorite(QStringLiteral("milk"), std::nullopt, std::nullopt));
    // Queued failures are used up in order across methods: the POST takes the 409, the GET that
    // looks for the id takes the 500, and the reading of the list after that succeeds.
    w.server.failNext(kList, 409);  // the create
    w.server.failNext(kList, 500);  // the look-up of its id
    const auto tiles = w.remote();
    // Taken as done without an id: the server's list, read next, decides, and it has none.
    EXPECT_EQ(w.server.hits(kPositions), 0);
    EXPECT_FALSE(w.row("milk").has_value());
    EXPECT_TRUE(tiles.empty());
}

TEST(Favourites, deletesAndPositions) {
    FavouritesWorld w;
    for (const char* id : {"a", "b", "c"}) {
        w.addProduct(QString::fromLatin1(id));
        runSync(w.repo->addFavorite(QString::fromLatin1(id), std::nullopt, std::nullopt));
    }
    // Delivers the three creates, so from here on the rows have server ids bm-1 to bm-3.
    auto tiles = w.remote();
    ASSERT_EQ(tiles.size(), 3U);
    ASSERT_EQ(w.bookmarks.size(), 3U);
    // The keys of the tiles the user had in view. They are passed along with the new list so that
    // a tile missing from it can be told from one that was never shown.
    std::set<QString> shown;
    for (const auto& t : tiles) shown.insert(t.key());

    // c moves first, a goes; a's delete meets a 404 (already gone): done either way.
    w.bookmarks.erase(w.bookmarks.begin());
    // The new list is c, b. a is among the shown keys but not in the list, so it counts as
    // removed.
    runSync(w.repo->replaceFavorites({tiles[2], tiles[1]}, shown));
    // The server has been told of a, so its row stays as a carrier for the delete until that is
    // delivered. A row that never got there is dropped at once, as localEditsOfTheRows shows.
    EXPECT_EQ(w.row("a")->pendingOp, BookmarkOp::delete_);
    // The first synchronisation sent positions too; without this the count below would include
    // them.
    w.positionsSent.clear();
    tiles = w.remote();
    ASSERT_EQ(tiles.size(), 2U);
    EXPECT_EQ(tiles[0].entityId, QStringLiteral("c"));
    EXPECT_FALSE(w.row("a").has_value());
    ASSERT_EQ(w.positionsSent.size(), 1U);
    // The new places of c and b travel together in a single request.
    EXPECT_EQ(w.positionsSent[0]["bookmarks"].size(), 2U);
    for (const auto& r : w.stored()) EXPECT_EQ(r.pendingOp, BookmarkOp::none) << r.entityId.toStdString();
}

TEST(Favourites, aReorderOlderThanTheServersChangeIsStale) {
    FavouritesWorld w;
    w.bookmarks = Json::array({FavouritesWorld::bookmark("bm-1", "product", "a", 0, "2026-12-01T10:00:00.000Z"),
                               FavouritesWorld::bookmark("bm-2", "product", "b", 1, "2026-12-01T10:00:00.000Z")});
    w.addProduct("a");
    w.addProduct("b");
    // This first synchronisation stores the server's time with each row. A later reorder is judged
    // against that time.
    auto tiles = w.remote();
    ASSERT_EQ(tiles.size(), 2U);
    // Another till moved b since.
    w.bookmarks[1]["updated_at"] = "2026-12-02T10:00:00.000Z";
    // A position no local edit would give, so the final check can tell the server's place from the
    // till's.
    w.bookmarks[1]["position"] = 5;
    std::set<QString> shown{tiles[0].key(), tiles[1].key()};
    // Swaps the two: b goes to 0 and a to 1. Both reorders rest on the times seen on the first
    // read, which still hold for a, while the server's b is now a day newer.
    runSync(w.repo->replaceFavorites({tiles[1], tiles[0]}, shown));
    w.positionsSent.clear();
    tiles = w.remote();
    ASSERT_EQ(w.positionsSent.size(), 1U);
    ASSERT_EQ(w.positionsSent[0]["bookmarks"].size(), 1U) << "only a's position goes; b's is stale";
    EXPECT_EQ(w.positionsSent[0]["bookmarks"][0]["id"], "bm-1");
    // The server's newer place of b wins.
    EXPECT_EQ(w.row("b")->position, 5);
}

TEST(Favourites, theMergeOfTheServersListWithWhatIsPending) {
    // A row as it looks after being read from the server: local id and server id are the same,
    // nothing is pending, and the time is 100 unless given.
    auto server = [](const char* id, const char* entity, qint64 position, qint64 time = 100) {
        return BookmarkLocalModel{QString::fromLatin1(id), "product", QString::fromLatin1(entity), position, QString::fromLatin1(id),
                                  std::nullopt, std::nullopt, BookmarkSync::success, BookmarkOp::none, 0, time};
    };
    // Takes the row by value, so the original is not touched. time is the server time the local
    // change was based on, and 0 means that none was seen.
    auto pending = [](BookmarkLocalModel r, BookmarkOp op, qint64 position, qint64 time) {
        r.pendingOp = op;
        r.syncStatus = BookmarkSync::process;
        r.position = position;
        r.serverUpdatedAtMs = time;
        return r;
    };
    // Created locally and never delivered: it has no server id, so the merge has nothing in the
    // server's list to pair it with and adds it as it is.
    BookmarkLocalModel newLocal{"local-1", "product", "z", 9, std::nullopt, std::nullopt, std::nullopt,
                                BookmarkSync::process, BookmarkOp::create, 1, 0};
    // Also a pending create, but for b, which the server lists as s2. The merge must drop it, or b
    // would show twice.
    BookmarkLocalModel duplicate = newLocal;
    duplicate.entityId = "b";
    // Traced by entity: a keeps 0 with its delete queued, b stays at 1, c goes from 1 to 7, d
    // keeps the server's 3 since 400 is older than 500, z comes in at 9, and "gone" disappears.
    // The result is sorted by position, which puts d before c although the server had c first.
    const auto merged = CompanyBookmarkRepositoryImpl::merge(
        {server("s1", "a", 0), server("s2", "b", 1), server("s3", "c", 1), server("s4", "d", 3, 500)},
        {newLocal, duplicate, pending(server("s1", "a", 0), BookmarkOp::delete_, 0, 100),
         pending(server("s3", "c", 1), BookmarkOp::reorder, 7, 0),      // no server time seen: wins
         pending(server("s4", "d", 3), BookmarkOp::reorder, 8, 400),    // older than the server's 500: dropped
         pending(server("s9", "gone", 0), BookmarkOp::reorder, 2, 0)}); // the server lost it: dropped
    std::vector<std::pair<QString, qint64>> order;
    for (const auto& r : merged) order.emplace_back(r.entityId, r.position);
    const std::vector<std::pair<QString, qint64>> expected{{"a", 0}, {"b", 1}, {"d", 3}, {"c", 7}, {"z", 9}};
    EXPECT_EQ(order, expected);
    // The row has to remain in the merged list, or the delete would be forgotten before it reached
    // the server.
    EXPECT_EQ(merged[0].pendingOp, BookmarkOp::delete_) << "the local delete stays queued";
    EXPECT_EQ(merged[3].serverUpdatedAtMs, 100) << "a winning reorder takes the server's time";
}

TEST(Favourites, anAddMadeDuringARefreshWaitsAndIsKept) {
    FavouritesWorld w;
    w.addProduct("milk");
    w.addProduct("tea");
    w.bookmarks = Json::array({FavouritesWorld::bookmark("bm-1", "product", "tea", 0)});
    // Both variables are written by the detached task, so they must outlive it; the waits below
    // see to that before the test returns.
    std::optional<std::vector<GroceryFavorite>> refreshed;
    std::exception_ptr failure;
    // Started without waiting: the refresh is suspended on its request when the add begins.
    // catching() stores the result or the exception, so a failure ends the wait below instead of
    // getting lost.
    startDetached(detail::catching(w.repo->getFavorites(), refreshed, failure), QStringLiteral("refresh"));
    bool added = false;
    // A coroutine lambda keeps its captures in the closure object and not in its frame. It is
    // therefore a named variable that lives until the add has finished, and not a temporary.
    auto adding = [&]() -> QCoro::Task<> {
        co_await w.repo->addFavorite(QStringLiteral("milk"), std::nullopt, QStringLiteral("Milk"));
        added = true;
    };
    startDetached(adding(), QStringLiteral("add"));
    // startDetached() runs the add up to its first real wait. Had it not queued behind the
    // refresh, it could have written a row that the merge knew nothing of.
    EXPECT_FALSE(added) << "the add waits behind the refresh";
    // Also stops when the refresh throws, rather than running into the timeout.
    ASSERT_TRUE(waitUntil([&] { return refreshed.has_value() || failure; }));
    ASSERT_TRUE(waitUntil([&] { return added; }));
    ASSERT_TRUE(w.row("milk").has_value());
    // The row is there after the refresh has replaced the stored list, and still unsent; the next
    // synchronisation delivers it.
    EXPECT_EQ(w.row("milk")->pendingOp, BookmarkOp::create);
    const auto tiles = w.remote();
    EXPECT_EQ(tiles.size(), 2U);
    EXPECT_EQ(w.bookmarks.size(), 2U);
}

TEST(Favourites, favouritesOfTheEarlierReleaseAreUploadedOnce) {
    FavouritesWorld w;
    // The world marks the migration as done, so the flag is removed to look like a till that has
    // not uploaded yet.
    runSync(w.kv->remove(QStringLiteral("bookmarksMigratedToBackend_company-1_user-1")));
    // The earlier form of the list: product ids in one string, joined by "|||". This one holds
    // milk and tea.
    runSync(w.kv->put(QStringLiteral("bookmarkProducts_company-1_user-1"), QStringLiteral("milk|||tea")));
    w.addProduct("milk");
    w.addProduct("tea");
    // Unreachable: nothing uploaded, tried again next time.
    w.server.failNext(kList, 503, 2);
    w.remote();
    // The flag is set after a successful upload and not before, so a failed attempt does not lose
    // the old favourites.
    EXPECT_FALSE(w.local->bookmarksMigratedToBackend());
    EXPECT_TRUE(w.bookmarks.empty());

    w.remote();
    EXPECT_TRUE(w.local->bookmarksMigratedToBackend());
    EXPECT_EQ(w.bookmarks.size(), 2U);
    EXPECT_EQ(w.server.requests(kList).size() > 0, true);
    // Counts GET and POST alike, as both use this path.
    const auto creates = w.server.hits(kList);
    w.remote();
    EXPECT_EQ(w.bookmarks.size(), 2U);
    // A synchronisation with nothing to send still reads the list, so some requests are expected.
    // Uploading both again would take two creates on top of a read, which makes three.
    EXPECT_LT(w.server.hits(kList) - creates, 3) << "no second upload";

    // A server that already lists favourites keeps them: nothing is uploaded.
    FavouritesWorld v;
    // The same starting point as above, except that this server has a favourite of its own.
    runSync(v.kv->remove(QStringLiteral("bookmarksMigratedToBackend_company-1_user-1")));
    runSync(v.kv->put(QStringLiteral("bookmarkProducts_company-1_user-1"), QStringLiteral("milk")));
    v.bookmarks = Json::array({FavouritesWorld::bookmark("bm-1", "product", "tea", 0)});
    v.remote();
    EXPECT_TRUE(v.local->bookmarksMigratedToBackend());
    // The old milk is not added to the server's tea, yet the migration counts as done and is not
    // tried again.
    EXPECT_EQ(v.bookmarks.size(), 1U);
}

TEST(Favourites, localEditsOfTheRows) {
    FavouritesWorld w;
    for (const char* id : {"a", "b"}) w.addProduct(QString::fromLatin1(id));
    runSync(w.repo->addFavorite("a", std::nullopt, std::nullopt));
    runSync(w.repo->addFavorite("a", std::nullopt, std::nullopt));  // already there
    runSync(w.repo->addFavorite("b", std::nullopt, std::nullopt));
    // The second add of a is ignored and takes up no position, so b follows directly at 1.
    EXPECT_EQ(w.stored().size(), 2U);
    EXPECT_EQ(w.row("b")->position, 1);

    // The edit lists b twice and an empty id; a never reached the server and goes at once.
    auto tiles = runSync(w.repo->getFavorites(FavoritesSource::cache));
    GroceryFavorite empty;
    // tiles[1] is b. The repeated b and the empty id are skipped, which leaves one row at position
    // 0. a was still a pending create, so there is nothing to delete on the server and no row
    // stays behind for it.
    runSync(w.repo->replaceFavorites({tiles[1], tiles[1], empty}, {tiles[0].key(), tiles[1].key()}));
    ASSERT_EQ(w.stored().size(), 1U);
    EXPECT_EQ(w.row("b")->position, 0);

    // A category the till has not synchronised shows with its cached name and the count of the
    // stored products filed under it; a deleted one is hidden.
    GroceryFavorite fruit;
    fruit.type = GroceryFavorite::Type::category;
    fruit.entityId = QStringLiteral("fruit");
    fruit.category = GroceryCategoryEntity{QStringLiteral("fruit"), QStringLiteral("Fruit"), 0, std::nullopt};
    GroceryFavorite gone = fruit;
    gone.entityId = QStringLiteral("gone");
    // The last field marks the category as deleted. It is known to the till, unlike fruit, which
    // at this point is in no map.
    w.entities.categories[QStringLiteral("gone")] = FavouriteEntities::Category{QStringLiteral("gone"), QStringLiteral("Old"), true};
    // Stores three rows: b, fruit and gone. The set of shown keys is empty, so nothing counts as
    // removed.
    runSync(w.repo->replaceFavorites({tiles[1], fruit, gone}, {}));
    w.entities.counts[QStringLiteral("fruit")] = 7;
    tiles = runSync(w.repo->getFavorites(FavoritesSource::cache));
    // b and fruit show; gone keeps its row but gets no tile.
    ASSERT_EQ(tiles.size(), 2U);
    EXPECT_EQ(tiles[1].category->name, QStringLiteral("Fruit"));
    // The count comes from the till's products and not from the favourite, which was saved with 0.
    EXPECT_EQ(tiles[1].category->productCount, 7);

    // Live categories show their product counts, read together.
    w.entities.categories[QStringLiteral("fruit")] = FavouriteEntities::Category{QStringLiteral("fruit"), QStringLiteral("Fruit & veg"), false};
    w.entities.counts[QStringLiteral("fruit")] = 42;
    // A baseline, because the reads above have counted as well.
    const int reads = w.entities.countReads;
    tiles = runSync(w.repo->getFavorites(FavoritesSource::cache));
    // Once the till knows the category, its own name replaces the cached one without any change to
    // the row.
    EXPECT_EQ(tiles[1].category->name, QStringLiteral("Fruit & veg"));
    EXPECT_EQ(tiles[1].category->productCount, 42);
    EXPECT_EQ(w.entities.countReads, reads + 1);

    // An archived product is hidden, its row kept.
    w.entities.products.erase(QStringLiteral("b"));
    EXPECT_EQ(runSync(w.repo->getFavorites(FavoritesSource::cache)).size(), 1U);
    // b, fruit and gone are still stored, although fruit alone has a tile. Hidden favourites come
    // back if their product or category does.
    EXPECT_EQ(w.stored().size(), 3U);
}

TEST(Favourites, failedRowsGoBackOnRetryAndWritesWithoutACompanyFail) {
    FavouritesWorld w;
    w.addProduct("milk");
    runSync(w.repo->addFavorite("milk", std::nullopt, std::nullopt));
    w.server.failNext(kList, 403);
    w.remote();
    // In this state the row is not sent again by itself; it takes retryFailed() to release it.
    EXPECT_EQ(w.row("milk")->syncStatus, BookmarkSync::fail);
    runSync(w.repo->retryFailed());
    // retryFailed() merely puts the row back in the queue. The sending is left to the next
    // synchronisation.
    EXPECT_EQ(w.row("milk")->syncStatus, BookmarkSync::process);
    w.remote();
    EXPECT_EQ(w.row("milk")->syncStatus, BookmarkSync::success);

    // The company is looked up when a method is called, so removing it affects a repository that
    // already exists: reading gives an empty list, while writing throws, as the row would belong
    // to no company.
    runSync(w.kv->remove(QStringLiteral("companyId")));
    EXPECT_TRUE(runSync(w.repo->getFavorites(FavoritesSource::cache)).empty());
    EXPECT_THROW(runSync(w.repo->addFavorite("tea", std::nullopt, std::nullopt)), std::runtime_error);
}

}  // namespace
}  // namespace marvo::test
