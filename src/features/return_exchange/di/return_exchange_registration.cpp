/*
 * Wires the return list to the session's services and opens it as a modal sheet for choosing an
 * order. The registered factory builds a client and a repository as one object and hands out a
 * pointer to the repository alone. The picker looks that repository up, gives it to a bloc and a
 * page, and waits for the sheet to close. Repository, bloc and page work through plain references,
 * so much of the code here is about keeping the referenced objects alive.
 */
#include "features/return_exchange/di/return_exchange_registration.h"
#include "features/return_exchange/public/di/return_order_picker.h"

#include <QVariant>
#include <QWidget>

#include "core/presentation/holding_page.h"
#include "core/di/holding.h"
#include "core/async/clock.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/return_exchange/data/data_source/return_exchange_db_client.h"
#include "features/return_exchange/data/repositories/return_exchange_repository_impl.h"
#include "features/return_exchange/presentation/pages/return_exchange_page.h"
#include "shared/domain/outbound_status.h"
#include "shared/presentation/dialogs/modal_sheet.h"

namespace marvo {

void registerReturnExchange(ServiceLocator& locator) {
    locator.registerFactory<return_exchange::ReturnExchangeRepository>(
        [](ServiceLocator& l) -> std::shared_ptr<return_exchange::ReturnExchangeRepository> {
            struct Parts {
                Parts(MarvoSqliteDatabase& db, const OutboundStatusSnapshots* statuses, LocalStorage& storage)
                    : client(db.dao<OrderDao>(), db.dao<ProductDao>(), db.dao<CashboxDao>(), db.dao<CompanyDao>(), statuses,
                             storage, &db.dao<CustomerDao>()),
                      repository(client) {}
                // Declared before the repository, which keeps a reference to it: members are built
                // in this order and destroyed in reverse.
                return_exchange::ReturnExchangeDbClient client;
                return_exchange::ReturnExchangeRepositoryImpl repository;
            };
            auto db = l.get<MarvoSqliteDatabase>();
            auto storage = l.get<LocalStorage>();
            // May be null; the client then filters out no order as failed.
            auto statuses = l.tryGet<OutboundStatusSnapshots>();
            // The client keeps only references and a raw pointer to these services, so their
            // shared pointers are handed over to be held along with the parts.
            auto parts = makeHolding<Parts, Parts>(together(db, storage, statuses), *db, statuses.get(), *storage);
            // The result points at the repository but shares ownership of the whole Parts object,
            // so the client lives as long as the caller keeps the repository.
            return {parts, &parts->repository};
        });
}

QCoro::Task<std::optional<return_exchange::ReturnOrderArguments>> pickReturnOrder(ServiceLocator& l, QWidget* over,
                                                                                  std::optional<QString> shopId) {
    auto repository = l.get<return_exchange::ReturnExchangeRepository>();
    auto storage = l.get<LocalStorage>();
    auto statuses = l.tryGet<OutboundStatusSnapshots>();
    // The range is counted in the shop's days: orders are stamped on the shop's clock, which may
    // run ahead of or behind the computer's.
    const QDateTime now = AppFunctions::shopNow(Clock::instance().nowUtc(), storage->timeZone());
    // Both times come from the same reading of the clock, the earlier one 60 days back.
    auto bloc = std::make_shared<return_exchange::ReturnExchangeBloc>(*repository, now, shopId, now.addDays(-60));
    // Without a close callback the page closes its sheet with the chosen order.
    auto* page = new return_exchange::ReturnExchangePage(std::move(bloc), *repository, *storage, statuses);
    // Page and bloc were given bare references to the repository and the page one to the storage,
    // so the owners are tied to the page's life and not to this coroutine's locals.
    keepWhile(page, together(repository, storage, statuses));
    auto shown = showModalSheet(over, page, orderListSheet());
    const auto result = co_await std::move(shown);
    // A sheet closed without a choice, or with a result of another type, counts as nothing picked.
    if (!result || !result->canConvert<return_exchange::ReturnOrderArguments>()) co_return std::nullopt;
    co_return result->value<return_exchange::ReturnOrderArguments>();
}

}  // namespace marvo
