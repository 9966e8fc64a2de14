/*
 * Registers the factory that builds the shift repository, and builds the shift page on top of it.
 * The repository and the bloc take plain references, so each builder bundles the shared pointers
 * behind them with `together` and ties the bundle to the object that uses them. makeShiftPage
 * looks the repository up, so the registration has to come first.
 */
#include "features/open_cashbox/di/open_cashbox_registration.h"

#include <QWidget>

#include "core/presentation/holding_page.h"
#include "core/di/holding.h"
#include "core/di/http_client_names.h"
#include "core/async/timer_source.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/api_urls.h"
#include "core/network/clients/cashbox/cashbox_api_client.h"
#include "core/network/clients/epos/epos_api_clients.h"
#include "core/network/http/http_client.h"
#include "core/network/server_config.h"
#include "core/network/websocket/websocket_service.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/key_value_store/key_value_store.h"
#include "features/open_cashbox/data/repositories/open_cashbox_repository_impl.h"
#include "features/open_cashbox/presentation/pages/open_cashbox_page.h"
#include "features/open_cashbox/public/di/shift_page.h"
#include "shared/data/command_answer_waiter.h"

namespace marvo {
namespace {

// The fiscal service's client for the current server environment (read each time a shift page
// is made: the environment is a setting).
std::shared_ptr<EposCashboxApiClient> eposCashboxClient(ServiceLocator& l) {
    auto http = l.get<HttpClient>(instanceName<EposClient>());
    auto config = l.get<ServerConfig>();
    auto urls = l.get<ApiUrls>();
    // The client is given *http by reference, so the bundle keeps that HttpClient alive with it.
    return makeHolding<EposCashboxApiClient, EposCashboxApiClient>(together(http, config, urls), *http,
                                                                   config->environment(), urls->env());
}

}  // namespace

void registerOpenCashbox(ServiceLocator& locator) {
    locator.registerFactory<OpenCashboxRepository>([](ServiceLocator& l) -> std::shared_ptr<OpenCashboxRepository> {
        auto api = l.get<CashboxApiClient>();
        auto epos = eposCashboxClient(l);
        auto db = l.get<MarvoSqliteDatabase>();
        auto env = l.get<EnvConfig>();
        // The openings and joins are confirmed over the session's websocket.
        auto socket = l.get<WebSocketService>();
        // Each repository gets a waiter of its own, listening to the socket's stream and to the
        // answers that came early.
        auto answers = std::make_shared<CommandAnswerWaiter>(socket->stream(), socket->earlyAnswers(), TimerSource::instance());
        // `epos` and `answers` are created in this lambda and have no other owner here: left out
        // of the bundle, they would be gone on return and the repository would hold dangling
        // references.
        return makeHolding<OpenCashboxRepository, OpenCashboxRepositoryImpl>(
            together(api, epos, db, env, answers), *api, *epos, db->dao<CashboxDao>(), eposTokenFrom(*env),
            *answers);
    });
}

QWidget* makeShiftPage(ServiceLocator& l, open_cashbox::OpenCashboxPageParams params) {
    auto repository = l.get<OpenCashboxRepository>();
    auto storage = l.get<LocalStorage>();
    auto settings = l.get<KeyValueStore>();
    // Connectivity is optional: without the service the page is given a null pointer.
    auto connectivity = l.tryGet<ConnectivityService>();
    auto bloc = std::make_shared<open_cashbox::OpenCashboxBloc>(*repository, *storage);
    auto* page = new open_cashbox::OpenCashboxPage(std::move(bloc), *storage, *settings, connectivity.get(),
                                                   std::move(params));
    // The factory made this repository for this page alone, and the bloc only refers to it.
    // Without this line it would be destroyed on return, while the page is still using it.
    keepWhile(page, together(repository, storage, settings, connectivity));
    return page;
}

}  // namespace marvo
