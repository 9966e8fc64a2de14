#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace marvo {

// Starts a task that nobody awaits. An exception that escapes it is logged with Log::e under
// `what` instead of vanishing (the default for an unawaited QCoro task).
void startDetached(QCoro::Task<> task, QString what);

// Starts the disposal of a service that nobody awaits (a scope's dispose hook), logged like
// startDetached and counted, so that the program's exit can let the pending ones finish: a
// disposal hands leases back and closes stores, and after the main loop has ended nothing else
// turns the event loop for it.
void startDisposal(QCoro::Task<> task, QString what);
// Turns the event loop until every disposal started with startDisposal has ended, at most
// timeoutMs; true when none is left. Called at exit, after the scopes are dropped.
bool finishDisposals(int timeoutMs);

}  // namespace marvo
