// The goods-receipt spreadsheet, read back by openpyxl, an independent reader.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/services/localization/localization.h"
#include "features/product_import/data/product_import_workbook.h"
#include "features/product_import/presentation/product_import_xlsx_exporter.h"
#include "shared/data/xlsx/xlsx_stream.h"
#include "product_import_fixture.h"
#include "support/fake_clock.h"
#include "support/run_sync.h"
#include "support/small_disk.h"

namespace marvo::test::product_import::export_test {
namespace {

// A result other than 0 counts as absent: a missing interpreter as well as a failed import. Tests
// that read a workbook back ask this first and skip, so a machine without the reader doesn't
// report a broken exporter.
bool hasOpenpyxl() {
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) == 0;
}

// One line per cell: "A1|type|value|format|bold|fill", after "sheets:<names>".
QString readBack(const QString& path) {
    // Cells without a value print nothing, so a test sees an empty cell as a line that isn't
    // there. The fill is printed for solid fills and is otherwise an empty text, which leaves a
    // plain cell's line ending in a bar. The bars and line breaks are what the tests split on, so
    // test texts must hold neither.
    const QString script = QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print("sheets:" + ",".join(wb.sheetnames))
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            if c.value is None: continue
            fill = c.fill.fgColor.rgb if c.fill and c.fill.fill_type == "solid" else ""
            print("%s|%s|%s|%s|%s|%s" % (c.coordinate, type(c.value).__name__, c.value, c.number_format, c.font.b, fill))
)");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // Exit code and output are complete once the process has ended, so this wait has to come
    // before both are read.
    python.waitForFinished(30000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput());
}

// Ids, SKU and barcode are all derived from the name, so lines of one document need different
// names to stay distinct. A price of nullopt means unpriced, which the export treats differently
// from a price of 0.
ProductImportLineEntity aLine(const QString& name, double quantity, std::optional<double> supply, std::optional<double> retail,
                              std::optional<QString> unit = std::nullopt, std::optional<QString> supplier = std::nullopt) {
    ProductImportLineEntity l;
    l.id = QStringLiteral("line-") + name;
    l.productId = QStringLiteral("p-") + name;
    l.productName = name;
    l.sku = QStringLiteral("S-") + name;
    l.barcode = QStringLiteral("B-") + name;
    l.measurementValue = quantity;
    l.supplyPrice = supply;
    l.retailPrice = retail;
    l.measurementUnitName = unit;
    l.supplierId = supplier;
    return l;
}

// The lines handed out `part` at a time, as the repository's export read does.
ProductImportLineReader readerOf(std::vector<ProductImportLineEntity> lines, std::size_t part = 2) {
    // Lines and position sit behind shared pointers, so they outlive this function and copies of
    // `next` go on from the same position. The coroutine reads its captures through the closure,
    // so the reader has to stay alive while a part is being fetched.
    auto held = std::make_shared<std::vector<ProductImportLineEntity>>(std::move(lines));
    auto given = std::make_shared<std::size_t>(0);
    ProductImportLineReader reader;
    reader.total = held->size();
    reader.next = [held, given, part]() -> QCoro::Task<std::optional<std::vector<ProductImportLineEntity>>> {
        // The end is told by nullopt, not by an empty part; a reader over no lines gives nullopt
        // on its first call.
        if (*given >= held->size()) co_return std::nullopt;
        // The start is kept before the position moves on, and the end is capped at the size. Five
        // lines in parts of 2 come out as 0 to 2, 2 to 4 and 4 to 5, then nullopt.
        const std::size_t from = *given;
        *given = std::min(held->size(), from + part);
        co_return std::vector<ProductImportLineEntity>(held->begin() + std::ptrdiff_t(from), held->begin() + std::ptrdiff_t(*given));
    };
    return reader;
}

// One export run with its surroundings played: the save dialog gives back `answer`, where nullopt
// stands for a cancelled dialog. Requests and progress shares pile up over several runs of the
// same case. The folder goes away with the case, so a written file must be read while the case is
// alive.
struct ExportCase {
    QTemporaryDir dir;
    // The fixed time makes the suggested file name predictable: 09:05:04 on 7 March 2026 becomes
    // "2026-03-07_0905", without the seconds.
    FakeClock clock{QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4))};
    std::vector<SaveFileRequest> asked;
    std::optional<QString> answer;
    std::vector<double> shares;

    std::optional<QString> run(const QString& documentName, ProductImportColumns hidden,
                               std::vector<ProductImportLineEntity> lines, std::function<bool()> wanted = [] { return true; }) {
        // Lines given as a plain list still go through a reader, two at a time, so short documents
        // also cross a part boundary.
        return run(documentName, std::move(hidden), readerOf(std::move(lines)), std::move(wanted));
    }
    std::optional<QString> run(const QString& documentName, ProductImportColumns hidden, ProductImportLineReader lines,
                               std::function<bool()> wanted = [] { return true; }) {
        ProductImportXlsxExporter exporter(QStringLiteral("UZS"),
                                           [this](SaveFileRequest r) -> QCoro::Task<std::optional<QString>> {
                                               asked.push_back(r);
                                               std::optional<QString> chosen = answer;
                                               co_return chosen;
                                           },
                                           ShopClock(std::weak_ptr<const LocalStorage>(), &clock));
        ProductImportEntity document;
        document.name = documentName;
        // The id s1 appears twice on purpose of the check on column H, which expects the later
        // name, "Fresh Farm".
        const std::vector<SupplierEntity> suppliers{{QStringLiteral("s1"), QStringLiteral("Old name")},
                                                    {QStringLiteral("s1"), QStringLiteral("Fresh Farm")}};
        // The task is run to its end here, so the exporter, the document and the suppliers, all
        // locals, live as long as the export uses them.
        return runSync(exporter.exportDocument(document, std::move(hidden), std::move(lines), suppliers,
                                               [this](double share) { shares.push_back(share); }, std::move(wanted)));
    }
};

// Four lines cover the cases of a row: everything filled in, a quantity of 0, a supply price of 0
// with an unknown supplier, and no prices at all.
TEST(GoodsReceiptExport, writesTheImportSheetWithNumbersInTheirFormats) {
    if (!hasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    ExportCase f;
    // The chosen path has no suffix; the saved path must come back with ".xlsx" added.
    f.answer = QDir(f.dir.path()).filePath(QStringLiteral("receipt"));
    const auto saved = f.run(QStringLiteral(" Farm/March: week 1 "), {},
                             {aLine("Milk", 1234.5, 80, 100, QStringLiteral("kg"), QStringLiteral("s1")),
                              aLine("Dropped", 0, 1, 2), aLine("Bread", 3, 0, 100, std::nullopt, QStringLiteral("nobody")),
                              aLine("Salt", 2, std::nullopt, std::nullopt)});
    ASSERT_EQ(saved, f.answer.value() + QStringLiteral(".xlsx"));
    ASSERT_EQ(f.asked.size(), 1u);
    // The outer blanks are trimmed, then the slash, the colon and each inner blank become one
    // underscore apiece. The colon followed by a blank gives the double underscore after "March".
    EXPECT_EQ(f.asked[0].suggestedName, QStringLiteral("Farm_March__week_1_2026-03-07_0905.xlsx"));
    EXPECT_EQ(f.asked[0].extension, QStringLiteral("xlsx"));
    ASSERT_FALSE(f.shares.empty());
    // Progress has to end at exactly 1, however many shares were told before it.
    EXPECT_DOUBLE_EQ(f.shares.back(), 1.0);

    const QStringList cells = readBack(*saved).split(u'\n', Qt::SkipEmptyParts);
    // The bar belongs to the prefix, so asking for "A1" can't match "A10". An empty result means
    // the cell holds no value.
    const auto cell = [&](const QString& at) {
        for (const auto& c : cells)
            if (c.startsWith(at + u'|')) return c.mid(at.size() + 1);
        return QString();
    };
    // The sheet names are printed before any cell, so they are the first line read.
    EXPECT_EQ(cells.value(0), QStringLiteral("sheets:Import"));
    // The header: the three fixed columns and the five optional ones, bold on grey.
    EXPECT_EQ(cell("A1"), QStringLiteral("str|") + l10n("PRODUCT_IMPORT_COLUMN_PRODUCT") + QStringLiteral("|General|True|FFD0D0D0"));
    EXPECT_TRUE(cell("H1").startsWith(QStringLiteral("str|") + l10n("PRODUCT_IMPORT_COLUMN_SUPPLIER") + u'|'));
    EXPECT_EQ(cell("A2"), QStringLiteral("str|Milk|General|False|"));
    // A quantity with a fraction gets the format with up to three decimals, and the unit goes into
    // the format as quoted text. The cell itself stays a number.
    EXPECT_EQ(cell("D2"), QStringLiteral("float|1234.5|#,##0.### \"kg\"|False|"));
    EXPECT_EQ(cell("E2"), QStringLiteral("int|80|#,##0|False|"));
    // The markup is the gain over the supply price in percent: (100 - 80) / 80 is 25 %.
    EXPECT_EQ(cell("F2"), QStringLiteral("int|25|#,##0|False|"));
    EXPECT_EQ(cell("G2"), QStringLiteral("int|100|#,##0|False|"));
    EXPECT_EQ(cell("H2"), QStringLiteral("str|Fresh Farm|General|False|"));
    // The line of 0 is left out; a supply price of 0 gives no markup, an unknown supplier no name.
    EXPECT_EQ(cell("A3"), QStringLiteral("str|Bread|General|False|"));
    // Bread was given third but lands in row 3, right after Milk, because the dropped line leaves
    // no gap. Its whole quantity without a unit takes the format without decimals.
    EXPECT_EQ(cell("D3"), QStringLiteral("int|3|#,##0|False|"));
    EXPECT_EQ(cell("F3"), QString());
    EXPECT_EQ(cell("H3"), QString());
    EXPECT_EQ(cell("A4"), QStringLiteral("str|Salt|General|False|"));
    EXPECT_EQ(cell("E4"), QString());
    // Three of the four lines are written, in rows 2 to 4, so row 5 must be empty.
    EXPECT_EQ(cell("A5"), QString());
}

// The set names the columns to leave out, and the remaining ones close up to the left, so a
// column's letter depends on what is hidden.
TEST(GoodsReceiptExport, hiddenColumnsAreLeftOut) {
    if (!hasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    ExportCase f;
    f.answer = QDir(f.dir.path()).filePath(QStringLiteral("narrow.xlsx"));
    const ProductImportColumns all{ProductImportColumn::quantity, ProductImportColumn::supplyPrice,
                                   ProductImportColumn::markup, ProductImportColumn::retailPrice,
                                   ProductImportColumn::supplier};
    // A document name of blanks alone makes the suggested file name start with the localized
    // default.
    const auto threeOnly = f.run(QStringLiteral("   "), all, {aLine("Milk", 1, 80, 100)});
    // The path already ends in ".xlsx", and the suffix must not be added a second time.
    ASSERT_EQ(threeOnly, f.answer);
    EXPECT_TRUE(f.asked[0].suggestedName.startsWith(l10n("PRODUCT_IMPORT_EXPORT_FILE_NAME") + u'_'));
    QString read = readBack(*threeOnly);
    // The line break in front ties the match to the start of a line, so the coordinate can't be
    // found inside a cell's text.
    EXPECT_TRUE(read.contains(QStringLiteral("\nC2|str|B-Milk|")));
    EXPECT_FALSE(read.contains(QStringLiteral("\nD1|")));

    // With markup and supplier hidden, retail price moves from G to F, and G stays empty. This run
    // writes over the file of the run before, so the first one had to be read already.
    const auto noMarkup = f.run(QStringLiteral("r"), {ProductImportColumn::markup, ProductImportColumn::supplier},
                                {aLine("Milk", 1.25, 80.5, 100)});
    read = readBack(*noMarkup);
    EXPECT_TRUE(read.contains(QStringLiteral("\nD1|str|") + l10n("PRODUCT_IMPORT_COLUMN_TO_IMPORT") + u'|'));
    EXPECT_TRUE(read.contains(QStringLiteral("\nE1|str|") + l10n("PRODUCT_IMPORT_COLUMN_SUPPLY_PRICE") + u'|'));
    EXPECT_TRUE(read.contains(QStringLiteral("\nF1|str|") + l10n("PRODUCT_IMPORT_COLUMN_RETAIL_PRICE") + u'|'));
    EXPECT_TRUE(read.contains(QStringLiteral("\nD2|float|1.25|#,##0.###|")));
    EXPECT_FALSE(read.contains(QStringLiteral("\nG1|")));
}

TEST(GoodsReceiptExport, aCancelledDialogOrAStoppedExportWritesNothing) {
    ExportCase f;
    // `answer` is still unset, so the dialog counts as cancelled: no path comes back and no
    // progress is told.
    EXPECT_EQ(f.run(QStringLiteral("r"), {}, {aLine("Milk", 1, 80, 100)}), std::nullopt);
    EXPECT_TRUE(f.shares.empty());
    f.answer = QDir(f.dir.path()).filePath(QStringLiteral("stopped.xlsx"));
    std::vector<ProductImportLineEntity> many;
    for (int i = 0; i < 3000; ++i) many.push_back(aLine(QStringLiteral("P%1").arg(i), 1, 1, 2));
    int asked = 0;
    // The export is wanted at the first question and no longer at the second, so it is stopped
    // after it has begun. The 3000 lines give it enough work to ask again.
    EXPECT_EQ(f.run(QStringLiteral("r"), {}, many, [&asked] { return ++asked < 2; }), std::nullopt);
    // The chosen path must not hold a half-written workbook after the stop.
    EXPECT_FALSE(QFile::exists(*f.answer));
}

// A long document goes out a part at a time from the store: every line above 0 within the
// bounds, whole and in the order the lines were made.
TEST(GoodsReceiptExport, aLongDocumentIsWrittenWholeInLineOrder) {
    if (!hasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    product_import::ReceiptFixture store;
    const QString document = store.draft(QStringLiteral("d1"));
    struct Made {
        QString name;
        double quantity;
        std::optional<double> supply;
    };
    std::vector<Made> made;
    for (int i = 0; i < 1234; ++i) {
        // Names against the order of the lines, every seventh line of 0, every fifth unpriced.
        made.push_back({QStringLiteral("L%1").arg(9999 - i), i % 7 == 3 ? 0.0 : 1.0 + i % 4,
                        i % 5 == 1 ? std::nullopt : std::optional<double>(double(i % 100))});
    }
    // The lines are put in through the DAO inside one write. Refusals are counted, not asserted
    // inside the callback, so the check after it can end the test before any export runs.
    const int refused = runSync(store.db->write(TableNames(QStringList{QStringLiteral("product_import_items")}), [&](Sql& sql) {
        int refusedLines = 0;
        for (const auto& m : made) {
            ProductImportItemTableCompanion l;
            l.set(&ProductImportItemTableData::id, m.name)
                .set(&ProductImportItemTableData::importId, document)
                .set(&ProductImportItemTableData::productId, QStringLiteral("p-") + m.name)
                .set(&ProductImportItemTableData::measurementValue, m.quantity)
                .set(&ProductImportItemTableData::supplyPrice, m.supply)
                .set(&ProductImportItemTableData::productName, m.name)
                .set(&ProductImportItemTableData::sku, QString())
                .set(&ProductImportItemTableData::barcode, QString());
            if (!ProductImportDao::putLine(sql, std::nullopt, l, store.clock.nowLocal())) ++refusedLines;
        }
        return refusedLines;
    }));
    // Lines of quantity 0 must be stored as well; without them the export's own filter would have
    // nothing to drop.
    ASSERT_EQ(refused, 0);
    struct Case {
        const char* what;
        std::optional<double> from;
        std::optional<double> to;
    };
    for (const Case& c : {Case{"every line above 0", std::nullopt, std::nullopt}, Case{"priced from 20 to 60", 20.0, 60.0},
                          Case{"priced up to 10", std::nullopt, 10.0}}) {
        QStringList expected;
        for (const auto& m : made) {
            const bool priced = (!c.from && !c.to) || (m.supply && (!c.from || *m.supply >= *c.from) && (!c.to || *m.supply <= *c.to));
            if (m.quantity > 0 && priced) expected << m.name;
        }
        // The reader must know its total before the first part is read, and the total must count
        // the filtered lines, not the stored ones.
        ProductImportLineReader reader = runSync(store.repo->readLinesForExport(document, c.from, c.to, 500));
        EXPECT_EQ(reader.total, std::size_t(expected.size())) << c.what;
        ExportCase f;
        f.answer = QDir(f.dir.path()).filePath(QStringLiteral("long.xlsx"));
        ASSERT_EQ(f.run(QStringLiteral("Long"), {}, std::move(reader)), f.answer) << c.what;
        QStringList written;
        for (const auto& line : readBack(*f.answer).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList cell = line.split(u'|');
            // Column A holds the names, and A1 is the header. The split puts coordinate, type and
            // value at 0, 1 and 2.
            if (cell.size() > 2 && cell[0].startsWith(u'A') && cell[0] != QStringLiteral("A1")) written << cell[2];
        }
        EXPECT_EQ(written.size(), expected.size()) << c.what;
        // The comparison stops at the first wrong row, since one shifted line would make all later
        // ones differ too. Sizes are compared separately, so the loop covers the shorter list. Row
        // is i + 2, because the header takes row 1.
        for (qsizetype i = 0; i < std::min(written.size(), expected.size()); ++i)
            if (written[i] != expected[i]) {
                ADD_FAILURE() << c.what << ": row " << i + 2 << " holds " << written[i].toStdString() << " instead of "
                              << expected[i].toStdString();
                break;
            }
        // The first reader was moved into the export, so the part sizes are measured on a fresh
        // one.
        ProductImportLineReader parts = runSync(store.repo->readLinesForExport(document, c.from, c.to, 500));
        std::size_t largest = 0;
        while (auto part = runSync(parts.next())) largest = std::max(largest, part->size());
        // Unbounded, 176 of the 1234 lines have quantity 0 and 1058 remain, so the largest part is
        // 500. The bounded cases match fewer than 500 lines and come in a single part.
        EXPECT_EQ(largest, std::min<std::size_t>(500, std::size_t(expected.size()))) << c.what << ": a part at a time";
    }
}

// A name over a cell's limit is cut with a mark and the other lines are written whole; a full
// disk fails the export with the disk's own cause named, and nothing is left on it.
TEST(GoodsReceiptExport, aLongTextIsCutAndAFullDiskIsNamed) {
    if (!hasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    QString name;
    for (int i = 0; i < 5000; ++i) name += QStringLiteral("Flour 1kg ");  // 50,000 characters
    ExportCase f;
    f.answer = QDir(f.dir.path()).filePath(QStringLiteral("long.xlsx"));
    ASSERT_EQ(f.run(QStringLiteral("r"), {}, {aLine(name, 2, 80, 100), aLine("Salt", 3, 1, 2)}), f.answer);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['Import']
cut = ws['A2'].value
print(len(cut), cut[-1] == '\u2026', cut.startswith('Flour 1kg Flour'), ws['D2'].value, ws['A3'].value, ws['D3'].value, ws.max_row)
)"),
                                                   *f.answer});
    ASSERT_TRUE(python.waitForFinished(60000));
    // The cut name is 32767 characters long with the mark included, so 32766 of its own are kept.
    // The rest shows both quantities and Salt intact, and no row beyond the third.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QStringLiteral("32767 True True 2 Salt 3 3"))
        << python.readAllStandardError().toStdString();

    test::SmallDisk disk(64);
    // Mounting needs rights the test may not have. The cut text has been checked by now, so
    // skipping here loses the disk half alone.
    if (!disk.mounted()) GTEST_SKIP() << "a small file system cannot be mounted here (not root)";
    // The disk is filled before the export starts, so the failure comes from the writing itself.
    disk.fill();
    std::vector<ProductImportLineEntity> many;
    for (int i = 0; i < 3000; ++i) many.push_back(aLine(QStringLiteral("Product %1").arg(i), 1, 1, 2));
    ExportCase full;
    full.answer = disk.filePath(QStringLiteral("receipt.xlsx"));
    QString failure;
    bool diskFull = false;
    try {
        full.run(QStringLiteral("r"), {}, many);
    } catch (const XlsxDiskFull& e) {
        diskFull = true;
        failure = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(diskFull) << failure.toStdString();
    // The expected cause is taken from the system's own text for ENOSPC, so the check holds
    // whatever language the system words it in.
    EXPECT_TRUE(failure.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << failure.toStdString();
    // The filler file is the one thing allowed on the disk, so a partly written or temporary
    // workbook would show up here.
    EXPECT_EQ(disk.files(), QStringList{QStringLiteral("filler")}) << "nothing is left on the full disk";
}

TEST(GoodsReceiptExport, fileNamesAreMadeSafe) {
    // Nine forbidden characters between ten letters, each replaced by one underscore.
    EXPECT_EQ(productImportFileNameOf(QStringLiteral("a\\b/c:d*e?f\"g<h>i|j")), QStringLiteral("a_b_c_d_e_f_g_h_i_j"));
    // When trimming leaves nothing, the localized default name stands in.
    EXPECT_EQ(productImportFileNameOf(QStringLiteral("  \t ")), l10n("PRODUCT_IMPORT_EXPORT_FILE_NAME"));
    EXPECT_EQ(productImportFileNameOf(QStringLiteral("  May  ")), QStringLiteral("May"));
}

}  // namespace
}  // namespace marvo::test::product_import::export_test
