#pragma once

#include "core/di/module.h"

namespace marvo {

// The core's own parts of the program, each a module of the list (app/di/app_modules.h).
// The environment file and the network capture of the process.
[[nodiscard]] Module environmentModule();
// The database file, opened at start (DatabaseOpenException when it cannot be), and its
// data-access objects.
[[nodiscard]] Module databaseModule();
// The secret store.
[[nodiscard]] Module secureStoreModule();
// The legacy object store of earlier releases and the facade over it and the database.
[[nodiscard]] Module legacyStoreModule();
// The language of the requests, the settings store and what is read from it.
[[nodiscard]] Module settingsModule();
// The diagnostic export and the debug proxy's settings.
[[nodiscard]] Module diagnosticsModule();
// The device's identity and facts, and whether the back office answers.
[[nodiscard]] Module deviceModule();
// The print jobs' guard and the host program's channels.
[[nodiscard]] Module printHostModule();
// The transport to the back office: the root's HTTP clients, and the session's client, websocket
// and API clients.
[[nodiscard]] Module transportModule();
// The workers of the process.
[[nodiscard]] Module workersModule();
// The session controller over the whole list.
[[nodiscard]] Module sessionControlModule();
// Remote configuration.
[[nodiscard]] Module remoteConfigModule();
// The session's feature flags and events (registered last of the session).
[[nodiscard]] Module sessionServicesModule();

}  // namespace marvo
