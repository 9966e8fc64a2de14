#pragma once

#include <QMetaType>
#include <QVariant>

#include "shared/domain/application_entity.h"

class QWidget;

Q_DECLARE_METATYPE(marvo::ApplicationEntity)

namespace marvo {

class AppRouter;
class ServiceLocator;

inline constexpr const char* applicationDetailsRoute = "/applicationDetails";

// The integrations repository of the session: a new one for every request, over the one shop
// configuration cache.
void registerIntegrations(ServiceLocator& locator);

// "/applications": the catalogue inside the main window; a card opens "/applicationDetails".
[[nodiscard]] QWidget* makeApplicationsRoute(AppRouter& router, ServiceLocator& locator);
// "/applicationDetails" with the application as its argument; back returns to the catalogue,
// which loads again.
[[nodiscard]] QWidget* makeApplicationDetailsRoute(AppRouter& router, ServiceLocator& locator, const QVariant& argument);

}  // namespace marvo
