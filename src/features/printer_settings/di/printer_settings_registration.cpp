/*
 * Registers three lazy singletons: the printer list, the demo receipt source and the settings
 * repository built on both. Each factory looks up its dependencies when it first runs, so the
 * lookup of the repository also creates the two sources if they do not exist yet.
 */
#include "features/printer_settings/di/printer_settings_registration.h"

#include "core/di/holding.h"
#include "core/di/service_locator.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/utils/printer/printer_capabilities_service.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "core/utils/printer/system_print_service.h"
#include "features/printer_settings/data/data_source/demo_receipt_local_source.h"
#include "features/printer_settings/data/data_source/printer_device_local_source.h"
#include "features/printer_settings/data/repository/printer_settings_repository_impl.h"
#include "features/printing/public/app_files.h"

namespace marvo {

void registerPrinterSettings(ServiceLocator& locator) {
    locator.registerLazySingleton<PrinterDeviceLocalSource>([](ServiceLocator& l) {
        auto printers = l.get<SystemPrintService>();
        // The source keeps only a reference to the print service, so the pointer that owns the
        // service is handed over along with it.
        return makeHolding<PrinterDeviceLocalSource, PrinterDeviceLocalSource>(printers, *printers);
    });
    locator.registerLazySingleton<DemoReceiptLocalSource>([](ServiceLocator& l) {
        auto files = l.get<AppFiles>();
        auto resolver = l.get<PrinterServiceResolver>();
        auto store = l.get<KeyValueStore>();
        // No clock is passed, so the source gets the default nullptr and works on the process's
        // clock. The three owning pointers are bundled because the source stores plain references.
        return makeHolding<DemoReceiptLocalSource, DemoReceiptLocalSource>(together(files, resolver, store), *files,
                                                                           *resolver, *store);
    });
    // Registered under the interface, so lookups must ask for PrinterSettingsRepository and not
    // for the implementation.
    locator.registerLazySingleton<PrinterSettingsRepository>([](ServiceLocator& l) {
        auto store = l.get<KeyValueStore>();
        auto devices = l.get<PrinterDeviceLocalSource>();
        auto demo = l.get<DemoReceiptLocalSource>();
        auto capabilities = l.get<PrinterCapabilitiesService>();
        // Uses the constructor with all services, so listing, paper widths and the demo receipt
        // are available to whoever looks the repository up.
        return makeHolding<PrinterSettingsRepository, PrinterSettingsRepositoryImpl>(
            together(store, devices, demo, capabilities), *store, *devices, *demo, *capabilities);
    });
}

}  // namespace marvo
