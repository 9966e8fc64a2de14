#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace marvo {

// Starts a task that nobody awaits. An exception that escapes it is logged with Log::e under
// `what` instead of vanishing (the default for an unawaited QCoro task).
void startDetached(QCoro::Task<> task, QString what);

}  // namespace marvo
