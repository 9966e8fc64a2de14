#pragma once

#include <QImage>
#include <QListView>
#include <QPersistentModelIndex>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "core/presentation/page.h"
#include "core/presentation/record_list_model.h"
#include "features/quick_sale/presentation/drawn_pictures.h"
#include "features/quick_sale/presentation/favourite_tiles.h"

class QLabel;

namespace marvo {

class CustomButton;
class GrocerySearchField;
namespace layout {
class NamedStack;
}

// What the products panel shows.
struct ProductsPanelSlice {
    enum class Content { nothing, favourites, noFavourites, category, results, nothingFound };
    Content content = Content::nothing;
    std::vector<QuickSaleTile> tiles;
    QString categoryName;
    bool wholesale = false;
    bool keyboardOn = false;
    bool searchShown = true;
    bool operator==(const ProductsPanelSlice&) const = default;
};
// The slice of a state, `searchText` being what the search field holds.
[[nodiscard]] ProductsPanelSlice productsPanelOf(const GroceryState& state, const GroceryFavouritesState& favourites,
                                                 const GroceryProductSearchState& search, const QString& searchText,
                                                 const QString& currency);

// Paints one tile: product, category or the pen tile. A product's picture is read through the
// image cache once its tile is first painted, and the grid is drawn again when it arrives.
class QuickSaleTileDelegate : public RecordDelegate<QuickSaleTile> {
public:
    explicit QuickSaleTileDelegate(const RecordListModel<QuickSaleTile>& model, QObject* parent = nullptr);
    static constexpr QSize kCell{200, 150};
    // The cell the grid shares out now.
    void setCell(QSize cell) { _cell = cell; }
    // The product picture's box in a cell.
    [[nodiscard]] static QRect imageRect(const QRect& cell);
    // A tap on a product's picture, in place of the tile's own action; none: the tile's action.
    std::function<void(const QString& image)> imageTapped;
    // Whether the tap at `index` just went to its picture (the view still reports it as a click
    // of the tile); answered once.
    [[nodiscard]] bool tookTap(const QModelIndex& index);
    // The picture of `address` as the tiles draw it; none until it was read.
    [[nodiscard]] std::optional<QImage> picture(const QString& address) const;

protected:
    void paintRecord(QPainter* painter, const QStyleOptionViewItem& option, const QuickSaleTile& tile) const override;
    [[nodiscard]] QSize recordSize(const QStyleOptionViewItem&, const QuickSaleTile&) const override { return _cell; }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QSize _cell = kCell;
    DrawnPictures* _pictures;
    QPersistentModelIndex _pictureTap;
};

// Shares a tile grid's width out among as many columns of at least the tile's width as fit.
class TileGridFitter : public QObject {
public:
    TileGridFitter(QListView& grid, QuickSaleTileDelegate& delegate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListView& _grid;
    QuickSaleTileDelegate& _delegate;
};

// The cue over a grid's foot that more tiles lie below: a fade into the panel with an arrow,
// shown while the grid is not scrolled to its end. It takes no taps.
class ScrollCue : public QWidget {
public:
    explicit ScrollCue(QAbstractScrollArea& area);
    static constexpr int kHeight = 48;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    QAbstractScrollArea& _area;
};

// The left panel the cashier sells from: the search bar, the wholesale banner and the favourites
// grid, an opened category, the search results or a placeholder.
class ProductsPanel : public Section<ProductsPanelSlice> {
public:
    struct Actions {
        std::function<void(const QString&)> searchEdited;
        std::function<void()> clearSearch;
        std::function<void()> toggleKeyboard;
        std::function<void()> wholesaleOff;
        std::function<void()> closeCategory;
        std::function<void()> editFavourites;
        std::function<void(const QuickSaleTile&)> tileTapped;
        // A product's picture tapped: its address.
        std::function<void(const QString&)> imageTapped;
    };
    explicit ProductsPanel(Actions actions, QWidget* parent = nullptr);

    [[nodiscard]] GrocerySearchField* searchField() const { return _search; }
    [[nodiscard]] QListView* grid() const { return _grid; }
    [[nodiscard]] const RecordListModel<QuickSaleTile>& tiles() const { return *_tiles; }
    [[nodiscard]] QString shownContent() const;
    [[nodiscard]] CustomButton* keyboardButton() const { return _keyboard; }
    [[nodiscard]] QuickSaleTileDelegate* tileDelegate() const { return _delegate; }
    [[nodiscard]] ScrollCue* scrollCue() const { return _cue; }

protected:
    void render(const ProductsPanelSlice& slice) override;

private:
    QWidget* buildPlaceholders();
    Actions _a;
    GrocerySearchField* _search;
    QWidget* _searchBar;
    CustomButton* _clear;
    CustomButton* _keyboard;
    CustomButton* _wholesale;
    QWidget* _categoryHeader;
    QLabel* _categoryName;
    QListView* _grid;
    QuickSaleTileDelegate* _delegate;
    ScrollCue* _cue;
    RecordListModel<QuickSaleTile>* _tiles;
    layout::NamedStack* _content;
};

}  // namespace marvo
