/*
 * Builds the widgets of the feature from the service locator: the full settings page for the
 * route, and a factory for the receipt print mode chooser that other pages can embed. Both tie the
 * life of the services to the widget, because the widgets themselves take plain references or
 * pointers.
 */
#include "features/printer_settings/di/printer_settings_routes.h"

#include <QBoxLayout>
#include <QPointer>
#include <QWidget>

#include "core/presentation/holding_page.h"
#include "core/di/holding.h"
#include "core/async/detached.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/di/service_locator.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "features/main_window/public/app_settings_cubit.h"
#include "features/main_window/public/app_settings_repository.h"
#include "features/printer_settings/public/printer_settings_repository.h"
#include "features/printer_settings/presentation/printer_settings_page.h"
#include "features/printer_settings/public/di/receipt_print_mode_setting.h"

namespace marvo {
QWidget* makePrinterSettingsRoute(ServiceLocator& locator) {
    auto repository = locator.get<PrinterSettingsRepository>();
    auto dao = locator.get<AppSettingsDao>();
    auto settings = appSettingsRepositoryOver(dao);
    auto appSettings = std::make_shared<AppSettingsCubit>(settings);
    // The page gets the repository by reference and the cubit as a raw pointer, so the holder
    // shares ownership of both.
    auto* holder = new HoldingPage(together(repository, appSettings));
    holder->setObjectName(QStringLiteral("equipmentSettingsPage"));
    holder->setPage(new PrinterSettingsPage(*repository, appSettings.get()));
    // The load keeps the cubit alive: the page may be gone before the settings are read.
    auto load = [](std::shared_ptr<AppSettingsCubit> cubit) -> QCoro::Task<> {
        auto loading = cubit->loadSettings();
        co_await loading;
    };
    // The cubit is passed as an argument, which is copied into the coroutine's frame; a lambda
    // capture would be gone once the lambda is. Started detached, so the page is returned without
    // waiting for the settings.
    startDetached(load(appSettings), QStringLiteral("PrinterSettingsPage: application settings"));
    return holder;
}

ReceiptPrintModeSetting receiptPrintModeSetting(ServiceLocator& locator) {
    auto printing = locator.tryGet<PrinterSettingsRepository>();
    // An empty setting tells the caller that no printer settings are registered in this locator.
    if (!printing) return {};
    // Every call makes a new chooser, with no parent given here; the captured pointer keeps the
    // repository alive between calls.
    return [printing]() -> QWidget* {
        auto* chooser = new ReceiptPrintModePreferences(*printing);
        // The chooser's controller reads and writes through the repository for its life.
        QObject::connect(chooser, &QObject::destroyed, [printing] {});
        return chooser;
    };
}

}  // namespace marvo
