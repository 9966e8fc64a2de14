/*
 * Keeps one shared controller pointer, empty until a caller assigns it through the returned
 * reference.
 */
#include "features/desktop_update/public/desktop_update_controller.h"

namespace marvo {

std::shared_ptr<DesktopUpdateCubit>& desktopUpdateController() {
    static std::shared_ptr<DesktopUpdateCubit> controller;
    return controller;
}

}  // namespace marvo
