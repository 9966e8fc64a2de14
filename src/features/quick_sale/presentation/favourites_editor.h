#pragma once

#include <QListView>
#include <QMimeData>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/presentation/page.h"
#include "core/presentation/record_list_model.h"
#include "features/quick_sale/presentation/bookmark_edit_bloc.h"
#include "features/quick_sale/presentation/favourite_tiles.h"

namespace marvo {

class GroceryBloc;
class GroceryFavouritesBloc;

// What travels with a dragged favourite: its place in the grid, or a product from the favourite
// search (which has no place yet).
struct FavouriteDrag {
    int index = -1;
    bool fromSearch = false;
    std::optional<SaleProductEntity> product;
    bool operator==(const FavouriteDrag&) const = default;
};
inline constexpr const char* kFavouriteMime = "application/x-marvo-favourite";
[[nodiscard]] QMimeData* favouriteMime(const FavouriteDrag& drag);
[[nodiscard]] std::optional<FavouriteDrag> favouriteDragOf(const QMimeData* mime);

// What a drop on slot `target` of the working list changes; none: nothing.
using FavouriteDropEvent = std::variant<std::monostate, ReplaceBookmarkEditProductEvent, AddBookmarkEditProductEvent,
                                        ReorderBookmarkEditFavoritesEvent>;
[[nodiscard]] FavouriteDropEvent dropOutcome(const FavouriteDrag& drag, int target, const std::vector<GroceryFavorite>& list);
// The numbered slots: every tile, then empty slots up to 30 (always at least one).
[[nodiscard]] std::vector<QuickSaleTile> editSlots(const std::vector<GroceryFavorite>& list, bool wholesale, const QString& currency);

// The slots' model: tiles are dragged out and every slot takes drops.
class FavouriteSlotsModel : public RecordListModel<QuickSaleTile> {
public:
    using RecordListModel::RecordListModel;
    std::function<void(const FavouriteDrag&, int slot)> dropped;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    [[nodiscard]] QStringList mimeTypes() const override;
    [[nodiscard]] QMimeData* mimeData(const QModelIndexList& indexes) const override;
    [[nodiscard]] Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override;
};

// The favourites editor: the grid as numbered slots the cashier rearranges by dragging, fills by
// dragging products in and empties by tapping tiles. Nothing is kept until APPLY.
class FavouritesEditor : public Page<BookmarkEditBloc> {
public:
    FavouritesEditor(std::shared_ptr<BookmarkEditBloc> bloc, GroceryBloc& grocery, GroceryFavouritesBloc& favourites,
                     QString currency,
                     std::function<void()> close, QWidget* parent = nullptr);

    // Starts an edit of the grid as the quick sale shows it now.
    void begin();
    [[nodiscard]] QListView* slots() const { return _slots; }
    [[nodiscard]] FavouriteSlotsModel& model() const { return *_model; }
    void apply();
    void dismiss();

protected:
    void render(const BookmarkEditState& state) override;

private:
    void drop(const FavouriteDrag& drag, int slot);
    GroceryBloc& _grocery;
    GroceryFavouritesBloc& _favourites;
    QString _currency;
    std::function<void()> _close;
    QListView* _slots;
    FavouriteSlotsModel* _model;
};

}  // namespace marvo
