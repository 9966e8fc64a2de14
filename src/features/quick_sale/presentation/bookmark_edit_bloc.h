#pragma once

#include <QString>

#include <set>
#include <vector>

#include "core/presentation/bloc.h"
#include "features/quick_sale/public/company_bookmark_repository.h"

namespace marvo {

// One edit of the favourites grid: the working list and the keys of the tiles it started with.
// Nothing is stored while editing; saving hands both to the quick-sale controller.
struct BookmarkEditState {
    std::vector<GroceryFavorite> favorites;
    // Keys ("product:<id>", "category:<id>") of the tiles the edit started with: what a save may delete.
    std::set<QString> initialKeys;
    bool isEditing = false;
    bool operator==(const BookmarkEditState&) const = default;
};

struct InitializeBookmarkEditEvent { std::vector<GroceryFavorite> initialFavorites; };
// Appends a product tile, unless the product has no id or is listed already.
struct AddBookmarkEditProductEvent { SaleProductEntity product; };
// A product dropped onto the tile at `index`: it takes that place, and leaves the one it had.
struct ReplaceBookmarkEditProductEvent {
    int index = 0;
    SaleProductEntity product;
};
struct AddBookmarkEditCategoryEvent { GroceryCategoryEntity category; };
struct RemoveBookmarkEditFavoriteEvent {
    GroceryFavorite::Type entityType = GroceryFavorite::Type::product;
    QString entityId;
};
// The list after a drag, as the editing screen built it.
struct ReorderBookmarkEditFavoritesEvent { std::vector<GroceryFavorite> favorites; };
struct ClearBookmarkEditEvent {};

class BookmarkEditBloc : public Bloc<BookmarkEditState> {
public:
    BookmarkEditBloc();

private:
    // Emits `favorites` as the working list, keeping the keys and the editing mark.
    static void changeList(const Emit& emit, std::vector<GroceryFavorite> favorites);
};

}  // namespace marvo
