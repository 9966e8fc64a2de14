/*
 * Makes names that look like markup and finds the labels that would not show them as typed.
 * markupProblems() first reports visible labels whose text Qt would take for markup without the
 * kit's property, then looks for each name among the texts the labels draw. For labels taken as
 * markup, text and height come from a QTextDocument filled in the label's own format; for the
 * others, from the plain text and the font.
 */
#include "support/markup_names.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTextDocument>

#include "core/shared_ui/styles/app_tokens.h"

namespace marvo::test {

namespace {

// Names a widget by its class and the object names from the outermost parent down, as in "QLabel
// /window/title"; widgets without a name are left out of the path.
QString where(const QWidget* w) {
    QString path;
    for (const QWidget* at = w; at; at = at->parentWidget())
        if (!at->objectName().isEmpty()) path.prepend(QLatin1Char('/') + at->objectName());
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), path);
}

// Qt's own rule for a label: rich text, or automatic text that looks like markup.
bool takenForMarkup(const QLabel& label) {
    return label.textFormat() == Qt::RichText || label.textFormat() == Qt::MarkdownText ||
           (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

void fill(QTextDocument& document, const QLabel& label) {
    if (label.textFormat() == Qt::MarkdownText) document.setMarkdown(label.text());
    else document.setHtml(label.text());
}

// How high the label's text is drawn where it has the room: a name wrapped in a narrow column
// is still one line of text, a heading or a picture is not.
int drawnHeight(const QLabel& label) {
    if (takenForMarkup(label)) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        // The default margin would add to the height and could push a single line over the limit
        // in markupProblems().
        document.setDocumentMargin(0);
        fill(document, label);
        return int(document.size().height());
    }
    // With no wrap flag and a rectangle this wide, only line breaks in the text itself make it
    // higher.
    return QFontMetrics(label.font()).boundingRect(QRect(0, 0, 100000, 100000), 0, label.text()).height();
}

}  // namespace

QString markupName(int form, const QString& word) {
    // The remainder lets a fixture pass a running counter: form 7 gives case 2, the bold one.
    switch (form % markupForms) {
    case 0: return QStringLiteral("<h1 style=\"color: #22c55e\">%1</h1>").arg(word);
    case 1: return QStringLiteral("<img src=/etc/hosts> %1").arg(word);
    case 2: return QStringLiteral("<b>%1</b> &amp; Co").arg(word);
    case 3: return QStringLiteral("<a href=\"#\">%1</a>").arg(word);
    default: return QStringLiteral("<s>%1</s> &lt;3").arg(word);
    }
}

QString drawnText(const QLabel& label) {
    if (!takenForMarkup(label)) return label.text();
    QTextDocument document;
    fill(document, label);
    return document.toPlainText();
}

QString drawnToolTip(const QString& toolTip) {
    if (!Qt::mightBeRichText(toolTip)) return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

QStringList markupProblems(const QWidget& root, const QStringList& names) {
    QStringList problems;
    QList<const QLabel*> labels = root.findChildren<const QLabel*>();
    // findChildren() leaves out the root itself, which may be a label too.
    if (const auto* self = qobject_cast<const QLabel*>(&root)) labels.prepend(self);
    QList<const QLabel*> shown;
    for (const QLabel* label : labels)
        if (label->isVisible()) shown << label;
    for (const QLabel* label : shown)
        if (takenForMarkup(*label) && !label->property(richTextProperty).toBool())
            problems << QStringLiteral("%1 takes its text for markup: %2").arg(where(label), label->text());
    for (const QString& name : names) {
        QStringList found;
        bool oneLine = false;
        for (const QLabel* label : shown) {
            // The name may be part of a longer text, such as a caption with a price.
            if (!drawnText(*label).contains(name)) continue;
            const int high = drawnHeight(*label);
            // One and a half lines is the limit: with a spacing of 16 px it is 24, so one line of
            // 16 passes and two of 32 do not.
            if (high < QFontMetrics(label->font()).lineSpacing() * 3 / 2) oneLine = true;
            else found << QStringLiteral("%1 (%2 px high)").arg(where(label)).arg(high);
        }
        // One label that shows the name on one line is enough, whatever the others do with it.
        if (oneLine) continue;
        if (!found.isEmpty()) problems << QStringLiteral("\"%1\" takes more than a line: %2").arg(name, found.join(QStringLiteral(", ")));
        else problems << QStringLiteral("\"%1\" is not shown as typed").arg(name);
    }
    return problems;
}

}  // namespace marvo::test
