#pragma once

namespace marvo {

class ServiceLocator;

// The main window's data for other screens in the session scope: the shop list, a new repository
// at every lookup over the session's database.
void registerMainWindowData(ServiceLocator& locator);

}  // namespace marvo
