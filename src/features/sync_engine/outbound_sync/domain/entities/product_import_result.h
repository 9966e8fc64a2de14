#pragma once

#include <QString>

#include <optional>
#include <variant>
#include <vector>

#include "core/record/json_codec.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_error.h"
#include "features/sync_engine/outbound_sync/domain/entities/outbound_operation.h"

namespace marvo {

// A product that the import's answer names.
struct ProductImportItem {
    QString id;
    std::optional<QString> name, sku, barcode;
};

// A refused line of an import request.
struct ProductImportLineError {
    std::optional<qint64> line;  // position in the request's "products", from 0
    QString code;                // "" when the server gave none; 135 becomes "135"
    QString message;
    std::optional<Json> data;
    // The product the refused line collides with: data's "id", else data's "existing_product" "id".
    [[nodiscard]] std::optional<QString> conflictingProductId() const;
};

struct ProductImportCompleted {
    std::vector<ProductImportItem> products, serviceProducts, skipped;
    std::vector<ProductImportLineError> errors;
    [[nodiscard]] std::vector<ProductImportItem> accepted() const;
};
struct ProductImportRejected {
    OutboundError error;
};
struct ProductImportUnknown {
    OutboundError error;
};
using ProductImportResult = std::variant<ProductImportCompleted, ProductImportRejected, ProductImportUnknown>;

// One queued product on its way through the product lane.
struct OutboundProductLine {
    OutboundOperation operation;
    OutboundProductIdentity identity;
    std::optional<QString> name;
};

enum class ProductSyncVerdict { synced, conflict, terminal, retry, requeue };

struct ProductLineOutcome {
    QString operationId;
    ProductSyncVerdict verdict = ProductSyncVerdict::requeue;
    std::optional<OutboundError> error;
};

}  // namespace marvo
