#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "shared/data/xlsx/xlsx_workbook.h"

namespace marvo {

using SheetRows = std::vector<std::vector<XlsxCell>>;

// One page of a long sheet: its rows, built off the user-interface thread where they are written
// (so the builder must own, or share, everything it reads), and the share of the whole export
// (0 to 1) done once they are written.
struct SheetPage {
    std::function<SheetRows()> rows;
    double share = 0;
};

// The next page, asked for on the event loop one at a time (a database read, say) while the page
// before it is being written; none once every row has been given. A failure is thrown on.
using SheetPages = std::function<QCoro::Task<std::optional<SheetPage>>()>;

// A long export: one sheet of a header and the rows of its pages.
struct SheetStream {
    QString path;
    QString sheetName;
    std::vector<XlsxCell> header;
    SheetPages pages;
};

enum class SheetExportEnd { written, stopped };

// Streams the sheet into the file: each page's rows are built and written on the shared pool
// while the next page is asked for, so the rows go from their source to the disk a page at a time
// and the user-interface thread only hands them on. The file is made under a temporary name
// beside the target, which it replaces only once it is whole. `progress` hears the share done
// after each page. `wanted` is asked after each step off the thread: once it answers false the
// export stops and the target is left as it was (a stop during the final packing of the file is
// heard when that ends). A failure is thrown on (XlsxDiskFull, XlsxWriteError, XlsxEncodeError or
// the source's own); the target is left as it was then too.
QCoro::Task<SheetExportEnd> exportSheetStreamed(SheetStream job, std::function<void(double)> progress,
                                                std::function<bool()> wanted);

// The rows built from the sources [first, first + count): called on the shared pool, so it must
// own (or share) everything it reads.
using SheetRowsBuilder = std::function<SheetRows(std::size_t first, std::size_t count)>;

// An export of sources held in memory (an item may give several rows), streamed `part` items a
// page.
struct SheetExport {
    QString path;
    QString sheetName;
    std::vector<XlsxCell> header;
    std::size_t sources = 0;
    SheetRowsBuilder rows;
    std::size_t part = 2000;
};

QCoro::Task<SheetExportEnd> exportSheetInParts(SheetExport job, std::function<void(double)> progress,
                                               std::function<bool()> wanted);

// The translation key that tells the user why an export failed: a full disk has its own, any
// other failure `otherwise`.
[[nodiscard]] QString exportFailureKey(const std::exception_ptr& failure, const QString& otherwise);

}  // namespace marvo
