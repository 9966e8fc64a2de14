/*
 * Lets the user search products or categories and add the results to the favourites. Typing, the
 * on-screen keyboard and a change of tab lead to runSearch(), which sends the text to the bloc of
 * the current tab. Changes in the three listened blocs schedule a render, and render() derives a
 * fresh slice from all states through favouriteSearchOf(), then applies it to the widgets. Taps on
 * results go back as events to the edit bloc or the favourites bloc, so the page changes no
 * favourites itself.
 */
#include "features/quick_sale/presentation/favourite_search_page.h"

#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/quick_sale/presentation/favourites_editor.h"
#include "features/quick_sale/presentation/favourites_panel.h"
#include "features/quick_sale/presentation/grocery_bloc.h"
#include "features/quick_sale/presentation/grocery_favourites.h"
#include "features/quick_sale/presentation/grocery_product_search.h"
#include "packages/custom_keyboard/custom_keyboard.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo {

namespace {

// Page names of the content stack. buildContent() registers the pages under them and render()
// selects by them, so both must use the same constants; shownContent() returns the current one.
const QString kPlaceholder = QStringLiteral("placeholder");
const QString kLoading = QStringLiteral("loading");
const QString kNothingFound = QStringLiteral("nothingFound");
const QString kResults = QStringLiteral("results");

// Picks the list that counts as the favourites right now. During an edit this is the draft, so a
// product just added or removed there is reflected before the edit is saved; otherwise it is the
// bookmarked products. Category entries of the draft are skipped.
std::vector<QString> favouriteProductIds(const GroceryFavouritesState& grocery, const BookmarkEditState& edit) {
    std::vector<QString> ids;
    if (edit.isEditing) {
        for (const auto& f : edit.favorites)
            if (f.type == GroceryFavorite::Type::product && f.product) ids.push_back(f.product->id.value_or(QString()));
    } else {
        for (const auto& p : grocery.bookmarkedProducts) ids.push_back(p.id.value_or(QString()));
    }
    return ids;
}

}  // namespace

bool isFavouriteProduct(const GroceryFavouritesState& favourites, const BookmarkEditState& edit, const QString& productId) {
    const auto ids = favouriteProductIds(favourites, edit);
    return std::find(ids.begin(), ids.end(), productId) != ids.end();
}

// Looks at the draft alone, whether or not an edit is running. The type is compared along with the
// id, so a product entry with the same id doesn't match.
bool isFavouriteCategory(const BookmarkEditState& edit, const QString& categoryId) {
    return std::any_of(edit.favorites.begin(), edit.favorites.end(), [&](const GroceryFavorite& f) {
        return f.type == GroceryFavorite::Type::category && f.entityId == categoryId;
    });
}

// A pure function of its arguments: it touches no widget or bloc, so the same states give an equal
// slice. The checks run in order: empty text, search pending, then results.
FavouriteSearchSlice favouriteSearchOf(const GroceryState& grocery, const GroceryFavouritesState& favourites,
                                       const GroceryProductSearchState& search, const BookmarkEditState& edit,
                                       const QString& text, FavouriteSearchTab tab,
                                       bool keyboardOn, const QString& currency) {
    using C = FavouriteSearchSlice::Content;
    FavouriteSearchSlice slice;
    slice.tab = tab;
    slice.keyboardOn = keyboardOn;
    // The slice's default content is the placeholder, so an empty field shows the hint even if a
    // search is pending or old results are still in the state.
    if (text.isEmpty()) return slice;
    const bool products = tab == FavouriteSearchTab::products;
    // The controller waits before it searches: until it answers this very text, the spinner shows.
    const bool running = products ? search.searchStatus == GroceryRequestStatus::inProgress || search.searchedQuery != text
                                  : favourites.categorySearchStatus == GroceryRequestStatus::inProgress ||
                                        favourites.categorySearchedQuery != text;
    // Must come before the results are read. With "milk" in the field and "mil" as the last
    // answered query, the items still belong to "mil", so the spinner covers them.
    if (running) {
        slice.content = C::loading;
        return slice;
    }
    if (products) {
        const auto ids = favouriteProductIds(favourites, edit);
        for (const auto& p : search.searchItems) {
            // No position is passed, so a result gets no F-key label. The stock is the product's
            // own total, with nothing taken off for goods in the cart.
            QuickSaleTile tile = quick_sale_tiles::productTile(p, std::nullopt, valueOf(p.totalActiveMeasurementValue),
                                                               grocery.wholeSaleEnabled, ids, currency);
            const QString id = p.id.value_or(QString());
            // The badge also steers the tap: tapResult() ignores a product with none, and removes
            // a category marked as added instead of adding it again.
            tile.searchBadge = std::find(ids.begin(), ids.end(), id) != ids.end() ? QuickSaleTile::SearchBadge::none
                                                                                   : QuickSaleTile::SearchBadge::add;
            slice.tiles.push_back(std::move(tile));
        }
    } else {
        for (const auto& c : favourites.categorySearchResults) {
            QuickSaleTile tile = quick_sale_tiles::categoryTile(c, std::nullopt, false);
            tile.searchBadge = isFavouriteCategory(edit, c.id) ? QuickSaleTile::SearchBadge::added : QuickSaleTile::SearchBadge::add;
            slice.tiles.push_back(std::move(tile));
        }
    }
    slice.content = slice.tiles.empty() ? C::nothingFound : C::results;
    return slice;
}

// Product tiles alone get the drag flag; category tiles can be tapped but not dragged.
Qt::ItemFlags FavouriteResultsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (at(index.row()).kind == QuickSaleTile::Kind::product) f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList FavouriteResultsModel::mimeTypes() const { return {QString::fromLatin1(kFavouriteMime)}; }

// Carries the first index only, together with its row and product. Returning null for a tile
// without a product makes the Qt view start no drag.
QMimeData* FavouriteResultsModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) return nullptr;
    const QuickSaleTile& tile = at(indexes.front().row());
    if (!tile.product) return nullptr;
    return favouriteMime(FavouriteDrag{indexes.front().row(), true, tile.product});
}

// The page keeps references to the three blocs and reads their states in each render, so they must
// outlive it. The edit bloc is shared and goes to the base class.
FavouriteSearchPage::FavouriteSearchPage(std::shared_ptr<BookmarkEditBloc> edit, GroceryBloc& grocery,
                                         GroceryFavouritesBloc& favourites, GroceryProductSearchBloc& productSearch,
                                         QString currency, QWidget* parent)
    : Page(std::move(edit), parent),
      _grocery(grocery),
      _favourites(favourites),
      _productSearch(productSearch),
      _currency(std::move(currency)) {
    setObjectName(QStringLiteral("favouriteSearch"));
    GrocerySearchField::Params search;
    search.hintText = l10n("SEARCH_PRODUCT_HINT");
    search.onChanged = [this](const QString& text) {
        _search->lineEdit()->setCursorPosition(static_cast<int>(text.size()));
        runSearch(text);
    };
    search.prefixIcon = new PlainLabel;
    static_cast<QLabel*>(search.prefixIcon)->setPixmap(AppIcons::search(AppColors::color(AppColors::disabledGrey), 24));
    _search = new GrocerySearchField(search);
    _search->setObjectName(QStringLiteral("favourite_search_field"));
    _keyboardButton = button(l10n("GROCERY_KEYBOARD"), ButtonKind::secondary, [this] {
        // The flag is the source of truth; render() then shows or hides the keyboard and recolours
        // this button to match.
        _keyboardOn = !_keyboardOn;
        scheduleRender();
    });
    _keyboardButton->setObjectName(QStringLiteral("favourite_search_keyboard"));
    _tabs = new MultiOptionSwitch(tabsParams());
    _tabs->setObjectName(QStringLiteral("favourite_search_tabs"));
    custom_keyboard::CustomKeyboard::Params keys;
    keys.layout = QStringLiteral("cyrillic");
    keys.onKeyPressed = [this](const QString& text) { screenKey(text); };
    _keyboard = new custom_keyboard::CustomKeyboard(keys);
    _keyboard->setFixedHeight(256);
    layout::Column{layout::Row{layout::Cell{_search, 1}, _keyboardButton}.spacing(Space::s), _tabs,
                   layout::Cell{buildContent(), 1}, _keyboard}
        .spacing(Space::s)
        .attachTo(this);
    _groceryChanges = _grocery.stream().listen([this](const GroceryState&) { scheduleRender(); });
    _favouritesChanges = _favourites.stream().listen([this](const GroceryFavouritesState&) { scheduleRender(); });
    _searchChanges = _productSearch.stream().listen([this](const GroceryProductSearchState&) { scheduleRender(); });
    // Comes last, when the widgets that render() uses have been created and the bloc streams are
    // being listened to.
    start();
}

// The listeners capture this page, so they are cancelled before its members are destroyed; a later
// state change must not schedule a render on it.
FavouriteSearchPage::~FavouriteSearchPage() {
    _groceryChanges.cancel();
    _favouritesChanges.cancel();
    _searchChanges.cancel();
}

// Builds the full parameters from _tab, in the constructor and again after each change of tab. The
// order of the labels must follow the values of FavouriteSearchTab, because indexes are cast to
// and from it.
MultiOptionSwitch::Params FavouriteSearchPage::tabsParams() {
    MultiOptionSwitch::Params tabs;
    tabs.labels = {l10n("GROCERY_FAVORITES_TAB_PRODUCTS"), l10n("GROCERY_FAVORITES_TAB_CATEGORIES")};
    tabs.selectedIndex = static_cast<int>(_tab);
    tabs.onChanged = [this](int index) { selectTab(static_cast<FavouriteSearchTab>(index)); };
    return tabs;
}

// Creates the four alternative pages and sets _tiles, _grid, _content and the two placeholder
// labels. The placeholder texts start empty, as they depend on the tab and are filled by render().
QWidget* FavouriteSearchPage::buildContent() {
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::search(AppColors::color(AppColors::disabledGrey), 64));
    icon->setAlignment(Qt::AlignCenter);
    _placeholderTitle = styledText(QString(), TextStyle::sectionTitle, Tone::strong);
    _placeholderText = styledText(QString(), TextStyle::body, Tone::hint);
    for (auto* l : {_placeholderTitle, _placeholderText}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }
    auto* placeholder =
        layout::Column{layout::stretch, icon, _placeholderTitle, _placeholderText, layout::stretch}.spacing(Space::s).widget();
    auto* spinner = new AppLoadingIndicator(40, AppColors::color(AppColors::primary));
    auto* loading = layout::Column{layout::stretch, layout::Cell{spinner, 0, Qt::AlignHCenter}, layout::stretch}.widget();
    auto* nothing = new EmptyCart(l10n("GROCERY_SEARCH_NOTHING_FOUND"), l10n("GROCERY_SEARCH_TRY_OTHER_VALUES"), false);
    _tiles = new FavouriteResultsModel([](const QuickSaleTile& t) { return t.title; }, this);
    _grid = new QListView;
    _grid->setObjectName(QStringLiteral("favourite_search_results"));
    setUpRecordView(*_grid, RecordLayout::grid, QuickSaleTileDelegate::kCell);
    _grid->setMouseTracking(true);
    auto* delegate = new QuickSaleTileDelegate(*_tiles, _grid);
    _grid->setItemDelegate(delegate);
    new TileGridFitter(*_grid, *delegate);
    _grid->setModel(_tiles);
    // Keeps the keyboard focus where it is, for example in the search field, when a result is
    // tapped.
    _grid->setFocusPolicy(Qt::NoFocus);
    _grid->setDragEnabled(true);
    // The grid is a drag source and takes no drops. The copy action agrees with
    // supportedDragActions() of the model, so a dragged result stays in the list.
    _grid->setDragDropMode(QAbstractItemView::DragOnly);
    _grid->setDefaultDropAction(Qt::CopyAction);
    setSurface(_grid->viewport(), Surface::panel);
    QObject::connect(_grid, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) tapResult(index.row());
    });
    _content = layout::stack({{kPlaceholder, placeholder}, {kLoading, loading}, {kNothingFound, nothing}, {kResults, _grid}});
    return _content;
}

QString FavouriteSearchPage::shownContent() const { return _content->currentName(); }

// Sends the text to the bloc of the current tab only; the other one keeps its last query. The
// render is scheduled at once, so the spinner can appear before the bloc reports any progress.
void FavouriteSearchPage::runSearch(const QString& text) {
    if (_tab == FavouriteSearchTab::categories) _favourites.add(GrocerySearchCategoryEvent{text});
    else _productSearch.add(GrocerySearchProductEvent{text});
    scheduleRender();
}

// _tab has to change first, since both tabsParams() and runSearch() read it. The text is searched
// again because the new tab's bloc may have answered a different query. Choosing the current tab
// again does nothing.
void FavouriteSearchPage::selectTab(FavouriteSearchTab tab) {
    if (tab == _tab) return;
    _tab = tab;
    _tabs->setParams(tabsParams());
    runSearch(_search->lineEdit()->text());
}

void FavouriteSearchPage::screenKey(const QString& text) {
    QLineEdit* edit = _search->lineEdit();
    // chopped() needs a count within the text's length, so an empty field takes off 0. "ab"
    // becomes "a".
    if (text == QStringLiteral("\b")) edit->setText(edit->text().chopped(edit->text().isEmpty() ? 0 : 1));
    else edit->setText(edit->text() + text);
    edit->setCursorPosition(static_cast<int>(edit->text().size()));
    runSearch(edit->text());
}

void FavouriteSearchPage::tapResult(int row) {
    if (row < 0 || row >= _tiles->rowCount()) return;
    // Works on a copy, so the tile stays whole while the events below are handled.
    const QuickSaleTile tile = _tiles->at(row);
    if (tile.category) {
        if (tile.searchBadge == QuickSaleTile::SearchBadge::added)
            return controller().add(RemoveBookmarkEditFavoriteEvent{GroceryFavorite::Type::category, tile.category->id});
        return controller().add(AddBookmarkEditCategoryEvent{*tile.category});
    }
    // A product that is a favourite already stays as it is.
    if (!tile.product || tile.searchBadge == QuickSaleTile::SearchBadge::none) return;
    // During an edit the product joins the draft in the edit bloc. Outside one it goes straight to
    // the favourites bloc.
    if (controller().state().isEditing) return controller().add(AddBookmarkEditProductEvent{*tile.product});
    _favourites.add(GroceryAddFavouriteEvent{*tile.product});
}

// Reads the other blocs' current states instead of values passed by their streams, so several
// changes can be covered by one render.
void FavouriteSearchPage::render(const BookmarkEditState& edit) {
    using C = FavouriteSearchSlice::Content;
    const FavouriteSearchSlice slice =
        favouriteSearchOf(_grocery.state(), _favourites.state(), _productSearch.state(), edit, _search->lineEdit()->text(), _tab, _keyboardOn, _currency);
    const bool products = slice.tab == FavouriteSearchTab::products;
    _placeholderTitle->setText(l10n(products ? "GROCERY_SEARCH_PRODUCTS_HINT" : "GROCERY_SEARCH_CATEGORIES_HINT"));
    _placeholderText->setText(l10n(products ? "GROCERY_FAVORITES_ADD_PRODUCT_HINT" : "GROCERY_FAVORITES_ADD_CATEGORY_HINT"));
    // Renders also come from changes that leave the results alone, such as the keyboard button, so
    // equal tiles are not loaded into the model again.
    if (_tiles->records() != slice.tiles) _tiles->setRecords(slice.tiles);
    switch (slice.content) {
    case C::placeholder: _content->showPage(kPlaceholder); break;
    case C::loading: _content->showPage(kLoading); break;
    case C::nothingFound: _content->showPage(kNothingFound); break;
    case C::results: _content->showPage(kResults); break;
    }
    _keyboard->setVisible(slice.keyboardOn);
    // Starts from the button's current parameters, so the label and the handler survive the change
    // of kind.
    auto p = _keyboardButton->params();
    applyButtonKind(p, slice.keyboardOn ? ButtonKind::primary : ButtonKind::secondary);
    _keyboardButton->setParams(p);
}

}  // namespace marvo
