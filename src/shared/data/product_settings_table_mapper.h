#pragma once

#include <QString>

namespace marvo {

struct ProductSettingsSnapshot;
namespace products {
struct ProductSettingResponse;
}

// The server's product settings as the company's stored settings. Quick discounts without an id
// or a value cannot be stored and are dropped; the others keep their order.
// Throws std::logic_error "product settings have no company id" for an empty company id.
struct ProductSettingsTableMapper {
    [[nodiscard]] static ProductSettingsSnapshot toSnapshot(const products::ProductSettingResponse& response,
                                                            const QString& companyId);
};

}  // namespace marvo
