/*
 * Opens the sheet of a single order and wires its page to the session's services. showOrderSheet
 * starts openSheet as a detached coroutine; it reads the user's permissions, builds the
 * repository, the sync hooks and the page parameters, shows the sheet and reports the page's
 * result once it closes. Services fetched with tryGet are optional, and a hook stays empty when
 * its service is absent. The lambdas given to the page hold shared pointers, because they run long
 * after the function that made them has returned.
 */
#include "features/order_view/di/order_view_routes.h"

#include <QPointer>

#include "core/async/clock.h"
#include "core/async/detached.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "database/app_db/app_db.h"
#include "features/catalog/public/di/product_details_flow.h"
#include "features/order_view/data/order_repository_impl.h"
#include "features/order_view/presentation/edit_order_page.h"
#include "features/order_view/presentation/order_page.h"
#include "features/printer_settings/public/printer_settings_repository.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "features/sync_engine/public/outbound_sync_gateway.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"
#include "shared/domain/outbound_status.h"
#include "shared/presentation/blocs/print_receipt/print_receipt_cubit.h"
#include "shared/presentation/dialogs/modal_sheet.h"

namespace marvo {

namespace {

using namespace order_view;

// The signed-in user's active permission slugs.
QCoro::Task<QSet<QString>> grantedOf(std::shared_ptr<MarvoSqliteDatabase> db) {
    auto reading = db->dao<UserPermissionsDao>().get();
    const auto permissions = co_await reading;
    QSet<QString> out;
    // With no stored permissions the set is empty, so every check on it fails and the user gets
    // none of the actions it guards.
    if (!permissions) co_return out;
    // Inactive permissions are left out here, so callers need only contains() to decide.
    for (const auto& [slug, p] : UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(*permissions))
        if (p.isActive) out.insert(slug);
    co_return out;
}

// Loads what the edit offers, then shows the edit sheet and returns its answer. The parameters are
// taken by value because they must live in the coroutine frame across the awaits.
QCoro::Task<bool> editSheet(std::shared_ptr<OrderRepository> repository, std::shared_ptr<MarvoSqliteDatabase> db,
                            int precision, QString currency, QPointer<QWidget> over, OrderEntity order) {
    auto typesReading = repository->getPaymentTypes();
    auto types = co_await typesReading;
    auto usersReading = repository->getUsers();
    auto users = co_await usersReading;
    auto granting = grantedOf(db);
    const QSet<QString> granted = co_await granting;
    // The parent widget may have been destroyed during the three reads above; the edit then ends
    // as not done.
    if (!over) co_return false;
    // The flags are matched by position, and all four are bool: swapping two lines would still
    // compile but grant the wrong field.
    const EditPermissions permissions{granted.contains(QStringLiteral("order-date")),
                                      granted.contains(QStringLiteral("order-seller")),
                                      granted.contains(QStringLiteral("order-client")),
                                      granted.contains(QStringLiteral("payment-type"))};
    auto bloc = std::make_shared<EditOrderBloc>(repository, std::move(order), std::move(types), std::move(users), precision,
                                                permissions);
    // The search holds its own share of the repository, so it can still run after this function's
    // other locals have been moved away.
    CustomerSearchSource search = [repository](QString query, int page) {
        return repository->searchCustomers(std::move(query), page);
    };
    auto showing = showEditOrderSheet(over, std::move(bloc), std::move(currency), std::move(search));
    co_return co_await std::move(showing);
}

std::shared_ptr<OrderRepository> repositoryOf(ServiceLocator& locator) {
    auto db = locator.get<MarvoSqliteDatabase>();
    auto intents = locator.get<OutboundIntentService>();
    auto debts = locator.get<DebtsApiClient>();
    // The legacy store is optional. Without it both functions stay empty, which Parts allows.
    auto legacy = locator.tryGet<AppDB>();
    OrderRepositoryImpl::ForgetLegacyDebts forget;
    OrderRepositoryImpl::MoveLegacyDebt move;
    if (legacy) {
        forget = [legacy](QSet<QString> ids) { return legacy->forgetLegacyClientDebts(std::move(ids)); };
        move = [legacy](QString oldId, QString newId, CustomerEntity debtor) {
            legacy::CustomerIsar customer{debtor.id, debtor.firstName, debtor.firstName, debtor.lastName};
            return legacy->changeLegacyClientDebtId(std::move(oldId), std::move(newId), std::move(customer));
        };
    }
    // Parts keeps db, intents and debts as plain references. The deleter's captures own them, and
    // they are released only after the delete has run, so the repository never outlives what it
    // refers to.
    auto* impl = new OrderRepositoryImpl({*db, *intents, *debts, Clock::instance(), std::move(forget), std::move(move)});
    // The repository keeps the session's parts alive as long as a controller holds it.
    return std::shared_ptr<OrderRepository>(impl, [db, intents, debts, legacy](OrderRepositoryImpl* r) { delete r; });
}

OrderSyncSeams syncOf(ServiceLocator& locator) {
    OrderSyncSeams sync;
    if (auto statuses = locator.tryGet<OutboundStatusSnapshots>())
        sync.statusOf = [statuses](const QString& orderId) {
            // current() is asked on each call, not once here, so the answer follows the latest
            // snapshot.
            return statuses->current().of(orderId, OutboundEntityStatus::notQueued, OutboundEntityKind::order);
        };
    if (auto gateway = locator.tryGet<OutboundSyncGateway>()) {
        // Whatever the gateway's retry yields is dropped, as the hook returns a plain Task<>. The
        // captures of a coroutine lambda live in the closure, not in the coroutine frame, so
        // gateway should not be used after the co_await.
        sync.retry = [gateway](QString orderId) -> QCoro::Task<> {
            auto retrying = gateway->retryOrder(orderId);
            co_await retrying;
        };
        sync.customerConflictOf = [gateway](QString customerId) { return gateway->customerConflictOf(std::move(customerId)); };
        sync.resolveCustomerConflict = [gateway](QString customerId, CustomerConflictResolution resolution) {
            return gateway->resolveCustomerConflict(std::move(customerId), resolution);
        };
        sync.productConflicts = [gateway](QString orderId) { return gateway->getProductConflicts(std::move(orderId)); };
        sync.retryProductConflicts = [gateway](QString orderId) { return gateway->retryProductConflicts(std::move(orderId)); };
        // Turns the status stream into a bare signal: changed() carries no statuses, so the
        // listener has to read them again itself.
        sync.watchStatuses = [gateway](std::vector<WatchedEntity> entities, std::function<void()> changed) {
            std::vector<OutboundEntityReference> references;
            for (const auto& e : entities) references.push_back({e.id, e.kind});
            auto statuses = std::make_shared<Stream<std::vector<outbound::OutboundEntityStatus>>>(
                gateway->watchStatuses(std::move(references)));
            // The returned subscription owns both the stream and the inner subscription;
            // cancelling it cancels the inner one.
            auto listening = std::make_shared<Subscription>(
                statuses->listen([changed](const std::vector<outbound::OutboundEntityStatus>&) { changed(); }));
            // The stream lives as long as its subscription.
            return Subscription([statuses, listening] { listening->cancel(); });
        };
    }
    // A store without the flag counts as online; without the store itself isOnline stays empty.
    if (auto store = locator.tryGet<KeyValueStore>())
        sync.isOnline = [store] { return store->getBool(QStringLiteral("internetConnection")).value_or(true); };
    return sync;
}

// Translates the catalogue's outcome into the order page's own. `closed` leaves the switch and
// shares the final return, so any outcome not listed also reads as closed.
QCoro::Task<OpenedProduct> openProduct(ProductDetailsFlow details, QWidget* over, QString productId) {
    auto opening = details(over, std::move(productId));
    switch (co_await std::move(opening)) {
    case ProductDetailsEnd::saved: co_return OpenedProduct::saved;
    case ProductDetailsEnd::deleted: co_return OpenedProduct::deleted;
    case ProductDetailsEnd::missing: co_return OpenedProduct::missing;
    case ProductDetailsEnd::closed: break;
    }
    co_return OpenedProduct::closed;
}

}  // namespace

void addCatalogLinks(ServiceLocator& locator, const QSet<QString>& granted, order_view::OrderPageParams& params) {
    if (!granted.contains(QStringLiteral("catalog-operations"))) return;
    if (ProductDetailsFlow details = productDetailsFlow(locator))
        params.openProduct = [details](QWidget* over, QString productId) { return openProduct(details, over, std::move(productId)); };
    // canGo() is asked once, while the parameters are built, and not again when the link is used.
    if (auto navigation = locator.tryGet<CatalogNavigation>(); navigation && navigation->canGo())
        params.goToProducts = [navigation] { navigation->go(CatalogPageArgument({CatalogSyncStatus::syncError})); };
}

namespace {

// `locator` is a reference that is used again after the first await, so it must outlive that wait.
// The other parameters are copies held in the coroutine frame.
QCoro::Task<> openSheet(ServiceLocator& locator, QPointer<QWidget> context, QString orderId,
                        std::function<void(const QString&)> closed) {
    auto db = locator.get<MarvoSqliteDatabase>();
    auto storage = locator.get<LocalStorage>();
    auto granting = grantedOf(db);
    const QSet<QString> granted = co_await granting;
    // When the context widget went away during the permission read, no sheet is shown and `closed`
    // is not called.
    if (!context) co_return;
    const bool canDelete = granted.contains(QStringLiteral("order-delete"));
    OrderPageParams params;
    params.orderId = orderId;
    params.companyId = storage->companyId();
    params.currency = storage->retailCurrency().isEmpty() ? QStringLiteral("UZS") : storage->retailCurrency();
    params.canDelete = canDelete;
    addCatalogLinks(locator, granted, params);
    auto guard = locator.tryGet<PrintJobGuard>();
    auto resolver = locator.tryGet<PrinterServiceResolver>();
    auto settings = locator.tryGet<PrinterSettingsRepository>();
    // Printing is offered only when all three services exist; the deleter then keeps them alive
    // until the cubit is deleted.
    if (guard && resolver && settings) {
        auto* cubit = new PrintReceiptCubit(*guard, *resolver, *settings);
        params.print = std::shared_ptr<PrintReceiptCubit>(cubit, [guard, resolver, settings](PrintReceiptCubit* c) { delete c; });
    }
    auto result = std::make_shared<QString>();
    // The page needs its close hook at construction, but closing needs the page. The hook
    // therefore calls through this shared function, which is filled in once the page exists; until
    // then it does nothing.
    auto closer = std::make_shared<std::function<void(const QString&)>>();
    params.close = [closer](const QString& r) {
        if (*closer) (*closer)(r);
    };
    auto repository = repositoryOf(locator);
    // The currency is copied from params at this point, so params.currency has to be set earlier.
    params.edit = [repository, db, precision = int(storage->retailPrecision()), currency = params.currency](
                      QWidget* over, OrderEntity order) {
        return editSheet(repository, db, precision, currency, QPointer<QWidget>(over), std::move(order));
    };
    params.searchCustomers = [repository](QString query, int page) { return repository->searchCustomers(std::move(query), page); };
    // The bloc, the edit and the customer search share one repository.
    auto* page = new OrderPage(std::make_shared<OrderBloc>(repository, syncOf(locator)), params);
    QPointer<OrderPage> alive(page);
    *closer = [alive, result](const QString& r) {
        *result = r;
        // The result is recorded before this check, so it reaches `closed` even if the page is
        // already gone.
        if (!alive) return;
        if (ModalSheet* sheet = ModalSheet::of(alive)) sheet->close(QVariant(r));
    };
    ModalSheetOptions options;
    // At most 1152 wide, and no wider than the window: a 1024 window gives 1024, a 1920 one gives
    // 1152. No await lies between the check of context and this use.
    options.width = std::min(1152, context->window()->width());
    options.fullHeight = true;
    auto shown = showModalSheet(context, page, options);
    co_await std::move(shown);
    // The result is still an empty string if the sheet was closed by a way other than
    // params.close.
    if (closed) closed(*result);
}

}  // namespace

// Returns at once; `closed` runs later, from the detached coroutine, after the sheet has ended.
void showOrderSheet(ServiceLocator& locator, QWidget* context, const QString& orderId,
                    std::function<void(const QString& result)> closed) {
    startDetached(openSheet(locator, QPointer<QWidget>(context), orderId, std::move(closed)),
                  QStringLiteral("Order view: sheet"));
}

}  // namespace marvo
