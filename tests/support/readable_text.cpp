#include "support/readable_text.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QTest>

#include "support/run_sync.h"

namespace marvo::test {

namespace {

// Where a widget is, for a failure message: its class and the path of object names above it.
QString where(const QWidget* w) {
    QString path;
    for (const QWidget* at = w; at; at = at->parentWidget()) {
        if (!at->objectName().isEmpty()) path.prepend(QLatin1Char('/') + at->objectName());
    }
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), path);
}

// The text a widget shows, or an empty text for widgets that show none.
QString shownText(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->currentText();
    return {};
}

bool isText(const QWidget* w) { return !shownText(w).trimmed().isEmpty(); }

bool isRich(const QLabel* label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

void clippedProblems(const QWidget* w, QStringList& problems) {
    // A line edit is judged by the height of its font: its own minimum counts a frame that the
    // application's stylesheet takes away.
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        const QFontMetrics metrics(edit->font());
        const int high = metrics.height();
        if (high > edit->height() + 1)
            problems << QStringLiteral("%1: text %2 px high in %3").arg(where(w)).arg(high).arg(edit->height());
        // An empty field shows its placeholder, which Qt elides when the field is too narrow.
        const QString hint = edit->placeholderText();
        if (edit->text().isEmpty() && !hint.isEmpty()) {
            const QRect room = edit->contentsRect().marginsRemoved(edit->textMargins());
            // The line edit keeps a few pixels of its own on each side of the text.
            if (metrics.horizontalAdvance(hint) > room.width() - 4)
                problems << QStringLiteral("%1: placeholder \"%2\" elided: needs %3 px, has %4")
                                .arg(where(w), hint)
                                .arg(metrics.horizontalAdvance(hint))
                                .arg(room.width() - 4);
        }
        return;
    }
    // A progress bar without its percentage shows no text: its hint is the room for that text.
    if (const auto* bar = qobject_cast<const QProgressBar*>(w); bar && !bar->isTextVisible()) return;
    // A scroll area's hint is the room for its scroll bars; what it shows is judged on its own.
    if (qobject_cast<const QAbstractScrollArea*>(w)) return;
    const QSize need = w->minimumSizeHint();
    if (need.isValid() && w->layout() == nullptr && !qobject_cast<const QLabel*>(w) &&
        (w->width() + 1 < need.width() || w->height() + 1 < need.height())) {
        problems << QStringLiteral("%1: %2x%3 but needs %4x%5")
                        .arg(where(w))
                        .arg(w->width())
                        .arg(w->height())
                        .arg(need.width())
                        .arg(need.height());
    }
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        const QString text = label->text();
        if (text.isEmpty() || isRich(label)) return;
        if (text.contains(QChar(0x2026))) problems << QStringLiteral("%1: elided \"%2\"").arg(where(w), text);
        const QRect room = label->contentsRect();
        const QFontMetrics metrics(label->font());
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height() + 1)
                problems << QStringLiteral("%1: \"%2\" wraps below its bottom").arg(where(w), text);
            return;
        }
        int wide = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) wide = std::max(wide, metrics.horizontalAdvance(line));
        wide += 2 * label->margin();
        // A label that draws its text smaller to fit its width (a long order number) shows it whole.
        if (label->property(shrinksTextToFitProperty).toBool()) wide = std::min(wide, room.width());
        const int high = metrics.height() * int(text.count(QLatin1Char('\n')) + 1);
        if (wide > room.width() + 1 || high > room.height() + 1)
            problems << QStringLiteral("%1: \"%2\" needs %3x%4 px, has %5x%6")
                            .arg(where(w), text)
                            .arg(wide)
                            .arg(high)
                            .arg(room.width())
                            .arg(room.height());
        return;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        const QString text = button->text();
        if (text.isEmpty()) return;
        if (text.contains(QChar(0x2026))) problems << QStringLiteral("%1: elided \"%2\"").arg(where(w), text);
        if (QFontMetrics(button->font()).horizontalAdvance(text) > button->width())
            problems << QStringLiteral("%1: caption \"%2\" wider than the button").arg(where(w), text);
    }
}

// Where a widget's text is drawn, in its own coordinates: for a plain label the lines as aligned in
// it (a wide label with its text in the middle covers nothing at its sides), else the whole widget.
QRect textArea(const QWidget* w) {
    const auto* label = qobject_cast<const QLabel*>(w);
    if (!label || isRich(label) || label->text().isEmpty()) return w->rect();
    const QRect room = label->contentsRect().marginsRemoved(QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
    const int flags = int(QStyle::visualAlignment(label->layoutDirection(), label->alignment())) |
                      (label->wordWrap() ? Qt::TextWordWrap : 0);
    return QFontMetrics(label->font()).boundingRect(room, flags, label->text()) & label->rect();
}

// The part of `w` that its containers let show, in `root`'s coordinates. For a text cut off, a
// scroll area's viewport does not count: what it hides scrolls into view. For texts drawn over
// each other it does: what the viewport hides is not drawn, so it covers nothing.
QRect visiblePart(const QWidget* w, const QWidget& root, bool viewportsClip = false, bool textOnly = false) {
    const QRect own = textOnly ? textArea(w) : w->rect();
    const QRect whole(w->mapTo(&root, own.topLeft()), own.size());
    QRect shown = whole;
    for (const QWidget* at = w->parentWidget(); at; at = at->parentWidget()) {
        const QWidget* above = at->parentWidget();
        if (!viewportsClip && above && qobject_cast<const QAbstractScrollArea*>(above) &&
            static_cast<const QAbstractScrollArea*>(above)->viewport() == at)
            return whole;
        shown &= QRect(at->mapTo(&root, QPoint(0, 0)), at->size());
        if (at == &root) break;
    }
    return shown;
}

void cutOffProblems(const QWidget* w, const QWidget& root, QStringList& problems) {
    const QRect whole(w->mapTo(&root, QPoint(0, 0)), w->size());
    const QRect shown = visiblePart(w, root);
    if (shown.width() + 1 < whole.width() || shown.height() + 1 < whole.height())
        problems << QStringLiteral("%1: \"%2\" cut off: %3x%4 of %5x%6 show")
                        .arg(where(w), shownText(w))
                        .arg(std::max(0, shown.width()))
                        .arg(std::max(0, shown.height()))
                        .arg(whole.width())
                        .arg(whole.height());
}

bool isInside(const QWidget* inner, const QWidget* outer) {
    for (const QWidget* at = inner; at; at = at->parentWidget())
        if (at == outer) return true;
    return false;
}

bool mayCover(const QWidget* w, const ReadableOptions& options) {
    for (const QWidget* allowed : options.mayCover)
        if (isInside(w, allowed)) return true;
    return false;
}

// The side sheet holding `w` (the innermost), or none. A sheet is a panel over a barrier that is
// meant to lie over the screen it opens on.
const QWidget* sheetOf(const QWidget* w) {
    for (const QWidget* at = w; at; at = at->parentWidget())
        if (at->inherits("marvo::ModalSheet")) return at;
    return nullptr;
}

// Whether `w` lies under `sheet`: below it in the stacking order of the sheet's parent (siblings
// stack in the order of their parent's children, a raised one last).
bool liesUnder(const QWidget* w, const QWidget* sheet) {
    if (!sheet || isInside(w, sheet)) return false;
    const QWidget* parent = sheet->parentWidget();
    const QWidget* branch = w;
    while (branch && branch->parentWidget() != parent) branch = branch->parentWidget();
    if (!branch) return false;
    const QObjectList& order = parent->children();
    return order.indexOf(const_cast<QWidget*>(branch)) < order.indexOf(const_cast<QWidget*>(sheet));
}

void coveredProblems(const QList<const QWidget*>& texts, const QWidget& root, const ReadableOptions& options,
                     QStringList& problems) {
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            const QWidget* a = texts[i];
            const QWidget* b = texts[j];
            if (isInside(a, b) || isInside(b, a)) continue;
            if (mayCover(a, options) || mayCover(b, options)) continue;
            // What a sheet hides behind its barrier is not there to be read; a text laid over the
            // sheet (a notice raised above it) still is.
            if (liesUnder(a, sheetOf(b)) || liesUnder(b, sheetOf(a))) continue;
            const QRect both = visiblePart(a, root, true, true) & visiblePart(b, root, true, true);
            if (both.width() <= 1 || both.height() <= 1) continue;
            problems << QStringLiteral("%1: \"%2\" and %3: \"%4\" are drawn over each other (%5x%6 px)")
                            .arg(where(a), shownText(a), where(b), shownText(b))
                            .arg(both.width())
                            .arg(both.height());
        }
    }
}

bool inWindowOfItsOwn(const QWidget* w, const QWidget& root) {
    for (const QWidget* at = w; at && at != &root; at = at->parentWidget())
        if (at->isWindow()) return true;
    return false;
}

void collect(const QWidget& root, const ReadableOptions& options, QStringList& problems) {
    QList<const QWidget*> texts;
    for (const QWidget* w : root.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&root) || w->width() <= 0 || w->height() <= 0) continue;
        if (inWindowOfItsOwn(w, root)) continue;  // a pop-up or dialog of its own is checked as its own root
        clippedProblems(w, problems);
        if (!isText(w)) continue;
        cutOffProblems(w, root, problems);
        texts << w;
    }
    coveredProblems(texts, root, options, problems);
    // Content shown through a graphics view (scaled below the design width) lives in the scene.
    for (const QGraphicsView* view : root.findChildren<QGraphicsView*>()) {
        if (!view->isVisibleTo(&root) || !view->scene()) continue;
        for (const QGraphicsItem* item : view->scene()->items()) {
            if (const auto* proxy = dynamic_cast<const QGraphicsProxyWidget*>(item); proxy && proxy->widget())
                collect(*proxy->widget(), options, problems);
        }
    }
}

}  // namespace

QStringList readabilityProblems(const QWidget& root, const ReadableOptions& options) {
    QStringList problems;
    collect(root, options, problems);
    problems.removeDuplicates();
    return problems;
}

void expectReadable(const QWidget& root, const ReadableOptions& options) {
    const QStringList problems = readabilityProblems(root, options);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

QStringList settledReadabilityProblems(const std::function<QStringList()>& check) {
    // Layouts settle over a few posted events (a resize, then the layouts' own requests).
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    QStringList problems = check();
    // A text set in the last of those turns (a count the database thread answered just then) has
    // posted its layout's request, which has not run yet: for that moment the label still has the
    // width of its earlier text. The layouts get a second to catch up; a problem that lasts is the
    // screen's.
    if (!problems.isEmpty()) waitUntil([&] { return (problems = check()).isEmpty(); }, 1000);
    return problems;
}

QStringList expectReadableAt(QWidget& window, QSize size, const ReadableOptions& options) {
    window.resize(size);
    window.show();
    const QStringList problems = settledReadabilityProblems([&] { return readabilityProblems(window, options); });
    EXPECT_TRUE(problems.isEmpty()) << "at " << size.width() << "x" << size.height() << ":\n"
                                    << problems.join(QLatin1Char('\n')).toStdString();
    return problems;
}

}  // namespace marvo::test
