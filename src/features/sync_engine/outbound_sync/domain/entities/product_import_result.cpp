/*
 * Finds the product a refused import line collides with in the line's JSON data, and joins the two
 * accepted lists of a completed import.
 */
#include "features/sync_engine/outbound_sync/domain/entities/product_import_result.h"

#include "core/utils/ordered_json.h"

namespace marvo {

std::optional<QString> ProductImportLineError::conflictingProductId() const {
    if (!data || !data->is_object()) return std::nullopt;
    const Json* holder = &*data;
    auto id = holder->find("id");
    // A null "id" counts as absent and leads to "existing_product". A top-level id of another
    // type, such as the number 135, yields none without trying the nested one.
    if (id == holder->end() || id->is_null()) {
        const auto existing = holder->find("existing_product");
        if (existing == holder->end() || !existing->is_object()) return std::nullopt;
        holder = &*existing;
        id = holder->find("id");
        if (id == holder->end()) return std::nullopt;
    }
    if (!id->is_string() || id->get<std::string>().empty()) return std::nullopt;
    return QString::fromStdString(id->get<std::string>());
}

std::vector<ProductImportItem> ProductImportCompleted::accepted() const {
    std::vector<ProductImportItem> out = products;
    out.insert(out.end(), serviceProducts.begin(), serviceProducts.end());
    return out;
}

}  // namespace marvo
