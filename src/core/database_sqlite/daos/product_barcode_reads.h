#pragma once

#include <QString>

#include <vector>

#include "core/database_sqlite/models/product_snapshot.h"

namespace marvo {

class Sql;

// Which barcodes a visible product is looked up by: a fixed choice, so no caller passes SQL.
enum class ProductBarcodeMatch { mainBarcode, mainOrAdditionalBarcode, additionalBarcode };

// The visible products carrying `code` (compared lower-cased) as the match says, by id, hydrated
// on one view of the store (inside the caller's transaction when there is one). What
// ProductDao::barcodeSearch, anyBarcodeSearch and additionalBarcodesSearch answer, for a read
// that needs more than the products in the same step (a scan also reads the order's line).
[[nodiscard]] std::vector<ProductSnapshot> visibleProductsByBarcode(Sql& sql, ProductBarcodeMatch match,
                                                                  const QString& code);

}  // namespace marvo
