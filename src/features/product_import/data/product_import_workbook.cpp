/*
 * Turns the lines of a goods receipt into the cells of a spreadsheet and derives a usable file
 * name. The source is prepared once, with lines filtered and suppliers indexed by id, and rows are
 * then built from it in slices. Header and rows walk the same column order with the same hidden
 * test, so both must get the same hidden set for titles to stand above their values. Amounts stay
 * numeric, and their look comes from number format strings.
 */
#include "features/product_import/data/product_import_workbook.h"

#include <algorithm>
#include <cmath>

#include "core/services/localization/localization.h"
#include "core/utils/extensions/format_number.h"

namespace marvo {
namespace {

bool shown(const ProductImportColumns& hidden, ProductImportColumn column) { return !hidden.contains(column); }

// Gives a translation key, not display text; the caller passes it through l10n. The supplier case
// leaves the switch for the final return, which also gives the function a result on every path.
const char* titleKeyOf(ProductImportColumn column) {
    switch (column) {
        case ProductImportColumn::quantity: return "PRODUCT_IMPORT_COLUMN_TO_IMPORT";
        case ProductImportColumn::supplyPrice: return "PRODUCT_IMPORT_COLUMN_SUPPLY_PRICE";
        case ProductImportColumn::markup: return "PRODUCT_IMPORT_COLUMN_MARKUP";
        case ProductImportColumn::retailPrice: return "PRODUCT_IMPORT_COLUMN_RETAIL_PRICE";
        case ProductImportColumn::supplier: break;
    }
    return "PRODUCT_IMPORT_COLUMN_SUPPLIER";
}

bool isWhole(double value) { return std::floor(value) == value; }

// Grouped thousands and up to `decimals` places; a whole number shows no decimal point.
QString numberFormatOf(double value, int decimals) {
    // The "#" places vanish when unused but the point before them does not, so 12 under
    // "#,##0.###" would show as "12."; whole values therefore get the plain format. 1234.5 with 3
    // decimals gets "#,##0.###" and shows as 1,234.5.
    if (decimals <= 0 || isWhole(value)) return QStringLiteral("#,##0");
    return QStringLiteral("#,##0.") + QString(decimals, u'#');
}

// The unit rides in the number format as a literal, so the cell stays a number.
XlsxCell quantityCell(const ProductImportLineEntity& line) {
    QString format = numberFormatOf(line.measurementValue, 3);
    QString unit = line.measurementUnitName.value_or(QString()).trimmed();
    // The unit is placed between double quotes in the format, where a quote of its own would end
    // the literal early and a backslash acts as an escape.
    unit.remove(u'"').remove(u'\\');
    // 2.5 with the unit kg gets the format #,##0.### "kg" and shows as 2.5 kg. A blank unit adds
    // nothing.
    if (!unit.isEmpty()) format += QStringLiteral(" \"") + unit + u'"';
    return XlsxCell::ofNumber(line.measurementValue, format);
}

// A missing price leaves the cell empty, while 0 is written as a number. Two places are fixed
// here, so 5 shows as 5.00; only the display is affected, as the value is stored unrounded.
XlsxCell moneyCell(const std::optional<double>& value, int decimals) {
    if (!value) return XlsxCell::empty();
    return XlsxCell::ofNumber(*value, decimals <= 0 ? QStringLiteral("#,##0") : QStringLiteral("#,##0.00"));
}

XlsxCell markupCell(const ProductImportLineEntity& line) {
    // The supply price is the divisor, so zero has to be ruled out before the division below.
    if (!line.supplyPrice || !line.retailPrice || *line.supplyPrice <= 0) return XlsxCell::empty();
    // Supply 80 and retail 100 give 20 / 80 * 100 = 25; retail 60 gives -25. The format is chosen
    // from the rounded value, the same one the cell stores.
    const double markup = FormatNumber::roundUp((*line.retailPrice - *line.supplyPrice) / *line.supplyPrice * 100, 2);
    return XlsxCell::ofNumber(markup, numberFormatOf(markup, 2));
}

}  // namespace

QString productImportFileNameOf(const QString& documentName) {
    QString base = documentName;
    for (const QChar c : {u'\\', u'/', u':', u'*', u'?', u'"', u'<', u'>', u'|'}) base.replace(c, u'_');
    base = base.trimmed();
    return base.isEmpty() ? l10n("PRODUCT_IMPORT_EXPORT_FILE_NAME") : base;
}

std::vector<XlsxCell> productImportSheetHeader(const ProductImportColumns& hidden) {
    // These three columns cannot be hidden, and productImportSheetRows starts each row with the
    // same three in the same order.
    std::vector<XlsxCell> row{XlsxCell::headerText(l10n("PRODUCT_IMPORT_COLUMN_PRODUCT")),
                              XlsxCell::headerText(l10n("PRODUCT_IMPORT_XLSX_SKU")),
                              XlsxCell::headerText(l10n("PRODUCT_IMPORT_XLSX_BARCODE"))};
    for (const ProductImportColumn column : productImportColumnsInOrder())
        if (shown(hidden, column)) row.push_back(XlsxCell::headerText(l10n(titleKeyOf(column))));
    return row;
}

ProductImportSheetSource productImportSheetSource(std::vector<ProductImportLineEntity> lines, ProductImportColumns hidden,
                                                  const std::vector<SupplierEntity>& suppliers, QString currency) {
    ProductImportSheetSource source;
    // Written as a negated "greater than" so that NaN is dropped along with zero and negative
    // quantities. Row indexes later count the lines that remain, so slices must be planned from
    // source.lines.size().
    std::erase_if(lines, [](const ProductImportLineEntity& line) { return !(line.measurementValue > 0); });
    source.lines = std::move(lines);
    source.hidden = std::move(hidden);
    // Suppliers without an id are skipped, since no line could refer to them; one without a name
    // is stored with an empty text.
    for (const auto& supplier : suppliers)
        if (supplier.id) source.supplierNames.insert(*supplier.id, supplier.name.value_or(QString()));
    source.currency = std::move(currency);
    return source;
}

std::vector<std::vector<XlsxCell>> productImportSheetRows(const ProductImportSheetSource& source, std::size_t first,
                                                          std::size_t count) {
    const int moneyDecimals = moneyDecimalsOf(source.currency);
    std::vector<std::vector<XlsxCell>> rows;
    // Clamps the last slice: with 250 lines, first 200 and count 100 yield 50 rows. A first at or
    // past the end yields none.
    const std::size_t end = std::min(source.lines.size(), first + count);
    for (std::size_t i = first; i < end; ++i) {
        const auto& line = source.lines[i];
        std::vector<XlsxCell> row{XlsxCell::ofText(line.productName), XlsxCell::ofText(line.sku),
                                  XlsxCell::ofText(line.barcode)};
        for (const ProductImportColumn column : productImportColumnsInOrder()) {
            if (!shown(source.hidden, column)) continue;
            // Each case adds exactly one cell, empty if there is no value, because a skipped cell
            // would shift the later columns under the wrong titles.
            switch (column) {
                case ProductImportColumn::quantity: row.push_back(quantityCell(line)); break;
                case ProductImportColumn::supplyPrice: row.push_back(moneyCell(line.supplyPrice, moneyDecimals)); break;
                case ProductImportColumn::markup: row.push_back(markupCell(line)); break;
                case ProductImportColumn::retailPrice: row.push_back(moneyCell(line.retailPrice, moneyDecimals)); break;
                case ProductImportColumn::supplier: {
                    // No supplier on the line, an id not in the map and a supplier without a name
                    // all end as an empty text here, and so as an empty cell.
                    const QString name = line.supplierId ? source.supplierNames.value(*line.supplierId) : QString();
                    row.push_back(name.isEmpty() ? XlsxCell::empty() : XlsxCell::ofText(name));
                    break;
                }
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace marvo
