/*
 * Converts the receipt status and the optional table columns to and from their text names, and
 * fixes the order of the columns. The two directions depend on each other: productImportColumnOf
 * walks productImportColumnsInOrder and compares productImportColumnName, so a new column must be
 * added to both. Unrecognised text is not an error here, as it reads as the unknown status or as
 * no column.
 */
#include "features/product_import/public/product_import_entities.h"

namespace marvo {

QString productImportStatusName(ProductImportStatus status) {
    switch (status) {
        case ProductImportStatus::draft: return QStringLiteral("draft");
        case ProductImportStatus::accepted: return QStringLiteral("accepted");
        case ProductImportStatus::unknown: break;
    }
    return QStringLiteral("unknown");
}

// The match is exact and case-sensitive, so "Draft" reads as unknown.
ProductImportStatus productImportStatusOf(const QString& stored) {
    if (stored == QLatin1String("draft")) return ProductImportStatus::draft;
    if (stored == QLatin1String("accepted")) return ProductImportStatus::accepted;
    return ProductImportStatus::unknown;
}

const std::array<ProductImportColumn, 5>& productImportColumnsInOrder() {
    // Built once, on the first call, so the returned reference stays valid for later calls.
    static const std::array<ProductImportColumn, 5> columns{ProductImportColumn::quantity, ProductImportColumn::supplyPrice,
                                                            ProductImportColumn::markup, ProductImportColumn::retailPrice,
                                                            ProductImportColumn::supplier};
    return columns;
}

QString productImportColumnName(ProductImportColumn column) {
    switch (column) {
        case ProductImportColumn::quantity: return QStringLiteral("quantity");
        case ProductImportColumn::supplyPrice: return QStringLiteral("supplyPrice");
        case ProductImportColumn::markup: return QStringLiteral("markup");
        case ProductImportColumn::retailPrice: return QStringLiteral("retailPrice");
        case ProductImportColumn::supplier: break;
    }
    return QStringLiteral("supplier");
}

std::optional<ProductImportColumn> productImportColumnOf(const QString& name) {
    for (const ProductImportColumn column : productImportColumnsInOrder())
        if (productImportColumnName(column) == name) return column;
    return std::nullopt;
}

}  // namespace marvo
