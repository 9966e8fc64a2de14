// The quick-sale favourites' requests: adding a favourite, removing one, saving their order.

#include "boundary/lost_answer_row.h"
#include "boundary/favourites_world.h"

namespace marvo::test {

std::vector<LostAnswerRow> favouriteRows() {
    using favourites_world::FavouritesWorld;
    using favourites_world::kList;
    using favourites_world::kPositions;
    return {
        // Sending a favourite again is safe too (the back office keeps one per product and
        // answers 409); the refresh's list already shows the lost one.
        lostAnswerRow<FavouritesWorld>(
            "favouriteAdded", [](FavouritesWorld& w) { w.server.dropAnswerNext(kList); },
            [](FavouritesWorld& w) {
                runSync(w.repo->addFavorite(QStringLiteral("p-1"), std::nullopt, std::nullopt));
                w.refresh();
            },
            [](FavouritesWorld& w) { return w.created; }, [](FavouritesWorld& w) { return w.shown(); },
            QStringLiteral("p-1 as bm-1")),
        lostAnswerRow<FavouritesWorld>(
            "favouriteRemoved",
            [](FavouritesWorld& w) {
                w.onServer(QStringLiteral("p-1"));
                w.refresh();
                w.server.dropAnswerNext(kList + QStringLiteral("/bm-1"));
            },
            [](FavouritesWorld& w) {
                runSync(w.repo->replaceFavorites({}, {QStringLiteral("product:p-1")}));
                w.refresh();
            },
            [](FavouritesWorld& w) { return w.deleted; }, [](FavouritesWorld& w) { return w.shown(); }, QString()),
        // Their order is one list of positions: saving the same list again is harmless.
        lostAnswerRow<FavouritesWorld>(
            "favouritesOrder",
            [](FavouritesWorld& w) {
                w.onServer(QStringLiteral("p-1"));
                w.onServer(QStringLiteral("p-2"));
                w.refresh();
                w.server.dropAnswerNext(kPositions);
            },
            [](FavouritesWorld& w) {
                runSync(w.repo->replaceFavorites(w.tiles(QStringLiteral("p-2"), QStringLiteral("p-1")), {}));
                w.refresh();
            },
            [](FavouritesWorld& w) { return w.reorders; }, [](FavouritesWorld& w) { return w.shown(); },
            QStringLiteral("p-2 as bm-2, p-1 as bm-1")),
    };
}

}  // namespace marvo::test

namespace marvo::test {
namespace favourites_world {

// A proxy's "not found" page stands in for the back office's answer to a removal: it is no
// verdict, so the removal stays queued (the favourite stays hidden) and goes out again, instead
// of counting as done while the back office still lists the favourite.
TEST(FavouriteRemoval, aProxysNotFoundPageIsNoVerdict) {
    FavouritesWorld w;
    w.onServer(QStringLiteral("p-1"));
    w.refresh();
    w.server.failNext(kList + QStringLiteral("/bm-1"), 404, 1, "<html><body><h1>404 Not Found</h1></body></html>");
    runSync(w.repo->replaceFavorites({}, {QStringLiteral("product:p-1")}));
    w.refresh();
    EXPECT_EQ(w.shown(), QString()) << "the removed favourite came back";
    w.refresh();
    EXPECT_EQ(w.deleted, 1);
    EXPECT_EQ(w.shown(), QString());
}

}  // namespace favourites_world
}  // namespace marvo::test
