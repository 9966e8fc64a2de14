#pragma once

#include <memory>

namespace marvo {

class DesktopUpdateCubit;

// The process's one update controller, built at start (none in the legacy distribution or when
// building it failed): the root view, the debug menu and the profile settings show it.
std::shared_ptr<DesktopUpdateCubit>& desktopUpdateController();

}  // namespace marvo
