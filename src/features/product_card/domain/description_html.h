#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace marvo::product_card {

// A card's description as lines: each line a run of texts with their inline formats, and a line
// format (heading level, alignment, list). This is what the description editor edits and what
// goes to and comes from the HTML the back office stores.
struct DescriptionRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const DescriptionRun&) const = default;
    [[nodiscard]] bool sameLook(const DescriptionRun& o) const { return bold == o.bold && italic == o.italic && underline == o.underline; }
};

enum class DescriptionList { none, bullet, ordered };

struct DescriptionLine {
    std::vector<DescriptionRun> runs;
    int header = 0;   // 1, 2 or 3; 0 for a paragraph
    QString align;    // "left", "center", "right", "justify"; empty: none set
    DescriptionList list = DescriptionList::none;
    bool operator==(const DescriptionLine&) const = default;
    [[nodiscard]] QString text() const;
};

using DescriptionDocument = std::vector<DescriptionLine>;

// Reads stored description HTML. Only what the editor writes is understood: p, h1-h3, ul/ol
// with li, br, strong/b, em/i, u and the "ql-align-..." classes; any other element keeps its text
// and loses its markup; script, style and the like are dropped with their content, and no
// attribute but the alignment class is read (no event handler, link or resource survives).
// Line breaks in the HTML source mean nothing.
[[nodiscard]] DescriptionDocument descriptionFromHtml(const QString& html);

// The HTML of a document: consecutive plain lines (or headings of one level) share one element,
// separated by "<br/>"; an aligned line is an element of its own with the class
// "ql-align-<value>"; list items run inside one "ul" or "ol"; bold, italic and underline are
// "strong", "em" and "u"; text is escaped. None when the document holds no text.
[[nodiscard]] std::optional<QString> htmlFromDescription(const DescriptionDocument& document);

}  // namespace marvo::product_card
