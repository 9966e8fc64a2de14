#pragma once

#include <QString>

#include <optional>

namespace marvo {

// What the screens show of a product creation parked on a duplicate: the local product's values,
// absent when the product is no longer stored.
struct ProductConflictOffer {
    QString operationId;
    QString productId;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    bool operator==(const ProductConflictOffer&) const = default;
};

}  // namespace marvo
