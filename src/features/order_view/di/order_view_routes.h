#pragma once

#include <QSet>
#include <QString>

#include "features/order_view/public/di/order_sheet.h"

class QWidget;

namespace marvo {

class ServiceLocator;
namespace order_view {
struct OrderPageParams;
}

// The product conflict card's ways into the catalogue for a user with "catalog-operations" among
// `granted`: a product's details from its name, and the catalogue of the products whose delivery
// failed. Each is left out when the session cannot serve it.
void addCatalogLinks(ServiceLocator& locator, const QSet<QString>& granted, order_view::OrderPageParams& params);

}  // namespace marvo
