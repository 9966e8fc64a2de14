#pragma once

#include <functional>

class QWidget;

namespace marvo {

class ServiceLocator;

// The outbound queue's dialog of the debug menu over `context`, over the session's engine and
// queue (looked up at each opening: they go with the session; without a session it is logged and
// nothing opens). `mayActOnQueue` says whether the user may act on the queue's operations.
void openOutboundSyncQueue(ServiceLocator& locator, QWidget* context, std::function<bool()> mayActOnQueue);

}  // namespace marvo
