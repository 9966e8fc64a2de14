#pragma once

#include <functional>

class QWidget;

namespace marvo {

class MarvoApp;
class ServiceLocator;

// The debug menu of the root view: its shortcut, permission gate and screens; `updateTrackSection`
// builds the control under its title (none: nothing shown).
void installDebugMenu(MarvoApp& app, ServiceLocator& locator, std::function<QWidget*(QWidget*)> updateTrackSection = {});

}  // namespace marvo
