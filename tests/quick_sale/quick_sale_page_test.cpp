/*
 * Drives the quick sale page with key presses and clicks inside a QuickSalePageWorld and judges
 * the result by the sale's state, the recorded effects and the texts of the fields. A test usually
 * fills the fakes under t.w, opens the sale with t.w.open(), adds events and products, and only
 * then shows the page with t.open(). Work runs through events and coroutines, so t.settle() or
 * waitUntil has to come between an action and the check of its result. The key tests share a pair
 * of helpers: seen takes a snapshot before the key, and handlersOf compares it with the state
 * afterwards and names what changed.
 */
#include <QDialog>
#include <QLineEdit>

#include "core/async/detached.h"
#include "features/quick_sale/presentation/cart_panel.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "features/quick_sale/presentation/confirm_sheets.h"
#include "features/quick_sale/presentation/quick_sale_keys.h"
#include "features/quick_sale/presentation/quick_sale_sections.h"
#include "quick_sale_page_fixture.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "core/services/localization/localization.h"
#include "support/readme_keys.h"
#include "support/virtual_time.h"
#include "support/window_sizes.h"

namespace marvo::test::quick_sale_page_test {
namespace {

// Gives startDetached a task without a result, so the sheet can stay open while the test goes on
// pressing keys.
QCoro::Task<> sheetShown(QWidget* window, QWidget* content) { co_await showModalSheet(window, content); }

// Clicks the middle of the button and runs the event loop once. That is enough to deliver the
// click but not to finish the coroutines it starts, so callers follow with settle or waitUntil.
// The button must not be null, as its rect is read.
void press(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QApplication::processEvents();
}

// The barcode is 460 followed by the id, so scanned("b", 5) carries 460b, the same code the key
// tests register in lookups.byBarcode. The id is read as Latin-1, so it has to be plain ASCII.
SaleProductEntity scanned(const char* id, double stock) {
    SaleProductEntity p = goods(QString::fromLatin1(id), stock);
    p.barcode = QStringLiteral("460%1").arg(QString::fromLatin1(id));
    return p;
}

// What a key did, as the cashier would notice it.
struct Seen {
    // The counters here are running totals; one snapshot says nothing by itself, only the
    // difference between two does.
    int lookups = 0;
    std::size_t effects = 0;
    int selected = 0;
    // Counts cart lines, not pieces: a key that only raises the quantity of an existing line
    // leaves this number as it was.
    std::size_t lines = 0;
    QString search, client, discount;
};

// The values are listed in the order in which Seen declares its fields. The last three are all
// QString, so swapping two of them would still compile and would report one field's text under
// another's name. The page must be open, because its three edits are read.
Seen seen(const QuickSalePageWorld& t) {
    // There may be no active cheque; that counts as zero lines.
    const auto* cheque = t.w.state().activeCheque();
    return {t.w.lookups.barcodeLookups, t.w.effects.size(), t.w.state().selectedItemIndex, cheque ? cheque->items.size() : 0,
            t.page->searchEdit()->text(), t.page->clientEdit()->text(), t.page->discountEdit()->text()};
}

// The confirmation questions open over `window`.
QList<QuickSaleConfirmSheet*> openQuestions(const QWidget& window) {
    // A dialog without a QuickSaleConfirmSheet inside adds nothing, so an ordinary sheet over the
    // window is not mistaken for a question.
    QList<QuickSaleConfirmSheet*> out;
    for (auto* dialog : dialogsOver(window))
        for (auto* sheet : dialog->findChildren<QuickSaleConfirmSheet*>()) out << sheet;
    return out;
}

// Takes a second snapshot and names the differences in a fixed order: barcode, lineSheet,
// deleteQuestion, selection, lines, then the three fields. Tests compare the joined text, so they
// must list their expectations in that order too. Enter on 460b with two lines in the cart gives
// "barcode,lines,search:": one more lookup, three lines instead of two, and an emptied field.
QStringList handlersOf(const QuickSalePageWorld& t, const Seen& before) {
    const Seen after = seen(t);
    QStringList out;
    // Several lookups caused by one key still give a single "barcode"; a test that cares about the
    // number reads barcodeLookups itself.
    if (after.lookups > before.lookups) out << QStringLiteral("barcode");
    // Starting at the old size skips the effects raised before the key. This relies on the list
    // only growing between the two snapshots.
    for (std::size_t i = before.effects; i < t.w.effects.size(); ++i)
        if (std::holds_alternative<GroceryOpenLineSheet>(t.w.effects[i])) out << QStringLiteral("lineSheet");
    // Unlike the other checks this one does not look at the snapshot: any open question counts, so
    // none may be open before the key is pressed.
    if (!openQuestions(*t.window).isEmpty()) out << QStringLiteral("deleteQuestion");
    // The selection is compared by index, not by product. When a new line enters at the front and
    // the index stays 0, nothing is reported, although another product is now selected.
    if (after.selected != before.selected) out << QStringLiteral("selection");
    if (after.lines != before.lines) out << QStringLiteral("lines");
    // The new text follows the colon, so "search:1" means the field now holds 1 and a bare
    // "search:" means it has become empty.
    if (after.search != before.search) out << QStringLiteral("search:") + after.search;
    if (after.client != before.client) out << QStringLiteral("client:") + after.client;
    if (after.discount != before.discount) out << QStringLiteral("discount:") + after.discount;
    return out;
}

// With nothing, the focus is taken from whichever widget holds it; with sheetField, it goes to a
// line edit inside a modal sheet over the window.
enum class Focus { nothing, search, sheetField };

// Key x page x focus x covered -> who acted. A sheet someone else opened takes the keys by holding
// the focus; the main window's layer and the page's own dialogs by covering the page.
TEST(QuickSalePageKeys, eachKeyReachesOnlyItsHandlerAndNothingActsBehindASheet) {
    using P = QuickSaleLeftPage;
    // One row of the table: the key, the situation it is pressed in, and the names handlersOf must
    // return. The what text goes into the trace, so a failure says which row broke.
    struct Case {
        const char* what;
        int key;
        P page;
        Focus focus;
        // True puts an extra widget into the window's layer stream, which stands for something
        // covering the page without taking the focus.
        bool layer;
        QString searchBefore;
        // An empty list is a real expectation: the key must leave no trace in anything that seen
        // and openQuestions look at.
        QStringList handlers;
    };
    // Rows for the same key differ in as little as possible, so a failure points at the condition
    // that matters. Delete, for example, asks its question on an empty search but not on "12".
    // There the text stays as it is too, because setText leaves the cursor at the end and nothing
    // stands to the right of it; Backspace in the same place turns "12" into "1".
    const std::vector<Case> cases{
        {"Backspace over the cart asks to delete", Qt::Key_Backspace, P::products, Focus::nothing, false, {}, {"deleteQuestion"}},
        {"Backspace in a sheet's field edits only the field", Qt::Key_Backspace, P::products, Focus::sheetField, false, {}, {}},
        {"Backspace under a layer does nothing", Qt::Key_Backspace, P::products, Focus::nothing, true, {}, {}},
        {"Backspace in the search edits the search", Qt::Key_Backspace, P::products, Focus::search, false, "12", {"search:1"}},
        {"Backspace on the search's last character edits only the search", Qt::Key_Backspace, P::products, Focus::search, false, "1",
         {"search:"}},
        {"Delete in the empty search, as a scan leaves it, asks to delete", Qt::Key_Delete, P::products, Focus::search, false, {},
         {"deleteQuestion"}},
        {"Delete in the search with text asks nothing", Qt::Key_Delete, P::products, Focus::search, false, "12", {}},
        {"Enter with a code scans it", Qt::Key_Return, P::products, Focus::search, false, "460b", {"barcode", "lines", "search:"}},
        {"Enter on an empty search opens the line", Qt::Key_Return, P::products, Focus::search, false, {}, {"lineSheet"}},
        {"Enter in a sheet's field is the sheet's", Qt::Key_Return, P::products, Focus::sheetField, false, "460b", {}},
        {"Enter on the client page scans nothing", Qt::Key_Return, P::client, Focus::nothing, false, "460b", {}},
        {"arrows move the selection", Qt::Key_Down, P::products, Focus::nothing, false, {}, {"selection"}},
        {"arrows behind a sheet stay", Qt::Key_Down, P::products, Focus::sheetField, false, {}, {}},
        {"a digit starts a code", Qt::Key_7, P::products, Focus::nothing, false, {}, {"search:7"}},
        {"a digit into a sheet is not the search's", Qt::Key_7, P::products, Focus::sheetField, false, {}, {}},
        {"a letter goes to the client field", Qt::Key_A, P::client, Focus::nothing, false, {}, {"client:A"}},
        {"a letter on the discount page does nothing", Qt::Key_A, P::chequeDiscount, Focus::nothing, false, {}, {}},
        {"a digit goes to the discount field", Qt::Key_5, P::chequeDiscount, Focus::nothing, false, {}, {"discount:5"}},
        {"Backspace on the discount page asks nothing", Qt::Key_Backspace, P::chequeDiscount, Focus::nothing, false, {}, {}},
        {"F1 adds the first favourite", Qt::Key_F1, P::products, Focus::nothing, false, {}, {"lines"}},
        {"F1 under a layer adds nothing", Qt::Key_F1, P::products, Focus::nothing, true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each row keeps the cart, the effects and any open question of one key
        // away from the next.
        QuickSalePageWorld t;
        GroceryFavorite tile;
        tile.entityId = QStringLiteral("fav");
        tile.product = scanned("fav", 9);
        t.w.favourites.stored = {tile};
        // The stored and the server list are the same, so the tiles come out alike whichever of
        // them the load event ends up showing.
        t.w.favourites.server = t.w.favourites.stored;
        t.w.lookups.byBarcode[QStringLiteral("460b")] = {scanned("b", 5)};
        t.w.open();
        t.w.favouritesBloc->add(GroceryLoadFavouritesEvent{});
        // Two lines are needed for the arrow rows: with one line Down would have nowhere to go and
        // the selection could not change.
        t.w.addProduct(scanned("a", 5));
        t.w.addProduct(scanned("c", 5));
        QuickSalePage& page = t.open();
        page.showLeftPage(c.page);
        // The text is set before the snapshot, so it does not count as something the key did.
        t.search().setText(c.searchBefore);
        t.settle();
        QLineEdit* sheetField = nullptr;
        if (c.focus == Focus::search) t.search().setFocus();
        // The opened page may have given the focus to one of its widgets; left there, that widget
        // would get the key first and the row would test something else.
        if (c.focus == Focus::nothing && QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
        if (c.focus == Focus::sheetField) {
            // The field starts with two characters so that one Backspace leaves a visible result,
            // "a", rather than an empty field.
            sheetField = new QLineEdit(QStringLiteral("ab"));
            // Run detached because the test must go on to press keys while the sheet is open.
            startDetached(sheetShown(t.window.get(), sheetField), QStringLiteral("test sheet"));
            waitForSlides(*t.window);
            sheetField->setFocus();
        }
        // The widget is a child of the window, which deletes it in the end; the QPointer turns
        // null at that moment instead of dangling.
        if (c.layer) t.layerStream.add(QPointer<QWidget>(new QWidget(t.window.get())));
        t.settle();
        // Taken only after settling, so that the loaded favourites, the added products and the
        // opened sheet are not credited to the key.
        const Seen before = seen(t);
        t.press(c.key);
        // Compared as std::string so that a failure prints both lists as readable text.
        EXPECT_EQ(handlersOf(t, before).join(u',').toStdString(), c.handlers.join(u',').toStdString());
        // handlersOf does not look at the sheet's own field, so this shows that Backspace was not
        // merely swallowed: "ab" must have become "a".
        if (sheetField && c.key == Qt::Key_Backspace) {
            EXPECT_EQ(sheetField->text(), QStringLiteral("a"));
        }
        // Questions still open are closed and their coroutines allowed to finish before the world
        // goes out of scope at the end of this turn.
        for (auto* q : openQuestions(*t.window)) closeDialogOf(q, 0);
        t.settle();
    }
}

// The quick sale's keys table of README.md, read from the README itself: each row's keys, pressed
// on the real page, do what the row says.
TEST(ReadmeKeys, theQuickSaleDoesWhatTheReadmesTableSays) {
    // Two favourites, two lines (a, c) in the cart, the code 460b known; nothing holds the focus.
    struct Sale {
        // Declared as the only member, so the constructor below can use the complete world and
        // everything in it goes away with the Sale.
        QuickSalePageWorld t;
        Sale() {
            for (const char* id : {"f1", "f2"}) {
                GroceryFavorite f;
                f.entityId = QString::fromLatin1(id);
                f.product = scanned(id, 9);
                // The order of insertion is the order of the tiles: f1 answers to F1 and f2 to F2.
                t.w.favourites.stored.push_back(f);
            }
            t.w.favourites.server = t.w.favourites.stored;
            t.w.lookups.byBarcode[QStringLiteral("460b")] = {scanned("b", 5)};
            t.w.open();
            t.w.favouritesBloc->add(GroceryLoadFavouritesEvent{});
            t.w.addProduct(scanned("a", 5));
            t.w.addProduct(scanned("c", 5));
            t.open();
            if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
            t.settle();
        }
        [[nodiscard]] std::size_t lines() const { return t.w.active().items.size(); }
        // Gives the product id under the selection, or an empty string when the index is negative,
        // lies past the last line, or the line has no id. Tests compare ids because an index can
        // stay the same while the line under it changes.
        [[nodiscard]] QString selectedId() const {
            const int i = t.w.state().selectedItemIndex;
            return i >= 0 && i < static_cast<int>(lines()) ? t.w.active().items[static_cast<std::size_t>(i)].id.value_or(QString()) : QString();
        }
    };
    // Each row pairs the words of the README with a lambda that tries them out. The lambdas
    // capture nothing and build their own Sale, so the rows can run in any order. A failed ASSERT
    // returns from its lambda only.
    const std::vector<ReadmeKeyCheck> checks{
        {"F1 to F12", "the favourite tiles",
         [] {
             Sale sale;
             // F2 comes before F1 to show that a key picks its tile by number and does not simply
             // take the next one.
             sale.t.press(Qt::Key_F2);
             EXPECT_DOUBLE_EQ(quantityOf(sale.t.w.active(), QStringLiteral("f2")), 1);
             sale.t.press(Qt::Key_F1);
             EXPECT_DOUBLE_EQ(quantityOf(sale.t.w.active(), QStringLiteral("f1")), 1);
             sale.t.press(Qt::Key_F12);  // no twelfth tile
             // Two lines from the start plus f2 and f1 make four; F12 must not have added a fifth.
             EXPECT_EQ(sale.lines(), 4U);
         }},
        {"arrow up, arrow down", "the cart line",
         [] {
             Sale sale;
             const QString first = sale.selectedId();
             sale.t.press(Qt::Key_Down);
             EXPECT_NE(sale.selectedId(), first);
             // An id that merely differs could also be the empty string of a selection that ran
             // off the list, so that is ruled out separately.
             EXPECT_FALSE(sale.selectedId().isEmpty());
             sale.t.press(Qt::Key_Up);
             EXPECT_EQ(sale.selectedId(), first);
         }},
        {"arrow right, arrow left", "its quantity",
         [] {
             Sale sale;
             const QString line = sale.selectedId();
             ASSERT_FALSE(line.isEmpty());
             sale.t.press(Qt::Key_Right);
             // The line starts with one piece: Right makes it 2, and Left has to bring it back to
             // 1 without removing the line.
             EXPECT_DOUBLE_EQ(quantityOf(sale.t.w.active(), line), 2);
             sale.t.press(Qt::Key_Left);
             EXPECT_DOUBLE_EQ(quantityOf(sale.t.w.active(), line), 1);
         }},
        {"Delete, Backspace", "deletes the line, after asking (also right after a scan, the search field empty)",
         [] {
             // Four runs, each key with and without a scan before it. After a scan the focus stays
             // in the empty search field, where the key could be taken for text editing and never
             // reach the cart.
             for (const int key : {Qt::Key_Delete, Qt::Key_Backspace}) {
                 for (const bool afterScan : {false, true}) {
                     SCOPED_TRACE(std::string(key == Qt::Key_Delete ? "Delete" : "Backspace") + (afterScan ? ", after a scan" : ""));
                     Sale sale;
                     if (afterScan) {
                         sale.t.search().setFocus();
                         sale.t.search().setText(QStringLiteral("460b"));
                         sale.t.press(Qt::Key_Return);
                         // The scanned b joins a and c, which makes three lines.
                         ASSERT_EQ(sale.lines(), 3U);
                         // Checks the situation this run is about. With text left in the field, or
                         // the focus elsewhere, the key would take a path that the run without a
                         // scan or another test covers already.
                         ASSERT_TRUE(sale.t.search().hasFocus() && sale.t.search().text().isEmpty());
                     }
                     const std::size_t before = sale.lines();
                     const QString line = sale.selectedId();
                     sale.t.press(key);
                     const auto questions = openQuestions(*sale.t.window);
                     // This has to stop the lambda, because questions.front() below needs a
                     // question to exist.
                     ASSERT_EQ(questions.size(), 1) << "deleted without asking";
                     // The line must still be there while the question is open; the count falls
                     // only after the answer.
                     EXPECT_EQ(sale.lines(), before);
                     // The key goes straight to the question's sheet, not through the page's key
                     // handling, so it cannot be read as a scan.
                     QTest::keyClick(questions.front(), Qt::Key_Return);  // yes
                     sale.t.settle();
                     EXPECT_EQ(sale.lines(), before - 1);
                     // quantityOf is expected to return -1 for a product without a line. The id is
                     // checked as well as the count, since removing a different line would also
                     // lower the count by one.
                     EXPECT_DOUBLE_EQ(quantityOf(sale.t.w.active(), line), -1) << "the line is still there";
                 }
             }
         }},
        {"Enter", "scans the search text; on an empty field it opens the line's sheet",
         [] {
             Sale sale;
             sale.t.search().setFocus();
             sale.t.search().setText(QStringLiteral("460b"));
             Seen before = seen(sale.t);
             sale.t.press(Qt::Key_Return);
             EXPECT_EQ(handlersOf(sale.t, before).join(u',').toStdString(), "barcode,lines,search:");
             // A new snapshot is needed here; with the old one the lookup and the line of the
             // first Enter would be reported again. The second Enter finds the field empty only
             // because the first one cleared it.
             before = seen(sale.t);
             sale.t.press(Qt::Key_Return);
             EXPECT_EQ(handlersOf(sale.t, before).join(u',').toStdString(), "lineSheet");
         }},
        {"Escape", "leaves the search field",
         [] {
             Sale sale;
             sale.t.search().setFocus();
             sale.t.settle();
             // Without this the final check would also pass if the field had never held the focus.
             ASSERT_TRUE(sale.t.search().hasFocus());
             sale.t.press(Qt::Key_Escape);
             EXPECT_FALSE(sale.t.search().hasFocus());
         }},
        {"a letter or a digit", "typed anywhere, goes to the search field",
         [] {
             Sale sale;
             sale.t.press(Qt::Key_7);
             EXPECT_EQ(sale.t.search().text(), QStringLiteral("7"));
             EXPECT_TRUE(sale.t.search().hasFocus());
             // The focus is taken away again so that the letter, like the digit, starts from a
             // page where no field holds it. The result "7A" shows that typing adds to the text
             // that is already there.
             sale.t.search().clearFocus();
             sale.t.settle();
             sale.t.press(Qt::Key_A);
             EXPECT_EQ(sale.t.search().text(), QStringLiteral("7A"));
         }},
    };
    runReadmeKeyTable(QStringLiteral("In the quick sale"), checks);
}

// A scanner types its digits and Enter as fast as it can, with the focus anywhere on the page: the
// code reaches the cart whole, once, and the field is empty for the next one; F3 then adds the
// third favourite and the arrows move the selection.
TEST(QuickSalePageKeys, aScannedCodeReachesTheCartWholeAndOnce) {
    // The cart starts empty here, so the number of lines tells directly whether the code arrived
    // once, twice or in pieces.
    QuickSalePageWorld t;
    for (const char* id : {"f1", "f2", "f3"}) {
        GroceryFavorite f;
        f.entityId = QString::fromLatin1(id);
        f.product = scanned(id, 9);
        t.w.favourites.stored.push_back(f);
    }
    t.w.favourites.server = t.w.favourites.stored;
    t.w.lookups.byBarcode[QStringLiteral("4780012345678")] = {scanned("milk", 5)};
    t.w.open();
    t.w.favouritesBloc->add(GroceryLoadFavouritesEvent{});
    t.open();
    if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
    for (const QChar digit : QStringLiteral("4780012345678")) {
        // Looked up again for every digit, because an earlier digit may have moved the focus into
        // the search field, and a real keyboard follows the focus.
        QWidget* focus = QApplication::focusWidget();
        // Qt numbers its digit keys in sequence, so Key_0 plus the digit's value is the right key:
        // the character 7 gives Key_7.
        const int key = Qt::Key_0 + digit.digitValue();
        QTest::keyClick(focus ? focus : t.window.get(), static_cast<Qt::Key>(key));
        // Every digit goes out twice, as a Qt key event to the focused widget and through the key
        // stream. It must still appear in the code only once, or the lookup of the thirteen digits
        // would find nothing.
        t.keyStream.add(key);  // no settling between keys: scanner speed
    }
    t.press(Qt::Key_Return);
    EXPECT_EQ(t.w.lookups.barcodeLookups, 1);
    EXPECT_EQ(t.search().text(), QString());
    ASSERT_EQ(t.w.active().items.size(), 1U);
    EXPECT_EQ(t.w.active().items[0].id, QStringLiteral("milk"));
    t.press(Qt::Key_F3);
    ASSERT_EQ(t.w.active().items.size(), 2U);
    // The newest line stands first, so f3 pushes the milk to index 1.
    EXPECT_EQ(t.w.active().items[0].id, QStringLiteral("f3"));
    const int before = t.w.state().selectedItemIndex;
    t.press(Qt::Key_Down);
    EXPECT_NE(t.w.state().selectedItemIndex, before);
}

// Tests the routing function by itself first: the text of the key, the open page and the content
// of the search field decide the action and the field it goes to. One case then goes through the
// page itself.
TEST(QuickSalePageKeys, theOnScreenKeyboardScansOnlyWhatWasTyped) {
    using A = QuickSaleScreenKeyAction;
    using P = QuickSaleLeftPage;
    struct Case {
        QString text;
        P page;
        QString search;
        A action;
        QuickSaleField target;
    };
    // A newline is the keyboard's Enter and "\b" its Backspace. A search text of spaces alone
    // counts as empty. Enter submits the barcode even from the client page, while the notes page
    // takes whatever is typed, including an Enter with 460 waiting in the search.
    const std::vector<Case> cases{
        {"\n", P::products, "", A::ignore, QuickSaleField::search},
        {"\n", P::products, "  ", A::ignore, QuickSaleField::search},
        {"\n", P::products, "460", A::submitBarcode, QuickSaleField::search},
        {"\n", P::client, "460", A::submitBarcode, QuickSaleField::search},
        {"\b", P::client, "460", A::backspace, QuickSaleField::client},
        {"7", P::chequeDiscount, "", A::append, QuickSaleField::discount},
        {"7", P::notes, "", A::toNotes, QuickSaleField::search},
        {"\n", P::notes, "460", A::toNotes, QuickSaleField::search},
    };
    for (const auto& c : cases) {
        const auto routed = routeQuickSaleScreenKey(c.text, c.page, c.search);
        EXPECT_EQ(routed.action, c.action) << c.text.toStdString() << " on page " << static_cast<int>(c.page);
        EXPECT_EQ(routed.target, c.target) << c.text.toStdString();
    }
    // Through the page: the keyboard's Enter on an empty field changes nothing in the cart.
    QuickSalePageWorld t;
    // A product is planted under the empty code on purpose: if Enter did start a lookup without
    // any text, it would find something and the cart would grow.
    t.w.lookups.byBarcode[QString()] = {scanned("nobarcode", 5)};
    t.open();
    const std::size_t lines = t.w.active().items.size();
    t.page->screenKey(QStringLiteral("\n"));
    t.settle();
    EXPECT_EQ(t.w.active().items.size(), lines);
    EXPECT_EQ(t.w.lookups.barcodeLookups, 0);
}

// The stock notice clears the line's error mark a second later, and does nothing once the page
// has gone.
TEST(QuickSalePageEffects, theStockErrorMarkClearsAfterASecondOnlyWhileThePageLives) {
    // Runs the same steps with the page open and with the page closed before the second is over;
    // only the fate of the mark differs.
    for (const bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "page closed" : "page open");
        // Created before the world and therefore destroyed after it, so the virtual clock is in
        // place for as long as the world's timers may use it.
        VirtualTime time;
        QuickSalePageWorld t;
        GroceryFavorite tile;
        tile.entityId = QStringLiteral("milk");
        // A stock of one piece: the first F1 takes it and the second asks for more than there is,
        // which sets the error mark.
        tile.product = scanned("milk", 1);
        t.w.favourites.stored = {tile};
        t.w.favourites.server = t.w.favourites.stored;
        t.w.open();
        t.w.favouritesBloc->add(GroceryLoadFavouritesEvent{});
        t.open();
        t.press(Qt::Key_F1);
        t.press(Qt::Key_F1);  // nothing left of it
        ASSERT_TRUE(t.w.state().quantityErrorProducts.contains(QStringLiteral("milk")));
        if (closeFirst) t.close();
        time.advance(std::chrono::milliseconds(1000));
        // Settles the sale rather than the page, since in the second run the page is already
        // closed.
        t.w.settle();
        // The expected value is closeFirst itself: an open page has removed the mark, and a closed
        // one must have left it in place.
        EXPECT_EQ(t.w.state().quantityErrorProducts.contains(QStringLiteral("milk")), closeFirst);
    }
}

// Paying writes the active cheque and hands its own order on; once paid, that cheque closes and is
// printed, even when the cashier moved to another cheque meanwhile.
TEST(QuickSalePagePayment, thePaidChequeIsClosedAndPrintedWhicheverIsActiveThen) {
    QuickSalePageWorld t;
    PaymentTypeEntity cash;
    cash.id = QStringLiteral("cash");
    cash.name = QStringLiteral("Cash");
    cash.isCashPaymentType = true;
    cash.isActive = true;
    t.w.references.types = {cash};
    // Shared between the test and the waiting payment, so the test can decide later how and when
    // the payment ends.
    auto answer = std::make_shared<PaymentOutcome>();
    auto answered = std::make_shared<bool>(false);
    // Stands for the payment window: it records the order it was given, then checks every 5 ms
    // whether the test has released the answer. Until then the page is in the middle of a payment.
    t.host.pay = [&t, answer, answered](QWidget*, TillPaymentOrder payment, TillSaleContext) -> QCoro::Task<PaymentOutcome> {
        t.payments.push_back(payment);
        // A coroutine lambda's captures live in the lambda object, not in the coroutine's frame.
        // These local copies keep both values alive across the waits even if t.host.pay is
        // replaced or destroyed.
        auto done = answered;
        auto result = answer;
        while (!*done) co_await TimerSource::instance().sleepFor(std::chrono::milliseconds(5));
        co_return *result;
    };
    t.w.open();
    t.w.bloc->add(GroceryGetPaymentTypesEvent{QStringLiteral("cashbox-A")});
    t.w.addProduct(scanned("a", 5), 2);
    const QString paid = t.w.active().chequeId;
    // The second cheque gets a line of its own, so that it would show if the wrong cheque were
    // paid, printed or closed.
    t.w.bloc->add(GroceryCreateChequeEvent{});
    t.w.settle();
    t.w.addProduct(scanned("b", 5));
    t.w.bloc->add(GrocerySwitchChequeEvent{0});
    t.open();
    ASSERT_EQ(t.w.active().chequeId, paid);
    press(t.page->cart()->payButton());
    ASSERT_TRUE(waitUntil([&] { return !t.payments.empty(); }));
    const TillPaymentOrder& p = t.payments.front();
    EXPECT_EQ(p.order.orderId, paid);
    // Covers the two pieces of a only; b lies on the other cheque and must not be part of this
    // payment.
    EXPECT_DOUBLE_EQ(p.subtotal, 2000);
    ASSERT_TRUE(p.preselectedType.has_value());
    EXPECT_EQ(p.preselectedType->id, QStringLiteral("cash"));
    EXPECT_DOUBLE_EQ(p.preselectedAmount, 2000);

    t.w.bloc->add(GrocerySwitchChequeEvent{1});  // the cashier looks at the other cheque meanwhile
    t.settle();
    *answer = PaymentOutcome::paid();
    *answered = true;
    ASSERT_TRUE(waitUntil([&] { return !t.receipts.printed().empty(); }));
    t.settle();
    // The whole list is compared, so a second print of the same cheque or a print of the other one
    // fails as well.
    EXPECT_EQ(t.receipts.printed(), std::vector<QString>{paid});
    ASSERT_EQ(t.w.state().cheques.size(), 1U);
    EXPECT_NE(t.w.state().cheques[0].chequeId, paid) << "the other cheque stays open";
    EXPECT_EQ(t.w.state().cheques[0].items.size(), 1U);
}

// A parked cheque is printed and closed by its id, not whichever cheque is active when the notice
// comes.
TEST(QuickSalePageEffects, aPostponedChequeIsPrintedAndClosedByItsId) {
    QuickSalePageWorld t;
    t.w.open();
    t.w.addProduct(scanned("a", 5));
    const QString parked = t.w.active().chequeId;
    t.w.bloc->add(GroceryCreateChequeEvent{});
    t.w.settle();
    t.w.addProduct(scanned("b", 5));
    t.w.bloc->add(GrocerySwitchChequeEvent{0});
    t.open();
    // The postpone event acts on the active cheque, which is the first one here. The switch below
    // follows without settling, so the page learns of the parked cheque when the second one may
    // already be active.
    t.w.bloc->add(GroceryPostponeEvent{QString(), QString(), QStringLiteral("cashbox-A"), QStringLiteral("Till 1"), true});
    t.w.bloc->add(GrocerySwitchChequeEvent{1});  // before the page hears of it
    t.settle();
    ASSERT_TRUE(waitUntil([&] { return !t.receipts.printed().empty(); }));
    EXPECT_EQ(t.receipts.printed(), std::vector<QString>{parked});
    // Must stop the test on failure, because the next line reads the first element.
    ASSERT_EQ(t.w.state().cheques.size(), 1U);
    EXPECT_NE(t.w.state().cheques[0].chequeId, parked);
}

// Closing the cash shift keeps the open cheques: each one with lines is written into its order
// row (where it lists among the drafts) before the shift closes, and the cashier is told.
TEST(QuickSalePageMenu, closingTheShiftKeepsEveryChequeWithLinesFirst) {
    QuickSalePageWorld t;
    std::map<QString, std::size_t> linesWhenClosing;
    // Copies the number of lines in each order row at the moment the shift closes. Rows written
    // only afterwards would be missing from the copy, which is how the test proves the order of
    // the two steps.
    t.host.closeShift = [&t, &linesWhenClosing](QWidget*) -> QCoro::Task<bool> {
        for (const auto& [id, row] : t.w.orders.rows) linesWhenClosing[id] = row.lines.size();
        co_return true;
    };
    t.w.open();
    t.w.addProduct(scanned("a", 5), 2);
    t.w.addProduct(scanned("b", 5));
    const QString first = t.w.active().chequeId;
    t.w.bloc->add(GroceryCreateChequeEvent{});
    t.w.settle();
    t.w.addProduct(scanned("c", 5));
    const QString second = t.w.active().chequeId;
    t.w.bloc->add(GroceryCreateChequeEvent{});
    t.w.settle();
    const QString empty = t.w.active().chequeId;
    t.open();
    t.page->showLeftPage(QuickSaleLeftPage::actions);
    t.settle();
    auto* close = t.page->findChild<MenuTile*>(QStringLiteral("grocery_action_close_shift"));
    ASSERT_NE(close, nullptr);
    press(close);
    // The map is filled inside the callback, so this waits for the shift to close; if no row had
    // been written by then, it would stay empty and the wait would fail.
    ASSERT_TRUE(waitUntil([&] { return !linesWhenClosing.empty(); }));
    // Two lines, a and b; the two pieces of a are still one line.
    EXPECT_EQ(linesWhenClosing[first], 2U);
    EXPECT_EQ(linesWhenClosing[second], 1U);
    // Reading a missing id from the map yields 0, so a cheque without a row and a row without
    // lines both satisfy this.
    EXPECT_EQ(linesWhenClosing[empty], 0U) << "an empty cheque has nothing to keep";
    QStringList told;
    for (auto* bar : t.window->findChildren<AppFlashBar*>()) told << bar->message();
    // The message counts only the cheques that were kept: two of the three, as the last one is
    // empty.
    EXPECT_TRUE(told.contains(Localization::text(QStringLiteral("GROCERY_CHEQUES_KEPT_AS_DRAFTS"), {{QStringLiteral("count"), QStringLiteral("2")}})))
        << told.join(u'|').toStdString();
}

// A second cheque opened on the page is there again, with its tab, when the page comes back.
TEST(QuickSalePageRestart, aSecondChequeTabSurvivesARestartOfThePage) {
    QuickSalePageWorld t;
    t.w.open();
    t.w.addProduct(scanned("a", 5));
    t.open();
    press(t.page->findChild<CustomButton*>(QStringLiteral("grocery_new_cheque")));
    t.settle();
    // Goes to the cheque that the button has just created, which leaves one line on each of the
    // two.
    t.w.addProduct(scanned("b", 5));
    t.settle();
    ASSERT_EQ(t.page->cart()->tabButtons().size(), 2);
    // The page is taken down first, then the sale is restarted and opened, and only then does a
    // new page appear, so its tabs can come only from what the sale had kept.
    t.close();
    t.w.restart();
    t.w.open();
    t.open();
    EXPECT_EQ(t.page->cart()->tabButtons().size(), 2);
    ASSERT_EQ(t.w.state().cheques.size(), 2U);
    EXPECT_EQ(t.w.state().cheques[1].items.size(), 1U);
}

// The client rule looks at the type alone, while the discount rule takes the whole cheque because
// lines matter to it: a return without lines refuses a cheque discount, and the same return with
// one line allows it.
TEST(QuickSalePageSections, whatACheckTypeAllowsOfClientsAndChequeDiscounts) {
    struct Case {
        ChequeSaleType type;
        bool lines;
        QString client, discount;  // the refusal, "" when allowed
    };
    const std::vector<Case> cases{
        {ChequeSaleType::sale, false, "", ""},
        {ChequeSaleType::postponeSale, true, "GROCERY_POSTPONED_CLIENT_CHANGE_UNAVAILABLE", "GROCERY_POSTPONED_DISCOUNT_CHANGE_UNAVAILABLE"},
        {ChequeSaleType::returnSale, false, "GROCERY_RETURN_CLIENT_CHANGE_UNAVAILABLE", "GROCERY_RETURN_DISCOUNT_CHANGE_UNAVAILABLE"},
        {ChequeSaleType::returnSale, true, "GROCERY_RETURN_CLIENT_CHANGE_UNAVAILABLE", ""},
        {ChequeSaleType::exchange, true, "GROCERY_RETURN_CLIENT_CHANGE_UNAVAILABLE", ""},
    };
    for (const auto& c : cases) {
        GroceryChequeEntity cheque;
        cheque.saleType = c.type;
        if (c.lines) cheque.items.push_back(grocery_stock::toCartLine(goods("x", 1), 1, 1, false));
        // No refusal comes back as an empty optional, which value_or turns into the empty text
        // used in the table.
        EXPECT_EQ(clientChoiceRefusal(c.type).value_or(QString()), c.client) << enumName(c.type);
        EXPECT_EQ(chequeDiscountRefusal(cheque).value_or(QString()), c.discount) << enumName(c.type) << c.lines;
    }
}

// Typing in the client section searches; a found customer tapped joins the cheque.
TEST(QuickSalePageSections, aFoundClientJoinsTheCheque) {
    QuickSalePageWorld t;
    CustomerEntity aziza;
    aziza.id = QStringLiteral("c1");
    aziza.firstName = QStringLiteral("Aziza");
    t.w.lookups.clients = {aziza};
    t.w.open();
    t.open();
    press(t.page->findChild<CustomButton*>(QStringLiteral("grocery_section_client")));
    ASSERT_EQ(t.page->leftPage(), QuickSaleLeftPage::client);
    t.press(Qt::Key_A);  // the hardware key goes into the client field
    t.press(Qt::Key_Z);
    // The search answers some time after the typing, so the test waits for the results for up to 3
    // seconds instead of settling once.
    ASSERT_TRUE(waitUntil([&] { return !t.w.clientBloc->state().clientSearchResults.empty(); }, 3000));
    t.settle();
    auto* results = t.page->findChild<QWidget*>(QStringLiteral("grocery_client_results"));
    ASSERT_NE(results, nullptr);
    auto rows = results->findChildren<QWidget*>(QStringLiteral("grocery_client_result"));
    ASSERT_EQ(rows.size(), 1);
    press(rows.front());
    t.settle();
    EXPECT_EQ(t.w.active().customer.id, QStringLiteral("c1"));
    // Choosing a client also leads back to the products, so the cashier can go on scanning without
    // closing the section.
    EXPECT_EQ(t.page->leftPage(), QuickSaleLeftPage::products);
}

}  // namespace
}  // namespace marvo::test::quick_sale_page_test
