#pragma once

// What the benches measure the program's spreadsheet exports against: a plain C writer of the same
// rows (libxlsxwriter in constant-memory mode, one call a cell from C strings made ready before it
// is timed), and the export's file read back by openpyxl.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "shared/data/xlsx/xlsx_workbook.h"

namespace marvo::bench {

// Rows as C strings, one buffer a row: each cell a kind byte ('t' text, 'h' header text, 'n'
// number, 'e' empty) then a NUL-ended text, or for a number the index of its format in
// `numberFormats` (one byte) and the 8 bytes of a double.
struct PlainRows {
    std::vector<std::vector<char>> rows;
    std::vector<QString> numberFormats;
};

inline void addPlainRow(PlainRows& out, const std::vector<XlsxCell>& cells) {
    std::vector<char> row;
    for (const auto& cell : cells) {
        if (cell.kind == XlsxCell::Kind::number) {
            std::size_t format = 0;
            while (format < out.numberFormats.size() && out.numberFormats[format] != cell.numberFormat) ++format;
            if (format == out.numberFormats.size()) out.numberFormats.push_back(cell.numberFormat);
            row.push_back('n');
            row.push_back(char(format));
            const char* raw = reinterpret_cast<const char*>(&cell.number);
            row.insert(row.end(), raw, raw + sizeof(double));
        } else if (cell.kind == XlsxCell::Kind::text) {
            row.push_back(cell.header ? 'h' : 't');
            const QByteArray text = cell.text.toUtf8();
            row.insert(row.end(), text.constData(), text.constData() + text.size() + 1);
        } else {
            row.push_back('e');
        }
    }
    out.rows.push_back(std::move(row));
}

inline void addPlainRows(PlainRows& out, const std::vector<std::vector<XlsxCell>>& rows) {
    for (const auto& row : rows) addPlainRow(out, row);
}

// The plain writer: constant-memory mode, one call a cell, a format a number pattern, the header
// bold on grey. Answers its seconds.
inline double plainWriter(const PlainRows& rows, const QString& path, const char* sheetName) {
    const QByteArray file = QFile::encodeName(path);
    const QByteArray tmp = QFile::encodeName(QFileInfo(path).absolutePath());
    QElapsedTimer t;
    t.start();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmp.constData());
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName);
    lxw_format* header = workbook_add_format(book);
    format_set_bold(header);
    format_set_bg_color(header, 0xD0D0D0);
    std::vector<lxw_format*> numbers;
    for (const auto& pattern : rows.numberFormats) {
        numbers.push_back(workbook_add_format(book));
        format_set_num_format(numbers.back(), pattern.toUtf8().constData());
    }
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        const char* at = rows.rows[r].data();
        const char* end = at + rows.rows[r].size();
        for (lxw_col_t c = 0; at < end; ++c) {
            const char kind = *at++;
            if (kind == 'n') {
                lxw_format* format = numbers[std::size_t(static_cast<unsigned char>(*at++))];
                double value = 0;
                std::memcpy(&value, at, sizeof(double));
                at += sizeof(double);
                worksheet_write_number(sheet, lxw_row_t(r), c, value, format);
            } else if (kind == 't' || kind == 'h') {
                worksheet_write_string(sheet, lxw_row_t(r), c, at, kind == 'h' ? header : nullptr);
                at += std::strlen(at) + 1;
            }
        }
    }
    workbook_close(book);
    return double(t.nsecsElapsed()) / 1e9;
}

// The cells of row `r` of the plain rows as openpyxl reads them: a text, a number, or null.
inline QJsonArray plainCells(const PlainRows& rows, std::size_t r) {
    QJsonArray cells;
    const char* at = rows.rows[r].data();
    const char* end = at + rows.rows[r].size();
    while (at < end) {
        const char kind = *at++;
        if (kind == 'n') {
            ++at;
            double value = 0;
            std::memcpy(&value, at, sizeof(double));
            at += sizeof(double);
            cells.append(value);
        } else if (kind == 't' || kind == 'h') {
            // An empty text is written as no cell.
            cells.append(*at ? QJsonValue(QString::fromUtf8(at)) : QJsonValue(QJsonValue::Null));
            at += std::strlen(at) + 1;
        } else {
            cells.append(QJsonValue::Null);
        }
    }
    while (!cells.isEmpty() && cells.last().isNull()) cells.removeLast();
    return cells;
}

// Reads the file back with openpyxl (python3-openpyxl, /usr/bin/python3): its sheet's rows
// counted, and the header, the first, a middle and the last rows compared with the rows it should
// hold. Prints what it found and answers whether every one matched (MARVO_BENCH_NO_READ_BACK=1
// leaves it out).
inline bool readBackMatches(const QString& path, const char* sheetName, const PlainRows& expected) {
    if (qEnvironmentVariableIntValue("MARVO_BENCH_NO_READ_BACK") == 1) return true;  // runs of the times alone
    static const char* script = R"(
import sys, json, openpyxl
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
wanted = set(json.loads(sys.argv[3]))
count, found = 0, {}
for row in book[sys.argv[2]].iter_rows(values_only=True):
    if count in wanted:
        cells = list(row)
        while cells and cells[-1] is None: cells.pop()
        found[str(count)] = cells
    count += 1
print(json.dumps({"rows": count, "found": found}))
)";
    const std::size_t n = expected.rows.size();
    QJsonArray wanted;
    for (const std::size_t r : {std::size_t(0), std::size_t(1), n / 2, n - 1})
        if (r < n) wanted.append(qint64(r));
    QProcess python;
    QElapsedTimer t;
    t.start();
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script), path, QString::fromUtf8(sheetName),
                  QString::fromUtf8(QJsonDocument(wanted).toJson(QJsonDocument::Compact))});
    if (!python.waitForFinished(30 * 60 * 1000) || python.exitCode() != 0) {
        std::printf("  read back by openpyxl: FAILED (%s)\n", python.readAllStandardError().trimmed().constData());
        return false;
    }
    const QJsonObject answer = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    const auto rows = std::size_t(answer.value(QStringLiteral("rows")).toInteger());
    bool same = rows == n;
    QStringList differing;
    const QJsonObject found = answer.value(QStringLiteral("found")).toObject();
    for (const auto& r : wanted) {
        const QJsonArray read = found.value(QString::number(r.toInteger())).toArray();
        const QJsonArray want = plainCells(expected, std::size_t(r.toInteger()));
        bool rowSame = read.size() == want.size();
        for (qsizetype c = 0; rowSame && c < read.size(); ++c)
            rowSame = want[c].isDouble() ? read[c].isDouble() && std::fabs(read[c].toDouble() - want[c].toDouble()) <= 1e-9
                                         : read[c] == want[c];
        if (!rowSame) differing << QString::number(r.toInteger() + 1);
        same = same && rowSame;
    }
    std::printf("  read back by openpyxl in %.0f s: %zu rows (%zu written), rows %s %s\n", double(t.elapsed()) / 1000.0, rows, n,
                differing.isEmpty() ? "1, 2, the middle and the last" : qPrintable(differing.join(u',')),
                differing.isEmpty() ? "hold the cells built" : "DIFFER from the cells built");
    std::fflush(stdout);
    return same;
}

}  // namespace marvo::bench
