#pragma once

#include <qcoro/qcorotask.h>

#include <vector>

#include "core/di/module.h"

namespace marvo {

class AppRouter;
class ServiceLocator;

// Fills the root scope with the services that live for the whole process: each module's root
// part in the list's order. The database, the request language, the settings store and the device
// identity are made on the spot, in this order, and a failure of any of them leaves with that
// error; the rest is made at its first lookup.
QCoro::Task<> configureDependencies(RootCompositionOptions options, ServiceLocator& locator, std::vector<Module> modules);

// The routes of every module on `router` (the login and the main window's pages among them).
void installRoutes(AppRouter& router, ServiceLocator& locator, const std::vector<Module>& modules);

}  // namespace marvo
