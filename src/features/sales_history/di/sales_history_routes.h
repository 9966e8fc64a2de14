#pragma once

class QVariant;
class QWidget;

namespace marvo {

class ServiceLocator;

// "/allSales": the sales history, opened with an `AllSalesPageArgument` (or none: the first tab,
// today, every shop the user may see).
[[nodiscard]] QWidget* makeAllSalesRoute(ServiceLocator& locator, const QVariant& argument);

}  // namespace marvo
