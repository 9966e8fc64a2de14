/*
 * Cuts a text into plain and highlighted pieces by the words of a query, then writes those pieces
 * as coloured HTML.
 */
#include "features/product_card/presentation/link/search_highlight.h"

#include <QRegularExpression>

#include "core/shared_ui/styles/app_colors.h"

namespace marvo::product_card {

std::vector<HighlightPiece> highlightPieces(const QString& text, const QString& query) {
    const QStringList terms = query.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // With nothing to search for, the whole text comes back as one plain piece.
    if (text.isEmpty() || terms.isEmpty()) return {{text, false}};
    const QString lower = text.toLower();
    std::vector<HighlightPiece> out;
    QString plain;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype best = 0;
        // For "Milk 3.2" and the query "mi milk", both words fit at 0 and the longer one takes 4
        // letters, leaving " 3.2" plain.
        for (const QString& term : terms)
            if (term.size() > best && i + term.size() <= lower.size() && QStringView(lower).mid(i, term.size()) == term) best = term.size();
        if (best == 0) {
            plain += text.at(i++);
            continue;
        }
        if (!plain.isEmpty()) out.push_back({std::exchange(plain, QString()), false});
        out.push_back({text.mid(i, best), true});
        i += best;
    }
    if (!plain.isEmpty()) out.push_back({plain, false});
    return out;
}

QString highlightedHtml(const std::vector<HighlightPiece>& pieces) {
    const QString fill = AppColors::color(AppColors::primary).name();
    const QString ink = AppColors::color(AppColors::white).name();
    QString html;
    for (const auto& piece : pieces) {
        // Escaped piece by piece, after the cutting: a "<" in a name stays text, and the cut
        // positions still refer to the raw name.
        const QString escaped = piece.text.toHtmlEscaped();
        html += piece.highlighted
                    ? QStringLiteral("<span style=\"background-color:%1; color:%2;\">%3</span>").arg(fill, ink, escaped)
                    : escaped;
    }
    return html;
}

}  // namespace marvo::product_card
