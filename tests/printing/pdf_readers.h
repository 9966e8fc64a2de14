#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

// Independent readers of the PDFs the program writes: poppler's pdftotext and pdftoppm, and zbar.
namespace marvo::test {

inline bool hasTool(const char* name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

inline QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The document as a file of `dir`, for the readers that take a file: its path.
inline QString writtenInto(const QTemporaryDir& dir, const QByteArray& pdf) {
    const QString file = dir.filePath(QStringLiteral("doc.pdf"));
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(pdf);
    return file;
}

// The text of every page, laid out as on the page.
inline QString pdfText(const QByteArray& pdf) {
    QTemporaryDir dir;
    const QString file = writtenInto(dir, pdf);
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

// The text with every run of white space made one blank, for phrases that may wrap.
inline QString pdfFlatText(const QByteArray& pdf) { return pdfText(pdf).simplified(); }

// Every barcode and QR code that zbar finds on the pages, rendered at 300 dpi: with
// `withSymbology`, each as zbar names it, "EAN-8:96385074" (UPC-A told apart from EAN-13).
inline QStringList pdfBarcodes(const QByteArray& pdf, bool withSymbology = false) {
    QTemporaryDir dir;
    const QString file = writtenInto(dir, pdf);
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
    const QString file = writtenInto(dir, pdf);
    const QString info = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("999"), file});
    QStringList sizes;
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Page")) && line.contains(QLatin1String("size:")))
            sizes.append(line.section(QLatin1String("size:"), 1).section(QLatin1String("pts"), 0, 0).simplified());
    return sizes;
}

// The words of every page as pdftotext places them, with the page's size, in points.
struct PdfWord {
    QString text;
    double xMin = 0;
    double yMin = 0;
    double yMax = 0;
    double xMax = 0;
};
struct PdfPage {
    double width = 0;
    double height = 0;
    std::vector<PdfWord> words;
};
inline std::vector<PdfPage> pdfPageWords(const QByteArray& pdf) {
    QTemporaryDir dir;
    const QString file = writtenInto(dir, pdf);
    const QString boxes = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    static const QRegularExpression tag(QStringLiteral(
        "<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">|"
        "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    std::vector<PdfPage> pages;
    for (auto it = tag.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (!match.captured(1).isEmpty()) {
            pages.push_back({match.captured(1).toDouble(), match.captured(2).toDouble(), {}});
            continue;
        }
        if (pages.empty()) continue;
        QString text = match.captured(7);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
            .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        pages.back().words.push_back(
            {text, match.captured(3).toDouble(), match.captured(4).toDouble(), match.captured(6).toDouble(), match.captured(5).toDouble()});
    }
    return pages;
}

// The lines of all pages as a reader takes them in: page by page, top to bottom, and the words of
// one line (their bottoms within 3 pt) from left to right.
inline QStringList pdfLines(const std::vector<PdfPage>& pages) {
    QStringList lines;
    for (const PdfPage& page : pages) {
        std::vector<PdfWord> words = page.words;
        std::sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) { return a.yMax < b.yMax; });
        std::vector<std::vector<PdfWord>> rows;
        for (const PdfWord& word : words) {
            if (rows.empty() || word.yMax - rows.back().front().yMax > 3) rows.emplace_back();
            rows.back().push_back(word);
        }
        for (std::vector<PdfWord>& row : rows) {
            std::sort(row.begin(), row.end(), [](const PdfWord& a, const PdfWord& b) { return a.xMin < b.xMin; });
            QStringList texts;
            for (const PdfWord& word : row) texts.append(word.text);
            lines.append(texts.join(u' '));
        }
    }
    return lines;
}

}  // namespace marvo::test
