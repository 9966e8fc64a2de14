#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "features/return_exchange/domain/entities/return_exchange_entities.h"

class QWidget;

namespace marvo {

class ServiceLocator;

// The return list of the shop `shopId` (none: every shop) in a side sheet 768 wide over `over`;
// answers the sold order and the chosen lines, or none when it closed without them.
QCoro::Task<std::optional<return_exchange::ReturnOrderArguments>> pickReturnOrder(ServiceLocator& locator, QWidget* over,
                                                                                  std::optional<QString> shopId);

}  // namespace marvo
