#pragma once

#include "features/open_cashbox/public/open_cashbox_page_params.h"

class QWidget;

namespace marvo {

class ServiceLocator;

// A shift page over the session's services (the cashbox repository, the settings, the websocket
// and the connection), hosted as `params` say; the page keeps what it works over alive.
[[nodiscard]] QWidget* makeShiftPage(ServiceLocator& locator, open_cashbox::OpenCashboxPageParams params);

}  // namespace marvo
