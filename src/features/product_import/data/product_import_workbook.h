#pragma once

#include <QHash>
#include <QString>

#include <cstddef>
#include <vector>

#include "features/product_import/public/product_import_entities.h"
#include "shared/data/xlsx/xlsx_workbook.h"
#include "shared/domain/shop_entity.h"

namespace marvo {

inline constexpr const char* productImportSheetName = "Import";

// The document's name made safe as a file name: \ / : * ? " < > | become "_", trimmed; the
// goods receipt's word in the program's language when nothing is left.
[[nodiscard]] QString productImportFileNameOf(const QString& documentName);

// Product, SKU, barcode, then the columns not hidden, in their order (translated).
[[nodiscard]] std::vector<XlsxCell> productImportSheetHeader(const ProductImportColumns& hidden);

// What the rows of a sheet are built from; shared with the pool that builds them.
struct ProductImportSheetSource {
    std::vector<ProductImportLineEntity> lines;  // only lines above 0
    ProductImportColumns hidden;
    QHash<QString, QString> supplierNames;  // by id; a later supplier of the same id wins
    QString currency;                       // of the money cells' decimals
};
[[nodiscard]] ProductImportSheetSource productImportSheetSource(std::vector<ProductImportLineEntity> lines,
                                                                ProductImportColumns hidden,
                                                                const std::vector<SupplierEntity>& suppliers,
                                                                QString currency);
// Rows [first, first + count) of the source's lines. Quantities, prices and markups are number
// cells: the quantity shows its unit through its number format, the markup is rounded to 2
// decimals and left empty unless both prices are there and the supply price is above 0.
[[nodiscard]] std::vector<std::vector<XlsxCell>> productImportSheetRows(const ProductImportSheetSource& source,
                                                                       std::size_t first, std::size_t count);

}  // namespace marvo
