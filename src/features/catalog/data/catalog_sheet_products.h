#pragma once

#include <QtGlobal>

#include <vector>

#include "features/catalog/domain/catalog_entities.h"

namespace marvo {

class Sql;

// The products of `rows` (the products' row ids), in that order, with only what the catalogue's
// sheet writes: the texts of its columns, the type and the unit, the category and supplier names,
// and every shop's stock and prices with the shop's first currency price. Everything else is left
// empty (pictures, additional barcodes, promotions, the scale's fields, the delivery state). Each
// field read holds the value the whole product read gives it (`toCatalogProduct`), at a fraction of
// its cost: an export reads every product of the catalogue this way. Products gone meanwhile are
// left out. Reads in the caller's transaction, if any.
[[nodiscard]] std::vector<CatalogProductEntity> catalogSheetProductsOfRows(Sql& sql, const std::vector<qint64>& rows);

}  // namespace marvo
