// The controller's category side of the favourites grid: an opened category, the category search
// (in virtual time) and the refresh of the categories.
#include <gtest/gtest.h>

#include "features/quick_sale/domain/grocery_live_sources.h"
#include "quick_sale/quick_sale_fixture.h"
#include "support/virtual_time.h"

namespace marvo::test {
namespace {

GroceryCategoryEntity categoryOf(const char* id, const char* name, qint64 count = 0) {
    return GroceryCategoryEntity{QString::fromLatin1(id), QString::fromLatin1(name), count, std::nullopt};
}

// Opening a second category replaces the first without a close in between, and closing clears the
// category, its products and the status together.
TEST(QuickSaleCategories, anOpenedCategoryShowsItsProductsUntilClosed) {
    QuickSaleWorld w;
    // Products are looked up by category id. Only dairy has an entry, so the later opening of the
    // id empty finds none.
    w.favourites.productsOf[QStringLiteral("dairy")] = {goods("kefir", 3), goods("milk", 5)};
    w.open();
    w.favouritesBloc->add(GroceryOpenFavoriteCategoryEvent{categoryOf("dairy", "Dairy", 2)});
    w.settle();
    ASSERT_TRUE(w.favouritesState().selectedFavoriteCategory.has_value());
    EXPECT_EQ(w.favouritesState().selectedFavoriteCategory->id, QStringLiteral("dairy"));
    EXPECT_EQ(w.favouritesState().categoryProductsStatus, GroceryRequestStatus::success);
    ASSERT_EQ(w.favouritesState().categoryProducts.size(), 2U);
    EXPECT_EQ(w.favouritesState().categoryProducts[0].id, QStringLiteral("kefir"));

    // A category whose products cannot be read shows an empty list, not an error.
    w.favouritesBloc->add(GroceryOpenFavoriteCategoryEvent{categoryOf("empty", "Nothing")});
    w.settle();
    EXPECT_EQ(w.favouritesState().categoryProductsStatus, GroceryRequestStatus::success);
    EXPECT_TRUE(w.favouritesState().categoryProducts.empty());

    w.favouritesBloc->add(GroceryCloseFavoriteCategoryEvent{});
    w.settle();
    EXPECT_FALSE(w.favouritesState().selectedFavoriteCategory.has_value());
    EXPECT_TRUE(w.favouritesState().categoryProducts.empty());
    // The status goes back to initial, which keeps no category open apart from a category that
    // opened with nothing in it: that one is success with an empty list.
    EXPECT_EQ(w.favouritesState().categoryProductsStatus, GroceryRequestStatus::initial);
    // Covers the whole test, so the category without readable products must not have raised an
    // error either.
    EXPECT_TRUE(w.errors().empty());
}

TEST(QuickSaleCategories, theCategorySearchWaitsForAPauseAndAFailureKeepsTheResults) {
    // Declared before the world, so virtual time is in force when the world is built and lasts
    // until it is gone.
    VirtualTime time;
    QuickSaleWorld w;
    w.favourites.categories = {{"fruit", categoryOf("fruit", "Fruit", 4)}, {"dried", categoryOf("dried", "Dried fruit", 1)},
                               {"bread", categoryOf("bread", "Bread", 9)}};
    w.open();
    w.favouritesBloc->add(GrocerySearchCategoryEvent{QStringLiteral("fr")});
    time.advance(std::chrono::milliseconds(100));
    w.favouritesBloc->add(GrocerySearchCategoryEvent{QStringLiteral("fruit")});
    time.advance(std::chrono::milliseconds(299));
    // 399 ms have passed since fr but only 299 since fruit: each keystroke starts the 300 ms pause
    // anew. Counted from the first one, a search would have run by now.
    EXPECT_TRUE(w.favourites.categorySearches.empty());
    time.advance(std::chrono::milliseconds(1));
    w.settle();
    // The overtaken fr was dropped, not just delayed.
    EXPECT_EQ(w.favourites.categorySearches, std::vector<QString>{"fruit"});
    EXPECT_EQ(w.favouritesState().categorySearchStatus, GroceryRequestStatus::success);
    EXPECT_EQ(w.favouritesState().categorySearchedQuery, QStringLiteral("fruit"));
    EXPECT_EQ(w.favouritesState().categorySearchResults.size(), 2U);

    w.favourites.failCategorySearch = true;
    w.favouritesBloc->add(GrocerySearchCategoryEvent{QStringLiteral("bread")});
    time.advance(std::chrono::milliseconds(300));
    w.settle();
    EXPECT_EQ(w.favouritesState().categorySearchStatus, GroceryRequestStatus::failure);
    // After a failure the searched query and the results no longer belong together: the query is
    // already bread, while the two results are still those for fruit.
    EXPECT_EQ(w.favouritesState().categorySearchedQuery, QStringLiteral("bread"));
    EXPECT_EQ(w.favouritesState().categorySearchResults.size(), 2U) << "the earlier results stay";
    EXPECT_EQ(logged(QStringLiteral("searchGroceryCategory failed")), 1);

    // The source is still set to fail here, so the return to initial also shows that clearing the
    // query does not go through a search.
    w.favouritesBloc->add(GrocerySearchCategoryEvent{QString()});
    time.advance(std::chrono::milliseconds(300));
    w.settle();
    EXPECT_EQ(w.favouritesState().categorySearchStatus, GroceryRequestStatus::initial);
    EXPECT_TRUE(w.favouritesState().categorySearchResults.empty());
    EXPECT_TRUE(w.favouritesState().categorySearchedQuery.isEmpty());
    // The two are fruit and bread; the failed search counts because it was asked.
    EXPECT_EQ(w.favourites.categorySearches.size(), 2U) << "an empty query asks nothing";
}

// Silent streams; every synchronisation run asked for is recorded and fails.
class RecordingLive final : public GroceryLiveSources {
public:
    // Resource names in the order asked for, whether or not the run succeeded.
    std::vector<QString> runs;
    std::vector<std::pair<QString, QString>> analytics;
    Stream<std::map<QString, PermissionEntity>> permissions() override { return {}; }
    Stream<bool> gs1Enabled() override { return {}; }
    Stream<bool> multipleBarcodesEnabled() override { return {}; }
    Stream<bool> eposEnabled() override { return {}; }
    Stream<std::optional<DiscountLimitSettings>> discountLimitSettings() override { return {}; }
    Stream<bool> connectivity() override { return {}; }
    Stream<int> keys() override { return {}; }
    Stream<bool> layerOpen() override { return {}; }
    // The failure comes back as an outcome value, not as an exception, so the caller goes on after
    // the await and has to look at the result.
    QCoro::Task<GrocerySyncOutcome> runInboundSync(QString resource) override {
        runs.push_back(resource);
        co_return GrocerySyncOutcome{false, QStringLiteral("no server"), nullptr};
    }
    void sendAnalytics(QString event, QString subEvent) override { analytics.emplace_back(event, subEvent); }
};

TEST(QuickSaleCategories, productSettingsAreRefreshedAtTheStartOnlyWhileOnline) {
    for (const bool online : {true, false}) {
        QuickSaleWorld w;
        RecordingLive live;
        // Set before the controller below is built and started. The online round sets nothing and
        // relies on the world's own default.
        if (!online) w.set(QStringLiteral("internetConnection"), QStringLiteral("false"));
        // Built by hand instead of through open(), because the recording streams must be followed
        // before the initial event; otherwise a refresh asked for at the start would not be
        // recorded.
        w.bloc = std::make_unique<GroceryBloc>(w.orders, w.lookups, w.references, w.favourites, *w.settings, w.storage.get(),
                                               w.context);
        w.bloc->follow(live);
        w.bloc->add(GroceryInitialEvent{});
        w.settle();
        EXPECT_EQ(live.runs, online ? std::vector<QString>{"productSettings"} : std::vector<QString>{}) << online;
        EXPECT_EQ(w.active().items.size(), 0U) << "a failed refresh does not stop the start";
        // The live sources are declared after the world and so are destroyed before it; the
        // controller that follows them is let go first.
        w.bloc.reset();
    }
}

TEST(QuickSaleCategories, aRefreshSearchesTheShownQueryAgainOnlyWhenThereIsOne) {
    VirtualTime time;
    QuickSaleWorld w;
    RecordingLive live;
    // Offline on purpose: a refresh the cashier asks for still runs the categories
    // synchronisation, unlike the product settings at the start.
    w.set(QStringLiteral("internetConnection"), QStringLiteral("false"));
    w.favourites.categories = {{"tea", categoryOf("tea", "Tea")}};
    w.open();
    w.favouritesBloc->follow(live);
    w.favouritesBloc->add(GroceryRefreshCategoriesEvent{});
    time.advance(std::chrono::milliseconds(300));
    w.settle();
    EXPECT_EQ(live.runs, std::vector<QString>{"categories"}) << "whatever its outcome, the search follows";
    EXPECT_TRUE(w.favourites.categorySearches.empty());

    w.favouritesBloc->add(GrocerySearchCategoryEvent{QStringLiteral("te")});
    time.advance(std::chrono::milliseconds(300));
    w.settle();
    // Added between the two searches, so two results at the end can only come from a search made
    // after the refresh; the first one could find Tea alone.
    w.favourites.categories[QStringLiteral("teapots")] = categoryOf("teapots", "Teapots");
    w.favouritesBloc->add(GroceryRefreshCategoriesEvent{});
    // Lets the synchronisation run end before time moves on, so a search that follows it gets the
    // full 300 ms.
    w.settle();
    time.advance(std::chrono::milliseconds(300));
    w.settle();
    EXPECT_EQ(w.favourites.categorySearches, (std::vector<QString>{"te", "te"}));
    EXPECT_EQ(w.favouritesState().categorySearchResults.size(), 2U);
}

TEST(QuickSaleCategories, addingAndEditingFavouritesAreCountedForAnalytics) {
    QuickSaleWorld w;
    RecordingLive live;
    w.open();
    w.favouritesBloc->follow(live);
    w.favouritesBloc->add(GroceryAddFavouriteEvent{goods("tea", 3)});
    w.settle();
    // The edit hands back the favourites as they are shown, so the addition must have settled
    // first, or the list would lack tea. Nothing in it differs, yet it is counted as a change.
    w.favouritesBloc->add(GroceryApplyFavouritesEditEvent{w.favouritesState().favorites, {}});
    w.settle();
    const std::vector<std::pair<QString, QString>> expected{{"clear_bookmarked_products", "add"}, {"clear_bookmarked_products", "change"}};
    EXPECT_EQ(live.analytics, expected);
    EXPECT_EQ(w.favouritesState().favorites.size(), 1U);
}

}  // namespace
}  // namespace marvo::test
