#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "features/draft_postpone/domain/entities/draft_postpone_entities.h"

class QWidget;

namespace marvo {

class ServiceLocator;

// The drafts and postponed orders of the shop `shopId` in a side sheet 768 wide over `over`, with
// the user's permissions by key; answers the order to continue, or none.
QCoro::Task<std::optional<draft_postpone::DraftPostponeArguments>> pickPostponedOrder(ServiceLocator& locator,
                                                                                     QWidget* over, QString shopId,
                                                                                     QHash<QString, bool> permissions);

}  // namespace marvo
