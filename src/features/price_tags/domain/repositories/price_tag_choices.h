#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "features/price_tags/public/price_tag_entities.h"

namespace marvo {

// The template and the quantity mode the user chose last time on this device.
class PriceTagChoices {
public:
    virtual ~PriceTagChoices() = default;
    virtual QCoro::Task<std::optional<QString>> templateId() = 0;
    virtual QCoro::Task<PriceTagQuantityMode> quantityMode() = 0;
    // Writes only what is given.
    virtual QCoro::Task<> remember(std::optional<QString> templateId, std::optional<PriceTagQuantityMode> mode) = 0;
};

}  // namespace marvo
