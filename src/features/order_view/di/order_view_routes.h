#pragma once

#include <QSet>
#include <QString>

#include <functional>

class QWidget;

namespace marvo {

class ServiceLocator;
namespace order_view {
struct OrderPageParams;
}

// Opens the single order view of `orderId` in a side sheet over `context`, built from the
// session's services; `closed` gets the page's result ("deleted", "edited" or empty text).
void showOrderSheet(ServiceLocator& locator, QWidget* context, const QString& orderId,
                    std::function<void(const QString& result)> closed = {});

// The product conflict card's ways into the catalogue for a user with "catalog-operations" among
// `granted`: a product's details from its name, and the catalogue of the products whose delivery
// failed. Each is left out when the session cannot serve it.
void addCatalogLinks(ServiceLocator& locator, const QSet<QString>& granted, order_view::OrderPageParams& params);

}  // namespace marvo
