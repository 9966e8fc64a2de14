#pragma once

#include <QVariant>

class QWidget;

namespace marvo {

class ServiceLocator;

// The catalogue page of route "/catalog" over the session's database; empty when the session
// has none.
[[nodiscard]] QWidget* makeCatalogRoute(ServiceLocator& locator, const QVariant& argument);

}  // namespace marvo
