#pragma once

class QWidget;

namespace marvo {

class AppRouter;
class MainPage;
class ServiceLocator;

// The frame of the signed-in window (menu, footer, notices) over the session's services; the
// window's routes show their pages inside it.
[[nodiscard]] MainPage* makeMainPage(AppRouter& router, ServiceLocator& locator);
// "/profileSettings": the interface language; a language chosen redraws the page in it.
[[nodiscard]] QWidget* makeProfileSettingsRoute(AppRouter& router, ServiceLocator& locator);

}  // namespace marvo
