/*
 * Opens the dialog that shows the outbound queue, giving it the session's services and a few
 * callbacks. The engine, the queue and the settings are required, and without them a warning is
 * logged and nothing opens. The callbacks return tasks or current values, so the dialog does not
 * need the locator itself.
 */
#include "features/sync_engine/public/di/outbound_sync_queue_opener.h"

#include "core/async/detached.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/outbound_sync/domain/repositories/outbound_queue_repository.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_sync_engine.h"
#include "features/sync_engine/presentation/outbound_sync_queue/outbound_sync_queue_dialog.h"
#include "features/sync_engine/public/outbound_intent_service.h"

namespace marvo {
namespace {

// Gives the number to show for a sale and falls back to the order id when there is no database, no
// such order or no number. An order a1 numbered 1042 yields 1042; with an empty number it yields
// a1. The locator is used before the first suspension and not after.
QCoro::Task<QString> saleNumber(ServiceLocator& locator, QString orderId) {
    auto db = locator.tryGet<MarvoSqliteDatabase>();
    if (!db) co_return orderId;
    auto reading = db->dao<OrderDao>().get(orderId);
    const std::optional<OrderSnapshot> order = co_await reading;
    if (!order || !order->orderNumber || order->orderNumber->isEmpty()) co_return orderId;
    co_return *order->orderNumber;
}

// Taking back a sale's deletion: the queued deletes of its order are cancelled and an edit left
// behind is filed again (the outbound intents refuse while a delete may be in flight).
QCoro::Task<> cancelOrderDeletion(std::shared_ptr<OutboundQueueRepository> queue,
                                  std::shared_ptr<OutboundIntentService> intents, QString operationId) {
    auto reading = queue->byId(operationId);
    const std::optional<OutboundOperation> operation = co_await reading;
    // The operation is read again at the moment of the action, so one that has since left the
    // queue, or is not an order deletion, is ignored.
    if (!operation || operation->kind != OutboundOperationKind::orderDelete) co_return;
    auto cancelling = intents->cancelOrderDeletion(operation->entityId);
    co_await cancelling;
}

}  // namespace

void openOutboundSyncQueue(ServiceLocator& locator, QWidget* context, std::function<bool()> mayActOnQueue) {
    // The session's queue: gone with the session, so looked up at each opening.
    OutboundSyncQueueServices queue;
    queue.engine = locator.tryGet<OutboundSyncEngine>();
    queue.queue = locator.tryGet<OutboundQueueRepository>();
    auto settings = locator.tryGet<LocalStorage>();
    if (!queue.engine || !queue.queue || !settings) {
        Log::w(QStringLiteral("DebugMenu: the sync queue needs a session"));
        return;
    }
    queue.companyId = [settings] { return settings->companyId(); };
    queue.mayActOnQueue = std::move(mayActOnQueue);
    // Captures the locator by reference, so it must outlive the dialog. The database is looked up
    // per call, and once the session is gone the plain id is shown.
    queue.saleNumber = [&locator](QString orderId) { return saleNumber(locator, std::move(orderId)); };
    // Optional, unlike the three services above: without it the callback stays empty and the
    // dialog opens all the same.
    if (auto intents = locator.tryGet<OutboundIntentService>()) {
        queue.cancelOrderDeletion = [repository = queue.queue, intents](QString operationId) {
            return cancelOrderDeletion(repository, intents, std::move(operationId));
        };
    }
    // The dialog runs as a detached task, so this function returns without waiting for it to
    // close.
    startDetached(showOutboundSyncQueueDialog(context, std::move(queue)), QStringLiteral("DebugMenu: sync queue"));
}

}  // namespace marvo
