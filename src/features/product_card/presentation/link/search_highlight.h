#pragma once

#include <QString>

#include <vector>

namespace marvo::product_card {

struct HighlightPiece {
    QString text;
    bool highlighted = false;
    bool operator==(const HighlightPiece&) const = default;
};

// `text` cut where the words of `query` occur (any case, in the text's own letters): at each
// position the longest word that starts there wins, the first of equally long ones.
[[nodiscard]] std::vector<HighlightPiece> highlightPieces(const QString& text, const QString& query);

// The pieces as rich text: highlighted ones white on the accent colour.
[[nodiscard]] QString highlightedHtml(const std::vector<HighlightPiece>& pieces);

}  // namespace marvo::product_card
