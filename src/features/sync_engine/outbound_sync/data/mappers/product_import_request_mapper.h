#pragma once

#include <QString>

#include <variant>

#include "core/database_sqlite/models/product_snapshot.h"
#include "core/network/clients/product_import/product_import_dtos.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_error.h"

namespace marvo {

// One offline product as a "create" line of the goods-receipt import, or the local reason it
// cannot be one (a terminal "local_validation" error).
struct ProductImportRequestMapper {
    static constexpr auto serviceTypeId = "5a0e556a-15f8-47ac-ae07-46972f3c6ab4";
    static constexpr auto stockedTypeId = "69e939aa-9b8f-46a9-b605-8b2675475b7b";
    static std::variant<OutboundError, product_import::ProductImportItemDto> toProductImportItem(const ProductSnapshot& product,
                                                                                               const QString& importItemId);
};

}  // namespace marvo
