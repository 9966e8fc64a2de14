/*
 * Opens a database with the program's default schema, connects the queue to the stores, fills the
 * queue and then calls the hooks that each store hands out. The hooks must be connected before
 * they are fetched, and they run on the Sql of the surrounding read.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/outbound_pending_hooks.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "outbound_test_support.h"

using namespace marvo;
using namespace marvo::test;

namespace pending_hooks_test {
using Kind = OutboundOperationKind;
using Status = OutboundOperationStatus;

// On the program's full schema: once connected, each store's merge hook answers from the queue,
// per entity kind, and a settled operation no longer protects its row.
TEST(OutboundPendingHooks, storesAskTheQueueWhichRowsStillCarryLocalChanges) {
    TempFolders folders;
    DatabaseOpenOptions options;
    options.path = folders.documents() + QStringLiteral("/marvo.sqlite");
    auto db = runSync(MarvoSqliteDatabase::open(true, options));
    connectOutboundQueueToStores(*db);

    auto& queue = db->dao<OutboundOperationDao>();
    // One operation per case: new, delivered, waiting to retry, failed for good and running. Only
    // the delivered one counts as settled.
    runSync(queue.saveAll({operation("p-new", Kind::productCreate), operation("p-sent", Kind::productCreate, Status::succeeded),
                           operation("o-edit", Kind::orderEdit, Status::retryWait),
                           operation("o-dead", Kind::orderCreate, Status::failedPermanent),
                           operation("c-new", Kind::customerCreate, Status::running)}));

    const auto answers = runSync(db->read([&db](Sql& sql) {
        // "o-edit" does have a pending operation, but of an order kind, so the product store must
        // not report it. "p-sent" is left out because it succeeded.
        const auto products = db->dao<ProductDao>().pendingMutationsAmong()(sql, {"p-new", "p-sent", "o-edit"});
        auto& orders = db->dao<OrderDao>();
        // "o-dead" still counts as pending although its creation failed for good, because the
        // server never received the row.
        const auto pendingOrders = orders.pendingMutationsAmong()(sql, {"o-edit", "o-dead", "p-new"});
        const bool deadFailed = orders.creationFailedForGood()(sql, "o-dead");
        // A waiting edit is no failed creation, so this answer must be false.
        const bool editFailed = orders.creationFailedForGood()(sql, "o-edit");
        return std::tuple{products, pendingOrders, deadFailed, editFailed};
    }));
    EXPECT_EQ(std::get<0>(answers), (std::set<QString>{"p-new"}));
    EXPECT_EQ(std::get<1>(answers), (QSet<QString>{"o-edit", "o-dead"}));
    EXPECT_TRUE(std::get<2>(answers));
    EXPECT_FALSE(std::get<3>(answers));
}

}  // namespace pending_hooks_test
