#include "app/di/registrations.h"

#include "core/di/service_locator.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/utils/printer/print_job_guard.h"
#include "features/printer_settings/data/repository/printer_settings_repository_impl.h"

namespace marvo {

// The receipt printer back end and its resolver join these with the printing service.
void registerPrinting(ServiceLocator& locator) {
    locator.registerSingleton<PrintJobGuard>(std::make_shared<PrintJobGuard>());
    locator.registerLazySingleton<PrinterSettingsRepository>([](ServiceLocator& l) {
        auto store = l.get<KeyValueStore>();
        return makeHolding<PrinterSettingsRepository, PrinterSettingsRepositoryImpl>(store, *store);
    });
}

}  // namespace marvo
