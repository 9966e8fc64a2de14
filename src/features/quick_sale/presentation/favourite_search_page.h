#pragma once

#include <QListView>

#include <memory>
#include <vector>

#include "core/presentation/page.h"
#include "core/presentation/record_list_model.h"
#include "features/quick_sale/presentation/bookmark_edit_bloc.h"
#include "features/quick_sale/presentation/favourite_tiles.h"
#include "shared/presentation/buttons/custom_switch.h"

class QLabel;

namespace custom_keyboard {
class CustomKeyboard;
}

namespace marvo {

class CustomButton;
class GroceryBloc;
class GroceryFavouritesBloc;
class GroceryProductSearchBloc;
struct GroceryFavouritesState;
struct GroceryProductSearchState;
class GrocerySearchField;
namespace layout {
class NamedStack;
}

enum class FavouriteSearchTab { products = 0, categories = 1 };

// What the favourite search shows for the text in its field and the tab chosen.
struct FavouriteSearchSlice {
    enum class Content { placeholder, loading, nothingFound, results };
    FavouriteSearchTab tab = FavouriteSearchTab::products;
    Content content = Content::placeholder;
    // Products carry a plus badge until they are favourites; categories a plus or a minus.
    std::vector<QuickSaleTile> tiles;
    bool keyboardOn = false;
    bool operator==(const FavouriteSearchSlice&) const = default;
};

// Whether a product is a favourite already: of the edit under way, or of the grid outside one.
[[nodiscard]] bool isFavouriteProduct(const GroceryFavouritesState& favourites, const BookmarkEditState& edit,
                                      const QString& productId);
// Whether a category is among the favourites of the edit.
[[nodiscard]] bool isFavouriteCategory(const BookmarkEditState& edit, const QString& categoryId);
[[nodiscard]] FavouriteSearchSlice favouriteSearchOf(const GroceryState& grocery, const GroceryFavouritesState& favourites,
                                                     const GroceryProductSearchState& search, const BookmarkEditState& edit,
                                                     const QString& text, FavouriteSearchTab tab, bool keyboardOn,
                                                     const QString& currency);

// The results grid's model: product tiles are dragged out onto the favourites editor's slots.
class FavouriteResultsModel : public RecordListModel<QuickSaleTile> {
public:
    using RecordListModel::RecordListModel;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    [[nodiscard]] QStringList mimeTypes() const override;
    [[nodiscard]] QMimeData* mimeData(const QModelIndexList& indexes) const override;
    [[nodiscard]] Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
};

// Finds products and categories to put on the favourites grid while the grid is edited: a
// product tapped joins the edit (or, outside an edit, the grid itself), a category tapped joins
// or leaves the edit, and a product can be dragged onto the editor's slots.
class FavouriteSearchPage : public Page<BookmarkEditBloc> {
public:
    FavouriteSearchPage(std::shared_ptr<BookmarkEditBloc> edit, GroceryBloc& grocery, GroceryFavouritesBloc& favourites,
                        GroceryProductSearchBloc& search, QString currency,
                        QWidget* parent = nullptr);
    ~FavouriteSearchPage() override;

    void selectTab(FavouriteSearchTab tab);
    // A key of the on-screen keyboard: "\b" takes the last character, anything else is added.
    void screenKey(const QString& text);
    // A tap on a result (its badge included).
    void tapResult(int row);

    [[nodiscard]] FavouriteSearchTab tab() const { return _tab; }
    [[nodiscard]] GrocerySearchField* searchField() const { return _search; }
    [[nodiscard]] QListView* results() const { return _grid; }
    [[nodiscard]] const FavouriteResultsModel& tiles() const { return *_tiles; }
    [[nodiscard]] QString shownContent() const;
    [[nodiscard]] custom_keyboard::CustomKeyboard* keyboard() const { return _keyboard; }
    [[nodiscard]] CustomButton* keyboardButton() const { return _keyboardButton; }

protected:
    void render(const BookmarkEditState& edit) override;

private:
    QWidget* buildContent();
    MultiOptionSwitch::Params tabsParams();
    void runSearch(const QString& text);
    GroceryBloc& _grocery;
    GroceryFavouritesBloc& _favourites;
    GroceryProductSearchBloc& _productSearch;
    QString _currency;
    FavouriteSearchTab _tab = FavouriteSearchTab::products;
    bool _keyboardOn = false;
    GrocerySearchField* _search = nullptr;
    CustomButton* _keyboardButton = nullptr;
    MultiOptionSwitch* _tabs = nullptr;
    QLabel* _placeholderTitle = nullptr;
    QLabel* _placeholderText = nullptr;
    QListView* _grid = nullptr;
    FavouriteResultsModel* _tiles = nullptr;
    layout::NamedStack* _content = nullptr;
    custom_keyboard::CustomKeyboard* _keyboard = nullptr;
    Subscription _groceryChanges;
    Subscription _favouritesChanges;
    Subscription _searchChanges;
};

}  // namespace marvo
