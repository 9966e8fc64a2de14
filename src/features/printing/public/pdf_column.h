#pragma once

#include <QFont>
#include <QString>

#include <functional>
#include <vector>

#include "features/printing/documents/generated_pdf_file.h"

class QPainter;
class QPaintDevice;
class QRectF;

namespace marvo {

// A run of text in one font.
struct TextSpan {
    QString text;
    QFont font;
    bool strikeOut = false;
    // The run stays on one line (a date range) unless it is wider than the line itself.
    bool keepTogether = false;
};

// Where a row puts its value when the label and the value do not fit on one line together.
enum class NarrowRow {
    beside,  // beside the label, which wraps in its own column; under it if a word would be cut
    below,   // on the lines under the label, at the right edge
};

// One column of blocks laid out top to bottom for a page as tall as its content. Every block is
// measured for the page width first and painted in a second pass, so the page gets exactly the
// content's height. Text never clips: it wraps at word boundaries, and inside a word only when the
// word alone is wider than the line.
class PdfColumn {
public:
    using Painter = std::function<void(QPainter&, const QRectF&)>;
    // Where a block may be cut between two pages: offsets from its top, each between two of its
    // lines.
    using Breaks = std::function<std::vector<qreal>(qreal width, QPaintDevice* device)>;

    void gap(qreal height);
    // A full-width solid line `thickness` thick in a box `boxHeight` high.
    void rule(qreal thickness, qreal boxHeight);
    // The report's dashed separator: "- " repeated to fill the line, at most `pieces` times.
    void dashedText(const QFont& font, int pieces);
    void text(std::vector<TextSpan> spans, Qt::Alignment alignment = Qt::AlignLeft);
    // The label at the left, the value at the right; a dashed leader joins them when `leader` and
    // they share a line.
    void leaderRow(std::vector<TextSpan> label, std::vector<TextSpan> value, bool leader = true,
                   NarrowRow narrow = NarrowRow::beside);
    // An icon in a square box at the left, then text wrapped in the rest of the width.
    void iconRow(Painter icon, qreal iconSide, qreal gap, std::vector<TextSpan> spans);
    // A block of a fixed height, painted by the caller.
    void custom(qreal height, Painter painter);
    // A block whose height depends on the width and the device's metrics (asked again at paint
    // time, on the painted device), cut between pages only at `breaks`.
    void sized(std::function<qreal(qreal width, QPaintDevice* device)> height, Painter painter, Breaks breaks = {});
    // Measured on `device`, the device that is painted on later.
    [[nodiscard]] qreal height(qreal width, QPaintDevice* device) const;
    void paint(QPainter& painter, qreal width) const;

    // The column as a one-page PDF `widthPt` wide with the given top and bottom margins.
    [[nodiscard]] GeneratedPdfFile render(qreal widthPt, qreal marginTop, qreal marginBottom,
                                          const QString& title) const;
    // The column on as many pages as it needs, none taller than `pageHeightPt`, each with the
    // margins; the last page is as tall as what is left. A page ends between two blocks or between
    // two lines of a text; only a block that is taller than a page without a line to cut it at (a
    // picture) is cut at the page's edge, so nothing is left out. Throws std::invalid_argument when
    // the margins leave no room on the page.
    [[nodiscard]] GeneratedPdfFile renderPages(qreal widthPt, qreal pageHeightPt, qreal marginTop, qreal marginBottom,
                                               const QString& title) const;

private:
    struct Block {
        std::function<qreal(qreal, QPaintDevice*)> height;
        Painter painter;  // none for a gap, which a page may end in or drop at its top
        Breaks breaks;
    };
    // The part [from, to) of a block, `top` below the top of its page's content.
    struct Slice {
        std::size_t block = 0;
        qreal from = 0;
        qreal to = 0;
        qreal top = 0;
    };
    [[nodiscard]] std::vector<std::vector<Slice>> pages(qreal width, qreal contentHeight, QPaintDevice* device) const;
    std::vector<Block> _blocks;
};

// A font of the bundled families at `pointSize` points.
[[nodiscard]] QFont documentFont(const QString& family, qreal pointSize, bool bold = false, bool italic = false);
// The family of the receipt and report texts, registered from the program's resources once.
[[nodiscard]] QString receiptFontFamily();

}  // namespace marvo
