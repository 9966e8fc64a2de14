/*
 * Copies a stored supplier's id and name into its entity.
 */
#include "shared/data/supplier_table_mapper.h"

namespace marvo {

SupplierEntity SupplierTableMapper::toEntity(const SupplierSnapshot& snapshot) {
    return SupplierEntity{.id = snapshot.id, .name = snapshot.name};
}

}  // namespace marvo
