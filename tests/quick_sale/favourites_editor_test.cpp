/*
 * Tests the favourites editor, first through its pure rules and then through a live page.
 * dropOutcome turns a drag and a target slot into an edit event, and editSlots lays the tiles out
 * with empty slots after them. The session tests open the page in an EditorWorld, send drag events
 * and clicks to the list view and read the result from the editor's controller. That working list
 * reaches the grid and the store through apply(); dismiss() throws it away.
 */
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTest>

#include "features/quick_sale/presentation/favourites_editor.h"
#include "quick_sale_page_fixture.h"
#include "shared/presentation/buttons/custom_button.h"

namespace marvo::test::favourites_editor_test {
namespace {

// Product and tile share one id, so idsOf() is enough to follow a tile through moves and
// replacements.
GroceryFavorite tile(const char* id) {
    GroceryFavorite f;
    f.entityId = QString::fromLatin1(id);
    f.product = goods(f.entityId, 5);
    return f;
}

QStringList idsOf(const std::vector<GroceryFavorite>& list) {
    QStringList out;
    for (const auto& f : list) out << f.entityId;
    return out;
}

TEST(FavouritesEditorRules, whereADropLands) {
    // Tiles sit in slots 0 to 2, which makes slot 3 the first empty one.
    const std::vector<GroceryFavorite> list{tile("a"), tile("b"), tile("c")};
    const SaleProductEntity milk = goods("milk", 3);
    struct Case {
        const char* what;
        // A drag from the search has no slot of its own and carries -1 with its product. A drag of
        // a tile carries its slot and no product.
        FavouriteDrag drag;
        int target;
        QString outcome;  // "replace@i", "add", "order:a,b,c", "none"
    };
    // A moved tile is taken out before it is put in. Moving a from 0 to 2 leaves b, c and inserts
    // at 2, giving b, c, a; moving c from 2 to 0 leaves a, b and gives c, a, b. A target past the
    // end means last.
    const std::vector<Case> cases{
        {"a product on a tile takes its place", {-1, true, milk}, 1, "replace@1"},
        {"a product on an empty slot goes last", {-1, true, milk}, 3, "add"},
        {"a tile back on its slot changes nothing", {1, false, std::nullopt}, 1, "none"},
        {"a tile moves forward", {0, false, std::nullopt}, 2, "order:b,c,a"},
        {"a tile moves back", {2, false, std::nullopt}, 0, "order:c,a,b"},
        {"a tile on an empty slot goes last", {0, false, std::nullopt}, 3, "order:b,c,a"},
    };
    for (const auto& c : cases) {
        const FavouriteDropEvent e = dropOutcome(c.drag, c.target, list);
        // Event kind, index and order are folded into one string, so a single comparison covers
        // them. "none" remains when the event is none of the three kinds.
        QString got = QStringLiteral("none");
        if (const auto* r = std::get_if<ReplaceBookmarkEditProductEvent>(&e)) got = QStringLiteral("replace@%1").arg(r->index);
        if (std::holds_alternative<AddBookmarkEditProductEvent>(e)) got = QStringLiteral("add");
        if (const auto* o = std::get_if<ReorderBookmarkEditFavoritesEvent>(&e)) got = QStringLiteral("order:") + idsOf(o->favorites).join(u',');
        EXPECT_EQ(got.toStdString(), c.outcome.toStdString()) << c.what;
    }
    // The payload survives its trip through the mime data.
    std::unique_ptr<QMimeData> mime(favouriteMime({-1, true, milk}));
    const auto back = favouriteDragOf(mime.get());
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->fromSearch);
    EXPECT_EQ(back->product->id, milk.id);
}

TEST(FavouritesEditorRules, thereIsAlwaysAnEmptySlotAndOnlyTwelveHotKeys) {
    // The ids repeat on purpose: the number of tiles is what counts here.
    std::vector<GroceryFavorite> five, many;
    for (int i = 0; i < 5; ++i) five.push_back(tile("x"));
    for (int i = 0; i < 35; ++i) many.push_back(tile("y"));
    const auto small = editSlots(five, false, QStringLiteral("UZS"));
    // Five tiles are padded to 30 slots, while 35 get 36, so a list longer than 30 still ends in
    // an empty slot to drop on.
    ASSERT_EQ(small.size(), 30U);
    EXPECT_EQ(small[5].kind, QuickSaleTile::Kind::emptySlot);
    // Slots count from 0 and labels from 1: slot 5 is F6, slot 11 would be F12, and slot 12 has an
    // empty label.
    EXPECT_EQ(small[5].hotKey, QStringLiteral("F6"));
    EXPECT_EQ(small[12].hotKey, QString()) << "from the thirteenth slot on, no F label";
    EXPECT_TRUE(small[0].removable);
    EXPECT_EQ(editSlots(many, false, QStringLiteral("UZS")).size(), 36U);
}

// Drops as the list view receives them from a drag.
void dropOn(QListView& view, int slot, QMimeData* mime) {
    const QPoint at = view.visualRect(view.model()->index(slot, 0)).center();
    QWidget* viewport = view.viewport();
    // Both actions are offered, since the same helper drops tiles moved within the list and
    // products brought in from the search. The mime data stays with the caller.
    QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(at, Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QApplication::processEvents();
}

struct EditorWorld {
    QuickSalePageWorld t;
    // Belongs to the page in t and is set once the page has opened the editor.
    FavouritesEditor* editor = nullptr;
    EditorWorld() {
        t.w.favourites.stored = {tile("a"), tile("b"), tile("c")};
        // With both lists equal, a load gives a, b, c whether it reads the store or the server.
        t.w.favourites.server = t.w.favourites.stored;
        t.w.open();
        t.w.favouritesBloc->add(GroceryLoadFavouritesEvent{});
        t.open();
        t.page->showLeftPage(QuickSaleLeftPage::favouritesEdit);
        t.settle();
        editor = t.page->favouritesEditor();
    }
    QStringList working() const { return idsOf(editor->controller().state().favorites); }
};

TEST(FavouritesEditorSession, dragsDropsAndTapsMakeTheListThatApplyGives) {
    EditorWorld e;
    ASSERT_EQ(e.working(), (QStringList{"a", "b", "c"}));
    QListView& slots = *e.editor->slots();
    // The first tile dragged onto an empty slot: it goes after the last tile.
    std::unique_ptr<QMimeData> first(e.editor->model().mimeData({e.editor->model().index(0)}));
    // Slot 10 is empty, so a does not land there but after c.
    dropOn(slots, 10, first.get());
    e.t.settle();
    EXPECT_EQ(e.working(), (QStringList{"b", "c", "a"}));
    // A product from the search dropped on a tile takes its place.
    std::unique_ptr<QMimeData> milk(favouriteMime({-1, true, goods("milk", 4)}));
    // After the first drop slot 1 holds c, not b, so c is the tile that gives way to milk.
    dropOn(slots, 1, milk.get());
    e.t.settle();
    EXPECT_EQ(e.working(), (QStringList{"b", "milk", "a"}));
    // A tap empties its slot.
    QTest::mouseClick(slots.viewport(), Qt::LeftButton, {}, slots.visualRect(e.editor->model().index(0)).center());
    e.t.settle();
    // b stood in slot 0; the others move up, leaving no hole in the list.
    EXPECT_EQ(e.working(), (QStringList{"milk", "a"}));
    EXPECT_EQ(idsOf(e.t.w.favouritesState().favorites), (QStringList{"a", "b", "c"})) << "nothing is kept before APPLY";
    e.editor->apply();
    // apply() needs this before the checks: grid, store and left page are compared after its work
    // has run.
    e.t.settle();
    EXPECT_EQ(idsOf(e.t.w.favouritesState().favorites), (QStringList{"milk", "a"}));
    EXPECT_EQ(idsOf(e.t.w.favourites.stored), (QStringList{"milk", "a"}));
    EXPECT_EQ(e.t.page->leftPage(), QuickSaleLeftPage::products);
}

TEST(FavouritesEditorSession, closingKeepsNothing) {
    EditorWorld e;
    // Takes a out, so that there is a change to lose when the editor closes.
    QTest::mouseClick(e.editor->slots()->viewport(), Qt::LeftButton, {}, e.editor->slots()->visualRect(e.editor->model().index(0)).center());
    e.t.settle();
    ASSERT_EQ(e.working(), (QStringList{"b", "c"}));
    e.editor->dismiss();
    e.t.settle();
    EXPECT_EQ(idsOf(e.t.w.favouritesState().favorites), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(idsOf(e.t.w.favourites.stored), (QStringList{"a", "b", "c"}));
    // Opening again starts from the grid as it is.
    e.t.page->showLeftPage(QuickSaleLeftPage::favouritesEdit);
    e.t.settle();
    EXPECT_EQ(e.working(), (QStringList{"a", "b", "c"}));
}

}  // namespace
}  // namespace marvo::test::favourites_editor_test
