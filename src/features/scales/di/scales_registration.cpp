#include "features/scales/di/scales_registration.h"

#include "core/di/holding.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/di/service_locator.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/secure_store.h"
#include "features/scales/data/auto_detect_scale_weight_repository.h"
#include "features/scales/data/scale_drivers.h"
#include "features/scales/data/scales_local_source.h"
#include "features/scales/data/settings_scale_port_memory.h"
#include "features/scales/data/shtrih_scales_repository_impl.h"
#include "packages/mertech_weight_sdk/mertech_scale_reader.h"
#include "packages/serial_link/serial_link.h"
#include "packages/weight_sdk/scale_reader.h"

namespace marvo {

void registerScaleServices(ServiceLocator& locator) {
    // The label scale's settings and last upload live in the secure store; the repository keeps
    // nothing of its own, so a new one per lookup sees the same values.
    locator.registerLazySingleton<ScalesLocalSource>(
        [](ServiceLocator& l) { return makeHolding<ScalesLocalSource, ScalesLocalSource>(l.get<SecureStore>(), *l.get<SecureStore>()); });
    locator.registerFactory<ShtrihScalesRepository>([](ServiceLocator& l) {
        auto local = l.get<ScalesLocalSource>();
        return makeHolding<ShtrihScalesRepository, ShtrihScalesRepositoryImpl>(local, *local);
    });
    locator.registerLazySingleton<SettingsScalePortMemory>([](ServiceLocator& l) {
        auto store = l.get<KeyValueStore>();
        return makeHolding<SettingsScalePortMemory, SettingsScalePortMemory>(store, *store);
    });

    // Each lookup builds the service over a new Mertech driver and a new weight-SDK driver, in
    // that order, each with its own reader and worker.
    locator.registerFactory<ScaleWeightRepository>([](ServiceLocator& l) {
        auto memory = l.get<SettingsScalePortMemory>();
        std::shared_ptr<AppSettingsDao> dao = l.get<AppSettingsDao>();
        auto ports = [] { return std::make_unique<serial_link::QtSerialPortLibrary>(); };
        std::vector<std::shared_ptr<ScaleDeviceDriver>> drivers{
            std::make_shared<MertechScaleDriver>(std::make_unique<mertech_weight_sdk::MertechScaleReader>(
                mertech_weight_sdk::mertechWorkerFactory(ports), mertech_weight_sdk::MertechReaderSettings{}, memory.get())),
            std::make_shared<WeightSdkScaleDriver>(
                std::make_unique<weight_sdk::ScaleReader>(weight_sdk::scaleReaderWorkerFactory(ports), memory.get())),
        };
        // The start-up probe writes to every serial port: only while weighing is switched on.
        AutoDetectScaleWeightRepository::ProbeGate gate = [dao]() -> QCoro::Task<bool> {
            auto read = dao->readScaleWeight();
            const bool on = co_await read;
            co_return on;
        };
        return makeHolding<ScaleWeightRepository, AutoDetectScaleWeightRepository>(memory, std::move(drivers), std::move(gate));
    });
}

}  // namespace marvo
