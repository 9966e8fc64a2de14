#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

#include "shared/data/xlsx/xlsx_workbook.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace marvo {

// Rows made ready for XlsxSheetWriter where they are built, off the writer's thread: each text
// already cut to the cell's limit and in UTF-8, each number's format named by its place among the
// rows' patterns, each column's longest shown text. Appending them is then only the writer's own
// calls, one a cell, as a writer of C strings makes them.
class XlsxReadyRows {
public:
    XlsxReadyRows() = default;
    explicit XlsxReadyRows(const std::vector<std::vector<XlsxCell>>& rows);

    [[nodiscard]] std::size_t rows() const { return _rowEnds.size(); }

private:
    friend class XlsxSheetWriter;
    struct Cell {
        XlsxCell::Kind kind = XlsxCell::Kind::empty;
        bool header = false;
        std::size_t at = 0;  // a text's first byte in `_texts`, a number's pattern in `_patterns`
        double number = 0;
    };
    std::vector<Cell> _cells;
    std::vector<std::size_t> _rowEnds;  // the end of each row in `_cells`
    std::string _texts;                 // the texts, each ended by a NUL
    std::vector<QString> _patterns;
    std::vector<qsizetype> _longest;
};

// One sheet written row by row into a file, the rows going to disk as they come (the writer's
// constant-memory mode), so a sheet of a million rows holds only the row being written. The
// file is made beside the target under a temporary name and takes the target's place only on
// commit(): until then, and whenever anything fails, a file already at the target stays as it
// was. Not thread-safe: one thread at a time (any thread).
class XlsxSheetWriter {
public:
    // Throws XlsxWriteError when the target's folder cannot take the file.
    XlsxSheetWriter(const QString& target, const QString& sheetName);
    ~XlsxSheetWriter();  // not committed: nothing is left behind
    XlsxSheetWriter(const XlsxSheetWriter&) = delete;
    XlsxSheetWriter& operator=(const XlsxSheetWriter&) = delete;

    // The next row (a text over the cell's limit cut, see xlsxCellText). Throws XlsxEncodeError
    // when the writer refuses a cell.
    void append(const std::vector<XlsxCell>& row);
    // The same for rows made ready beforehand, in their order.
    void append(const XlsxReadyRows& rows);
    // Packs the rows into the temporary file (the long step at the end: seconds for a million
    // rows). Throws XlsxDiskFull or XlsxWriteError; the temporary file is gone then.
    void close();
    // Puts the closed file in the target's place. Throws XlsxWriteError.
    void commit();

    [[nodiscard]] std::size_t rows() const { return _rows; }
    [[nodiscard]] const QString& temporaryPath() const { return _temporary; }

private:
    void abandon();
    lxw_format* numberFormat(const QString& pattern);
    void keepLongest(std::size_t column, qsizetype length);

    QString _target;
    QString _temporary;
    QByteArray _tmpdir;
    lxw_workbook* _book = nullptr;
    lxw_worksheet* _sheet = nullptr;
    lxw_format* _header = nullptr;
    std::vector<std::pair<QString, lxw_format*>> _numberFormats;
    std::vector<qsizetype> _longest;  // the longest shown text of each column, for its width
    std::size_t _rows = 0;
    bool _closed = false;
    bool _committed = false;
};

}  // namespace marvo
