/*
 * Checks the layout and style kit in two ways. The first builds small pages from declarative rows,
 * columns, grids and styled texts, shows them, and compares the resulting pixels, margins, fonts
 * and colours with the values of the tokens. The second reads the program's own source files and
 * translation texts and collects what breaks the kit's rules, so that one failure lists the
 * offenders together. The installed style and the current language are shared by the whole
 * program, so tests that need them set them first.
 */
#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QDirIterator>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>

#include <iterator>
#include <memory>
#include <set>

#include "widget_test_helpers.h"

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "support/markup_names.h"
#include "support/source_tree.h"

using namespace marvo;
using namespace marvo::layout;
using marvo::test::drawnText;
using marvo::test::drawnToolTip;
using marvo::test::markupForms;
using marvo::test::markupName;
using marvo::test::markupProblems;

namespace {

// The widget has no parent until a layout attached to a page adopts it, so a box that is never
// placed has to be freed by its maker.
QWidget* box(int width, int height) {
    auto* w = new QWidget;
    w->setFixedSize(width, height);
    return w;
}

TEST(LayoutBuilder, rowsAndColumnsPlaceTheirChildrenWithTokenSpacing) {
    QWidget page;
    QWidget* title = box(200, 40);
    QWidget* search = box(300, 44);
    QWidget* add = box(120, 44);
    auto* list = new QWidget;
    QWidget* footer = box(100, 30);
    // Traced from the top: the title fills 24 to 64, 16 of spacing puts the row at 80, and its 44
    // of height end at 124. The list then starts at 124 + 16 + 24 = 164. From the bottom, the
    // footer starts at 700 - 24 - 30 = 646, which leaves the list 646 - 16 - 164 = 466 of height.
    layout::Column{
        title,
        Row{search, stretch, add}.spacing(Space::s),
        Gap{Space::xxl},
        Cell{list, 1},
        Cell{footer, 0, Qt::AlignRight},
    }
        .margins(Space::xxl)
        .spacing(Space::l)
        .attachTo(&page);
    page.resize(1000, 700);
    ASSERT_TRUE(showActive(page));

    EXPECT_EQ(title->pos(), QPoint(24, 24)) << "margins from the scale";
    EXPECT_EQ(search->pos(), QPoint(24, 24 + 40 + 16)) << "column spacing";
    // QRect::right() is x + width - 1, hence the extra 1 here and in the other edge checks;
    // bottom() works the same way.
    EXPECT_EQ(add->geometry().right(), 1000 - 24 - 1) << "the stretch pushes the last one to the edge";
    EXPECT_EQ(list->y(), search->geometry().bottom() + 1 + 16 + 24) << "a gap adds to the spacing before it";
    EXPECT_EQ(footer->geometry().right(), 1000 - 24 - 1) << "aligned right in its cell";
    EXPECT_EQ(footer->geometry().bottom(), 700 - 24 - 1);
    EXPECT_EQ(list->height(), footer->y() - 16 - list->y()) << "the stretched cell takes the rest";
    EXPECT_EQ(list->width(), 1000 - 48);
}

TEST(LayoutBuilder, gridCellsSpansAndEmptyStretches) {
    QWidget page;
    QWidget* a = box(100, 50);
    QWidget* b = box(100, 50);
    auto* wide = new QWidget;
    // Its width is left free so that its right edge is set by the span: 100 + 12 + 100 = 212 wide,
    // ending at pixel 211 like the second box.
    wide->setMinimumHeight(50);
    Grid{
        {a, b, stretch},
        {Span{wide, 2}},
    }
        .spacing(Space::m)
        .attachTo(&page);
    page.resize(600, 300);
    ASSERT_TRUE(showActive(page));
    EXPECT_EQ(b->x(), a->geometry().right() + 1 + 12);
    EXPECT_EQ(wide->x(), 0);
    EXPECT_EQ(wide->geometry().right(), b->geometry().right()) << "the span covers both columns, not the stretch";
    EXPECT_EQ(wide->y(), 50 + 12);
}

TEST(LayoutBuilder, aNamedStackShowsOnePageByNameAndIgnoresAnUnknownOne) {
    auto* list = new QLabel(QStringLiteral("list"));
    auto* empty = new QLabel(QStringLiteral("empty"));
    std::unique_ptr<NamedStack> views(stack({{QStringLiteral("list"), list}, {QStringLiteral("empty"), empty}}));
    // Nothing has been chosen yet, so the page listed first is the one in view.
    EXPECT_EQ(views->currentName(), QStringLiteral("list"));
    views->showPage(QStringLiteral("empty"));
    EXPECT_EQ(views->currentWidget(), empty);
    views->showPage(QStringLiteral("missing"));
    EXPECT_EQ(views->currentName(), QStringLiteral("empty")) << "an unknown name changes nothing";

    std::unique_ptr<QScrollArea> area(scroll(new QLabel(QStringLiteral("long"))));
    EXPECT_TRUE(area->widgetResizable());
    // With a resizable widget the content follows the width of the viewport, so a long page
    // scrolls up and down and never sideways.
    EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // QScrollArea::setWidget turns this property on by itself, so it has to be switched off after
    // the content is set, not before.
    EXPECT_FALSE(area->widget()->autoFillBackground()) << "the content keeps the page's background";
}

TEST(StyleTokens, theStylesheetIsMadeFromTheColourRoles) {
    const QString sheet = AppStyle::styleSheet();
    EXPECT_FALSE(sheet.contains(QRegularExpression(QStringLiteral("@[A-Za-z]"))))
        << "every @role is filled in";
    std::set<QString> roles;
    // name() gives "#rrggbb" without alpha, so roles that differ just in opacity count as one
    // colour here. Both sides are put in upper case because the set compares exact strings.
    for (const auto& [name, rgba] : AppColors::roles) roles.insert(AppColors::color(rgba).name().toUpper());
    auto it = QRegularExpression(QStringLiteral("#[0-9A-Fa-f]{6}\\b")).globalMatch(sheet);
    int colours = 0;
    while (it.hasNext()) {
        const QString hex = it.next().captured(0).toUpper();
        ++colours;
        EXPECT_TRUE(roles.contains(hex)) << hex.toStdString() << " is no AppColors role";
    }
    // Without this, a sheet in which the pattern finds no colour would pass the loop above
    // unchecked.
    EXPECT_GT(colours, 0);
    // The search is case-sensitive, so the sheet must write its hex digits in capitals for this to
    // hold.
    EXPECT_TRUE(sheet.contains(AppColors::color(AppColors::primary).name().toUpper()));
}

TEST(StyleTokens, aTextStyleAndToneGiveTheLabelItsFontAndColour) {
    AppStyle::install(*qApp);
    struct Case {
        TextStyle style;
        Tone tone;
        int pixelSize;
        QRgb colour;
    };
    const Case cases[] = {
        {TextStyle::sectionTitle, Tone::strong, 20, AppColors::black},
        {TextStyle::body, Tone::normal, 16, AppColors::textGrey},
        {TextStyle::bodySmall, Tone::accent, 14, AppColors::link},
        {TextStyle::caption, Tone::hint, 12, AppColors::disabledGrey},
        {TextStyle::body, Tone::danger, 16, AppColors::error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tokenName(c.style).toStdString() + "/" + tokenName(c.tone).toStdString());
        QWidget window;
        QLabel* label = styledText(QStringLiteral("Итого"), c.style, c.tone, &window);
        // Style rules reach a widget when it is polished, at the latest on being shown, so font
        // and palette are read only after this.
        ASSERT_TRUE(showActive(window));
        EXPECT_EQ(label->font().pixelSize(), c.pixelSize);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), AppColors::color(c.colour));
        // A tone changed on a shown label takes effect at once.
        setTone(label, Tone::onPrimary);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), AppColors::color(AppColors::white));
    }
}

// A name is shown as typed, markup and all, on one line like any word; only the kit's rich call
// draws markup, and a tooltip shows its text as typed too.
TEST(StyleTokens, theKitsTextsShowNamesAsTypedAndOnlyItsRichCallDrawsMarkup) {
    AppStyle::install(*qApp);
    QWidget window;
    QLabel* word = styledText(QStringLiteral("Tea"), TextStyle::body, Tone::strong, &window);
    std::vector<QLabel*> labels;
    QStringList names;
    for (int form = 0; form < markupForms; ++form) {
        names << markupName(form, QStringLiteral("ОПЛАЧЕНО"));
        labels.push_back(styledText(names.back(), TextStyle::body, Tone::strong, &window));
    }
    // Created empty and filled afterwards: a QLabel left to detect its format decides again at
    // every setText, so a plain format must outlast the construction.
    QLabel* later = styledText(QString(), TextStyle::body, Tone::strong, &window);
    names << markupName(0, QStringLiteral("later"));
    later->setText(names.back());
    labels.push_back(later);
    // The name is escaped before it goes between the tags, so the strike-through is the one piece
    // of real markup, and the name's own brackets must come out as characters.
    QLabel* struck = styledRichText(QStringLiteral("<s>%1</s>").arg(names.front().toHtmlEscaped()), TextStyle::body, Tone::hint, &window);
    QBoxLayout* column = nullptr;
    // into() hands out the column's layout, through which the loop below adds the labels that are
    // not known by name here.
    layout::Column{word, struck}.into(column).attachTo(&window);
    for (QLabel* label : labels) column->addWidget(label);
    ASSERT_TRUE(showActive(window));
    const QStringList problems = markupProblems(window, names);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    // A name read as markup could break into several lines or change its font size; the height of
    // a plain word shows that neither happened.
    for (QLabel* label : labels) EXPECT_EQ(label->sizeHint().height(), word->sizeHint().height()) << label->text().toStdString();
    EXPECT_EQ(drawnText(*struck).toStdString(), names.front().toStdString()) << "the rich call draws the escaped name as typed";
    EXPECT_TRUE(struck->property(richTextProperty).toBool());

    for (const QString& tip : QStringList{QStringLiteral("Tea"), QStringLiteral("a < b && c > d"), QStringLiteral("two\nlines")} + names) {
        QWidget target;
        setPlainToolTip(&target, tip);
        EXPECT_EQ(drawnToolTip(target.toolTip()).toStdString(), tip.toStdString());
    }
}

TEST(LayoutBuilder, sidesGrowthKeptLayoutsAndLeftOutWidgets) {
    QWidget page;
    auto* a = new QWidget;  // free to grow: the columns' shares decide the widths
    auto* b = new QWidget;
    a->setMinimumHeight(40);
    b->setMinimumHeight(40);
    auto* later = new QWidget;
    later->setMinimumHeight(40);
    QWidget* absent = nullptr;
    QBoxLayout* right = nullptr;
    // Margins go left, top, right, bottom: 8, 4, 10 and 14. The page is 318 wide, so 300 remain
    // after 8 and 10, and the shares 2:1 give 200 and 100. With no spacing in the row, the second
    // column begins at 8 + 200 = 208.
    Row{
        layout::Column{a, absent}.grow(2),
        layout::Column{b}.grow(1).into(right),
    }
        .margins(Space::s, Space::xxs, Space::sm, Space::ml)
        .spacing(Space::none)
        .attachTo(&page);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->count(), 1) << "a null widget is left out";
    // Added before the page is shown, so the first layout pass already places it below the other
    // child.
    right->addWidget(later);
    page.resize(8 + 10 + 300, 200);
    ASSERT_TRUE(showActive(page));
    EXPECT_EQ(a->pos(), QPoint(8, 4)) << "left and top margins";
    EXPECT_EQ(page.layout()->contentsMargins(), QMargins(8, 4, 10, 14));
    EXPECT_EQ(later->parentWidget(), &page) << "a kept layout takes children later";
    // The 300 px between the margins go 2:1 to the nested columns.
    EXPECT_EQ(b->x(), 8 + 200);
    EXPECT_EQ(later->y(), b->geometry().bottom() + 1 + px(Space::m)) << "a column's default spacing";
}

// Controls that were drawn with the style's margins keep them exactly.
TEST(LayoutBuilder, styleMarginsAreThoseOfAPlainLayout) {
    // Qt styles may give a window's layout other margins than a child widget's, so each built
    // layout is compared with a handmade one of the same kind: child with child, window with
    // window.
    QWidget parent;
    auto* plain = new QWidget(&parent);
    auto* handMade = new QVBoxLayout(plain);
    auto* built = new QWidget(&parent);
    layout::Column{box(10, 10)}.styleMargins().attachTo(built);
    QWidget window;
    auto* windowHandMade = new QVBoxLayout(&window);
    QWidget otherWindow;
    layout::Column{box(10, 10)}.styleMargins().attachTo(&otherWindow);
    EXPECT_EQ(built->layout()->contentsMargins(), handMade->contentsMargins());
    EXPECT_EQ(otherWindow.layout()->contentsMargins(), windowHandMade->contentsMargins());
    EXPECT_NE(built->layout()->contentsMargins(), QMargins()) << "the style has margins of its own";
}

TEST(LayoutBuilder, gridSpacingPerDirectionAndColumnShares) {
    QWidget page;
    auto* a = new QWidget;
    auto* b = new QWidget;
    auto* c = new QWidget;  // a fixed width would cap its column
    c->setMinimumHeight(30);
    a->setMinimumHeight(30);
    b->setMinimumHeight(30);
    QGridLayout* kept = nullptr;
    // The first spacing lies between columns, the second between rows. Of the 424 pixels, 24 go to
    // the gap and the other 400 are shared 3:1, which gives 300 and 100. That split needs children
    // without a fixed width and a grid without margins of its own.
    Grid{{a, b}, {c}}.spacing(Space::xxl, Space::s).columnStretches({3, 1}).into(kept).attachTo(&page);
    page.resize(24 + 400, 100);
    ASSERT_TRUE(showActive(page));
    EXPECT_EQ(kept, page.layout());
    EXPECT_EQ(b->x() - a->geometry().right() - 1, 24) << "columns 24 apart";
    EXPECT_EQ(c->y(), a->geometry().bottom() + 1 + 8) << "rows 8 apart";
    EXPECT_EQ(a->width(), 300);
    EXPECT_EQ(b->width(), 100);
}

// A colour chosen at run time selects one of the generated rules by its role name.
TEST(StyleTokens, aColourChosenAtRunTimeIsARoleOfTheSheet) {
    AppStyle::install(*qApp);
    struct Case {
        QRgb role;
        const char* name;
    };
    const Case cases[] = {
        {AppColors::link, "link"}, {AppColors::error, "error"}, {AppColors::freePrice, "freePrice"},
        {AppColors::wholesale, "wholesale"}, {AppColors::primarySoft, "primarySoft"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* label = new QLabel(QStringLiteral("Итого"), &window);
        auto* chip = new QWidget(&window);
        chip->setGeometry(60, 0, 20, 20);
        // Both colours are chosen before the window is shown; the role name kept in the property
        // is what a rule of the sheet can select on.
        ASSERT_TRUE(setTextColour(label, c.role));
        ASSERT_TRUE(setFillColour(chip, c.role));
        EXPECT_EQ(label->property("textRole").toString(), QLatin1String(c.name));
        ASSERT_TRUE(showActive(window));
        EXPECT_EQ(label->palette().color(QPalette::WindowText), AppColors::color(c.role));
        // The chip has no text or palette entry to ask, so the test grabs its pixels and reads the
        // middle of the 20 by 20 square, away from its edges.
        EXPECT_EQ(chip->grab().toImage().pixelColor(10, 10), AppColors::color(c.role)) << "the fill is painted";
    }
    QLabel stray;
    EXPECT_FALSE(setTextColour(&stray, 0xFF123456)) << "a colour that is no role is refused";
    // A refusal must leave the label untouched: the property is not even created, so no rule can
    // match it.
    EXPECT_FALSE(stray.property("textRole").isValid());
    EXPECT_EQ(colourRoleName(AppColors::divider), QStringLiteral("divider"));
    EXPECT_EQ(colourRoleName(0xFF123456), QString());
}

// Screens and controls draw through the kit: no stylesheet of their own, no hand-built box layout,
// no literal margins, spacings or colours, no label or tooltip that may take a name for markup
// (labels come from styledText, styledRichText or PlainLabel; tooltips from setPlainToolTip), and
// no message box (questions and notices are the kit's dialogs and flash bars). A feature's screens
// join the list once they are drawn so; the application's own pages and the network inspector are.
TEST(StyleTokens, screensDrawThroughTheKit) {
    // The patterns run over the raw text of a file, so a match in a comment or a string counts
    // too. The margin and spacing rules look at a digit right after the bracket:
    // setContentsMargins(8, 0, 0, 0) is refused, while a first argument that is a call such as
    // px(Space::s) passes.
    const struct {
        const char* name;
        QRegularExpression pattern;
    } refused[] = {
        {"own stylesheet", QRegularExpression(QStringLiteral(R"(setStyleSheet\()"))},
        {"hand-built layout", QRegularExpression(QStringLiteral(R"(new Q(H|V)BoxLayout|new QGridLayout)"))},
        {"literal margins", QRegularExpression(QStringLiteral(R"(setContentsMargins\(\s*\d)"))},
        {"literal spacing", QRegularExpression(QStringLiteral(R"(set(Horizontal|Vertical)?Spacing\(\s*\d)"))},
        {"literal colour", QRegularExpression(QStringLiteral(R"(QColor\(\s*(\d|0x|")|"#[0-9A-Fa-f]{3,8}")"))},
        {"label outside the kit", QRegularExpression(QStringLiteral(R"(new QLabel\b|public QLabel\b|\bQLabel\s+\w+\s*[({;])"))},
        {"text format outside the kit", QRegularExpression(QStringLiteral(R"(setTextFormat\(|Qt::(RichText|AutoText|MarkdownText)\b)"))},
        {"tooltip outside the kit", QRegularExpression(QStringLiteral(R"(\bsetToolTip\()"))},
        {"message box outside the kit", QRegularExpression(QStringLiteral(R"(\bQMessageBox\b)"))},
    };
    // Folders held to the rules (a folder still on its way may be held to the first few); every
    // feature's screens are, so a new screen is checked the day it is written.
    const struct {
        const char* folder;
        // Counts from the front of the list above, so the order of the patterns matters: a value
        // of 2 would hold a folder to the stylesheet and layout rules alone. A new pattern put
        // among the first ones would then change what such a folder is held to.
        std::size_t rules;
    } covered[] = {
        {"src/core/presentation", std::size(refused)},
        {"src/shared/presentation", std::size(refused)},
        {"src/features", std::size(refused)},
        {"src/packages/custom_keyboard", std::size(refused)},
        {"src/packages/network_debugger", std::size(refused)},
        {"src/app", std::size(refused)},
    };
    QStringList found;
    for (const auto& [folder, rules] : covered) {
        QDirIterator it(marvo::test::sourceDir() + QStringLiteral("/") + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            // A file is listed at most once for each rule it breaks, however many places match.
            for (std::size_t r = 0; r < rules; ++r)
                if (text.contains(refused[r].pattern))
                    found << file.fileName() + QStringLiteral(": ") + QLatin1String(refused[r].name);
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

// Code that puts a number of its own in front of a count's text (the number then shows twice,
// or in the wrong place for a language that puts it elsewhere).
bool joinsANumberBeforeACount(const QString& code) {
    // Matches a number call, a plus, optionally one quoted character and another plus, then a
    // plural call. The argument part may run over nested brackets but stops at a semicolon, so a
    // number in one statement is not tied to a count in the next. In "figure(counts[i]) + u' ' +
    // l10nPlural(" the quoted space takes the optional part. A number passed inside the plural
    // call is fine, since no plural call follows it.
    static const QRegularExpression joined(QStringLiteral(
        R"((?:\bQString::number|\bformatNumber|\bfigure)\s*\([^;]*?\)\s*\+\s*(?:(?:u?'.'|QLatin1Char\('.'\))\s*\+\s*)?)"
        R"((?:l10nPlural|Localization::plural)\s*\()"));
    return code.contains(joined);
}

TEST(StyleTokens, tellsANumberJoinedBeforeACount) {
    const struct {
        const char* code;
        bool joins;
    } cases[] = {
        {R"(QString::number(n) + l10nPlural("A_COUNT", double(n));)", true},
        {R"(FormatNumber::formatNumber(quantity) + l10nPlural("A_COUNT", quantity) + shop;)", true},
        {R"(label->setText(figure(counts[i]) + u' ' + l10nPlural("A_COUNT", double(counts[i])));)", true},
        {R"(l10nPlural("A_COUNT", n, {{QStringLiteral("count"), FormatNumber::formatNumber(n)}}) + shop;)", false},
        {R"(l10n("A_PREFIX") + QLatin1Char(' ') + l10nPlural("A_COUNT", n);)", false},
        {R"(QString::number(n); text = title + l10nPlural("A_COUNT", n);)", false},
    };
    for (const auto& c : cases) EXPECT_EQ(joinsANumberBeforeACount(QString::fromLatin1(c.code)), c.joins) << c.code;
}

// A count is one text with its number in it: every text of a count key, in every language, holds
// "{count}" once, where that language puts the number ("{count} клиента", "Taroziga {count} ta
// mahsulot yuklandi"), and no code puts a number of its own in front of a count's text.
TEST(StyleTokens, countKeysPlaceTheirNumberInTheirTexts) {
    QStringList found;
    for (const QString& locale : Localization::supportedLocales())
        for (const QString& key : Localization::keys(locale))
            for (const QString& category : Localization::pluralForms(locale, key)) {
                // plural() takes no language and reads the current one, so it must be set before
                // the text is fetched.
                Localization::setLocale(locale);
                // The count has to land in the category being checked: in Russian 1 is "one", 2 is
                // "few" and 5 is "many". Categories with other names are asked for with 5 as well.
                const double count = category == QLatin1String("one") ? 1 : category == QLatin1String("few") ? 2 : 5;
                const QString text = Localization::plural(key, count, {{QStringLiteral("count"), QStringLiteral("<N>")}});
                // The marker stands in for the number, so counting it counts the filled
                // placeholders: 0 means the text lost its number, 2 that it shows it twice.
                if (text.count(QStringLiteral("<N>")) != 1)
                    found << QStringLiteral("%1 in %2 (%3): %4").arg(key, locale, category, text);
            }
    // Undoes the switching done in the loops, so later tests do not run in whichever language came
    // last.
    Localization::setLocale(QStringLiteral("ru"));
    // If no texts were loaded, the loops above would find nothing to report; a key known to have
    // plural forms shows that they had work to do.
    ASSERT_FALSE(Localization::pluralForms(QStringLiteral("ru"), QStringLiteral("SYNC_ERRORS_COUNT")).isEmpty())
        << "the count keys were not read";
    QDirIterator it(marvo::test::sourceDir() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        // Unlike the folder list of the kit's rules, this covers the whole source tree, because a
        // count's text can be put together outside the screens too.
        if (joinsANumberBeforeACount(QString::fromUtf8(file.readAll())))
            found << file.fileName() + QStringLiteral(": a number joined before a count");
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

}  // namespace
