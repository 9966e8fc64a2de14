#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace marvo {

// One cell of a sheet: empty, a text or a number. Numbers stay numbers in the file (sums and
// sorting work in the spreadsheet), shown with `numberFormat`.
struct XlsxCell {
    enum class Kind { empty, text, number };
    Kind kind = Kind::empty;
    QString text;
    double number = 0;
    QString numberFormat;
    bool header = false;  // bold, centred, grey fill, black text

    static XlsxCell empty() { return {}; }
    static XlsxCell ofText(QString value) { return {Kind::text, std::move(value), 0, {}, false}; }
    static XlsxCell ofNumber(double value, QString format = QStringLiteral("#,##0.###")) {
        return {Kind::number, {}, value, std::move(format), false};
    }
    // An absent number leaves its cell empty.
    static XlsxCell ofNumber(std::optional<double> value) { return value ? ofNumber(*value) : empty(); }
    static XlsxCell headerText(QString value) { return {Kind::text, std::move(value), 0, {}, true}; }
    bool operator==(const XlsxCell&) const = default;
};

struct XlsxSheet {
    QString name;
    std::vector<std::vector<XlsxCell>> rows;
};

// A workbook to be written: its sheets in order. Column widths follow the longest text of each
// column (the writer cannot measure them itself).
struct XlsxWorkbook {
    std::vector<XlsxSheet> sheets;
};

class XlsxEncodeError : public std::runtime_error {
public:
    XlsxEncodeError() : std::runtime_error("Failed to encode Excel file") {}
};

class XlsxWriteError : public std::runtime_error {
public:
    explicit XlsxWriteError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// The disk (or the user's share of it) ran out while the file was written. The message names
// the path and the system's own words for it ("No space left on device", "Disk quota exceeded").
class XlsxDiskFull : public XlsxWriteError {
public:
    XlsxDiskFull(const QString& path, int error);
};

// Whether the system error `error` says the disk, or the user's share of it, is full.
[[nodiscard]] bool isDiskFullError(int error);

// The most characters a spreadsheet cell holds.
inline constexpr qsizetype xlsxCellTextLimit = 32767;
// The mark that ends a text cut to the cell's limit.
inline constexpr char16_t xlsxCutMark = u'\u2026';

// `text` as a cell holds it: a longer text is cut so that it ends in the mark and has the cell's
// most characters (counted as the file counts them, a character outside the basic plane as one).
[[nodiscard]] QString xlsxCellText(const QString& text);

// The width of a column in characters: its longest shown text plus a margin, within 6 and 80.
[[nodiscard]] double xlsxColumnWidth(const XlsxSheet& sheet, int column);

// The file's bytes (a text over a cell's limit cut, see xlsxCellText); throws XlsxEncodeError
// when the writer refuses the workbook, XlsxDiskFull when its scratch folder's disk is full. Safe
// to call off the user-interface thread.
[[nodiscard]] QByteArray encodeXlsx(const XlsxWorkbook& workbook);

// Writes `bytes` to `path` through a temporary file beside it that replaces the target only once
// it is complete, so a failed write leaves an existing file as it was. Throws XlsxDiskFull when
// the disk is full, XlsxWriteError with the system's reason otherwise.
void writeFileReplacing(const QString& path, const QByteArray& bytes);

}  // namespace marvo
