/*
 * Checks a product description on its way between stored HTML, a list of formatted lines and the
 * rich-text editor. One table of stored snippets is run twice, first through the parser and writer
 * alone, then through the editor widget, so a snippet has to survive both paths. Other tests feed
 * in foreign markup, look at the parsed lines themselves, and drive the toolbar with key presses
 * and clicks, reading the HTML back after the steps. A description without text is expected as an
 * empty optional, not as an empty string. The toolbar test is one long session: its steps build on
 * the text and caret left by the step before, so their order matters.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "core/services/localization/localization.h"
#include "features/product_card/domain/description_html.h"
#include "features/product_card/presentation/create/description_editor.h"
#include "shared/presentation/buttons/custom_button.h"
#include "support/run_sync.h"

namespace marvo::test::description_test {
namespace {

using namespace product_card;

// Decodes as UTF-8, which the Cyrillic case in the table needs to compare equal after the round
// trip.
QString s(const char* text) { return QString::fromUtf8(text); }

// Stored HTML that the editor writes comes back unchanged: one case per toolbar format and the
// ways they meet.
struct RoundTrip {
    // Printed when a case fails, to tell which row of the table broke.
    const char* what;
    // Both the input and the expected output, so it must be written exactly as the writer spells
    // it: `<br/>` with the slash, quotes in text as `&quot;`, and plain neighbouring lines joined
    // in one `<p>`. An equivalent spelling would fail although it means the same.
    const char* html;
};
// Shared by the parser test and the editor test below; a row added here must hold for both.
const RoundTrip roundTrips[] = {
    {"one paragraph", "<p>Loose leaf</p>"},
    {"plain lines share one paragraph", "<p>Loose leaf<br/>100 g<br/>Sri Lanka</p>"},
    {"an empty line stands alone", "<p>Loose leaf</p><p><br/></p><p>100 g</p>"},
    {"heading 1", "<h1>Green tea</h1>"},
    {"heading 2 lines merged", "<h2>Green tea<br/>Ahmad</h2>"},
    {"heading 3 then a paragraph", "<h3>Origin</h3><p>Sri Lanka</p>"},
    {"headings of two levels stay apart", "<h1>Tea</h1><h2>Green</h2>"},
    {"bold", "<p>Keep <strong>dry</strong></p>"},
    {"italic", "<p><em>Loose</em> leaf</p>"},
    {"underline", "<p><u>Fresh</u></p>"},
    {"all three on one word", "<p><strong><em><u>Best</u></em></strong> before</p>"},
    {"bold in a heading", "<h2><strong>Sale</strong> now</h2>"},
    {"bullet list", "<ul><li>Green</li><li>Black</li></ul>"},
    {"ordered list", "<ol><li>Boil</li><li>Steep 3 min</li></ol>"},
    {"a bullet run then an ordered run", "<ul><li>Green</li></ul><ol><li>Boil</li></ol>"},
    {"a list between paragraphs", "<p>Kinds:</p><ul><li>Green</li></ul><p>Enjoy</p>"},
    {"an empty list item", "<ul><li>Green</li><li><br/></li><li>Black</li></ul>"},
    {"left", "<p class=\"ql-align-left\">Left</p>"},
    {"centre", "<p class=\"ql-align-center\">Centre</p>"},
    {"right", "<p class=\"ql-align-right\">Right</p>"},
    {"justify", "<p class=\"ql-align-justify\">Both sides</p>"},
    {"aligned lines stay apart", "<p class=\"ql-align-center\">One</p><p class=\"ql-align-center\">Two</p>"},
    {"an aligned line between plain ones", "<p>a</p><p class=\"ql-align-right\">b</p><p>c</p>"},
    {"a bold word on a centred line", "<p class=\"ql-align-center\">Only <strong>today</strong></p>"},
    {"an aligned heading", "<h1 class=\"ql-align-center\">Tea</h1>"},
    {"an aligned list item", "<ol><li class=\"ql-align-right\">Boil</li></ol>"},
    {"escaped text", "<p>5 &lt; 7 &amp; &quot;tea&quot; &gt; coffee</p>"},
    {"spaces kept inside", "<p>a  b</p>"},
    {"letters of any script", "<p>Зелёный чай, <em>100 г</em></p>"},
};

TEST(ProductDescriptionHtml, whatTheEditorWritesComesBackUnchanged) {
    for (const auto& c : roundTrips) {
        const DescriptionDocument doc = descriptionFromHtml(s(c.html));
        // Compared as an optional, so a description wrongly judged empty fails here instead of
        // being unwrapped.
        EXPECT_EQ(htmlFromDescription(doc), std::optional(s(c.html))) << c.what;
    }
}

// Other HTML is read for its text; nothing unsafe or foreign is kept.
TEST(ProductDescriptionHtml, foreignAndUnsafeMarkupIsReadForItsTextOnly) {
    const struct {
        const char* what;
        const char* html;
        // The HTML expected after reading and writing again; `std::nullopt` where no text is left,
        // as with a lone image or a heading around an empty `<strong>`.
        std::optional<QString> written;
    } cases[] = {
        {"a script with its content", "<p>Tea<script>alert(1)</script> leaf</p>", s("<p>Tea leaf</p>")},
        {"a script in capitals", "<SCRIPT type=x>alert(1)</SCRIPT><p>Tea</p>", s("<p>Tea</p>")},
        {"a style sheet", "<style>p { color: red }</style><p>Tea</p>", s("<p>Tea</p>")},
        {"an event handler", "<p onclick=\"steal()\" class=\"ql-align-right\">Tea</p>", s("<p class=\"ql-align-right\">Tea</p>")},
        {"a javascript link", "<p><a href=\"javascript:alert(1)\">Tea</a></p>", s("<p>Tea</p>")},
        {"an image that calls out", "<p>Tea<img src=\"http://evil/x.png\" onerror=\"alert(1)\"></p>", s("<p>Tea</p>")},
        {"only an image", "<img src=x onerror=alert(1)>", std::nullopt},
        {"an iframe", "<iframe src=\"http://evil\">x</iframe><p>Tea</p>", s("<p>Tea</p>")},
        {"a comment", "<p>Te<!-- <script>x</script> -->a</p>", s("<p>Tea</p>")},
        {"an unknown alignment", "<p class=\"ql-align-sideways\">Tea</p>", s("<p>Tea</p>")},
        {"b and i for strong and em", "<p><b>Tea</b> <i>leaf</i></p>", s("<p><strong>Tea</strong> <em>leaf</em></p>")},
        {"spans and fonts", "<p><span style=\"color:red\"><font face=x>Tea</font></span></p>", s("<p>Tea</p>")},
        {"a deep heading as a paragraph", "<h5>Tea</h5>", s("<p>Tea</p>")},
        {"loose text", "Tea <strong>leaf</strong>", s("<p>Tea <strong>leaf</strong></p>")},
        {"source line breaks mean nothing", "<p>\n   Loose\n   leaf\n</p>\n<p>100 g</p>", s("<p>Looseleaf<br/>100 g</p>")},
        {"entities by number", "<p>&#84;&#x65;a&nbsp;time</p>", s("<p>Tea\u00a0time</p>")},
        {"a lone ampersand", "<p>Tea & milk</p>", s("<p>Tea &amp; milk</p>")},
        {"a tag never closed", "<p>Tea</p><p oops", s("<p>Tea</p>")},
        {"blank lines only", "<p><br/></p><p>   </p>", std::nullopt},
        {"formatting without text", "<h1><strong></strong></h1>", std::nullopt},
        {"nothing", "   ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(htmlFromDescription(descriptionFromHtml(s(c.html))), c.written) << c.what;
}

TEST(ProductDescriptionHtml, linesCarryTheirFormats) {
    // The `<br/>` splits the heading into two lines, and both must carry its level and alignment.
    // With the list item that makes three lines.
    const DescriptionDocument doc = descriptionFromHtml(s("<h2 class=\"ql-align-center\">A<br/><strong>B</strong></h2><ol><li>C</li></ol>"));
    // Stops the test before the indexing below could run past the end of a shorter result.
    ASSERT_EQ(doc.size(), 3u);
    // The values after the text runs are heading level, alignment and list kind. Level 0 stands
    // for a line that is no heading, as the list item two lines down shows.
    EXPECT_EQ(doc[0], (DescriptionLine{{{s("A")}}, 2, s("center"), DescriptionList::none}));
    // The `true` after the text is the bold flag, set by `<strong>`.
    EXPECT_EQ(doc[1], (DescriptionLine{{{s("B"), true}}, 2, s("center"), DescriptionList::none}));
    EXPECT_EQ(doc[2], (DescriptionLine{{{s("C")}}, 0, {}, DescriptionList::ordered}));
    EXPECT_TRUE(descriptionFromHtml(s("  ")).empty());
}

// The same stored HTML opened in the editor and saved untouched: the editor's document keeps
// every format.
TEST(ProductDescriptionEditor, aStoredDescriptionOpenedAndSavedUnchangedKeepsItsFormatting) {
    // One editor serves the whole table, so each `setHtml` must also clear the formats the
    // previous case left behind.
    DescriptionEditor editor;
    for (const auto& c : roundTrips) {
        editor.setHtml(s(c.html));
        EXPECT_EQ(editor.html(), std::optional(s(c.html))) << c.what;
    }
    editor.setHtml(s("<p><br/></p><p><br/></p>"));
    EXPECT_EQ(editor.html(), std::nullopt) << "blank lines are no description";
}

std::string htmlOf(const DescriptionEditor& e) { return e.html().value_or(QStringLiteral("<none>")).toStdString(); }

void clickOn(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

void caretAt(QTextEdit* text, int position) {
    QTextCursor c = text->textCursor();
    // `textCursor()` hands out a copy; moving it has no effect on the widget until it is set back.
    c.setPosition(position);
    text->setTextCursor(c);
}

// `entry` is the position in the level menu: 0 gives a paragraph and 2 gives H2. The `ASSERT_TRUE`
// inside leaves just this helper, so the calling test goes on and fails at its next comparison.
void chooseLevel(DescriptionEditor& editor, int entry) {
    clickOn(editor.levelButton());
    QMenu* menu = nullptr;
    // The menu is looked up again on each poll, since it may not exist until the button has been
    // clicked.
    ASSERT_TRUE(waitUntil([&] { return (menu = editor.findChild<QMenu*>(s("descriptionLevels"))) != nullptr && menu->isVisible(); }));
    menu->actions()[entry]->trigger();
    // Triggering the action from code does not close the popup as a real click would, so it is
    // closed by hand before the next toolbar click.
    menu->close();
    QCoreApplication::processEvents();
}

// Opens the level menu just to read one check mark and closes it again without choosing, leaving
// the text as it was. It returns a value, so it cannot use `ASSERT_TRUE` as `chooseLevel` does and
// guards the pointer instead.
bool menuMarks(DescriptionEditor& editor, int entry) {
    clickOn(editor.levelButton());
    QMenu* menu = nullptr;
    waitUntil([&] { return (menu = editor.findChild<QMenu*>(s("descriptionLevels"))) != nullptr && menu->isVisible(); });
    const bool marked = menu && menu->actions()[entry]->isChecked();
    if (menu) menu->close();
    QCoreApplication::processEvents();
    return marked;
}

// Typed text formatted from the toolbar, as a cashier does it, and what each format writes.
TEST(ProductDescriptionEditor, theToolbarFormatsTheTextAtTheCaretAndShowsWhatHoldsThere) {
    using G = DescriptionEditor::Glyph;
    Localization::initialize(s("en"));
    DescriptionEditor editor;
    editor.resize(800, 300);
    editor.show();
    QTextEdit* text = editor.textEdit();
    text->setFocus();
    QTest::keyClicks(text, s("Keep dry"));
    EXPECT_EQ(htmlOf(editor), std::string("<p>Keep dry</p>"));

    // "Keep " takes five characters, so position 6 lies between "d" and "r". Nothing is selected:
    // the toggle has to format the whole word around the caret.
    caretAt(text, 6);  // inside "dry"
    clickOn(editor.toggle(G::bold));
    EXPECT_EQ(htmlOf(editor), std::string("<p>Keep <strong>dry</strong></p>"));
    caretAt(text, 1);
    EXPECT_FALSE(editor.toggle(G::bold)->isChecked());
    caretAt(text, 7);
    EXPECT_TRUE(editor.toggle(G::bold)->isChecked()) << "the caret is in a bold word";
    // A second click takes bold off the whole word again, and the text must merge back into one
    // run without leftover tags.
    clickOn(editor.toggle(G::bold));
    EXPECT_EQ(htmlOf(editor), std::string("<p>Keep dry</p>"));
    EXPECT_FALSE(editor.toggle(G::bold)->isChecked());

    chooseLevel(editor, 2);
    EXPECT_EQ(htmlOf(editor), std::string("<h2>Keep dry</h2>"));
    EXPECT_EQ(editor.levelLabel(), s("H2"));
    EXPECT_EQ(editor.levelButton()->params().text, s("H2"));
    EXPECT_TRUE(menuMarks(editor, 2));
    EXPECT_FALSE(menuMarks(editor, 0));
    chooseLevel(editor, 0);
    EXPECT_EQ(htmlOf(editor), std::string("<p>Keep dry</p>"));
    EXPECT_EQ(editor.levelLabel(), s("P"));

    clickOn(editor.toggle(G::alignCenter));
    EXPECT_EQ(htmlOf(editor), std::string("<p class=\"ql-align-center\">Keep dry</p>"));
    clickOn(editor.toggle(G::alignRight));
    EXPECT_EQ(htmlOf(editor), std::string("<p class=\"ql-align-right\">Keep dry</p>"));
    EXPECT_FALSE(editor.toggle(G::alignCenter)->isChecked()) << "one alignment replaces the other";
    // Clicking the alignment that already holds removes it, so the line loses its class instead of
    // getting a left one.
    clickOn(editor.toggle(G::alignRight));
    EXPECT_EQ(htmlOf(editor), std::string("<p>Keep dry</p>"));

    // The caret still stands at 7, inside "dry"; pressing Enter there would split the line into
    // "Keep dr" and "y".
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, s("Boil"));
    clickOn(editor.toggle(G::bullets));
    EXPECT_EQ(htmlOf(editor), std::string("<p>Keep dry</p><ul><li>Boil</li></ul>"));
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, s("Steep"));
    EXPECT_EQ(htmlOf(editor), std::string("<p>Keep dry</p><ul><li>Boil</li><li>Steep</li></ul>")) << "Enter goes on with the list";
    // Changes just the item at the caret: "Boil" keeps its bullet and "Steep" starts a list of its
    // own.
    clickOn(editor.toggle(G::numbers));
    EXPECT_EQ(htmlOf(editor), std::string("<p>Keep dry</p><ul><li>Boil</li></ul><ol><li>Steep</li></ol>"));
    EXPECT_TRUE(editor.toggle(G::numbers)->isChecked());
    EXPECT_FALSE(editor.toggle(G::bullets)->isChecked());
    clickOn(editor.toggle(G::numbers));
    EXPECT_EQ(htmlOf(editor), std::string("<p>Keep dry</p><ul><li>Boil</li></ul><p>Steep</p>"));

    // "Steep" is a plain line by now, so Enter gives another plain line, and the two are written
    // as one paragraph with a `<br/>` between them.
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, s("Try "));
    // The caret follows a space at the end of the line, so there is no word to format and the
    // toggle sets the format of the coming keys.
    clickOn(editor.toggle(G::italic));
    QTest::keyClicks(text, s("cold"));
    clickOn(editor.toggle(G::italic));
    // Underline goes on before the space is typed, which is why the expected HTML has that space
    // inside `<u>`.
    clickOn(editor.toggle(G::underline));
    QTest::keyClicks(text, s(" too"));
    EXPECT_EQ(htmlOf(editor), std::string("<p>Keep dry</p><ul><li>Boil</li></ul><p>Steep<br/>Try <em>cold</em><u> too</u></p>"))
        << "a format switched on between words applies to what is typed next";
}

TEST(ProductDescriptionEditor, pastedMarkupArrivesAsTextOnly) {
    DescriptionEditor editor;
    // Not deleted here: the clipboard takes ownership in `setMimeData`.
    auto* copied = new QMimeData;
    copied->setHtml(s("<b>Tea</b><img src=\"http://evil/x.png\"><script>x()</script>"));
    // The same copy offers HTML and plain text, as a browser does. Had the paste used the HTML,
    // "Tea" would come back inside `<strong>`.
    copied->setText(s("Tea"));
    QApplication::clipboard()->setMimeData(copied);
    editor.textEdit()->paste();
    EXPECT_EQ(htmlOf(editor), std::string("<p>Tea</p>"));
}

}  // namespace
}  // namespace marvo::test::description_test
