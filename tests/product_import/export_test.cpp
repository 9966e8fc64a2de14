// The goods-receipt spreadsheet, read back by openpyxl, an independent reader.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "core/services/localization/localization.h"
#include "features/product_import/data/product_import_workbook.h"
#include "features/product_import/presentation/product_import_xlsx_exporter.h"
#include "support/fake_clock.h"
#include "support/run_sync.h"

namespace marvo::test::product_import::export_test {
namespace {

bool hasOpenpyxl() {
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) == 0;
}

// One line per cell: "A1|type|value|format|bold|fill", after "sheets:<names>".
QString readBack(const QString& path) {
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
    python.waitForFinished(30000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput());
}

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

struct ExportCase {
    QTemporaryDir dir;
    FakeClock clock{QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4))};
    std::vector<SaveFileRequest> asked;
    std::optional<QString> answer;
    std::vector<double> shares;

    std::optional<QString> run(const QString& documentName, ProductImportColumns hidden,
                               std::vector<ProductImportLineEntity> lines, std::function<bool()> wanted = [] { return true; }) {
        ProductImportXlsxExporter exporter(QStringLiteral("UZS"),
                                           [this](SaveFileRequest r) -> QCoro::Task<std::optional<QString>> {
                                               asked.push_back(r);
                                               std::optional<QString> chosen = answer;
                                               co_return chosen;
                                           },
                                           clock);
        ProductImportEntity document;
        document.name = documentName;
        const std::vector<SupplierEntity> suppliers{{QStringLiteral("s1"), QStringLiteral("Old name")},
                                                    {QStringLiteral("s1"), QStringLiteral("Fresh Farm")}};
        return runSync(exporter.exportDocument(document, std::move(hidden), std::move(lines), suppliers,
                                               [this](double share) { shares.push_back(share); }, std::move(wanted)));
    }
};

TEST(GoodsReceiptExport, writesTheImportSheetWithNumbersInTheirFormats) {
    if (!hasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    ExportCase f;
    f.answer = QDir(f.dir.path()).filePath(QStringLiteral("receipt"));
    const auto saved = f.run(QStringLiteral(" Farm/March: week 1 "), {},
                             {aLine("Milk", 1234.5, 80, 100, QStringLiteral("kg"), QStringLiteral("s1")),
                              aLine("Dropped", 0, 1, 2), aLine("Bread", 3, 0, 100, std::nullopt, QStringLiteral("nobody")),
                              aLine("Salt", 2, std::nullopt, std::nullopt)});
    ASSERT_EQ(saved, f.answer.value() + QStringLiteral(".xlsx"));
    ASSERT_EQ(f.asked.size(), 1u);
    EXPECT_EQ(f.asked[0].suggestedName, QStringLiteral("Farm_March__week_1_2026-03-07_0905.xlsx"));
    EXPECT_EQ(f.asked[0].extension, QStringLiteral("xlsx"));
    ASSERT_FALSE(f.shares.empty());
    EXPECT_DOUBLE_EQ(f.shares.back(), 1.0);

    const QStringList cells = readBack(*saved).split(u'\n', Qt::SkipEmptyParts);
    const auto cell = [&](const QString& at) {
        for (const auto& c : cells)
            if (c.startsWith(at + u'|')) return c.mid(at.size() + 1);
        return QString();
    };
    EXPECT_EQ(cells.value(0), QStringLiteral("sheets:Import"));
    // The header: the three fixed columns and the five optional ones, bold on grey.
    EXPECT_EQ(cell("A1"), QStringLiteral("str|") + l10n("PRODUCT_IMPORT_COLUMN_PRODUCT") + QStringLiteral("|General|True|FFD0D0D0"));
    EXPECT_TRUE(cell("H1").startsWith(QStringLiteral("str|") + l10n("PRODUCT_IMPORT_COLUMN_SUPPLIER") + u'|'));
    EXPECT_EQ(cell("A2"), QStringLiteral("str|Milk|General|False|"));
    EXPECT_EQ(cell("D2"), QStringLiteral("float|1234.5|#,##0.### \"kg\"|False|"));
    EXPECT_EQ(cell("E2"), QStringLiteral("int|80|#,##0|False|"));
    EXPECT_EQ(cell("F2"), QStringLiteral("int|25|#,##0|False|"));
    EXPECT_EQ(cell("G2"), QStringLiteral("int|100|#,##0|False|"));
    EXPECT_EQ(cell("H2"), QStringLiteral("str|Fresh Farm|General|False|"));
    // The line of 0 is left out; a supply price of 0 gives no markup, an unknown supplier no name.
    EXPECT_EQ(cell("A3"), QStringLiteral("str|Bread|General|False|"));
    EXPECT_EQ(cell("D3"), QStringLiteral("int|3|#,##0|False|"));
    EXPECT_EQ(cell("F3"), QString());
    EXPECT_EQ(cell("H3"), QString());
    EXPECT_EQ(cell("A4"), QStringLiteral("str|Salt|General|False|"));
    EXPECT_EQ(cell("E4"), QString());
    EXPECT_EQ(cell("A5"), QString());
}

TEST(GoodsReceiptExport, hiddenColumnsAreLeftOut) {
    if (!hasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    ExportCase f;
    f.answer = QDir(f.dir.path()).filePath(QStringLiteral("narrow.xlsx"));
    const ProductImportColumns all{ProductImportColumn::quantity, ProductImportColumn::supplyPrice,
                                   ProductImportColumn::markup, ProductImportColumn::retailPrice,
                                   ProductImportColumn::supplier};
    const auto threeOnly = f.run(QStringLiteral("   "), all, {aLine("Milk", 1, 80, 100)});
    ASSERT_EQ(threeOnly, f.answer);
    EXPECT_TRUE(f.asked[0].suggestedName.startsWith(QStringLiteral("Import_")));
    QString read = readBack(*threeOnly);
    EXPECT_TRUE(read.contains(QStringLiteral("\nC2|str|B-Milk|")));
    EXPECT_FALSE(read.contains(QStringLiteral("\nD1|")));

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
    EXPECT_EQ(f.run(QStringLiteral("r"), {}, {aLine("Milk", 1, 80, 100)}), std::nullopt);
    EXPECT_TRUE(f.shares.empty());
    f.answer = QDir(f.dir.path()).filePath(QStringLiteral("stopped.xlsx"));
    std::vector<ProductImportLineEntity> many;
    for (int i = 0; i < 3000; ++i) many.push_back(aLine(QStringLiteral("P%1").arg(i), 1, 1, 2));
    int asked = 0;
    EXPECT_EQ(f.run(QStringLiteral("r"), {}, many, [&asked] { return ++asked < 2; }), std::nullopt);
    EXPECT_FALSE(QFile::exists(*f.answer));
}

TEST(GoodsReceiptExport, fileNamesAreMadeSafe) {
    EXPECT_EQ(productImportFileNameOf(QStringLiteral("a\\b/c:d*e?f\"g<h>i|j")), QStringLiteral("a_b_c_d_e_f_g_h_i_j"));
    EXPECT_EQ(productImportFileNameOf(QStringLiteral("  \t ")), QStringLiteral("Import"));
    EXPECT_EQ(productImportFileNameOf(QStringLiteral("  May  ")), QStringLiteral("May"));
}

}  // namespace
}  // namespace marvo::test::product_import::export_test
