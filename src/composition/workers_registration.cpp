#include "composition/core_registrations.h"

#include "core/di/service_locator.h"
#include "core/services/session/session_engine.h"
#include "core/services/workers/plugin_worker.h"

namespace marvo {

void registerWorkers(ServiceLocator& locator) {
    // The checkout-scale reader's worker; each lookup spawns one, which its owner disposes. The
    // scale driver is not part of this build: the stand-in answers every request with an error.
    locator.registerFactory<PluginWorker>([]() -> std::unique_ptr<PluginWorker> {
        logStandInOnce(QStringLiteral("The checkout-scale reader"));
        return PluginWorker::spawn(QStringLiteral("MertechScaleReader"), [](PluginWorkerPort& port,
                                                                             const QVariantMap& request) {
            QVariantMap answer{{QStringLiteral("id"), request.value(QStringLiteral("id"))},
                               {QStringLiteral("error"),
                                QVariantMap{{QStringLiteral("message"), QStringLiteral("no scale driver")}}}};
            port.post(std::move(answer));
            if (request.value(QStringLiteral("method")).toString() == QLatin1String("close")) port.exit();
        });
    });
}

}  // namespace marvo
