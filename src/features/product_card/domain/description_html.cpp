/*
 * Converts a product description between HTML and a list of lines made of styled runs. Reading
 * goes once through the text: `parseTag` reduces a tag to a name, a direction and an alignment,
 * and `Builder` collects the text into lines as the tags go by. Writing groups the lines back into
 * lists, headings and paragraphs and escapes their text. Bold, italic, underline, alignment,
 * headings 1 to 3 and the two list kinds are kept; other markup goes.
 */
#include "features/product_card/domain/description_html.h"

#include <QSet>
#include <QStringList>

namespace marvo::product_card {

QString DescriptionLine::text() const {
    QString out;
    for (const auto& run : runs) out += run.text;
    return out;
}

namespace {

const QSet<QString> alignments{QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right"), QStringLiteral("justify")};
// Elements dropped with everything inside them.
const QSet<QString> droppedWhole{QStringLiteral("script"), QStringLiteral("style"),    QStringLiteral("iframe"), QStringLiteral("object"),
                                 QStringLiteral("template"), QStringLiteral("svg"),   QStringLiteral("math"),   QStringLiteral("noscript"),
                                 QStringLiteral("textarea"), QStringLiteral("title"), QStringLiteral("head"),   QStringLiteral("select")};

// Escapes character by character in one pass, so the ampersand of an entity just written is not
// escaped again.
QString escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// One pass as well: "&amp;lt;" becomes "&lt;" and not a bare bracket, so text that shows an entity
// survives a round trip. Names are matched in lower case only.
QString decoded(const QString& text) {
    if (!text.contains(QLatin1Char('&'))) return text;
    static const QHash<QString, QString> named{{QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("lt"), QStringLiteral("<")},
                                               {QStringLiteral("gt"), QStringLiteral(">")},   {QStringLiteral("quot"), QStringLiteral("\"")},
                                               {QStringLiteral("apos"), QStringLiteral("'")}, {QStringLiteral("nbsp"), QString(QChar(0xA0))}};
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype end = text[i] == QLatin1Char('&') ? text.indexOf(QLatin1Char(';'), i) : -1;
        if (end < 0 || end - i > 10) {
            out += text[i];
            continue;
        }
        const QString name = text.mid(i + 1, end - i - 1);
        bool ok = false;
        uint code = 0;
        if (name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X")))
            code = name.mid(2).toUInt(&ok, 16);
        else if (name.startsWith(QLatin1Char('#')))
            code = name.mid(1).toUInt(&ok, 10);
        // Zero, values past the end of Unicode and surrogate halves are no characters; such a
        // reference falls through and stays as typed.
        if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else if (named.contains(name)) {
            out += named.value(name);
        } else {
            // Only the ampersand is copied, and reading goes on right after it, so a true entity
            // further on is still found: "&x&amp;" gives "&x&".
            out += text[i];
            continue;
        }
        i = end;
    }
    return out;
}

struct Tag {
    QString name;
    bool closing = false;
    QString align;  // from a "ql-align-..." class
};

// Takes what stands between the angle brackets. The name ends at the first character that is no
// letter or digit, so "br/" gives "br" without a case of its own.
Tag parseTag(const QString& inside) {
    Tag tag;
    QString body = inside.trimmed();
    if (body.startsWith(QLatin1Char('/'))) {
        tag.closing = true;
        body = body.mid(1).trimmed();
    }
    qsizetype n = 0;
    while (n < body.size() && (body[n].isLetterOrNumber())) ++n;
    tag.name = body.left(n).toLower();
    // Only the class is read, and of it only an alignment.
    const qsizetype at = body.indexOf(QLatin1String("class"), n, Qt::CaseInsensitive);
    if (at >= 0) {
        qsizetype v = body.indexOf(QLatin1Char('='), at);
        if (v >= 0) {
            ++v;
            while (v < body.size() && body[v].isSpace()) ++v;
            QString value;
            if (v < body.size() && (body[v] == QLatin1Char('"') || body[v] == QLatin1Char('\''))) {
                const qsizetype close = body.indexOf(body[v], v + 1);
                value = body.mid(v + 1, close < 0 ? -1 : close - v - 1);
            } else {
                qsizetype e = v;
                while (e < body.size() && !body[e].isSpace() && body[e] != QLatin1Char('/')) ++e;
                value = body.mid(v, e - v);
            }
            // "ql-align-" is nine characters long, so "ql-align-center" gives "center"; a name
            // outside `alignments` is ignored, and of several the last counts.
            for (const QString& cls : value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (cls.startsWith(QLatin1String("ql-align-")) && alignments.contains(cls.mid(9))) tag.align = cls.mid(9);
        }
    }
    return tag;
}

// Builds lines while the reader walks the tags.
class Builder {
public:
    DescriptionDocument document;

    // A block still open is finished first, so a paragraph without its closing tag ends where the
    // next one starts.
    void openBlock(int header, const QString& align, DescriptionList list) {
        closeBlock();
        _open = true;
        _lines = {DescriptionLine{{}, header, align, list}};
    }
    // The next line takes over header, alignment and list kind, so a break inside a list item
    // makes a second line of that list.
    void lineBreak() {
        if (!_open) openBlock(0, {}, DescriptionList::none);
        DescriptionLine next = _lines.back();
        next.runs.clear();
        _lines.push_back(next);
    }
    // The three numbers tell how many such elements are open. Text next to a run of the same look
    // joins it, so split tags leave no extra runs.
    void text(const QString& text, int bold, int italic, int underline) {
        if (text.isEmpty()) return;
        if (!_open) {
            if (text.trimmed().isEmpty()) return;  // blanks between blocks
            openBlock(0, {}, DescriptionList::none);
        }
        DescriptionRun run{text, bold > 0, italic > 0, underline > 0};
        auto& runs = _lines.back().runs;
        if (!runs.empty() && runs.back().sameLook(run))
            runs.back().text += text;
        else
            runs.push_back(std::move(run));
    }
    // With nothing open this does nothing, so the closing tags of nested blocks add no lines.
    void closeBlock() {
        if (!_open) return;
        _open = false;
        // "<p><br/></p>" is one empty line, as the writer puts it.
        if (_lines.size() == 2 && _lines[0].runs.empty() && _lines[1].runs.empty()) _lines.pop_back();
        for (auto& line : _lines) document.push_back(std::move(line));
        _lines.clear();
    }

private:
    bool _open = false;
    std::vector<DescriptionLine> _lines;
};

}  // namespace

DescriptionDocument descriptionFromHtml(const QString& html) {
    // Source line breaks carry no meaning: every source line trimmed and joined.
    QString source;
    for (const QString& line : html.split(QLatin1Char('\n'))) source += line.trimmed();
    if (source.isEmpty()) return {};
    Builder b;
    // Open lists, innermost last; its kind goes to the items read inside it, and the nesting depth
    // is not kept.
    std::vector<DescriptionList> lists;
    int bold = 0, italic = 0, underline = 0;
    qsizetype i = 0;
    while (i < source.size()) {
        if (source[i] != QLatin1Char('<')) {
            const qsizetype next = source.indexOf(QLatin1Char('<'), i);
            // Entities are decoded after the text has been cut at the tags, so an escaped angle
            // bracket stays text and does not start a tag.
            b.text(decoded(source.mid(i, next < 0 ? -1 : next - i)), bold, italic, underline);
            if (next < 0) break;
            i = next;
            continue;
        }
        // Comes before the search for a tag's end, because a comment may hold a closing angle
        // bracket. One left unclosed takes the rest of the text.
        if (source.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = source.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? source.size() : end + 3;
            continue;
        }
        const qsizetype close = source.indexOf(QLatin1Char('>'), i);
        if (close < 0) break;  // a tag never closed: nothing after it is read
        const Tag tag = parseTag(source.mid(i + 1, close - i - 1));
        i = close + 1;
        if (droppedWhole.contains(tag.name)) {
            if (tag.closing) continue;
            // The content is jumped over unread, so tags inside it are not taken as markup;
            // without a closing tag everything to the end goes.
            const qsizetype end = source.indexOf(QStringLiteral("</") + tag.name, i, Qt::CaseInsensitive);
            const qsizetype after = end < 0 ? -1 : source.indexOf(QLatin1Char('>'), end);
            i = after < 0 ? source.size() : after + 1;
            continue;
        }
        const QString& n = tag.name;
        // Counters rather than flags let `b` and `strong` nest: closing the inner one leaves the
        // text after it bold. The floor of zero below keeps a stray closing tag from cancelling a
        // later opening one.
        int* counter = (n == QLatin1String("strong") || n == QLatin1String("b"))  ? &bold
                       : (n == QLatin1String("em") || n == QLatin1String("i"))     ? &italic
                       : n == QLatin1String("u")                                   ? &underline
                                                                                   : nullptr;
        if (counter) {
            *counter = std::max(0, *counter + (tag.closing ? -1 : 1));
        } else if (n == QLatin1String("br")) {
            b.lineBreak();
        } else if (n == QLatin1String("ul") || n == QLatin1String("ol")) {
            // Ends the item around a nested list, so the inner items get lines of their own.
            b.closeBlock();
            if (tag.closing && !lists.empty()) lists.pop_back();
            if (!tag.closing) lists.push_back(n == QLatin1String("ol") ? DescriptionList::ordered : DescriptionList::bullet);
        } else if (n == QLatin1String("p") || n == QLatin1String("div") || n == QLatin1String("li") ||
                   (n.size() == 2 && n[0] == QLatin1Char('h') && n[1] >= QLatin1Char('1') && n[1] <= QLatin1Char('6'))) {
            if (tag.closing) {
                b.closeBlock();
                continue;
            }
            // Headings 4 to 6 are read as plain lines. The letter is tested first, as `p` has no
            // second character.
            const int level = n[0] == QLatin1Char('h') && n[1] <= QLatin1Char('3') ? n[1].digitValue() : 0;
            const DescriptionList list = n == QLatin1String("li") ? (lists.empty() ? DescriptionList::bullet : lists.back()) : DescriptionList::none;
            b.openBlock(level, tag.align, list);
        }
        // Any other element: its markup goes, its text stays.
    }
    // Takes in a last block that was left unclosed.
    b.closeBlock();
    return b.document;
}

namespace {

// The marks nest in a fixed order, `u` inside `em` inside `strong`, so runs of one look are
// written alike. Escaping comes first, as doing it later would spoil the tags.
QString inlineHtml(const DescriptionLine& line) {
    QString out;
    for (const auto& run : line.runs) {
        QString piece = escaped(run.text);
        if (piece.isEmpty()) continue;
        if (run.underline) piece = QStringLiteral("<u>") + piece + QStringLiteral("</u>");
        if (run.italic) piece = QStringLiteral("<em>") + piece + QStringLiteral("</em>");
        if (run.bold) piece = QStringLiteral("<strong>") + piece + QStringLiteral("</strong>");
        out += piece;
    }
    return out;
}

QString element(const DescriptionLine& line) {
    return line.header >= 1 && line.header <= 3 ? QStringLiteral("h%1").arg(line.header) : QStringLiteral("p");
}

// The alignment goes in unescaped, so it has to be one of the names the reader accepts.
QString opening(const QString& name, const QString& align) {
    return align.isEmpty() ? QStringLiteral("<%1>").arg(name) : QStringLiteral("<%1 class=\"ql-align-%2\">").arg(name, align);
}

}  // namespace

std::optional<QString> htmlFromDescription(const DescriptionDocument& document) {
    bool anyText = false;
    for (const auto& line : document) anyText = anyText || !line.text().trimmed().isEmpty();
    if (!anyText) return std::nullopt;
    std::size_t last = document.size();
    while (last > 0 && document[last - 1].text().isEmpty()) --last;  // trailing empty lines are not kept

    QString out;
    std::size_t i = 0;
    while (i < last) {
        const DescriptionLine& line = document[i];
        if (line.list != DescriptionList::none) {
            const QString name = line.list == DescriptionList::ordered ? QStringLiteral("ol") : QStringLiteral("ul");
            out += QStringLiteral("<%1>").arg(name);
            // `line` stays the first item while `i` moves on. A change of list kind ends this
            // element, and the outer loop opens the next.
            for (; i < last && document[i].list == line.list; ++i) {
                const QString inside = inlineHtml(document[i]);
                out += opening(QStringLiteral("li"), document[i].align) + (inside.isEmpty() ? QStringLiteral("<br/>") : inside) +
                       QStringLiteral("</li>");
            }
            out += QStringLiteral("</%1>").arg(name);
            continue;
        }
        const QString name = element(line);
        // Two plain lines "a" and "b" become one paragraph with a `br` between them, which the
        // reader splits into two lines again.
        QStringList merged{inlineHtml(line)};
        ++i;
        // Plain lines of one kind run together; an aligned or empty line stands alone.
        if (line.align.isEmpty() && !merged.front().isEmpty())
            while (i < last && document[i].list == DescriptionList::none && document[i].align.isEmpty() &&
                   element(document[i]) == name && !document[i].text().isEmpty()) {
                merged << inlineHtml(document[i]);
                ++i;
            }
        const QString inside = merged.join(QStringLiteral("<br/>"));
        out += opening(name, line.align) + (inside.isEmpty() ? QStringLiteral("<br/>") : inside) + QStringLiteral("</%1>").arg(name);
    }
    out = out.trimmed();
    if (out.isEmpty()) return std::nullopt;
    return out;
}

}  // namespace marvo::product_card
