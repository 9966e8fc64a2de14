/*
 * Connects the drafts feature to the service locator and offers a modal picker for a postponed
 * order. The factory builds the database client and the repository as one object; the picker takes
 * its repository from the locator, shows the page in a sheet and waits for the sheet. The page's
 * answer reaches the waiting coroutine through shared state.
 */
#include "features/draft_postpone/di/draft_postpone_registration.h"
#include "features/draft_postpone/public/di/postponed_order_picker.h"

#include <QPointer>
#include <QWidget>

#include "core/presentation/holding_page.h"
#include "core/di/holding.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "features/draft_postpone/data/data_source/draft_postpone_db_client.h"
#include "features/draft_postpone/data/repositories/draft_postpone_repository_impl.h"
#include "features/draft_postpone/presentation/pages/draft_postpone_pages.h"
#include "shared/presentation/dialogs/modal_sheet.h"

namespace marvo {

void registerDraftPostpone(ServiceLocator& locator) {
    locator.registerFactory<draft_postpone::DraftPostponeRepository>(
        [](ServiceLocator& l) -> std::shared_ptr<draft_postpone::DraftPostponeRepository> {
            struct Parts {
                Parts(MarvoSqliteDatabase& db, LocalStorage& storage)
                    : client(db.dao<OrderDao>(), db.dao<ProductDao>(), db.dao<CustomerDao>(), storage), repository(client) {}
                // Must stay declared before `repository`: members are built in this order, and the
                // repository takes a reference to the client.
                draft_postpone::DraftPostponeDbClient client;
                draft_postpone::DraftPostponeRepositoryImpl repository;
            };
            auto db = l.get<MarvoSqliteDatabase>();
            auto storage = l.get<LocalStorage>();
            auto parts = makeHolding<Parts, Parts>(together(db, storage), *db, *storage);
            // Points at the repository but shares ownership of the whole Parts object, so the
            // client lives as long as the repository is held.
            return {parts, &parts->repository};
        });
}

QCoro::Task<std::optional<draft_postpone::DraftPostponeArguments>> pickPostponedOrder(ServiceLocator& l,
                                                                                     QWidget* over, QString shopId,
                                                                                     QHash<QString, bool> permissions) {
    auto repository = l.get<draft_postpone::DraftPostponeRepository>();
    auto storage = l.get<LocalStorage>();
    auto bloc = std::make_shared<draft_postpone::DraftPostponeBloc>(*repository, shopId);
    auto picked = std::make_shared<std::optional<draft_postpone::DraftPostponeResult>>();
    // The callback is created before the page exists, so it gets this holder, filled in
    // afterwards. The QPointer becomes null when the page is destroyed, and a late callback then
    // closes nothing.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto* page = new draft_postpone::DraftPostponePage(
        std::move(bloc), *storage, std::move(permissions),
        [picked, holder](std::optional<draft_postpone::DraftPostponeResult> result) {
            *picked = std::move(result);
            if (*holder)
                if (auto* sheet = ModalSheet::of(*holder)) sheet->close();
        });
    *holder = page;
    // The bloc and the page are given plain references to these two, so their lifetime is tied to
    // the page as well as to this coroutine.
    keepWhile(page, together(repository, storage));
    auto shown = showModalSheet(over, page, orderListSheet());
    co_await std::move(shown);
    // Closing the sheet without an answer and an answer without arguments both give none.
    if (!*picked || !(*picked)->arguments) co_return std::nullopt;
    co_return *(*picked)->arguments;
}

}  // namespace marvo
