#pragma once

class QVariant;
class QWidget;

namespace marvo {

class AppRouter;
class ServiceLocator;

// "/authDomain": the company step over the public client; a company found opens the sign-in step.
[[nodiscard]] QWidget* makeAuthDomainRoute(AppRouter& router, ServiceLocator& locator);
// "/authPassword": the sign-in step over the company step's arguments; without them it starts over.
[[nodiscard]] QWidget* makeAuthPasswordRoute(AppRouter& router, ServiceLocator& locator, const QVariant& argument);

}  // namespace marvo
