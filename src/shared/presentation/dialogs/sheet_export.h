#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "shared/data/xlsx/xlsx_workbook.h"

namespace marvo {

// The rows built from the sources [first, first + count): called on the shared pool, so it must
// own (or share) everything it reads.
using SheetRowsBuilder = std::function<std::vector<std::vector<XlsxCell>>(std::size_t first, std::size_t count)>;

// A long export: one sheet of a header and the rows of `sources` items (an item may give several
// rows), built `part` items at a time.
struct SheetExport {
    QString path;
    QString sheetName;
    std::vector<XlsxCell> header;
    std::size_t sources = 0;
    SheetRowsBuilder rows;
    std::size_t part = 2000;
};

enum class SheetExportEnd { written, stopped };

// Builds the sheet a part at a time on the shared pool, telling `progress` the share of items done
// (0 to 1) after each part, encodes it there too and writes it to the path through a temporary
// file beside it. `wanted` is asked after each step off the thread: once it answers false the
// export stops and nothing is written. The file is written between two turns of the loop, so a
// stop cannot come in the middle of it. A failure is thrown on (XlsxEncodeError, XlsxWriteError or
// the builder's own).
QCoro::Task<SheetExportEnd> exportSheetInParts(SheetExport job, std::function<void(double)> progress,
                                               std::function<bool()> wanted);

}  // namespace marvo
