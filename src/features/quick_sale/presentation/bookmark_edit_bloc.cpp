/*
 * Keeps the working list of favourite tiles while the user edits it. Each event handler copies the
 * current list, changes the copy and emits it as a new state, so the state already emitted is not
 * altered in place. Initialising fills the list and records the starting keys; later edits go
 * through changeList, and clearing returns to a default state.
 */
#include "features/quick_sale/presentation/bookmark_edit_bloc.h"

#include <algorithm>

namespace marvo {

namespace {

GroceryFavorite productTile(const SaleProductEntity& product, qint64 position) {
    GroceryFavorite tile;
    tile.type = GroceryFavorite::Type::product;
    tile.product = product;
    tile.entityId = product.id.value_or(QString());
    tile.position = position;
    return tile;
}

bool isProductTile(const GroceryFavorite& tile, const QString& id) {
    return tile.type == GroceryFavorite::Type::product && tile.entityId == id;
}

}  // namespace

// Starts from a copy of the current state, so the initial keys and the editing flag survive every
// list change.
void BookmarkEditBloc::changeList(const Emit& emit, std::vector<GroceryFavorite> favorites) {
    auto next = emit.state();
    next.favorites = std::move(favorites);
    emit(std::move(next));
}

BookmarkEditBloc::BookmarkEditBloc() : Bloc(BookmarkEditState{}) {
    on<InitializeBookmarkEditEvent>([](InitializeBookmarkEditEvent e, Emit emit) -> QCoro::Task<> {
        BookmarkEditState next;
        // The keys must be collected before the next line moves the tiles out of the event.
        for (const auto& tile : e.initialFavorites) next.initialKeys.insert(tile.key());
        next.favorites = std::move(e.initialFavorites);
        next.isEditing = true;
        emit(std::move(next));
        // Nothing is awaited here, but co_return is what makes the lambda a coroutine that can
        // return a Task.
        co_return;
    });
    on<AddBookmarkEditProductEvent>([](AddBookmarkEditProductEvent e, Emit emit) -> QCoro::Task<> {
        const QString id = e.product.id.value_or(QString());
        const auto& list = emit.state().favorites;
        // A product without an id is ignored, as is one already listed, which keeps one tile per
        // product. An ignored event emits no state.
        if (id.isEmpty() || std::any_of(list.begin(), list.end(), [&](const auto& t) { return isProductTile(t, id); })) co_return;
        auto favorites = list;
        // The size before the addition is the new tile's zero-based position: the fourth tile gets
        // 3.
        favorites.push_back(productTile(e.product, static_cast<qint64>(list.size())));
        changeList(emit, std::move(favorites));
    });
    on<AddBookmarkEditCategoryEvent>([](AddBookmarkEditCategoryEvent e, Emit emit) -> QCoro::Task<> {
        const QString id = e.category.id;
        const auto& list = emit.state().favorites;
        // The type is compared as well as the id, so a product tile with the same id does not
        // block the category.
        const bool listed = std::any_of(list.begin(), list.end(), [&](const GroceryFavorite& t) {
            return t.type == GroceryFavorite::Type::category && t.entityId == id;
        });
        if (id.isEmpty() || listed) co_return;
        GroceryFavorite tile;
        tile.type = GroceryFavorite::Type::category;
        tile.category = e.category;
        tile.entityId = id;
        tile.position = static_cast<qint64>(list.size());
        auto favorites = list;
        favorites.push_back(std::move(tile));
        changeList(emit, std::move(favorites));
    });
    on<ReplaceBookmarkEditProductEvent>([](ReplaceBookmarkEditProductEvent e, Emit emit) -> QCoro::Task<> {
        const QString id = e.product.id.value_or(QString());
        const auto& list = emit.state().favorites;
        // An index outside the list is dropped without a new state; the check for negatives comes
        // before the cast to an unsigned type below.
        if (id.isEmpty() || e.index < 0 || e.index >= static_cast<int>(list.size())) co_return;
        const auto at = static_cast<std::size_t>(e.index);
        const auto elsewhere = std::find_if(list.begin(), list.end(), [&](const auto& t) { return isProductTile(t, id); });
        const auto from = static_cast<std::size_t>(elsewhere - list.begin());
        auto favorites = list;
        favorites[at] = productTile(e.product, e.index);
        // If the product already had a tile elsewhere, that one goes, so it is not listed twice.
        // Overwriting comes before erasing because both indexes refer to the old list: putting A
        // at index 2 of A, B, C gives A, B, A and then B, A. When the product already sits at the
        // index, its tile is only refreshed.
        if (elsewhere != list.end() && from != at) favorites.erase(favorites.begin() + static_cast<std::ptrdiff_t>(from));
        changeList(emit, std::move(favorites));
    });
    on<RemoveBookmarkEditFavoriteEvent>([](RemoveBookmarkEditFavoriteEvent e, Emit emit) -> QCoro::Task<> {
        auto favorites = emit.state().favorites;
        // No match is not an error: the unchanged list is emitted again.
        std::erase_if(favorites, [&](const GroceryFavorite& t) { return t.type == e.entityType && t.entityId == e.entityId; });
        changeList(emit, std::move(favorites));
        co_return;
    });
    on<ReorderBookmarkEditFavoritesEvent>([](ReorderBookmarkEditFavoritesEvent e, Emit emit) -> QCoro::Task<> {
        // The event's list replaces the current one whole, in the order given.
        changeList(emit, std::move(e.favorites));
        co_return;
    });
    on<ClearBookmarkEditEvent>([](ClearBookmarkEditEvent, Emit emit) -> QCoro::Task<> {
        // Drops the initial keys along with the tiles, unlike the edits that go through
        // changeList.
        emit(BookmarkEditState{});
        co_return;
    });
}

}  // namespace marvo
