#include "shared/data/xlsx/xlsx_workbook.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "core/utils/extensions/format_number.h"
#include "shared/data/xlsx/xlsx_close.h"

namespace marvo {

namespace {

QString shownText(const XlsxCell& cell) {
    switch (cell.kind) {
        case XlsxCell::Kind::empty: return {};
        case XlsxCell::Kind::text: return cell.text;
        case XlsxCell::Kind::number: return FormatNumber::formatPattern(cell.number, 3);
    }
    return {};
}

struct WorkbookCloser {
    lxw_workbook* book = nullptr;
    ~WorkbookCloser() {
        if (book) freeUnpackedWorkbook(book);  // a failed encoding still frees the writer
    }
    lxw_error close() {
        lxw_workbook* closing = book;
        book = nullptr;
        return closeWorkbook(closing);
    }
};

lxw_format* headerFormat(lxw_workbook* book) {
    lxw_format* format = workbook_add_format(book);
    format_set_bold(format);
    format_set_align(format, LXW_ALIGN_CENTER);
    format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
    format_set_bg_color(format, 0xD0D0D0);
    format_set_font_color(format, 0x000000);
    return format;
}

// One format per distinct number pattern.
class NumberFormats {
public:
    explicit NumberFormats(lxw_workbook* book) : _book(book) {}
    lxw_format* of(const QString& pattern) {
        for (const auto& [text, format] : _formats)
            if (text == pattern) return format;
        lxw_format* format = workbook_add_format(_book);
        format_set_num_format(format, pattern.toUtf8().constData());
        _formats.emplace_back(pattern, format);
        return format;
    }

private:
    lxw_workbook* _book;
    std::vector<std::pair<QString, lxw_format*>> _formats;
};

bool writeCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const XlsxCell& cell, lxw_format* header,
               NumberFormats& numbers) {
    switch (cell.kind) {
        case XlsxCell::Kind::empty:
            return !cell.header || worksheet_write_blank(sheet, row, col, header) == LXW_NO_ERROR;
        case XlsxCell::Kind::text:
            // A text over the cell's limit is cut rather than failing the whole workbook.
            return worksheet_write_string(sheet, row, col, xlsxCellText(cell.text).toUtf8().constData(),
                                          cell.header ? header : nullptr) == LXW_NO_ERROR;
        case XlsxCell::Kind::number:
            return worksheet_write_number(sheet, row, col, cell.number, numbers.of(cell.numberFormat)) ==
                   LXW_NO_ERROR;
    }
    return false;
}

// The writer's failure at `where`: a full disk in the system's words, anything else its refusal.
[[noreturn]] void failEncoding(const QString& where, int error) {
    if (isDiskFullError(error)) throw XlsxDiskFull(where, error);
    throw XlsxEncodeError();
}

QString reasonOfError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool writeSheet(lxw_workbook* book, const XlsxSheet& source, lxw_format* header, NumberFormats& numbers,
                const QString& where) {
    errno = 0;
    lxw_worksheet* sheet = workbook_add_worksheet(book, source.name.toUtf8().constData());
    // The rows go to a temporary file of the scratch folder, which a full disk may not make room
    // for; any other refusal (a name the writer does not take) sets no errno.
    if (!sheet || !sheet->optimize_tmpfile) failEncoding(where, errno);
    std::size_t columns = 0;
    for (const auto& row : source.rows) columns = std::max(columns, row.size());
    // Widths go first: the writer streams rows and puts the column list ahead of them.
    for (std::size_t c = 0; c < columns; ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), xlsxColumnWidth(source, int(c)), nullptr);
    for (std::size_t r = 0; r < source.rows.size(); ++r) {
        const auto& row = source.rows[r];
        for (std::size_t c = 0; c < row.size(); ++c)
            if (!writeCell(sheet, lxw_row_t(r), lxw_col_t(c), row[c], header, numbers)) return false;
    }
    // The writer does not look at its own writes of the rows: one lost on a full disk shows here.
    errno = 0;
    if (std::fflush(sheet->optimize_tmpfile) != 0 || std::ferror(sheet->optimize_tmpfile))
        failEncoding(where, errno ? errno : EIO);
    return true;
}

}  // namespace

XlsxDiskFull::XlsxDiskFull(const QString& path, int error)
    : XlsxWriteError(QStringLiteral("Cannot write %1: %2").arg(path, reasonOfError(error))) {}

bool isDiskFullError(int error) {
#ifdef EDQUOT
    if (error == EDQUOT) return true;
#endif
    return error == ENOSPC;
}

QString xlsxCellText(const QString& text) {
    if (text.size() <= xlsxCellTextLimit) return text;  // never more characters than code units
    // Characters as the file counts them: a pair of surrogates is one.
    const auto stepAt = [&text](qsizetype at) {
        return text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate() ? 2 : 1;
    };
    qsizetype characters = 0;
    for (qsizetype at = 0; at < text.size(); at += stepAt(at)) ++characters;
    if (characters <= xlsxCellTextLimit) return text;
    qsizetype end = 0;
    for (qsizetype kept = 0; kept < xlsxCellTextLimit - 1; ++kept) end += stepAt(end);
    return text.left(end) + QChar(xlsxCutMark);
}

double xlsxColumnWidth(const XlsxSheet& sheet, int column) {
    qsizetype longest = 0;
    for (const auto& row : sheet.rows)
        if (column < int(row.size())) longest = std::max(longest, shownText(row[std::size_t(column)]).size());
    return std::clamp(double(longest) + 2, 6.0, 80.0);
}

QByteArray encodeXlsx(const XlsxWorkbook& workbook) {
    errno = 0;
    QTemporaryDir scratch;
    if (!scratch.isValid()) failEncoding(QDir::tempPath(), errno);
    const QString path = QDir(scratch.path()).filePath(QStringLiteral("book.xlsx"));
    const QByteArray file = QFile::encodeName(path);
    const QByteArray tmp = QFile::encodeName(scratch.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to disk as written: 100,000 rows stay small
    options.tmpdir = const_cast<char*>(tmp.constData());
    options.use_zip64 = LXW_TRUE;
    errno = 0;
    WorkbookCloser closer{workbook_new_opt(file.constData(), &options)};
    if (!closer.book) failEncoding(path, errno);
    lxw_format* header = headerFormat(closer.book);
    NumberFormats numbers(closer.book);
    for (const auto& sheet : workbook.sheets)
        if (!writeSheet(closer.book, sheet, header, numbers, path)) throw XlsxEncodeError();
    errno = 0;
    if (closer.close() != LXW_NO_ERROR) failEncoding(path, errno);
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly)) throw XlsxEncodeError();
    return written.readAll();
}

namespace {

// The failure of a save with the system's reason, taken before anything else can change it.
std::exception_ptr writeFailure(const QString& path, int error, const QSaveFile& out) {
    // Qt reports a full disk as a resource error, whatever errno holds by now.
    if (!isDiskFullError(error) && out.error() == QFileDevice::ResourceError) error = ENOSPC;
    if (isDiskFullError(error)) return std::make_exception_ptr(XlsxDiskFull(path, error));
    const QString reason = error ? reasonOfError(error) : out.errorString();
    return std::make_exception_ptr(XlsxWriteError(QStringLiteral("Cannot write %1: %2").arg(path, reason)));
}

}  // namespace

void writeFileReplacing(const QString& path, const QByteArray& bytes) {
    QSaveFile out(path);
    errno = 0;
    if (!out.open(QIODevice::WriteOnly)) std::rethrow_exception(writeFailure(path, errno, out));
    errno = 0;
    if (out.write(bytes) != bytes.size() || !out.flush()) {
        const std::exception_ptr failure = writeFailure(path, errno, out);
        // Cancelling puts its own words in place of the reason ("Writing canceled by application").
        out.cancelWriting();
        std::rethrow_exception(failure);
    }
    errno = 0;
    if (!out.commit()) std::rethrow_exception(writeFailure(path, errno, out));
}

}  // namespace marvo
