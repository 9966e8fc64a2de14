#pragma once

#include <memory>

#include "features/sale/presentation/pages/new_sale_page.h"

namespace marvo {

class ServiceLocator;

// The sale screen's services over the session: the catalogue and customer searches, shops and
// cashboxes, the websocket, the connection and the settings.
[[nodiscard]] std::shared_ptr<SaleScreenServices> makeSaleScreenServices(ServiceLocator& scope);

// The page of the routes "/newSale" and "/grocerySale": a controller and the page over it; the
// page keeps both alive.
[[nodiscard]] QWidget* makeNewSalePage(ServiceLocator& scope, NewSalePageArgument argument,
                                       NewSalePage::Options options = {});

}  // namespace marvo
