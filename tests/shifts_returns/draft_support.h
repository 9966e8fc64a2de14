/*
 * Builds draft and postponed orders out of a sold one and keeps them in a real database for the
 * tests. draftOrder undoes what marks the order as paid and sold, postponedOrder adds a due time
 * and a park status on top, and DraftRig sets DAO, client and repository over one SaleFixture, so
 * the repository reads what a test has stored.
 */
#pragma once

#include "core/database_sqlite/daos/customer_dao.h"
#include "features/draft_postpone/data/data_source/draft_postpone_db_client.h"
#include "features/draft_postpone/data/repositories/draft_postpone_repository_impl.h"
#include "features/draft_postpone/presentation/blocs/draft_postpone_bloc.h"
#include "return_support.h"

namespace marvo::test {

// A draft: an unpaid, unsold sale of shop "S1" with one line of 2 x 10 of "P1".
inline OrderSnapshot draftOrder(const QString& id, const QString& createdAt = QStringLiteral("2026-02-20 09:00:00")) {
    OrderSnapshot s = soldOrder(id, QStringLiteral("DR-") + id, createdAt);
    s.isPaid = false;
    s.displaySoldAt.reset();
    s.orderDetail->orderItems = std::vector<OrderItemRecord>{lineOf(id + QStringLiteral("-L1"), QStringLiteral("P1"), 2, 10)};
    s.orderDetail->comment = QStringLiteral("");
    return s;
}

// A postponed order until `until`.
inline OrderSnapshot postponedOrder(const QString& id, const QString& until, std::optional<bool> paid = false,
                                    const QString& status = QStringLiteral("active")) {
    OrderSnapshot s = draftOrder(id);
    s.orderNumber = QStringLiteral("PP-") + id;
    s.futureTime = until;
    s.isPaid = paid;
    s.parkStatus = status;
    s.orderDetail->comment = QStringLiteral("back after lunch");
    return s;
}

// Members are built in declaration order: orders needs f, client needs both, and repository needs
// client, so none may move above what it refers to.
struct DraftRig {
    SaleFixture f;
    OrderDao& orders = f.t.db->dao<OrderDao>();
    draft_postpone::DraftPostponeDbClient client{orders, f.t.db->dao<ProductDao>(), f.t.db->dao<CustomerDao>(),
                                                 *f.storage, &f.clock};
    draft_postpone::DraftPostponeRepositoryImpl repository{client};

    void store(const OrderSnapshot& order) { runSync(orders.put(order)); }
    // The order must have been stored before, as the lookup result is dereferenced.
    std::optional<QString> parkStatus(const QString& id) { return runSync(orders.get(id))->parkStatus; }
};

}  // namespace marvo::test
