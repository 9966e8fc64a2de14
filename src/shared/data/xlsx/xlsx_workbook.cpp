#include "shared/data/xlsx/xlsx_workbook.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>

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
        if (book) closeWorkbook(book);  // a failed encoding still frees the writer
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
            return worksheet_write_string(sheet, row, col, cell.text.toUtf8().constData(),
                                          cell.header ? header : nullptr) == LXW_NO_ERROR;
        case XlsxCell::Kind::number:
            return worksheet_write_number(sheet, row, col, cell.number, numbers.of(cell.numberFormat)) ==
                   LXW_NO_ERROR;
    }
    return false;
}

bool writeSheet(lxw_workbook* book, const XlsxSheet& source, lxw_format* header, NumberFormats& numbers) {
    lxw_worksheet* sheet = workbook_add_worksheet(book, source.name.toUtf8().constData());
    if (!sheet) return false;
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
    return true;
}

}  // namespace

double xlsxColumnWidth(const XlsxSheet& sheet, int column) {
    qsizetype longest = 0;
    for (const auto& row : sheet.rows)
        if (column < int(row.size())) longest = std::max(longest, shownText(row[std::size_t(column)]).size());
    return std::clamp(double(longest) + 2, 6.0, 80.0);
}

QByteArray encodeXlsx(const XlsxWorkbook& workbook) {
    QTemporaryDir scratch;
    if (!scratch.isValid()) throw XlsxEncodeError();
    const QByteArray file = QDir(scratch.path()).filePath(QStringLiteral("book.xlsx")).toUtf8();
    const QByteArray tmp = scratch.path().toUtf8();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to disk as written: 100,000 rows stay small
    options.tmpdir = const_cast<char*>(tmp.constData());
    options.use_zip64 = LXW_TRUE;
    WorkbookCloser closer{workbook_new_opt(file.constData(), &options)};
    if (!closer.book) throw XlsxEncodeError();
    lxw_format* header = headerFormat(closer.book);
    NumberFormats numbers(closer.book);
    for (const auto& sheet : workbook.sheets)
        if (!writeSheet(closer.book, sheet, header, numbers)) throw XlsxEncodeError();
    if (closer.close() != LXW_NO_ERROR) throw XlsxEncodeError();
    QFile written(QString::fromUtf8(file));
    if (!written.open(QIODevice::ReadOnly)) throw XlsxEncodeError();
    return written.readAll();
}

void writeFileReplacing(const QString& path, const QByteArray& bytes) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw XlsxWriteError(QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        throw XlsxWriteError(QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
    }
    if (!out.commit()) throw XlsxWriteError(QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
}

}  // namespace marvo
