/*
 * Edits a working copy of the favourites and hands it to the quick sale only when it is applied. A
 * drag travels as JSON inside a QMimeData; the slots' model decodes the drop and passes it on with
 * a row, and dropOutcome turns the pair into an event for the controller. The new state comes back
 * through render, which rebuilds all the slots, so the model never moves its own rows. Row i of
 * the view has to stay entry i of the list, because clicks and drags are resolved by row.
 */
#include "features/quick_sale/presentation/favourites_editor.h"

#include "features/quick_sale/presentation/grocery_favourites.h"

#include <QEvent>

#include "core/record/json_codec.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/quick_sale/presentation/favourites_panel.h"
#include "features/quick_sale/presentation/grocery_bloc.h"
#include "features/quick_sale/presentation/grocery_favourites.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/widget_button.h"

namespace marvo {

// The caller owns the returned object. The product key is written only when the drag carries a
// product, and favouriteDragOf reads a missing key back as no product.
QMimeData* favouriteMime(const FavouriteDrag& drag) {
    Json j = {{"index", drag.index}, {"fromSearch", drag.fromSearch}};
    if (drag.product) j["product"] = recordToJson(*drag.product);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kFavouriteMime), QByteArray::fromStdString(j.dump()));
    return mime;
}

std::optional<FavouriteDrag> favouriteDragOf(const QMimeData* mime) {
    if (!mime || !mime->hasFormat(QString::fromLatin1(kFavouriteMime))) return std::nullopt;
    // With exceptions switched off, malformed JSON comes back as a discarded value, which the
    // is_object test turns into no drag.
    const Json j = Json::parse(mime->data(QString::fromLatin1(kFavouriteMime)).toStdString(), nullptr, false);
    if (!j.is_object()) return std::nullopt;
    FavouriteDrag d;
    d.index = j.value("index", -1);
    d.fromSearch = j.value("fromSearch", false);
    if (j.contains("product") && j["product"].is_object()) d.product = recordFromJson<SaleProductEntity>(j["product"]);
    // A search drag is known by its product and a grid drag by its place, so an empty object, read
    // as index -1 and not from the search, is refused. The list is not at hand here; dropOutcome
    // checks the index against its size.
    if (d.fromSearch ? !d.product : d.index < 0) return std::nullopt;
    return d;
}

// Decides without changing anything. A product from the search replaces the tile it lands on, or
// is appended when the target lies past the last tile.
FavouriteDropEvent dropOutcome(const FavouriteDrag& drag, int target, const std::vector<GroceryFavorite>& list) {
    const int size = static_cast<int>(list.size());
    if (drag.fromSearch) {
        if (!drag.product) return std::monostate{};
        if (target < size) return ReplaceBookmarkEditProductEvent{target, *drag.product};
        return AddBookmarkEditProductEvent{*drag.product};
    }
    if (drag.index < 0 || drag.index >= size || target == drag.index) return std::monostate{};
    std::vector<GroceryFavorite> moved = list;
    // Copied before the erase, which would leave a reference pointing at another element or past
    // the end.
    const GroceryFavorite tile = moved[static_cast<std::size_t>(drag.index)];
    moved.erase(moved.begin() + drag.index);
    // The target counts in the shortened list, so the tile ends up in the slot it was dropped on:
    // in A B C D, moving 0 to 2 leaves B C D and gives B C A D. Target 4, an empty slot, is
    // clamped to 3 and gives B C D A.
    const int at = std::clamp(target, 0, static_cast<int>(moved.size()));
    moved.insert(moved.begin() + at, tile);
    return ReorderBookmarkEditFavoritesEvent{std::move(moved)};
}

std::vector<QuickSaleTile> editSlots(const std::vector<GroceryFavorite>& list, bool wholesale, const QString& currency) {
    std::vector<QuickSaleTile> out;
    // 3 tiles give 30 slots and 30 tiles give 31, so a full grid can still take one more.
    const std::size_t count = list.size() < 30 ? 30 : list.size() + 1;
    out.reserve(count);
    // An entry with neither category nor product still yields a slot, the default tile. Skipping
    // it would shift the later rows against the list.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& f = list[i];
        const int at = static_cast<int>(i);
        QuickSaleTile tile;
        if (f.type == GroceryFavorite::Type::category && f.category)
            tile = quick_sale_tiles::categoryTile(*f.category, at, true);
        else if (f.product)
            tile = quick_sale_tiles::productTile(*f.product, at, valueOf(f.product->totalActiveMeasurementValue), wholesale, {}, currency);
        tile.removable = true;
        out.push_back(std::move(tile));
    }
    for (std::size_t i = list.size(); i < count; ++i) {
        QuickSaleTile slot;
        slot.kind = QuickSaleTile::Kind::emptySlot;
        if (i < 12) slot.hotKey = QStringLiteral("F%1").arg(i + 1);
        out.push_back(std::move(slot));
    }
    return out;
}

// Empty slots take drops but cannot be dragged. The invalid index stands for the space outside the
// slots, which takes drops too.
Qt::ItemFlags FavouriteSlotsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (index.isValid() && at(index.row()).kind != QuickSaleTile::Kind::emptySlot) f |= Qt::ItemIsDragEnabled;
    return index.isValid() ? f : Qt::ItemIsDropEnabled;
}

QStringList FavouriteSlotsModel::mimeTypes() const { return {QString::fromLatin1(kFavouriteMime)}; }

// One tile moves per drag: the first index. Its row is enough, as dropOutcome looks the tile up in
// the list.
QMimeData* FavouriteSlotsModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) return nullptr;
    return favouriteMime(FavouriteDrag{indexes.front().row(), false, std::nullopt});
}

bool FavouriteSlotsModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const {
    return favouriteDragOf(data).has_value();
}

bool FavouriteSlotsModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) {
    const auto drag = favouriteDragOf(data);
    if (!drag || !dropped) return false;
    // Qt reports a drop onto an item through its parent index, a drop between items through the
    // row, and a drop on free space through neither. The last becomes rowCount(), which the editor
    // treats as after the last tile.
    const int slot = parent.isValid() ? parent.row() : row >= 0 ? row : rowCount();
    dropped(*drag, slot);
    // The editor's controller redraws the slots: the view removes nothing itself.
    return false;
}

FavouritesEditor::FavouritesEditor(std::shared_ptr<BookmarkEditBloc> bloc, GroceryBloc& grocery,
                                   GroceryFavouritesBloc& favourites, QString currency,
                                   std::function<void()> close, QWidget* parent)
    : Page(std::move(bloc), parent),
      _grocery(grocery),
      _favourites(favourites),
      _currency(std::move(currency)),
      _close(std::move(close)) {
    setObjectName(QStringLiteral("favouritesEditor"));
    _model = new FavouriteSlotsModel([](const QuickSaleTile& t) { return t.title; }, this);
    _model->dropped = [this](const FavouriteDrag& drag, int slot) { drop(drag, slot); };
    _slots = new QListView;
    _slots->setObjectName(QStringLiteral("grocery_edit_slots"));
    setUpRecordView(*_slots, RecordLayout::grid, QuickSaleTileDelegate::kCell);
    auto* delegate = new QuickSaleTileDelegate(*_model, _slots);
    _slots->setItemDelegate(delegate);
    new TileGridFitter(*_slots, *delegate);
    _slots->setModel(_model);
    _slots->setDragEnabled(true);
    _slots->setAcceptDrops(true);
    _slots->setDropIndicatorShown(true);
    _slots->setDragDropMode(QAbstractItemView::DragDrop);
    _slots->setDefaultDropAction(Qt::MoveAction);
    _slots->setFocusPolicy(Qt::NoFocus);
    QObject::connect(_slots, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid()) return;
        const auto& list = controller().state().favorites;
        // Rows from the list's size on are empty slots, with nothing to remove.
        if (index.row() >= static_cast<int>(list.size())) return;
        const auto& f = list[static_cast<std::size_t>(index.row())];
        controller().add(RemoveBookmarkEditFavoriteEvent{f.type, f.entityId});
    });
    auto* closeButton = new CircularButton({[this] { dismiss(); }});
    closeButton->setObjectName(QStringLiteral("grocery_edit_close"));
    auto* title = styledText(l10n("GROCERY_FAVORITES_EDIT_TITLE"), TextStyle::sectionTitle, Tone::strong);
    auto* subtitle = styledText(l10n("GROCERY_FAVORITES_EDIT_SUBTITLE"), TextStyle::bodySmall, Tone::hint);
    subtitle->setWordWrap(true);
    auto* applyButton = button(l10n("APPLY"), ButtonKind::primary, [this] { apply(); });
    applyButton->setObjectName(QStringLiteral("grocery_edit_apply"));
    layout::Column{layout::Row{closeButton, layout::Column{title, subtitle}.spacing(Space::xxs).grow(1)}.spacing(Space::m),
                   layout::Cell{_slots, 1}, applyButton}
        .spacing(Space::m)
        .attachTo(this);
    // Comes last because render() writes to _model, which has to exist by then.
    start();
}

void FavouritesEditor::begin() { controller().add(InitializeBookmarkEditEvent{_favourites.state().favorites}); }

void FavouritesEditor::apply() {
    const BookmarkEditState& s = controller().state();
    // The list is handed over before the clear, since s refers to the very state that the clear
    // event acts on.
    _favourites.add(GroceryApplyFavouritesEditEvent{s.favorites, s.initialKeys});
    controller().add(ClearBookmarkEditEvent{});
    if (_close) _close();
}

void FavouritesEditor::dismiss() {
    controller().add(ClearBookmarkEditEvent{});
    if (_close) _close();
}

void FavouritesEditor::drop(const FavouriteDrag& drag, int slot) {
    const auto& list = controller().state().favorites;
    // Whatever lands on an empty slot goes after the last tile.
    const int target = slot >= static_cast<int>(list.size()) ? static_cast<int>(list.size()) : slot;
    std::visit(
        [this](auto&& event) {
            // The monostate alternative means no change and sends nothing; every other alternative
            // is itself the event to add.
            if constexpr (!std::is_same_v<std::decay_t<decltype(event)>, std::monostate>) controller().add(event);
        },
        dropOutcome(drag, target, list));
}

void FavouritesEditor::render(const BookmarkEditState& state) {
    _model->setRecords(editSlots(state.favorites, _grocery.state().wholeSaleEnabled, _currency));
}

}  // namespace marvo
