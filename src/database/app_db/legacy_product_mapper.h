#pragma once

// A legacy product card (`IsarProduct`) as the product aggregate the product store writes: the
// embedded unit, prices, archiving user and totals flattened into the product row, the embedded
// lists into the thirteen child tables keyed by the product id.

#include <QtGlobal>

#include "core/database_sqlite/models/product_snapshot.h"
#include "database/legacy/types/catalogue_types.h"

namespace marvo {

struct IsarProductTableMapper {
    // Reads the process clock once, for the confirmation time.
    [[nodiscard]] static ProductSnapshot toSqliteSnapshot(const legacy::IsarProduct& product);
    [[nodiscard]] static ProductSnapshot toSqliteSnapshot(const legacy::IsarProduct& product, qint64 nowMs);
};

}  // namespace marvo
