#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Independent readers of the PDFs the program writes: poppler's pdftotext and pdftoppm, and zbar.
namespace marvo::test {

inline bool hasTool(const char* name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

inline QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of every page, laid out as on the page.
inline QString pdfText(const QByteArray& pdf) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.pdf"));
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(pdf);
    out.close();
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

// The text with every run of white space made one blank, for phrases that may wrap.
inline QString pdfFlatText(const QByteArray& pdf) { return pdfText(pdf).simplified(); }

// Every barcode and QR code that zbar finds on the pages, rendered at 300 dpi: with
// `withSymbology`, each as zbar names it, "EAN-8:96385074" (UPC-A told apart from EAN-13).
inline QStringList pdfBarcodes(const QByteArray& pdf, bool withSymbology = false) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.pdf"));
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(pdf);
    out.close();
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), file,
                                         dir.filePath(QStringLiteral("page"))});
    QStringList codes;
    for (const QString& page : QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name)) {
        const QStringList options = withSymbology ? QStringList{QStringLiteral("-q"), QStringLiteral("-Supca.enable")}
                                                  : QStringList{QStringLiteral("-q"), QStringLiteral("--raw")};
        const QString found = runTool(QStringLiteral("zbarimg"), options + QStringList{dir.filePath(page)});
        for (const QString& line : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) codes.append(line.trimmed());
    }
    return codes;
}

// Page sizes in points as pdfinfo reports them, one per page.
inline QStringList pdfPageSizes(const QByteArray& pdf) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.pdf"));
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(pdf);
    out.close();
    const QString info = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("999"), file});
    QStringList sizes;
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Page")) && line.contains(QLatin1String("size:")))
            sizes.append(line.section(QLatin1String("size:"), 1).section(QLatin1String("pts"), 0, 0).simplified());
    return sizes;
}

}  // namespace marvo::test
