/*
 * Converts between description lines and a QTextDocument, and puts a toolbar over the text edit
 * that shows it. Content goes from HTML to lines to document blocks, one block per line, and back
 * the same way on reading. The document holds all formatting: toggles and the level menu change it
 * through cursors, then refreshToolbar works out from the caret what the toolbar shows. Heading
 * level, list and alignment belong to a block; bold, italic and underline belong to characters, so
 * they are merged separately. Toggles are looked up by enum number, so their stored order must
 * match the enum.
 */
#include "features/product_card/presentation/create/description_editor.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"

namespace marvo::product_card {

namespace {

// The alignment a line was given (empty: none), kept beside the alignment the editor draws.
constexpr int alignProperty = QTextFormat::UserProperty + 1;

// No alignment and unknown names both draw as left. AlignAbsolute keeps left and right physical,
// so right-to-left text does not swap them.
Qt::Alignment drawnAlignment(const QString& align) {
    if (align == QLatin1String("center")) return Qt::AlignHCenter;
    if (align == QLatin1String("right")) return Qt::AlignRight | Qt::AlignAbsolute;
    if (align == QLatin1String("justify")) return Qt::AlignJustify;
    return Qt::AlignLeft | Qt::AlignAbsolute;
}

// Headings are drawn larger; their letters keep their own weight, so bold stays the cashier's.
int sizeAdjustment(int header) { return header >= 1 && header <= 3 ? 4 - header : 0; }

// Keeps the name of the alignment next to the drawn flag, because the flag alone cannot tell a
// line set to "left" from a line with no alignment: both draw on the left.
QTextBlockFormat lineFormat(const DescriptionLine& line) {
    QTextBlockFormat f;
    f.setHeadingLevel(line.header);
    f.setProperty(alignProperty, line.align);
    f.setAlignment(drawnAlignment(line.align));
    return f;
}

// Must stay the inverse of listOf, or a list would change its kind between filling the document
// and reading it.
QTextListFormat::Style listStyle(DescriptionList list) {
    return list == DescriptionList::ordered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
}

// Only decimal lists count as ordered; a list of another style reads as bulleted.
DescriptionList listOf(const QTextBlock& block) {
    const QTextList* list = block.textList();
    if (!list) return DescriptionList::none;
    return list->format().style() == QTextListFormat::ListDecimal ? DescriptionList::ordered : DescriptionList::bullet;
}

// The blocks the cursor's selection touches (the caret's block without one).
std::vector<QTextBlock> blocksOf(const QTextCursor& cursor) {
    // Selection start and end are in document order, whichever way the user dragged. A selection
    // that ends at the very start of a line includes that line: with "ab" and "cd" on two lines,
    // selecting 0 to 3 ends just before "c" and gives both blocks.
    const QTextDocument* doc = cursor.document();
    QTextBlock block = doc->findBlock(cursor.selectionStart());
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    std::vector<QTextBlock> out;
    for (; block.isValid(); block = block.next()) {
        out.push_back(block);
        if (block == last) break;
    }
    return out;
}

}  // namespace

// Replaces the whole content, writing each line's block format first, then its list, then its runs
// at the cursor, which stays at the end of the text.
void fillDescriptionDocument(QTextDocument& document, const DescriptionDocument& lines) {
    document.clear();
    QTextCursor c(&document);
    QTextList* list = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const DescriptionLine& line = lines[i];
        // A cleared document still has one empty block, which takes the first line; inserting
        // before it too would leave a blank line at the top.
        if (i > 0) c.insertBlock();
        // insertBlock carries the previous block's format over, list membership included. Setting
        // the format whole, not merging it, stops a heading, alignment or list from leaking into
        // this line.
        c.setBlockFormat(lineFormat(line));
        QTextCharFormat base;
        base.setProperty(QTextFormat::FontSizeAdjustment, sizeAdjustment(line.header));
        // Gives the block itself the heading size, so a line without runs still has it for text
        // typed there later.
        c.setBlockCharFormat(base);
        if (line.list == DescriptionList::none) {
            list = nullptr;
        } else if (list && listOf(c.block().previous()) == line.list) {
            // Neighbouring lines of one kind share a list, so numbering runs on. Ordered, ordered,
            // bullet gives two lists; ordered, none, ordered also gives two, and the second starts
            // again at 1.
            list->add(c.block());
        } else {
            list = c.createList(listStyle(line.list));
        }
        for (const auto& run : line.runs) {
            QTextCharFormat f = base;
            f.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
            f.setFontItalic(run.italic);
            f.setFontUnderline(run.underline);
            c.insertText(run.text, f);
        }
    }
}

// Gives one line per block, so an empty document yields a single line without runs, not an empty
// result.
DescriptionDocument readDescriptionDocument(const QTextDocument& document) {
    DescriptionDocument lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        DescriptionLine line;
        const QTextBlockFormat f = block.blockFormat();
        // Levels outside 1 to 3 become plain paragraphs, the same range sizeAdjustment enlarges.
        line.header = f.headingLevel() >= 1 && f.headingLevel() <= 3 ? f.headingLevel() : 0;
        line.align = f.property(alignProperty).toString();
        line.list = listOf(block);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QString text = fragment.text();
            // A soft break inside a block becomes a space, since a line here has no breaks of its
            // own; the placeholder character of an embedded object is dropped.
            text.replace(QChar::LineSeparator, QLatin1Char(' ')).replace(QChar::ObjectReplacementCharacter, QString());
            const QTextCharFormat cf = fragment.charFormat();
            // Weights heavier than Bold also count as bold, as they do in active(), so the toolbar
            // and the saved text agree.
            DescriptionRun run{text, cf.fontWeight() >= QFont::Bold, cf.fontItalic(), cf.fontUnderline()};
            // The document may split text into fragments for differences a run does not record,
            // such as size. Joining neighbours that look alike keeps such splits out of the
            // result, and an empty fragment never starts a run.
            if (!line.runs.empty() && line.runs.back().sameLook(run))
                line.runs.back().text += run.text;
            else if (!run.text.isEmpty())
                line.runs.push_back(std::move(run));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

DescriptionToggle::DescriptionToggle(Glyph glyph, QWidget* parent) : QAbstractButton(parent), _glyph(glyph) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    // Indexed by the enum value, so the names must follow the order of Glyph.
    static const char* const names[] = {"bold", "italic", "underline", "alignLeft", "alignCenter", "alignRight", "alignJustify", "bullets", "numbers"};
    setObjectName(QStringLiteral("descriptionToggle_") + QLatin1String(names[static_cast<int>(glyph)]));
}

void DescriptionToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(AppColors::divider), 1));
    p.setBrush(QColor::fromRgba(AppColors::white));
    // The half-pixel inset puts the one-pixel border on pixel centres and keeps it inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QColor ink = QColor::fromRgba(isChecked() ? AppColors::primary : AppColors::textGrey);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    // At the fixed 40 by 40 size this leaves a drawing area 18 wide and 16 high.
    const QRectF box = QRectF(rect()).adjusted(11, 12, -11, -12);
    const auto letter = [&](const char* text, bool bold, bool italic, bool underline) {
        QFont f = font();
        f.setPixelSize(18);
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, QString::fromLatin1(text));
    };
    // Four lines, each as long as the alignment leaves it.
    const auto lines = [&](int shape) {
        for (int i = 0; i < 4; ++i) {
            const double y = box.top() + i * box.height() / 3;
            // Odd lines are shortened to 60 percent: 10.8 of 18. Centred, such a line starts 3.6
            // further in; right-aligned, 7.2 further in. Shape 3 ignores the short length and runs
            // every line to the right edge.
            const double full = box.width(), part = i % 2 ? full * 0.6 : full;
            const double left = shape == 1 ? box.left() + (full - part) / 2 : shape == 2 ? box.right() - part : box.left();
            p.drawLine(QPointF(left, y), QPointF(shape == 3 ? box.right() : left + part, y));
        }
    };
    const auto list = [&](bool numbered) {
        for (int i = 0; i < 3; ++i) {
            const double y = box.top() + i * box.height() / 2;
            if (numbered) {
                QFont f = font();
                f.setPixelSize(8);
                p.setFont(f);
                p.drawText(QRectF(box.left() - 2, y - 5, 8, 10), Qt::AlignCenter, QString::number(i + 1));
            } else {
                // The round cap of the two-pixel pen turns the single point into a visible dot.
                p.drawPoint(QPointF(box.left() + 1, y));
            }
            p.drawLine(QPointF(box.left() + 7, y), QPointF(box.right(), y));
        }
    };
    switch (_glyph) {
    case Glyph::bold: letter("B", true, false, false); break;
    case Glyph::italic: letter("I", false, true, false); break;
    case Glyph::underline: letter("U", false, false, true); break;
    case Glyph::alignLeft: lines(0); break;
    case Glyph::alignCenter: lines(1); break;
    case Glyph::alignRight: lines(2); break;
    case Glyph::alignJustify: lines(3); break;
    case Glyph::bullets: list(false); break;
    case Glyph::numbers: list(true); break;
    }
}

DescriptionEditor::DescriptionEditor(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("descriptionEditor"));
    _text = new QTextEdit;
    _text->setObjectName(QStringLiteral("descriptionText"));
    // Text typed or pasted can therefore bring in no formats that a description line could not
    // hold.
    _text->setAcceptRichText(false);  // pasted markup comes in as text; formats come from the toolbar
    _text->setTabChangesFocus(true);
    _text->setPlaceholderText(l10n("PRODUCT_DESCRIPTION_HINT"));
    _text->setMinimumHeight(160);
    _level = button(QStringLiteral("P"), ButtonKind::secondary, [this] {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("descriptionLevels"));
        // Each press builds a new menu, so its check marks fit the caret at that moment; closing
        // deletes it, or menus would pile up under the editor.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QString current = levelLabel();
        const char* const keys[] = {"TEXT_STYLE_NORMAL", "HEADING_1", "HEADING_2", "HEADING_3"};
        for (int level = 0; level < 4; ++level) {
            QAction* entry = menu->addAction(l10n(keys[level]), this, [this, level] { applyLevel(level); });
            entry->setCheckable(true);
            entry->setChecked(current == (level == 0 ? QStringLiteral("P") : QStringLiteral("H%1").arg(level)));
        }
        menu->popup(_level->mapToGlobal(QPoint(0, _level->height())));
    }, {.width = 64, .height = 40});
    _level->setObjectName(QStringLiteral("descriptionLevel"));
    // The order must repeat the enum's, because at() and toggle() use the enum value as an index
    // into _toggles.
    for (Glyph g : {Glyph::bold, Glyph::italic, Glyph::underline, Glyph::alignLeft, Glyph::alignCenter, Glyph::alignRight,
                    Glyph::alignJustify, Glyph::bullets, Glyph::numbers}) {
        auto* t = new DescriptionToggle(g);
        connect(t, &QAbstractButton::clicked, this, [this, g] { press(g); });
        _toggles.push_back(t);
    }
    const auto at = [this](Glyph g) { return _toggles[static_cast<std::size_t>(g)]; };
    layout::Column{
        layout::Row{_level, layout::Gap{Space::m}, at(Glyph::bold), at(Glyph::italic), at(Glyph::underline), layout::Gap{Space::m},
                    at(Glyph::alignLeft), at(Glyph::alignCenter), at(Glyph::alignRight), at(Glyph::alignJustify), layout::Gap{Space::m},
                    at(Glyph::bullets), at(Glyph::numbers), layout::stretch}
            .spacing(Space::xs),
        layout::Cell{_text, 1},
    }.spacing(Space::s).attachTo(this);
    // The three signals cover different changes: the caret moving to another place, the typing
    // format changing at the same place, and edits such as undo that alter the block under a caret
    // that stays put.
    connect(_text, &QTextEdit::cursorPositionChanged, this, &DescriptionEditor::refreshToolbar);
    connect(_text, &QTextEdit::currentCharFormatChanged, this, &DescriptionEditor::refreshToolbar);
    connect(_text, &QTextEdit::textChanged, this, &DescriptionEditor::refreshToolbar);
    refreshToolbar();
}

void DescriptionEditor::setHtml(const QString& html) {
    fillDescriptionDocument(*_text->document(), descriptionFromHtml(html));
    refreshToolbar();
}

// Reads the live document on each call, so there is no cached HTML to keep in step with edits.
std::optional<QString> DescriptionEditor::html() const { return htmlFromDescription(readDescriptionDocument(*_text->document())); }

DescriptionToggle* DescriptionEditor::toggle(Glyph glyph) const { return _toggles[static_cast<std::size_t>(glyph)]; }

QString DescriptionEditor::levelLabel() const {
    const int level = _text->textCursor().block().blockFormat().headingLevel();
    return level >= 1 && level <= 3 ? QStringLiteral("H%1").arg(level) : QStringLiteral("P");
}

// Character formats come from the editor's current format, which also holds a format chosen for
// text not yet typed. Block formats come from the line with the caret, even when a selection spans
// several lines.
bool DescriptionEditor::active(Glyph glyph) const {
    const QTextCursor cursor = _text->textCursor();
    const QTextCharFormat chars = _text->currentCharFormat();
    const QTextBlock block = cursor.block();
    const QString align = block.blockFormat().property(alignProperty).toString();
    switch (glyph) {
    case Glyph::bold: return chars.fontWeight() >= QFont::Bold;
    case Glyph::italic: return chars.fontItalic();
    case Glyph::underline: return chars.fontUnderline();
    // Compares the stored name, not the drawn flag, so a line without an alignment draws on the
    // left but lights no alignment toggle.
    case Glyph::alignLeft: return align == QLatin1String("left");
    case Glyph::alignCenter: return align == QLatin1String("center");
    case Glyph::alignRight: return align == QLatin1String("right");
    case Glyph::alignJustify: return align == QLatin1String("justify");
    case Glyph::bullets: return listOf(block) == DescriptionList::bullet;
    case Glyph::numbers: return listOf(block) == DescriptionList::ordered;
    }
    return false;
}

void DescriptionEditor::press(Glyph glyph) {
    // Read before anything changes: it decides for the whole selection whether the press sets or
    // removes the format, so mixed lines all end up alike.
    const bool on = active(glyph);
    QTextCursor cursor = _text->textCursor();
    switch (glyph) {
    case Glyph::bold:
    case Glyph::italic:
    case Glyph::underline: {
        // Holds just the pressed property, so merging it leaves the other character formats as
        // they are.
        QTextCharFormat f;
        if (glyph == Glyph::bold) f.setFontWeight(on ? QFont::Normal : QFont::Bold);
        if (glyph == Glyph::italic) f.setFontItalic(!on);
        if (glyph == Glyph::underline) f.setFontUnderline(!on);
        // The caret inside a word formats the word; at its end or between words, what is typed next.
        const QTextDocument* doc = _text->document();
        const int at = cursor.position();
        // Needs a letter or digit on both sides of the caret. In "cat", positions 1 and 2 select
        // the word; 0 and 3 do not. The cursor is a copy, so selecting the word does not move or
        // select anything in the editor.
        if (!cursor.hasSelection() && at > 0 && doc->characterAt(at - 1).isLetterOrNumber() && doc->characterAt(at).isLetterOrNumber())
            cursor.select(QTextCursor::WordUnderCursor);
        if (cursor.hasSelection()) cursor.mergeCharFormat(f);
        // Needed besides the merge above: with no selection in the editor it sets the format of
        // the next typed characters.
        _text->mergeCurrentCharFormat(f);
        break;
    }
    case Glyph::alignLeft:
    case Glyph::alignCenter:
    case Glyph::alignRight:
    case Glyph::alignJustify: {
        static const char* const values[] = {"left", "center", "right", "justify"};
        // Pressing the lit alignment clears it. The index is the distance from alignLeft, so
        // alignRight gives 2 and "right"; the four enum values must stay consecutive and in this
        // order.
        const QString value = on ? QString() : QString::fromLatin1(values[static_cast<int>(glyph) - static_cast<int>(Glyph::alignLeft)]);
        QTextBlockFormat f;
        f.setProperty(alignProperty, value);
        f.setAlignment(drawnAlignment(value));
        // Merging reaches every block of the selection and keeps heading level and list, which a
        // full replacement would lose.
        cursor.mergeBlockFormat(f);
        break;
    }
    case Glyph::bullets:
    case Glyph::numbers: {
        const std::vector<QTextBlock> blocks = blocksOf(cursor);
        if (on) {
            for (const QTextBlock& block : blocks) {
                if (QTextList* list = block.textList()) list->remove(block);
                QTextCursor at(block);
                QTextBlockFormat f = block.blockFormat();
                // Taking a block out of its list leaves the list's indent on the block, so it is
                // reset here. The format is read after the removal; an earlier copy would put the
                // block back into the list.
                f.setIndent(0);
                at.setBlockFormat(f);
            }
            break;
        }
        QTextCursor first(blocks.front());
        // The cursor has no selection, so the new list starts with the first block alone and the
        // loop adds the others. A block that was in another list moves over, which is how bullets
        // turn into numbers in one press.
        QTextList* list = first.createList(listStyle(glyph == Glyph::numbers ? DescriptionList::ordered : DescriptionList::bullet));
        for (std::size_t i = 1; i < blocks.size(); ++i) list->add(blocks[i]);
        break;
    }
    }
    refreshToolbar();
}

// A level is both a block property, which is read back later, and a letter size, which only
// affects drawing; the two must change together.
void DescriptionEditor::applyLevel(int level) {
    const QTextCursor cursor = _text->textCursor();
    for (const QTextBlock& block : blocksOf(cursor)) {
        QTextCursor at(block);
        QTextBlockFormat f;
        f.setHeadingLevel(level);
        at.mergeBlockFormat(f);
        QTextCharFormat size;
        size.setProperty(QTextFormat::FontSizeAdjustment, sizeAdjustment(level));
        // Sets the size for the block itself, which is all an empty line has; the selection below
        // covers the existing letters.
        at.mergeBlockCharFormat(size);
        at.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        // Merging only the size keeps bold, italic and underline within the line.
        at.mergeCharFormat(size);
    }
    QTextCharFormat size;
    size.setProperty(QTextFormat::FontSizeAdjustment, sizeAdjustment(level));
    // The caret's typing format is separate from the text around it, so without this the next
    // letters could keep the old size.
    _text->mergeCurrentCharFormat(size);
    refreshToolbar();
}

void DescriptionEditor::refreshToolbar() {
    // setChecked does not emit clicked, so this cannot call press again. It also corrects the
    // state a checkable button flips by itself on a click.
    for (auto* t : _toggles) t->setChecked(active(t->glyph()));
    auto p = _level->params();
    p.text = levelLabel();
    _level->setParams(p);
}

}  // namespace marvo::product_card
