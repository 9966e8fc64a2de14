/*
 * Streams rows of cells into an .xlsx file through libxlsxwriter. Rows are first flattened into an
 * XlsxReadyRows; append() sends them to the sheet's temporary file, close() packs the workbook
 * under a temporary name and commit() renames it over the target. `_book` is set just while rows
 * can be taken, so append() and close() refuse once it is gone, and commit() refuses before
 * close(). errno is cleared before the calls whose failure is reported and copied right after
 * them, because it is what tells a full disk from other failures.
 */
#include "shared/data/xlsx/xlsx_stream.h"

#include "shared/data/xlsx/xlsx_close.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace marvo {

namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The characters a number shows with "#,##0.###": its digits, a separator between groups of
// three, up to three decimals and their point, a sign. Only the column's width depends on it.
qsizetype shownNumberLength(double value) {
    // Infinity would keep the digit loop below running for ever, and NaN has no digits to count.
    if (!std::isfinite(value)) return 3;
    // Rounding to thousandths comes before the split so that a carry reaches the whole part:
    // 0.9996 becomes 1000, which is whole 1 and fraction 0, a length of 1.
    const double rounded = std::round(std::fabs(value) * 1000.0);
    double whole = std::floor(rounded / 1000.0);
    auto fraction = qint64(std::fmod(rounded, 1000.0));
    qsizetype digits = 1;
    for (; whole >= 10.0; whole /= 10.0) ++digits;
    // 1234.5 has 4 digits and 1 separator, then a point and 1 decimal: 7. A value such as -0.0001
    // rounds to 0 and counts no sign.
    qsizetype length = digits + (digits - 1) / 3 + (value < 0 && rounded > 0 ? 1 : 0);
    if (fraction > 0) {
        qsizetype decimals = 3;
        // Trailing zeros are not shown: a fraction of 500 leaves 1 decimal, 50 leaves 2. The check
        // above keeps a zero fraction out, which would never leave this loop.
        for (; fraction % 10 == 0; fraction /= 10) --decimals;
        length += 1 + decimals;
    }
    return length;
}

qsizetype shownLength(const XlsxCell& cell) {
    switch (cell.kind) {
        case XlsxCell::Kind::empty: return 0;
        case XlsxCell::Kind::text: return std::min(cell.text.size(), xlsxCellTextLimit);
        case XlsxCell::Kind::number: return shownNumberLength(cell.number);
    }
    return 0;
}

// A name beside the target no other file has: hidden, with the target's name in it.
QString temporaryBeside(const QString& target) {
    const QFileInfo info(target);
    for (;;) {
        // Both values go into one arg() call, so a "%2" within the file name stays as it is. For
        // "a.xlsx" and the number 255 the name is ".a.xlsx.ff.part".
        const QString name = QStringLiteral(".%1.%2.part")
                                 .arg(info.fileName(), QString::number(QRandomGenerator::global()->generate(), 16));
        const QString path = info.dir().filePath(name);
        if (!QFileInfo::exists(path)) return path;
    }
}

}  // namespace

XlsxSheetWriter::XlsxSheetWriter(const QString& target, const QString& sheetName) : _target(target) {
    const QFileInfo folder(QFileInfo(target).absolutePath());
    if (!folder.isDir()) throw XlsxWriteError(QStringLiteral("Cannot write %1: no such folder").arg(target));
    _temporary = temporaryBeside(target);
    // The rows wait beside the target too: on the disk the file goes to, not in a small /tmp.
    _tmpdir = QFile::encodeName(folder.absoluteFilePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = _tmpdir.data();
    options.use_zip64 = LXW_TRUE;
    const QByteArray file = QFile::encodeName(_temporary);
    _book = workbook_new_opt(file.constData(), &options);
    if (!_book) throw XlsxWriteError(QStringLiteral("Cannot write %1").arg(target));
    errno = 0;
    _sheet = workbook_add_worksheet(_book, sheetName.toUtf8().constData());
    // In constant-memory mode the rows live in this temporary file, so a sheet without one cannot
    // take any.
    if (!_sheet || !_sheet->optimize_tmpfile) {
        // Copied before abandon(), whose closing and freeing may change errno. The book is freed
        // by hand here because a constructor that throws never reaches the destructor.
        const int error = errno;
        abandon();
        if (isDiskFullError(error)) throw XlsxDiskFull(target, error);
        throw XlsxWriteError(QStringLiteral("Cannot write %1: %2").arg(target, systemReason(error)));
    }
    _header = workbook_add_format(_book);
    format_set_bold(_header);
    format_set_align(_header, LXW_ALIGN_CENTER);
    format_set_align(_header, LXW_ALIGN_VERTICAL_CENTER);
    format_set_bg_color(_header, 0xD0D0D0);
    format_set_font_color(_header, 0x000000);
}

XlsxSheetWriter::~XlsxSheetWriter() {
    abandon();
    // The temporary file appears only when the book is packed, so before close() there is none to
    // remove, and after commit() it bears the target's name.
    if (_closed && !_committed) QFile::remove(_temporary);
}

// Does nothing when the book is already gone, so the destructor may call it after any outcome. The
// formats belong to the book: `_header` and the pointers in `_numberFormats` must not be used
// after this.
void XlsxSheetWriter::abandon() {
    if (!_book) return;
    freeUnpackedWorkbook(_book);
    _book = nullptr;
    _sheet = nullptr;
}

// Kept across batches, so a pattern met again reuses its format instead of adding another to the
// book. The search is linear, which suits a handful of patterns.
lxw_format* XlsxSheetWriter::numberFormat(const QString& pattern) {
    for (const auto& [text, made] : _numberFormats)
        if (text == pattern) return made;
    lxw_format* format = workbook_add_format(_book);
    format_set_num_format(format, pattern.toUtf8().constData());
    _numberFormats.emplace_back(pattern, format);
    return format;
}

void XlsxSheetWriter::keepLongest(std::size_t column, qsizetype length) {
    if (_longest.size() <= column) _longest.resize(column + 1, 0);
    _longest[column] = std::max(_longest[column], length);
}

void XlsxSheetWriter::append(const std::vector<XlsxCell>& row) {
    append(XlsxReadyRows({row}));
}

void XlsxSheetWriter::append(const XlsxReadyRows& ready) {
    if (!_book || _closed) throw XlsxEncodeError();
    std::vector<lxw_format*> formats;
    formats.reserve(ready._patterns.size());
    // A batch numbers its patterns on its own, so its index 0 may be another pattern than in the
    // batch before. They are resolved once here, not once a cell.
    for (const auto& pattern : ready._patterns) formats.push_back(numberFormat(pattern));
    for (std::size_t c = 0; c < ready._longest.size(); ++c) keepLongest(c, ready._longest[c]);
    // Runs on through all the rows and is not reset for each. Rows of 2, 0 and 3 cells have the
    // ends 2, 2 and 5: the middle row writes nothing but still takes its row number.
    std::size_t cell = 0;
    for (const std::size_t end : ready._rowEnds) {
        // Constant-memory mode takes rows only in rising order, so the number carries on from the
        // previous append().
        const auto r = lxw_row_t(_rows);
        for (lxw_col_t col = 0; cell < end; ++cell, ++col) {
            const XlsxReadyRows::Cell& at = ready._cells[cell];
            lxw_error result = LXW_NO_ERROR;
            switch (at.kind) {
                case XlsxCell::Kind::empty:
                    // A plain empty cell is left out of the sheet; a header one is written for its
                    // fill.
                    if (at.header) result = worksheet_write_blank(_sheet, r, col, _header);
                    break;
                case XlsxCell::Kind::text:
                    result = worksheet_write_string(_sheet, r, col, ready._texts.data() + at.at, at.header ? _header : nullptr);
                    break;
                // A number keeps its own format even when the cell is marked as header.
                case XlsxCell::Kind::number: result = worksheet_write_number(_sheet, r, col, at.number, formats[at.at]); break;
            }
            if (result != LXW_NO_ERROR) throw XlsxEncodeError();
        }
        ++_rows;
    }
}

XlsxReadyRows::XlsxReadyRows(const std::vector<std::vector<XlsxCell>>& rows) {
    std::size_t cells = 0;
    for (const auto& row : rows) cells += row.size();
    _cells.reserve(cells);
    _rowEnds.reserve(rows.size());
    // The 16 bytes a cell are only a first guess; longer texts make the string grow.
    _texts.reserve(cells * 16);
    for (const auto& row : rows) {
        if (_longest.size() < row.size()) _longest.resize(row.size(), 0);
        for (std::size_t c = 0; c < row.size(); ++c) {
            const XlsxCell& source = row[c];
            Cell cell{source.kind, source.header, 0, 0};
            if (source.kind == XlsxCell::Kind::text) {
                // An offset, not a pointer, since `_texts` may move as it grows: "ab" and "c" are
                // stored at 0 and 3, each with its NUL.
                cell.at = _texts.size();
                const QByteArray text = xlsxCellText(source.text).toUtf8();
                _texts.append(text.constData(), std::size_t(text.size()));
                _texts.push_back('\0');
            } else if (source.kind == XlsxCell::Kind::number) {
                cell.number = source.number;
                // Patterns are numbered by first use: "0", "0.00", "0" give 0, 1, 0.
                std::size_t pattern = 0;
                while (pattern < _patterns.size() && _patterns[pattern] != source.numberFormat) ++pattern;
                if (pattern == _patterns.size()) _patterns.push_back(source.numberFormat);
                cell.at = pattern;
            }
            _longest[c] = std::max(_longest[c], shownLength(source));
            _cells.push_back(cell);
        }
        _rowEnds.push_back(_cells.size());
    }
}

void XlsxSheetWriter::close() {
    if (!_book || _closed) throw XlsxEncodeError();
    // The widths follow the longest text of each column (the writer puts them ahead of the rows
    // when it packs the sheet).
    for (std::size_t c = 0; c < _longest.size(); ++c)
        worksheet_set_column(_sheet, lxw_col_t(c), lxw_col_t(c), std::clamp(double(_longest[c]) + 2, 6.0, 80.0), nullptr);
    // The writer does not look at its own writes of the rows: one lost on a full disk shows only
    // here, and the file must not be packed without it (room freed meanwhile would let it through).
    errno = 0;
    // The flush pushes out what is still buffered, and ferror() also catches a write that failed
    // earlier.
    if (_sheet->optimize_tmpfile && (std::fflush(_sheet->optimize_tmpfile) != 0 || std::ferror(_sheet->optimize_tmpfile))) {
        // An earlier failed write leaves no errno from this flush, so EIO stands for it.
        const int error = errno ? errno : EIO;
        abandon();
        _closed = true;
        if (isDiskFullError(error)) throw XlsxDiskFull(_target, error);
        throw XlsxWriteError(QStringLiteral("Cannot write %1: %2").arg(_target, systemReason(error)));
    }
    errno = 0;
    // The book is freed whether or not the packing succeeds, so `_book` is cleared below before
    // any throw; otherwise the destructor would free it again.
    const lxw_error result = closeWorkbook(_book);
    const int error = errno;
    _book = nullptr;
    _sheet = nullptr;
    _closed = true;
    if (result == LXW_NO_ERROR) return;
    QFile::remove(_temporary);
    if (isDiskFullError(error)) throw XlsxDiskFull(_target, error);
    QString reason = QString::fromUtf8(lxw_strerror(result));
    if (error) reason += QStringLiteral(": ") + systemReason(error);
    throw XlsxWriteError(QStringLiteral("Cannot write %1: %2").arg(_target, reason));
}

void XlsxSheetWriter::commit() {
    if (!_closed || _committed) throw XlsxEncodeError();
    std::error_code failed;
    // Unlike QFile::rename, this replaces an existing target. Both names are in one folder, so the
    // file is not copied.
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(_temporary).toStdString()),
                            std::filesystem::path(QFile::encodeName(_target).toStdString()), failed);
    if (failed) {
        QFile::remove(_temporary);
        _committed = true;  // nothing left to remove
        throw XlsxWriteError(QStringLiteral("Cannot write %1: %2").arg(_target, QString::fromLocal8Bit(failed.message().c_str())));
    }
    _committed = true;
}

}  // namespace marvo
