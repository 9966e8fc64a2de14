#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "features/main_window/presentation/main_window_dialogs.h"

class QWidget;

namespace marvo {

class ServiceLocator;

// The shift page of the closed-shift notice in a dialog over `over`, for the shop `shopId` with
// the cashbox `cashboxId` preselected ("": none); answers the shift opened or joined there, or
// none when the dialog closed without one (or the page could not be built: a notice says so).
QCoro::Task<std::optional<OpenedShift>> openShiftPage(ServiceLocator& locator, QWidget* over, QString shopId,
                                                      QString cashboxId);

}  // namespace marvo
