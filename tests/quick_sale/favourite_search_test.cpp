/*
 * Tests the search for new favourites first as a pure function and then as a live page.
 * favouriteSearchOf is fed hand-built states, and its content and badges are compared. The page
 * tests build a SearchWorld, which opens the favourites editor over three stored tiles and drives
 * the search with typed text, clicks and drag events. Taps and drops change the editor's working
 * list, while the grid and the stored list stay as they were until apply(). Results arrive after a
 * pause, so a test that needs them waits with shows() before it reads rows or badges.
 */
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTest>

#include "features/quick_sale/presentation/cart_panel.h"
#include "features/quick_sale/presentation/favourite_search_page.h"
#include "features/quick_sale/presentation/favourites_editor.h"
#include "packages/custom_keyboard/custom_keyboard.h"
#include "quick_sale_page_fixture.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"

namespace marvo::test::favourite_search_test {
namespace {

using Badge = QuickSaleTile::SearchBadge;
using Content = FavouriteSearchSlice::Content;

// The type stays at its default, which stands for a product here. Tile and product share one id,
// so comparing entity ids is enough to tell tiles apart.
GroceryFavorite productTile(const char* id) {
    GroceryFavorite f;
    f.entityId = QString::fromLatin1(id);
    f.product = goods(f.entityId, 5);
    return f;
}

// The name is read as UTF-8 and may hold any script, while the id is read as Latin-1 and should
// stay plain ASCII.
GroceryFavorite categoryTile(const char* id, const char* name) {
    GroceryFavorite f;
    f.type = GroceryFavorite::Type::category;
    f.entityId = QString::fromLatin1(id);
    f.category = GroceryCategoryEntity{f.entityId, QString::fromUtf8(name), 2, std::nullopt};
    return f;
}

// Keeps order and duplicates, so a comparison with a QStringList checks the sequence and the
// length as well as the members.
QStringList idsOf(const std::vector<GroceryFavorite>& list) {
    QStringList out;
    for (const auto& f : list) out << f.entityId;
    return out;
}

// Gives one badge per tile in tile order, so an expected vector also fixes how many tiles there
// are.
std::vector<Badge> badgesOf(const FavouriteSearchSlice& slice) {
    std::vector<Badge> out;
    for (const auto& t : slice.tiles) out.push_back(t.searchBadge);
    return out;
}

// What the search shows for each text, tab and answer of the controller.
TEST(FavouriteSearchRules, contentFollowsTheFieldAndTheAnswerOfItsOwnTab) {
    GroceryState grocery;
    GroceryProductSearchState search;
    // Both tabs hold a finished answer, but to different texts: "mi" for products and "fr" for
    // categories. A case can therefore tell whose answer was read.
    search.searchItems = {goods("milk", 3), goods("bread", 2)};
    search.searchedQuery = QStringLiteral("mi");
    search.searchStatus = GroceryRequestStatus::success;
    GroceryFavouritesState favourites;
    favourites.categorySearchResults = {GroceryCategoryEntity{QStringLiteral("fruit"), QStringLiteral("Fruit"), 3, std::nullopt}};
    favourites.categorySearchedQuery = QStringLiteral("fr");
    favourites.categorySearchStatus = GroceryRequestStatus::success;
    BookmarkEditState edit;
    edit.isEditing = true;
    // productStatus replaces the status of the product search alone; the category search stays at
    // success in each case.
    struct Case {
        const char* what;
        QString text;
        FavouriteSearchTab tab;
        GroceryRequestStatus productStatus;
        Content content;
    };
    using T = FavouriteSearchTab;
    using S = GroceryRequestStatus;
    // An answer counts when its searched text equals the field's text and its own search has
    // succeeded. "mil" against the held "mi" is loading even though the status says success, and
    // "fr" on the categories tab shows results while the product search is still in progress.
    const std::vector<Case> cases{
        {"an empty field shows the placeholder, whatever results are held", "", T::products, S::success, Content::placeholder},
        {"an empty field on the categories tab too", "", T::categories, S::success, Content::placeholder},
        {"the answer to the text typed", "mi", T::products, S::success, Content::results},
        {"a text not answered yet waits (the controller's pause)", "mil", T::products, S::success, Content::loading},
        {"a search under way waits", "mi", T::products, S::inProgress, Content::loading},
        {"the categories tab reads its own answer", "fr", T::categories, S::inProgress, Content::results},
        {"the products' answer is no answer for categories", "mi", T::categories, S::success, Content::loading},
    };
    for (const auto& c : cases) {
        // Copied for each case, so that a status set for one does not carry over into the next.
        GroceryProductSearchState s = search;
        s.searchStatus = c.productStatus;
        const auto slice = favouriteSearchOf(grocery, favourites, s, edit, c.text, c.tab, false, QStringLiteral("UZS"));
        EXPECT_EQ(slice.content, c.content) << c.what;
        // The states hold two products throughout, so this proves that old results are held back
        // while the page waits or shows its placeholder.
        if (c.content != Content::results) {
            EXPECT_TRUE(slice.tiles.empty()) << c.what;
        }
    }
    // The text matches and the search succeeded, yet the list is empty: that is the one difference
    // between nothingFound and results.
    GroceryProductSearchState none = search;
    none.searchItems.clear();
    EXPECT_EQ(favouriteSearchOf(grocery, favourites, none, edit, QStringLiteral("mi"), T::products, false, QStringLiteral("UZS")).content,
              Content::nothingFound);
}

// The plus marks what is no favourite yet: of the edit while one runs, of the grid outside one.
TEST(FavouriteSearchRules, badgesMarkWhatIsNotAFavouriteYet) {
    GroceryState grocery;
    GroceryProductSearchState search;
    search.searchItems = {goods("milk", 3), goods("bread", 2)};
    search.searchedQuery = QStringLiteral("x");
    search.searchStatus = GroceryRequestStatus::success;
    GroceryFavouritesState favourites;
    // The grid knows bread and the edit knows milk and veg. As the two disagree on both products,
    // the badges reveal which list was asked: {none, add} for the edit, {add, none} for the grid.
    favourites.bookmarkedProducts = {goods("bread", 2)};
    favourites.categorySearchResults = {GroceryCategoryEntity{QStringLiteral("fruit"), QStringLiteral("Fruit"), 3, std::nullopt},
                                        GroceryCategoryEntity{QStringLiteral("veg"), QStringLiteral("Vegetables"), 1, std::nullopt}};
    favourites.categorySearchedQuery = QStringLiteral("x");
    favourites.categorySearchStatus = GroceryRequestStatus::success;
    BookmarkEditState editing;
    editing.isEditing = true;
    editing.favorites = {productTile("milk"), categoryTile("veg", "Vegetables")};
    const QString x = QStringLiteral("x");
    const QString uzs = QStringLiteral("UZS");
    EXPECT_EQ(badgesOf(favouriteSearchOf(grocery, favourites, search, editing, x, FavouriteSearchTab::products, false, uzs)),
              (std::vector{Badge::none, Badge::add}))
        << "in an edit, the edit's tiles count, not the grid's";
    EXPECT_EQ(badgesOf(favouriteSearchOf(grocery, favourites, search, BookmarkEditState{}, x, FavouriteSearchTab::products, false, uzs)),
              (std::vector{Badge::add, Badge::none}))
        << "outside an edit, the grid's products count";
    // A category already in the edit gets its own badge, added, where a product gets none. The
    // difference fits the taps: a category can be tapped out again, a product cannot.
    EXPECT_EQ(badgesOf(favouriteSearchOf(grocery, favourites, search, editing, x, FavouriteSearchTab::categories, false, uzs)),
              (std::vector{Badge::add, Badge::added}));
}

// The quick sale with three favourites, the editor open and the search beside it.
struct SearchWorld {
    QuickSalePageWorld t;
    // Points at a page reached through t, so it is good for as long as t lives; the constructor
    // sets it last.
    FavouriteSearchPage* search = nullptr;
    SearchWorld() {
        // The stored list and the server's list start equal, so a load yields the same three tiles
        // from either.
        t.w.favourites.stored = {productTile("a"), productTile("b"), categoryTile("veg", "Vegetables")};
        t.w.favourites.server = t.w.favourites.stored;
        // Fruit is no favourite and veg is one, which gives the categories tab something to add
        // and something to take out.
        t.w.favourites.categories[QStringLiteral("fruit")] =
            GroceryCategoryEntity{QStringLiteral("fruit"), QStringLiteral("Fruit"), 3, std::nullopt};
        t.w.favourites.categories[QStringLiteral("veg")] =
            GroceryCategoryEntity{QStringLiteral("veg"), QStringLiteral("Vegetables"), 1, std::nullopt};
        // The order matters to the tests: row 0 is a, already a favourite, and row 1 is milk,
        // which is not.
        t.w.lookups.searchAnswer = {goods("a", 5), goods("milk", 3)};
        t.w.open();
        // The load is queued before the page opens, and the editor is shown after that. settle()
        // then lets the pending work finish, so that the edit starts from the three loaded tiles.
        t.w.favouritesBloc->add(GroceryLoadFavouritesEvent{});
        t.open();
        t.page->showLeftPage(QuickSaleLeftPage::favouritesEdit);
        t.settle();
        search = t.page->favouriteSearch();
    }
    // Reads the list being edited, not the grid's; the grid's is found in favouritesState().
    [[nodiscard]] QStringList working() const { return idsOf(t.page->favouritesEditor()->controller().state().favorites); }
    // Keys are added to whatever the field holds. Clear the field first when a new text is wanted,
    // or "t" after "m" would search for "mt".
    void type(const QString& text) {
        search->searchField()->lineEdit()->setFocus();
        QTest::keyClicks(search->searchField()->lineEdit(), text);
    }
    // Settles and looks again for up to three seconds, since the controller pauses before it
    // searches. A timeout returns false, so callers wrap it in ASSERT_TRUE to stop before they
    // read rows that never came.
    bool shows(const char* content) {
        return waitUntil([&] {
            t.settle();
            return search->shownContent() == QString::fromLatin1(content);
        }, 3000);
    }
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // list view itself. The row has to exist and be laid out, which is why callers wait for
    // results first.
    void tap(int row) {
        QListView& grid = *search->results();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(row, 0)).center());
        t.settle();
    }
};

TEST(FavouriteSearchPage, standsInPlaceOfTheCartWhileTheFavouritesAreEdited) {
    SearchWorld s;
    EXPECT_TRUE(s.search->isVisible());
    EXPECT_FALSE(s.t.page->cart()->isVisible());
    // Nothing has been typed yet, so opening the editor by itself shows no results.
    EXPECT_EQ(s.search->shownContent(), QStringLiteral("placeholder"));
    s.t.page->favouritesEditor()->dismiss();
    s.t.settle();
    EXPECT_FALSE(s.search->isVisible());
    EXPECT_TRUE(s.t.page->cart()->isVisible());
}

// Products found are tapped into the edit (a favourite already is left alone); categories are
// tapped in and out of it; nothing reaches the grid before APPLY.
TEST(FavouriteSearchPage, tapsAddProductsAndToggleCategoriesOfTheEdit) {
    SearchWorld s;
    s.type(QStringLiteral("m"));
    ASSERT_TRUE(s.shows("results"));
    // The look-ups record the texts they were asked for; the last one must be the text as typed.
    EXPECT_EQ(s.t.w.lookups.searches.back(), QStringLiteral("m"));
    ASSERT_EQ(s.search->tiles().rowCount(), 2);
    EXPECT_EQ(s.search->tiles().at(0).searchBadge, Badge::none) << "a is on the grid already";
    s.tap(0);
    EXPECT_EQ(s.working(), (QStringList{"a", "b", "veg"})) << "a favourite already ignores the tap";
    s.tap(1);
    EXPECT_EQ(s.working(), (QStringList{"a", "b", "veg", "milk"}));
    EXPECT_EQ(s.search->tiles().at(1).searchBadge, Badge::none) << "milk lost its plus";

    // The categories tab searches the same text again, for categories.
    s.search->selectTab(FavouriteSearchTab::categories);
    // The text survives the change of tab, so the "m" of the products has to go before the next
    // word.
    s.search->searchField()->lineEdit()->clear();
    // Both names contain a "t", so Fruit and Vegetables are found together, Fruit in row 0.
    s.type(QStringLiteral("t"));
    ASSERT_TRUE(s.shows("results"));
    ASSERT_EQ(s.search->tiles().rowCount(), 2);
    EXPECT_EQ(s.search->tiles().at(0).title, QStringLiteral("Fruit"));
    s.tap(0);
    EXPECT_EQ(s.working(), (QStringList{"a", "b", "veg", "milk", "fruit"}));
    s.tap(1);
    // veg leaves from the middle and the rest close up in order: a, b, veg, milk, fruit becomes a,
    // b, milk, fruit.
    EXPECT_EQ(s.working(), (QStringList{"a", "b", "milk", "fruit"})) << "a favourite category tapped leaves the edit";
    EXPECT_EQ(idsOf(s.t.w.favouritesState().favorites), (QStringList{"a", "b", "veg"})) << "nothing is kept before APPLY";
    s.t.page->favouritesEditor()->apply();
    s.t.settle();
    // The store receives the edit's list in the edit's order, including the removal of veg.
    EXPECT_EQ(idsOf(s.t.w.favourites.stored), (QStringList{"a", "b", "milk", "fruit"}));
}

TEST(FavouriteSearchPage, switchingTabsSearchesAgainAndTheSameTabDoesNothing) {
    SearchWorld s;
    s.type(QStringLiteral("Ve"));
    ASSERT_TRUE(s.shows("results"));
    // Taken once the product results are in, so that any later growth would mean a change of tab
    // had searched products as well.
    const auto productSearches = s.t.w.lookups.searches.size();
    s.search->selectTab(FavouriteSearchTab::categories);
    ASSERT_TRUE(s.shows("results"));
    EXPECT_EQ(s.t.w.favourites.categorySearches.back(), QStringLiteral("Ve"));
    EXPECT_EQ(s.search->tiles().at(0).searchBadge, Badge::added);
    const auto categorySearches = s.t.w.favourites.categorySearches.size();
    // This tab is already the current one, so neither counter may move.
    s.search->selectTab(FavouriteSearchTab::categories);
    s.t.settle();
    QTest::qWait(0);
    EXPECT_EQ(s.t.w.favourites.categorySearches.size(), categorySearches);
    EXPECT_EQ(s.t.w.lookups.searches.size(), productSearches);
}

// The page's own keyboard types into its field; "\b" on an empty field leaves it empty.
TEST(FavouriteSearchPage, itsKeyboardTypesIntoTheSearch) {
    SearchWorld s;
    EXPECT_FALSE(s.search->keyboard()->isVisible());
    QTest::mouseClick(s.search->keyboardButton(), Qt::LeftButton, {}, s.search->keyboardButton()->rect().center());
    s.t.settle();
    EXPECT_TRUE(s.search->keyboard()->isVisible());
    // The screen keyboard hands over text, not key codes: "\b" stands for deleting the last
    // character, and other strings are inserted.
    s.search->screenKey(QStringLiteral("\b"));
    EXPECT_EQ(s.search->searchField()->lineEdit()->text(), QString());
    s.search->screenKey(QStringLiteral("м"));
    s.search->screenKey(QStringLiteral("и"));
    // After two Cyrillic letters this removes the second one, so the field is left with one letter
    // and not with an empty text.
    s.search->screenKey(QStringLiteral("\b"));
    EXPECT_EQ(s.search->searchField()->lineEdit()->text(), QStringLiteral("м"));
    ASSERT_TRUE(s.shows("results"));
    // Looks at the last search alone, so it does not matter whether the texts on the way were
    // searched too.
    EXPECT_EQ(s.t.w.lookups.searches.back(), QStringLiteral("м"));
}

// Drops as the editor's slots receive them from a drag.
void dropOn(QListView& view, int slot, QMimeData* mime) {
    // The centre of the slot in viewport coordinates, the system in which the viewport expects its
    // drag events.
    const QPoint at = view.visualRect(view.model()->index(slot, 0)).center();
    QWidget* viewport = view.viewport();
    // Enter, move and drop are sent in the order of a real drag, because a view decides on the
    // first two whether it takes the data. sendEvent() delivers at once, so events on the stack
    // are fine. They do not own the mime data: the caller keeps it and may drop it again.
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QApplication::processEvents();
}

// A result dragged onto an empty slot goes last, onto a tile it takes its place; a favourite
// already can still be dragged.
TEST(FavouriteSearchPage, aResultDraggedOntoTheEditorsSlots) {
    SearchWorld s;
    s.type(QStringLiteral("m"));
    ASSERT_TRUE(s.shows("results"));
    const auto& model = s.search->tiles();
    // Row 0 is a, which has no plus and ignores taps, but dragging it stays possible.
    EXPECT_TRUE(model.flags(model.index(0)) & Qt::ItemIsDragEnabled);
    QListView& slots = *s.t.page->favouritesEditor()->slots();
    // mimeData() returns a new object that the caller has to delete, hence the unique_ptr. It is
    // dropped twice below.
    std::unique_ptr<QMimeData> milk(model.mimeData({model.index(1)}));
    // The tiles fill slots 0 to 2. A drop on slot 12 leaves no gap: milk becomes the fourth tile,
    // at index 3.
    dropOn(slots, 12, milk.get());
    s.t.settle();
    EXPECT_EQ(s.working(), (QStringList{"a", "b", "veg", "milk"})) << "on an empty slot it goes last";
    // Takes milk out of slot 3 again, so that the second drop also starts with milk not among the
    // favourites.
    QTest::mouseClick(slots.viewport(), Qt::LeftButton, {}, slots.visualRect(slots.model()->index(3, 0)).center());
    s.t.settle();
    ASSERT_EQ(s.working(), (QStringList{"a", "b", "veg"}));
    // Slot 1 holds b. The drop replaces b instead of pushing it along, so the list stays three
    // long.
    dropOn(slots, 1, milk.get());
    s.t.settle();
    EXPECT_EQ(s.working(), (QStringList{"a", "milk", "veg"})) << "on a tile it takes its place";
}

// While the favourites are edited the cart is out of sight: Backspace in the search field asks
// to delete no line of it, and arrows move nothing.
TEST(FavouriteSearchPage, keysTypedInTheSearchDoNotReachTheCartBehind) {
    SearchWorld s;
    s.t.w.addProduct(goods("bread", 4));
    s.t.w.addProduct(goods("milk", 4));
    s.t.settle();
    // The selection and the number of effects are noted before any key is pressed; a delete prompt
    // or a moved selection would change one of them.
    const int selected = s.t.w.state().selectedItemIndex;
    const auto effects = s.t.w.effects.size();
    s.type(QStringLiteral("ab"));
    s.t.press(Qt::Key_Backspace);
    s.t.press(Qt::Key_Down);
    s.t.press(Qt::Key_F1);
    // One letter less shows that Backspace reached the field and was not merely swallowed.
    EXPECT_EQ(s.search->searchField()->lineEdit()->text(), QStringLiteral("a"));
    EXPECT_EQ(s.t.w.state().selectedItemIndex, selected);
    EXPECT_EQ(s.t.w.effects.size(), effects);
    // The two lines added above are still the whole cart after F1.
    EXPECT_EQ(s.t.w.active().items.size(), 2U);
    // Back on the products, the keys are the cart's again.
    s.t.page->favouritesEditor()->dismiss();
    s.t.settle();
    // The same key moves the selection now, which shows that it stood still above because of the
    // open editor.
    s.t.press(Qt::Key_Down);
    EXPECT_NE(s.t.w.state().selectedItemIndex, selected);
}

}  // namespace
}  // namespace marvo::test::favourite_search_test
