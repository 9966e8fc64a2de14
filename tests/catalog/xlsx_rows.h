#pragma once

// The rows of a written workbook's sheet "Catalog" as an independent reader (openpyxl) sees them:
// each row's cells joined by "|", then the number format of cell F2.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace marvo::test {

inline bool hasOpenpyxl() {
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) == 0;
}

inline QStringList catalogSheetLines(const QString& path) {
    const QString script = QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['Catalog']
for row in ws.iter_rows(values_only=True):
    print('|'.join('' if v is None else str(v) for v in row))
print(ws['F2'].number_format)
)");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    if (!python.waitForFinished(60000)) return {};
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace marvo::test
