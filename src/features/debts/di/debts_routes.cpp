/*
 * Wires the debts feature together from the service locator. Both entry points build a repository
 * through debtRepository: settleRepaymentsInDoubt uses it for one pass over the kept repayments,
 * while makeClientsDebtRoute shares it between the page's bloc and the factories the page calls
 * later. Those factories capture shared pointers, so what they need lives as long as they do.
 */
#include "features/debts/di/debts_routes.h"

#include <QPointer>

#include "core/async/clock.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/presentation/app_router.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "features/debts/data/client_debt_repository_impl.h"
#include "features/debts/presentation/clients_debt_page.h"
#include "features/sales_history/public/sales_history_entry.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "shared/data/customer_search_mapper.h"
#include "shared/domain/outbound_status.h"

namespace marvo {

namespace {

// The repository keeps the session's parts alive as long as a controller (or a repayment on its
// way) holds it.
std::shared_ptr<debts::ClientDebtRepository> debtRepository(ServiceLocator& locator) {
    using namespace debts;
    auto db = locator.get<MarvoSqliteDatabase>();
    auto api = locator.get<DebtsApiClient>();
    auto rpc = locator.tryGet<WsRpcClient>();
    auto storage = locator.get<LocalStorage>();
    auto intents = locator.get<OutboundIntentService>();
    // The implementation is handed its parts dereferenced and holds no share in them, so their
    // lifetime is settled by the deleter below. The websocket client is optional: rpc may be null
    // here.
    auto* impl = new ClientDebtRepositoryImpl({*db, *api, rpc.get(), *storage, *intents, Clock::instance()});
    // The captures look unused but are what keeps the parts alive: they are let go only after the
    // repository has been deleted.
    return std::shared_ptr<ClientDebtRepository>(impl, [db, api, rpc, storage, intents](ClientDebtRepositoryImpl* r) { delete r; });
}

}  // namespace

QCoro::Task<> settleRepaymentsInDoubt(ServiceLocator& locator) {
    using namespace debts;
    try {
        auto store = locator.get<KeyValueStore>();
        // With no stored flag the till counts as online, so the question is still asked. Offline,
        // nothing is read and the kept repayments stay as they are.
        if (!store->getBool(QStringLiteral("internetConnection")).value_or(true)) co_return;
        std::shared_ptr<ClientDebtRepository> repository = debtRepository(locator);
        auto settling = DebtRepaymentRun::settleAll({repository, Clock::instance()});
        const int left = co_await std::move(settling);
        if (left > 0) Log::w(QStringLiteral("Debts: %1 repayments are still in doubt").arg(left));
    } catch (...) {
        // Nothing is passed on to the caller, because a failed settlement must not disturb the
        // start of a session; the kept records remain for a later attempt.
        Log::e(QStringLiteral("Debts: the repayments in doubt could not be settled"), std::current_exception());
    }
}

QWidget* makeClientsDebtRoute(AppRouter& router, ServiceLocator& locator) {
    using namespace debts;
    auto db = locator.get<MarvoSqliteDatabase>();
    auto store = locator.get<KeyValueStore>();
    auto statuses = locator.tryGet<OutboundStatusSnapshots>();
    std::shared_ptr<ClientDebtRepository> repository = debtRepository(locator);

    ClientsDebtPageParams p;
    p.retailCurrency = store->get(QStringLiteral("retailCurrency")).value_or(QStringLiteral("UZS"));
    p.defaultCurrency = store->get(QStringLiteral("defaultCurrency")).value_or(QStringLiteral("UZS"));
    // Read from the store on each call, not copied once, so the page follows a connection that
    // comes and goes while it is open.
    p.isOnline = [store] { return store->getBool(QStringLiteral("internetConnection")).value_or(true); };
    p.repayment = [repository](Num total) {
        return std::make_shared<PaymentForClientDebtBloc>(repository, total, Clock::instance());
    };
    p.editing = [repository](ClientDebtEntity debt, bool online) {
        return std::make_shared<DebtEditingBloc>(repository, std::move(debt), online);
    };
    p.details = [repository, statuses, store](ClientDebtEntity debt) {
        std::function<OutboundStatusSnapshot()> uploads;
        // Without the snapshots service the function stays empty, so whoever receives it has to
        // test it before calling.
        if (statuses) uploads = [statuses] { return statuses->current(); };
        return std::make_shared<DebtDetailsBloc>(repository, std::move(debt), std::move(uploads),
                                                 [store] { return store->getBool(QStringLiteral("internetConnection")).value_or(true); });
    };
    p.debtors = [repository] { return std::make_shared<CustomersWithDebtCubit>(repository); };
    p.customers = [db](QString query, int page) -> QCoro::Task<CustomerSearchPage> {
        auto found = co_await db->dao<CustomerDao>().fullTextSearchOrThrow(std::move(query), page);
        co_return customerSearchPage(found);
    };
    p.now = [] { return Clock::instance().nowLocal(); };
    if (statuses) p.uploads = [statuses] { return statuses->current(); };
    // Queued: the debts page (and the sheet that asked) go with the page the router replaces.
    p.openSales = [window = QPointer<AppRouter>(&router)](AllSalesPageArgument sale) {
        // The queued call runs on a later turn of the event loop, when the window may be gone,
        // hence the second look at the QPointer inside the lambda.
        QMetaObject::invokeMethod(
            window.data(), [window, sale] { if (window) openSalesHistory(*window, sale); },
            Qt::QueuedConnection);
    };
    auto bloc = std::make_shared<ClientDebtsBloc>(repository, Clock::instance());
    return new ClientsDebtPage(bloc, std::move(p));
}

}  // namespace marvo
