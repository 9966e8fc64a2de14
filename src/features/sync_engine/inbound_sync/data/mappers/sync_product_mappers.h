#pragma once

// The inbound product's two conversions: the catalogue's wire product into the inbound entity
// (member by member, nothing parsed or defaulted), and the entity into the product store's
// snapshot (the products row and its thirteen child lists).

#include <optional>
#include <vector>

#include "core/database_sqlite/models/product_snapshot.h"
#include "features/sync_engine/inbound_sync/domain/entities/sync_product_entity.h"

namespace marvo::products {
struct ProductDto;
struct SetProductDto;
}  // namespace marvo::products

namespace marvo {

struct SyncProductEntityMapper {
    // Every field but the supplier id list; lists keep their length and order, absent stays absent.
    static SyncProductEntity toEntity(const products::ProductDto& dto);
};

struct SyncSetProductEntityMapper {
    static SyncSetProductEntity toEntity(const products::SetProductDto& dto);
};

struct SyncProductTableMapper {
    // The snapshot of one product, or nothing for a product without an identifier: stored under
    // the empty id, every such product would collapse into one row.
    static std::optional<ProductSnapshot> toSqliteSnapshot(const SyncProductEntity& entity);
    // The snapshots of a page in order; products without an identifier are left out and counted
    // in one warning.
    static std::vector<ProductSnapshot> toSqliteSnapshots(const std::vector<SyncProductEntity>& entities);
};

}  // namespace marvo
