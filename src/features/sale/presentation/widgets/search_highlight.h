#pragma once

#include <QString>

#include <vector>

namespace marvo {

// One piece of a text split around the occurrences of a search text.
struct HighlightPiece {
    QString text;
    bool highlighted = false;
    bool operator==(const HighlightPiece&) const = default;
};

// Splits `text` at every occurrence of `query` (case ignored, left to right, no overlaps); the
// pieces keep the capitals of `text`. No query or no occurrence gives the whole text as one piece.
[[nodiscard]] inline std::vector<HighlightPiece> highlightPieces(const QString& text, const QString& query) {
    const QString lower = text.toLower();
    const QString q = query.toLower();
    if (q.isEmpty() || !lower.contains(q)) return {{text, false}};
    std::vector<HighlightPiece> out;
    qsizetype end = 0;
    for (qsizetype at = lower.indexOf(q); at >= 0; at = lower.indexOf(q, at + q.size())) {
        if (at > end) out.push_back({text.mid(end, at - end), false});
        out.push_back({text.mid(at, q.size()), true});
        end = at + q.size();
    }
    if (end < text.size()) out.push_back({text.mid(end), false});
    return out;
}

}  // namespace marvo
