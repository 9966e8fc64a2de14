/*
 * Helpers for QR payment tests: a builder for stored orders and a fixture that joins a real SQLite
 * database to a payment client. The base class is built first and supplies the server, client and
 * URLs that the members use. The constructor then builds settings, company id and repository in
 * that order, each step needing the one before. Tests write orders through the fixture and read
 * back orders and pending payments through the same DAOs that the repository gets.
 */
#pragma once

#include <QString>

#include <memory>

#include "../database/database_test_support.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/marvo_pay_pending_payment_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/marvo_pay/marvo_pay_api_client.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/payment/qr/marvo_pay_onboarding_repository.h"
#include "features/payment/qr/marvo_pay_repository_impl.h"
#include "support/back_office_api.h"
#include "support/fake_marvo_pay.h"
#include "support/run_sync.h"

namespace marvo::test {

// An order of `companyId` as the QR payment reads it back: paid or still open, for `total`.
inline OrderSnapshot aQrOrder(const QString& companyId, const QString& id, bool paid, double total) {
    OrderSnapshot s;
    s.id = id;
    s.companyId = companyId;
    s.orderNumber = QStringLiteral("N-") + id;
    s.orderType = QStringLiteral("SALE");
    s.isPaid = paid;
    s.deleted = false;
    // The ids follow from the order's own: id "7" gives order number "N-7" and detail id "D-7".
    OrderDetailRecord d;
    d.id = QStringLiteral("D-") + id;
    d.orderId = id;
    d.totalPrice = total;
    s.orderDetail = d;
    return s;
}

// A real database file and settings, the MarvoPay client against the fake back office, and the
// QR repositories over them.
struct QrFixture : BackOfficeApi {
    // Must stay first, since the DAO references below are bound from `t.db` in declaration order.
    TempDatabase t;
    LocalStorageDao& kvDao = t.db->dao<LocalStorageDao>();
    std::unique_ptr<KeyValueStore> kv;
    InMemorySecureStore secure;
    std::unique_ptr<LocalStorage> storage;
    FakeMarvoPayService marvoPay{server};
    MarvoPayApiClient api{*client, urls.baseUrlFor()};
    MarvoPayPendingPaymentDao& pending = t.db->dao<MarvoPayPendingPaymentDao>();
    OrderDao& orders = t.db->dao<OrderDao>();
    std::unique_ptr<MarvoPayRepositoryImpl> repository;
    MarvoPayOnboardingRepositoryImpl onboarding{api};

    QrFixture() {
        runSync(kvDao.initialize());
        kv = std::make_unique<KeyValueStore>(kvDao);
        storage = runSync(LocalStorage::create(*kv, secure));
        runSync(storage->setCompanyId(QStringLiteral("C1")));
        repository = std::make_unique<MarvoPayRepositoryImpl>(orders, api, pending, *storage);
    }

    // A stored order of the company; paid or still open.
    void storeOrder(const QString& id, bool paid) { runSync(orders.put(aQrOrder(QStringLiteral("C1"), id, paid, 150000.0))); }
    [[nodiscard]] bool orderStored(const QString& id) {
        const auto o = runSync(orders.get(id));
        // An order whose deleted flag is unset counts as stored.
        return o && !o->deleted.value_or(false);
    }
    // An empty result means either no row or a row without an invoice id; `exists`, when given,
    // tells the two apart.
    [[nodiscard]] std::optional<QString> pendingInvoice(const QString& orderId, bool* exists = nullptr) {
        const auto row = runSync(pending.readByOrderId(orderId));
        if (exists) *exists = row.has_value();
        return row ? row->invoiceId : std::nullopt;
    }
    [[nodiscard]] bool hasPending(const QString& orderId) {
        bool exists = false;
        (void)pendingInvoice(orderId, &exists);
        return exists;
    }
};

}  // namespace marvo::test
