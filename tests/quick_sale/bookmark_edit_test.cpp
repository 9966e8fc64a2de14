// One edit of the favourites grid: the working list changes, the starting keys never do.
#include <gtest/gtest.h>

#include <functional>

#include "features/quick_sale/presentation/bookmark_edit_bloc.h"

namespace marvo {
namespace {

// An empty text leaves the id unset instead of storing an empty string, which is what the case of
// a product without id relies on.
SaleProductEntity product(const char* id) {
    SaleProductEntity p;
    if (*id) p.id = QString::fromLatin1(id);
    p.name = QString::fromLatin1(id);
    return p;
}
GroceryCategoryEntity category(const char* id) { return GroceryCategoryEntity{QString::fromLatin1(id), QString::fromLatin1(id), 0, std::nullopt}; }

// Stands for a tile that was saved before: it has a bookmarkId, which a tile made during the edit
// lacks. The type is left at its default, which the keys below show to be product.
GroceryFavorite productTile(const char* id, qint64 position) {
    GroceryFavorite t;
    t.product = product(id);
    t.entityId = QString::fromLatin1(id);
    t.position = position;
    t.bookmarkId = QStringLiteral("bm-") + QString::fromLatin1(id);
    return t;
}
GroceryFavorite categoryTile(const char* id, qint64 position) {
    GroceryFavorite t;
    t.type = GroceryFavorite::Type::category;
    t.category = category(id);
    t.entityId = QString::fromLatin1(id);
    t.position = position;
    return t;
}

// The list as "p:<id>" / "c:<id>" in order.
std::vector<std::string> shown(const BookmarkEditState& s) {
    std::vector<std::string> out;
    for (const auto& t : s.favorites)
        out.push_back((t.type == GroceryFavorite::Type::category ? "c:" : "p:") + t.entityId.toStdString());
    return out;
}

TEST(BookmarkEdit, changesOfTheWorkingList) {
    struct Case {
        const char* what;
        std::function<void(BookmarkEditBloc&)> change;
        std::vector<std::string> expected;
    };
    // Every case starts from p:milk, c:milk, p:bread. A favourite is known by its type together
    // with its id, so the product and the category called milk are two entries. Dropping milk on
    // index 2 replaces bread and takes the old milk out from index 0, so two tiles are left and
    // milk ends at index 1. Dropping bread on index 0 replaces milk and removes bread's old tile
    // behind it, so the index holds.
    const std::vector<Case> cases{
        {"a new product goes last", [](auto& b) { b.add(AddBookmarkEditProductEvent{product("tea")}); },
         {"p:milk", "c:milk", "p:bread", "p:tea"}},
        {"a listed product changes nothing", [](auto& b) { b.add(AddBookmarkEditProductEvent{product("bread")}); },
         {"p:milk", "c:milk", "p:bread"}},
        {"a product without id changes nothing", [](auto& b) { b.add(AddBookmarkEditProductEvent{product("")}); },
         {"p:milk", "c:milk", "p:bread"}},
        {"a category with a product's id is another favourite", [](auto& b) { b.add(AddBookmarkEditCategoryEvent{category("bread")}); },
         {"p:milk", "c:milk", "p:bread", "c:bread"}},
        {"a listed category changes nothing", [](auto& b) { b.add(AddBookmarkEditCategoryEvent{category("milk")}); },
         {"p:milk", "c:milk", "p:bread"}},
        {"dropped onto a tile, a new product takes its place",
         [](auto& b) { b.add(ReplaceBookmarkEditProductEvent{1, product("tea")}); }, {"p:milk", "p:tea", "p:bread"}},
        {"dropped while listed earlier, it moves and ends one place earlier",
         [](auto& b) { b.add(ReplaceBookmarkEditProductEvent{2, product("milk")}); }, {"c:milk", "p:milk"}},
        {"dropped while listed later, it moves",
         [](auto& b) { b.add(ReplaceBookmarkEditProductEvent{0, product("bread")}); }, {"p:bread", "c:milk"}},
        {"dropped onto its own tile, only that tile changes",
         [](auto& b) { b.add(ReplaceBookmarkEditProductEvent{2, product("bread")}); }, {"p:milk", "c:milk", "p:bread"}},
        {"an index equal to the length changes nothing",
         [](auto& b) { b.add(ReplaceBookmarkEditProductEvent{3, product("tea")}); }, {"p:milk", "c:milk", "p:bread"}},
        {"a negative index changes nothing",
         [](auto& b) { b.add(ReplaceBookmarkEditProductEvent{-1, product("tea")}); }, {"p:milk", "c:milk", "p:bread"}},
        {"removing a category leaves the product of the same id",
         [](auto& b) { b.add(RemoveBookmarkEditFavoriteEvent{GroceryFavorite::Type::category, QStringLiteral("milk")}); },
         {"p:milk", "p:bread"}},
        {"removing what is not listed changes nothing",
         [](auto& b) { b.add(RemoveBookmarkEditFavoriteEvent{GroceryFavorite::Type::category, QStringLiteral("bread")}); },
         {"p:milk", "c:milk", "p:bread"}},
        {"a reorder takes the list as given",
         [](auto& b) { b.add(ReorderBookmarkEditFavoritesEvent{{productTile("bread", 2), productTile("milk", 0)}}); },
         {"p:bread", "p:milk"}},
    };
    for (const auto& c : cases) {
        // A fresh bloc for each case, so no change carries over. The state is read right after
        // add(), with no waiting in between.
        BookmarkEditBloc bloc;
        bloc.add(InitializeBookmarkEditEvent{{productTile("milk", 0), categoryTile("milk", 1), productTile("bread", 2)}});
        const std::set<QString> keys{"product:milk", "category:milk", "product:bread"};
        // The type in front of the id keeps both milks apart in the set. It is compared again
        // after the change, because the starting keys have to stay even when a tile is removed.
        ASSERT_EQ(bloc.state().initialKeys, keys);
        c.change(bloc);
        EXPECT_EQ(shown(bloc.state()), c.expected) << c.what;
        EXPECT_EQ(bloc.state().initialKeys, keys) << c.what;
        // Editing stays on after events that were ignored too, such as an index out of range.
        EXPECT_TRUE(bloc.state().isEditing) << c.what;
    }
}

// Removing milk leaves bread alone, so milk added again gets position 1, the length at that
// moment. Tea then replaces bread at index 0 and takes 0 as its position.
TEST(BookmarkEdit, newTilesAreNumberedWhenMadeAndARemovedTileAddedAgainIsKept) {
    BookmarkEditBloc bloc;
    bloc.add(InitializeBookmarkEditEvent{{productTile("milk", 0), productTile("bread", 1)}});
    bloc.add(RemoveBookmarkEditFavoriteEvent{GroceryFavorite::Type::product, QStringLiteral("milk")});
    bloc.add(AddBookmarkEditProductEvent{product("milk")});
    bloc.add(ReplaceBookmarkEditProductEvent{0, product("tea")});
    ASSERT_EQ(shown(bloc.state()), (std::vector<std::string>{"p:tea", "p:milk"}));
    EXPECT_EQ(bloc.state().favorites[0].position, 0);
    EXPECT_EQ(bloc.state().favorites[1].position, 1) << "the length before it was appended";
    // The first milk tile carried bm-milk. The new one must not inherit it, even though the
    // product is the same.
    EXPECT_FALSE(bloc.state().favorites[1].bookmarkId.has_value()) << "added again: a new tile";
    // The starting keys still name milk from before the removal, so they tell what the edit began
    // with and not what is listed now.
    EXPECT_TRUE(bloc.state().initialKeys.contains(QStringLiteral("product:milk")));

    bloc.add(ClearBookmarkEditEvent{});
    // Clearing goes back to a default state, so the starting keys and the editing flag are reset
    // along with the list.
    EXPECT_EQ(bloc.state(), BookmarkEditState{});
}

}  // namespace
}  // namespace marvo
