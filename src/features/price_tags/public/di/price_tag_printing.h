#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

#include "features/price_tags/public/price_tag_entities.h"

class QWidget;

namespace marvo {

class ServiceLocator;

// The session's price-tag dialog over `context` for the given products in `shopId`, done when it
// closes. Empty when the session prints no price tags (no tag repository or no printer).
using PriceTagPrinting = std::function<QCoro::Task<>(QWidget* context, std::vector<PriceTagProductEntity> products,
                                                     QString shopId)>;
[[nodiscard]] PriceTagPrinting priceTagPrinting(ServiceLocator& locator);

}  // namespace marvo
