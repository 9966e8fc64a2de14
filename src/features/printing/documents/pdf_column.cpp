/*
 * Stacks blocks top to bottom in a column and writes them as a PDF, on one page as tall as its
 * content or cut over pages of a given height. Each adding method appends to `_blocks` a set of
 * callbacks: one measures the height for a width and device, one paints into a box, and an
 * optional one lists where the block may be cut. Nothing is laid out when a block is added; every
 * callback lays out again from the data it captured. Height, painting and cuts therefore agree as
 * long as they are asked with the same width and device. `pages` turns the measured blocks into
 * slices per page, and `renderPages` paints those slices on the writer they were measured on.
 */
#include "features/printing/public/pdf_column.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

namespace marvo {

namespace {

// `span` is an index into the spans the text was laid out from, so a layout has to be painted with
// that same vector. `x` counts from the left end of the line, before any alignment shift.
struct Piece {
    std::size_t span = 0;
    QString text;
    qreal x = 0;
};

// `ascent` and `height` are the largest among the pieces, which puts fonts of different sizes on
// one baseline. `width` loses the blank at the line's end once the line is finished, so that
// aligned text does not sit off by a blank.
struct Line {
    std::vector<Piece> pieces;
    qreal width = 0;
    qreal ascent = 0;
    qreal height = 0;
};

struct Laid {
    std::vector<Line> lines;
    qreal height = 0;
    bool cut = false;  // a word was wider than the line and was cut between characters
    [[nodiscard]] qreal lastLineWidth() const { return lines.empty() ? 0 : lines.back().width; }
};

// Words and the blanks between them, each a token of its own.
QStringList tokens(const QString& text) {
    QStringList result;
    QString current;
    bool currentIsSpace = false;
    for (const QChar c : text) {
        const bool space = c.isSpace();
        if (!current.isEmpty() && space != currentIsSpace) {
            result.append(current);
            current.clear();
        }
        current.append(space ? QChar(u' ') : c);
        currentIsSpace = space;
    }
    if (!current.isEmpty()) result.append(current);
    return result;
}

// The tokens of a span; a span kept together is one word between its outer blanks, unless it is
// wider than the line.
QStringList tokensOf(const TextSpan& span, const QFontMetricsF& metrics, qreal width) {
    const QString core = span.text.trimmed();
    // The 0.01 here and in the layout absorbs rounding, so a text given exactly its own measured
    // width does not wrap. Past this line the text has a visible character, which makes front()
    // and back() below valid. " 12 000 " kept together yields a blank, "12 000" and a blank.
    if (!span.keepTogether || core.isEmpty() || metrics.horizontalAdvance(core) > width + 0.01) return tokens(span.text);
    QStringList result;
    if (span.text.front().isSpace()) result << QStringLiteral(" ");
    result << core;
    if (span.text.back().isSpace()) result << QStringLiteral(" ");
    return result;
}

// Binding the font to the device makes its point size resolve at that device's resolution; at 72
// dpi an 8 pt font measures 8 units. Without a device the font is measured as it is.
QFont onDevice(const QFont& font, QPaintDevice* device) { return device ? QFont(font, device) : font; }

// Greedy word wrap over spans of different fonts; a word wider than the line is cut between
// characters so that nothing is ever clipped.
Laid layOut(const std::vector<TextSpan>& spans, qreal width, QPaintDevice* device) {
    Laid laid;
    Line line;
    qreal trailingSpace = 0;
    // Closes the current line and opens an empty one. A line that received no piece takes its
    // height from the first span's font, so an empty text still occupies one line.
    const auto finishLine = [&] {
        line.width -= trailingSpace;
        if (line.height == 0 && !spans.empty()) {
            const QFontMetricsF metrics(onDevice(spans.front().font, device));
            line.height = metrics.height();
            line.ascent = metrics.ascent();
        }
        laid.height += line.height;
        laid.lines.push_back(std::move(line));
        line = Line{};
        trailingSpace = 0;
    };
    const auto place = [&](std::size_t span, const QString& text, qreal advance, const QFontMetricsF& metrics) {
        line.pieces.push_back(Piece{span, text, line.width});
        line.width += advance;
        line.height = std::max(line.height, metrics.height());
        line.ascent = std::max(line.ascent, metrics.ascent());
    };
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const QFontMetricsF metrics(onDevice(spans[i].font, device));
        for (const QString& token : tokensOf(spans[i], metrics, width)) {
            const qreal advance = metrics.horizontalAdvance(token);
            if (token.front() == u' ') {
                // Blanks at the start of a line are dropped, so a wrapped line is not indented by
                // the blank it was broken at.
                if (line.pieces.empty()) continue;
                place(i, token, advance, metrics);
                trailingSpace = advance;
                continue;
            }
            // The word goes after the blank already placed: both must fit.
            if (!line.pieces.empty() && line.width + advance > width + 0.01) {
                finishLine();
            } else {
                trailingSpace = 0;
            }
            if (advance <= width + 0.01) {
                place(i, token, advance, metrics);
                continue;
            }
            // One word wider than the line: as many characters per line as fit.
            laid.cut = true;
            QString part;
            for (const QChar c : token) {
                const QString next = part + c;
                // A part takes at least one character before it can be cut, so the loop moves on
                // even when a single character is wider than the line. The remainder stays on the
                // open line, and the next word may follow it there.
                if (!part.isEmpty() && line.width + metrics.horizontalAdvance(next) > width + 0.01) {
                    place(i, part, metrics.horizontalAdvance(part), metrics);
                    finishLine();
                    part = QString(c);
                } else {
                    part = next;
                }
            }
            if (!part.isEmpty()) place(i, part, metrics.horizontalAdvance(part), metrics);
        }
    }
    // An empty text still gets its one line here, so a layout returned from this function has at
    // least one line.
    if (!line.pieces.empty() || laid.lines.empty()) finishLine();
    return laid;
}

// The width the spans would take on a single line, outer blanks included.
qreal naturalWidth(const std::vector<TextSpan>& spans, QPaintDevice* device) {
    qreal width = 0;
    for (const TextSpan& span : spans) width += QFontMetricsF(onDevice(span.font, device)).horizontalAdvance(span.text);
    return width;
}

// The offsets below each line but the last, from `top`: where a text may go on to the next page.
void addLineBreaks(std::vector<qreal>& breaks, const Laid& laid, qreal top) {
    qreal y = top;
    for (std::size_t i = 0; i + 1 < laid.lines.size(); ++i) {
        y += laid.lines[i].height;
        breaks.push_back(y);
    }
}

constexpr qreal epsilon = 0.01;

void paintLaid(QPainter& painter, const Laid& laid, const std::vector<TextSpan>& spans, QPointF origin, qreal width,
               Qt::Alignment alignment) {
    // A text cut between pages is painted once per page under a clip at a line's edge: the lines
    // of the other page are left out, not only hidden, so that the page's text layer holds each
    // line once.
    const std::optional<QRectF> clip = painter.hasClipping() ? std::optional<QRectF>(painter.clipBoundingRect()) : std::nullopt;
    qreal y = origin.y();
    for (const Line& line : laid.lines) {
        // The tolerance keeps a line that merely touches the clip's edge from counting as part of
        // both pages. A skipped line still moves `y`, or the lines after it would be painted too
        // high.
        if (clip && (y + line.height <= clip->top() + epsilon || y >= clip->bottom() - epsilon)) {
            y += line.height;
            continue;
        }
        qreal shift = 0;
        if (alignment & Qt::AlignHCenter) shift = (width - line.width) / 2;
        else if (alignment & Qt::AlignRight) shift = width - line.width;
        for (const Piece& piece : line.pieces) {
            QFont font = spans[piece.span].font;
            // The strike-out is set at painting time and takes no part in measuring, so it does
            // not change where lines wrap.
            font.setStrikeOut(spans[piece.span].strikeOut);
            painter.setFont(font);
            painter.drawText(QPointF(origin.x() + shift + piece.x, y + line.ascent), piece.text);
        }
        y += line.height;
    }
}

constexpr qreal leaderClearance = 5;

struct LeaderLayout {
    Laid label;
    Laid value;
    qreal valueWidth = 0;
    bool below = false;  // the value on the lines under the label
    qreal height = 0;
};

// Measures a row with a label at the left and a value at the right, and decides between side by
// side and value below. In 200 points, a label of 120 and a value of 50 need 180 with the
// clearances, so they share one line: the value gets 50 and the label 140. A label of 180 with a
// value of 60 does not fit; with `beside`, the value keeps 60 and the label wraps within 130.
LeaderLayout layOutLeader(const std::vector<TextSpan>& label, const std::vector<TextSpan>& value, qreal width,
                          QPaintDevice* device, NarrowRow narrow) {
    LeaderLayout result;
    const qreal labelNatural = naturalWidth(label, device);
    const bool oneLine = labelNatural + 2 * leaderClearance + naturalWidth(value, device) <= width + 0.01;
    if (oneLine || narrow == NarrowRow::beside) {
        // The amount keeps its line as long as the label leaves room for it, and never gets less
        // than half of the width.
        const qreal room = std::max(width / 2, width - labelNatural - 2 * leaderClearance);
        result.valueWidth = std::min(naturalWidth(value, device), room);
        result.value = layOut(value, result.valueWidth, device);
        const qreal labelWidth = std::max<qreal>(width - result.valueWidth - 2 * leaderClearance, width / 4);
        result.label = layOut(label, labelWidth, device);
        result.height = std::max(result.label.height, result.value.height);
        // Side by side is given up when it would cut a word between characters in either column. A
        // row that fits on one line is returned regardless, and with any other `narrow` choice a
        // row that does not fit goes straight to the stacked form.
        if (oneLine || (!result.label.cut && !result.value.cut)) return result;
    }
    // Too narrow for both side by side: the label over the whole width, the value under it.
    result.below = true;
    result.label = layOut(label, width, device);
    result.value = layOut(value, width, device);
    result.valueWidth = width;
    result.height = result.label.height + result.value.height;
    return result;
}

}  // namespace

// A block without a painter is what marks a gap: `pages` drops such blocks at page changes, and
// painting skips them.
void PdfColumn::gap(qreal height) {
    _blocks.push_back({[height](qreal, QPaintDevice*) { return height; }, {}});
}

// The line is drawn through the middle of its box, and the column advances by `boxHeight` whatever
// the thickness. A 0.8 line in a 0.1 box reaches 0.35 beyond it on both sides.
void PdfColumn::rule(qreal thickness, qreal boxHeight) {
    _blocks.push_back({[boxHeight](qreal, QPaintDevice*) { return boxHeight; },
                       [thickness](QPainter& painter, const QRectF& box) {
                           painter.save();
                           painter.setPen(QPen(Qt::black, thickness));
                           const qreal y = box.center().y();
                           painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
                           painter.restore();
                       }});
}

void PdfColumn::dashedText(const QFont& font, int pieces) {
    // Repeats the dash as often as the width allows, up to `pieces`: at 8 units each, a width of
    // 100 holds 12. The check on `one` avoids a division by zero, and trimming removes the blank
    // after the last dash.
    auto fitted = [font, pieces](qreal width, QPaintDevice* device) {
        const QFontMetricsF metrics(onDevice(font, device));
        const qreal one = metrics.horizontalAdvance(QStringLiteral("- "));
        const int count = one > 0 ? std::min(pieces, static_cast<int>(std::floor(width / one))) : 0;
        return QStringLiteral("- ").repeated(std::max(count, 0)).trimmed();
    };
    _blocks.push_back({[font](qreal, QPaintDevice* device) { return QFontMetricsF(onDevice(font, device)).height(); },
                       [font, fitted](QPainter& painter, const QRectF& box) {
                           painter.setFont(font);
                           const QFontMetricsF metrics(font, painter.device());
                           painter.drawText(QPointF(box.left(), box.top() + metrics.ascent()),
                                            fitted(box.width(), painter.device()));
                       }});
}

// The third callback gives the lower edges of the lines, measured from the block's top, so a long
// paragraph can continue on the next page between two lines.
void PdfColumn::text(std::vector<TextSpan> spans, Qt::Alignment alignment) {
    _blocks.push_back({[spans](qreal width, QPaintDevice* device) { return layOut(spans, width, device).height; },
                       [spans, alignment](QPainter& painter, const QRectF& box) {
                           const Laid laid = layOut(spans, box.width(), painter.device());
                           paintLaid(painter, laid, spans, box.topLeft(), box.width(), alignment);
                       },
                       [spans](qreal width, QPaintDevice* device) {
                           std::vector<qreal> breaks;
                           addLineBreaks(breaks, layOut(spans, width, device), 0);
                           return breaks;
                       }});
}

void PdfColumn::leaderRow(std::vector<TextSpan> label, std::vector<TextSpan> value, bool leader, NarrowRow narrow) {
    _blocks.push_back(
        {[label, value, narrow](qreal width, QPaintDevice* device) {
             return layOutLeader(label, value, width, device, narrow).height;
         },
         [label, value, leader, narrow](QPainter& painter, const QRectF& box) {
             const LeaderLayout laid = layOutLeader(label, value, box.width(), painter.device(), narrow);
             paintLaid(painter, laid.label, label, box.topLeft(), box.width(), Qt::AlignLeft);
             if (laid.below) {
                 paintLaid(painter, laid.value, value, QPointF(box.left(), box.top() + laid.label.height), box.width(),
                           Qt::AlignRight);
                 return;
             }
             // The amount stands on the label's last line.
             const qreal valueTop = box.top() + std::max<qreal>(0, laid.label.height - laid.value.height);
             paintLaid(painter, laid.value, value, QPointF(box.right() - laid.valueWidth, valueTop), laid.valueWidth,
                       Qt::AlignRight);
             if (!leader || laid.label.lines.empty()) return;
             const Line& last = laid.label.lines.back();
             const qreal from = box.left() + last.width + leaderClearance;
             // The value is right-aligned, so its last line starts at the right edge less that
             // line's own width, which can be less than the column's.
             const qreal valueLeft = laid.value.lines.empty()
                                         ? box.right()
                                         : box.right() - laid.value.lines.back().width;
             const qreal to = valueLeft - leaderClearance;
             if (to <= from) return;
             // Half a point above the baseline of the label's last line. The dash pattern counts
             // in pen widths, so with a pen of 1 the dashes and the spaces are 3 points each.
             const qreal y = box.top() + laid.label.height - last.height + last.ascent - 0.5;
             painter.save();
             QPen pen(Qt::black, 1);
             pen.setDashPattern({3, 3});
             pen.setCapStyle(Qt::FlatCap);
             painter.setPen(pen);
             painter.drawLine(QPointF(from, y), QPointF(to, y));
             painter.restore();
         },
         [label, value, narrow](qreal width, QPaintDevice* device) {
             const LeaderLayout laid = layOutLeader(label, value, width, device, narrow);
             std::vector<qreal> breaks;
             addLineBreaks(breaks, laid.label, 0);
             if (laid.below) {
                 breaks.push_back(laid.label.height);
                 addLineBreaks(breaks, laid.value, laid.label.height);
                 return breaks;
             }
             // Beside the label, the amount stands on its last lines: the label's lines above it
             // may go to a page of their own, the amount is never parted from its line.
             const qreal valueTop = std::max<qreal>(0, laid.label.height - laid.value.height);
             // With three label lines of 10 and a value of 20, `valueTop` is 10: the break at 10
             // stays, the one at 20 would split the value and goes. The breaks consider the
             // label's lines alone, so this is what protects the value.
             std::erase_if(breaks, [valueTop](qreal at) { return at > valueTop + epsilon; });
             return breaks;
         }});
}

// The text is laid out in what remains right of the icon, with at least 1 point so that the width
// stays positive. The row is never lower than the icon. It offers no breaks, so a row that does
// not fit moves whole to the next page, unless a page of its own is too small for it.
void PdfColumn::iconRow(Painter icon, qreal iconSide, qreal gap, std::vector<TextSpan> spans) {
    const qreal indent = iconSide + gap;
    _blocks.push_back({[spans, indent, iconSide](qreal width, QPaintDevice* device) {
                           return std::max(iconSide, layOut(spans, std::max<qreal>(width - indent, 1), device).height);
                       },
                       [spans, indent, iconSide, icon](QPainter& painter, const QRectF& box) {
                           const Laid laid = layOut(spans, std::max<qreal>(box.width() - indent, 1), painter.device());
                           // The icon stands beside the first line.
                           const qreal firstLine = laid.lines.empty() ? iconSide : laid.lines.front().height;
                           painter.save();
                           icon(painter, QRectF(box.left(), box.top() + std::max<qreal>(0, (firstLine - iconSide) / 2),
                                                iconSide, iconSide));
                           painter.restore();
                           paintLaid(painter, laid, spans, QPointF(box.left() + indent, box.top()), box.width() - indent,
                                     Qt::AlignLeft);
                       }});
}

// Without breaks the block is kept whole where a page has room for it. An empty painter would turn
// it into a gap.
void PdfColumn::custom(qreal height, Painter painter) {
    _blocks.push_back({[height](qreal, QPaintDevice*) { return height; }, std::move(painter)});
}

// For blocks whose height depends on the width. `breaks` must be in ascending order and measured
// from the block's top, since `pages` takes the last one that fits.
void PdfColumn::sized(std::function<qreal(qreal, QPaintDevice*)> height, Painter painter, Breaks breaks) {
    _blocks.push_back({std::move(height), std::move(painter), std::move(breaks)});
}

qreal PdfColumn::height(qreal width, QPaintDevice* device) const {
    qreal total = 0;
    for (const Block& block : _blocks) total += block.height(width, device);
    return total;
}

void PdfColumn::paint(QPainter& painter, qreal width) const {
    qreal y = 0;
    for (const Block& block : _blocks) {
        const qreal h = block.height(width, painter.device());
        if (block.painter) {
            // Each painter runs between save and restore, so a block may translate, rotate or clip
            // without undoing it.
            painter.save();
            block.painter(painter, QRectF(0, y, width, h));
            painter.restore();
        }
        y += h;
    }
}

// With an infinite page height no block ever overruns the page, so the result is a single page cut
// to its content.
GeneratedPdfFile PdfColumn::render(qreal widthPt, qreal marginTop, qreal marginBottom, const QString& title) const {
    return renderPages(widthPt, std::numeric_limits<qreal>::infinity(), marginTop, marginBottom, title);
}

// Each slice holds the part `from`..`to` of a block and its `top` on the page. With a content
// height of 100, a block of ten 12-point lines starting at 40 has room for 60: the first page gets
// 0..60 at 40, the next 60..120 at 0, and the following block starts at 60.
std::vector<std::vector<PdfColumn::Slice>> PdfColumn::pages(qreal width, qreal contentHeight, QPaintDevice* device) const {
    std::vector<std::vector<Slice>> result(1);
    qreal y = 0;  // below the top of the current page's content
    const auto nextPage = [&] {
        result.emplace_back();
        y = 0;
    };
    for (std::size_t i = 0; i < _blocks.size(); ++i) {
        const Block& block = _blocks[i];
        const qreal h = block.height(width, device);
        if (!block.painter) {
            // A gap separates what is on one page; it is not carried over to the next.
            if (y == 0 && result.size() > 1) continue;
            if (y + h > contentHeight + epsilon) nextPage();
            else y += h;
            continue;
        }
        const std::vector<qreal> breaks = block.breaks ? block.breaks(width, device) : std::vector<qreal>{};
        qreal from = 0;
        while (h - from > contentHeight - y + epsilon) {
            // The lowest of the block's lines that still ends on this page.
            std::optional<qreal> cut;
            for (const qreal at : breaks)
                if (at > from + epsilon && at - from <= contentHeight - y + epsilon) cut = at;
            if (!cut) {
                // What is left of the block is tried again on a fresh page before it is cut
                // without regard to its lines. An empty page gives no more room by moving on, so
                // there the cut is forced; this also keeps the loop from running forever.
                if (!result.back().empty()) {
                    nextPage();
                    continue;
                }
                // Taller than what the page has room for before its next line: cut at the page's edge.
                cut = from + (contentHeight - y);
            }
            result.back().push_back({i, from, *cut, y});
            nextPage();
            from = *cut;
        }
        result.back().push_back({i, from, h, y});
        y += h - from;
    }
    // A page that only a gap moved to holds nothing.
    if (result.size() > 1 && result.back().empty()) result.pop_back();
    return result;
}

GeneratedPdfFile PdfColumn::renderPages(qreal widthPt, qreal pageHeightPt, qreal marginTop, qreal marginBottom,
                                        const QString& title) const {
    // The writer keeps page sizes in whole points: a page never comes out taller than asked.
    const qreal pageHeight = std::floor(pageHeightPt);
    const qreal contentHeight = pageHeight - marginTop - marginBottom;
    // Written as a negation so that a NaN height is refused too. The minimum also guarantees that
    // a forced cut in `pages` makes progress.
    if (!(contentHeight > 1)) throw std::invalid_argument("the page leaves no room between its margins");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSizeF firstPage;
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);  // one device unit is one point
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("MARVO"));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        // First pass: measure on the writer itself, so the second pass lays out identically.
        const std::vector<std::vector<Slice>> laid = pages(widthPt, contentHeight, &writer);
        const auto sizeOf = [&](std::size_t page) {
            // Pages before the last keep the full height; the last one ends below its lowest
            // slice. A single page is measured with `height` instead.
            if (page + 1 < laid.size()) return QSizeF(widthPt, pageHeight);
            qreal content = 0;
            for (const Slice& slice : laid[page]) content = std::max(content, slice.top + slice.to - slice.from);
            // The content's own height also counts the gaps after the last block.
            if (laid.size() == 1) content = height(widthPt, &writer);
            return QSizeF(widthPt, std::min(pageHeight, std::ceil(marginTop + content + marginBottom)));
        };
        const auto setPage = [&](std::size_t page) {
            writer.setPageSize(QPageSize(sizeOf(page), QPageSize::Point, QString(), QPageSize::ExactMatch));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        };
        firstPage = sizeOf(0);
        setPage(0);
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        for (std::size_t page = 0; page < laid.size(); ++page) {
            if (page > 0) {
                // The size has to be set before newPage(), because the writer applies it to the
                // page that begins there.
                setPage(page);
                writer.newPage();
            }
            painter.save();
            painter.translate(0, marginTop);
            for (const Slice& slice : laid[page]) {
                const Block& block = _blocks[slice.block];
                if (!block.painter) continue;
                const qreal h = block.height(widthPt, painter.device());
                painter.save();
                // A part of a block: the block painted where its part falls, clipped to the part.
                if (slice.from > 0 || slice.to < h)
                    painter.setClipRect(QRectF(0, slice.top, widthPt, slice.to - slice.from));
                block.painter(painter, QRectF(0, slice.top - slice.from, widthPt, h));
                painter.restore();
            }
            painter.restore();
        }
        // Ending the painter completes the PDF in the buffer, so `bytes` may be read only after
        // this.
        painter.end();
    }
    return GeneratedPdfFile{bytes, firstPage};
}

// Registers the bundled fonts on the first call and keeps the family name for later ones. The
// first family reported stands for all three files; if none loads, the plain name is used. Font
// registration needs the application object to exist already.
QString receiptFontFamily() {
    static const QString family = [] {
        QString name;
        for (const char* file : {":/fonts/roboto/Roboto-Regular.ttf", ":/fonts/roboto/Roboto-Bold.ttf",
                                 ":/fonts/roboto/Roboto-Italic.ttf"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (name.isEmpty() && !families.isEmpty()) name = families.front();
        }
        return name.isEmpty() ? QStringLiteral("Roboto") : name;
    }();
    return family;
}

QFont documentFont(const QString& family, qreal pointSize, bool bold, bool italic) {
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    // Without kerning the widths of separately measured words add up to the width of the whole
    // text, which the line layout relies on when it places them one after another.
    font.setKerning(false);
    return font;
}

}  // namespace marvo
