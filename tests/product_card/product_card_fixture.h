/*
 * Builds the product editor's data layer for tests, with a real database file and HTTP client but
 * a scripted server, clock and random source. The constructor opens the settings store, signs in
 * company C1 and user U1, and then makes the HTTP clients and the repository on top. Tests act
 * through `repo`, or make their own from parts(), and check the outcome through the database
 * helpers and the requests `api` recorded. The ids C1 and U1 are repeated in the session, the
 * settings and the shop helper and have to agree.
 */
#pragma once

#include <QFile>
#include <QUuid>

#include <memory>

#include <gtest/gtest.h>

#include "../database/database_test_support.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/outbound_pending_hooks.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/sync_session_context.h"
#include "core/network/clients/files/files_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/network/http/http_client.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/product_card/data/product_card_repository_impl.h"
#include "features/product_card/domain/entities/product_card_errors.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "support/back_office_api.h"
#include "support/fake_clock.h"
#include "support/run_sync.h"

namespace marvo::test {

// Fixed answers for a signed-in device whose user is no admin. The last time online lies before
// the fixture's clock.
struct CardSession final : SyncSessionContext {
    [[nodiscard]] QString companyId() const override { return QStringLiteral("C1"); }
    [[nodiscard]] QString deviceId() const override { return QStringLiteral("device-1"); }
    [[nodiscard]] bool isAdmin() const override { return false; }
    [[nodiscard]] QString lastDateTimeOnline() const override { return QStringLiteral("2026-12-17T09:00:00.000Z"); }
    [[nodiscard]] QString orderPrefix() const override { return {}; }
    [[nodiscard]] qint64 orderSequence() const override { return 0; }
};

// Fills in the id, company and name and leaves the rest at defaults; an empty optional makes a
// shop without a name.
inline ShopSnapshot aShop(const QString& id, std::optional<QString> name) {
    ShopSnapshot s;
    s.shop.id = id;
    s.shop.companyId = QStringLiteral("C1");
    s.shop.name = std::move(name);
    return s;
}

// The product editor's repository over a real database file, real settings and the fake back
// office on loopback (HTTP answers time out after `receiveTimeoutMs`).
struct CardFixture {
    // The order of the members matters: later ones are built from earlier ones, and destruction
    // runs backwards, so the repository goes first and the database last.
    TempDatabase t;
    LocalStorageDao& kvDao = t.db->dao<LocalStorageDao>();
    std::unique_ptr<KeyValueStore> kv;
    InMemorySecureStore secure;
    std::unique_ptr<LocalStorage> storage;
    BackOfficeApi api;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<ProductsApiClient> products;
    std::unique_ptr<FilesApiClient> files;
    CardSession session;
    // Given without a zone, this is 10:00 local time; parts() turns the clock's UTC back into
    // local time for the repository.
    FakeClock clock{QDateTime(QDate(2026, 12, 18), QTime(10, 0))};
    // Built by its initializer, so the database, session and clock must stand above it. Operation
    // ids are real random UUIDs, so a test cannot expect a fixed one.
    OutboundIntentService intents{*t.db, session,
                                  OutboundIntentFactory(clock, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
                                  [] { return QStringLiteral("U1"); }};
    std::vector<int> draws;  // scripted answers of the random source; empty: 0
    std::unique_ptr<product_card::ProductCardRepositoryImpl> repo;

    explicit CardFixture(int receiveTimeoutMs = 5000) {
        connectOutboundQueueToStores(*t.db);  // as the session's database is
        runSync(kvDao.initialize());
        kv = std::make_unique<KeyValueStore>(kvDao);
        storage = runSync(LocalStorage::create(*kv, secure));
        runSync(storage->setCompanyId(QStringLiteral("C1")));
        runSync(storage->setUserId(QStringLiteral("U1")));
        HttpClientOptions options;
        // Connecting and receiving share one limit, so a small value makes a hung request fail
        // quickly.
        options.connectTimeoutMs = receiveTimeoutMs;
        options.receiveTimeoutMs = receiveTimeoutMs;
        options.defaultHeaders = {{"Authorization", "Bearer access-1"}};
        http = std::make_unique<HttpClient>(options);
        products = std::make_unique<ProductsApiClient>(*http, api.urls.baseUrlFor());
        files = std::make_unique<FilesApiClient>(*http, api.urls.baseUrlFor());
        // Comes last because parts() dereferences the clients and the storage made above.
        repo = std::make_unique<product_card::ProductCardRepositoryImpl>(parts());
    }

    // What the repository is made of, for a test that makes one of its own over the same fixture.
    product_card::ProductCardRepositoryImpl::Parts parts() {
        // The two callbacks capture this, so the fixture must not move and must outlive a
        // repository made from these parts.
        return {*products, files.get(), *t.db, intents, *storage,
                [this](int n) {
                    if (draws.empty()) return 0;
                    // The remainder keeps a scripted draw within 0 to n - 1: a 7 with n = 5 gives
                    // 2. Each draw is used once, from the front.
                    const int v = draws.front() % n;
                    draws.erase(draws.begin());
                    return v;
                },
                [this] { return clock.nowUtc().toLocalTime(); }};
    }

    void addShops(std::vector<ShopSnapshot> shops) {
        CompanyTableData company;
        company.id = QStringLiteral("C1");
        // The company row is written first, so the shops' companyId has a row to refer to.
        runSync(t.db->dao<CompanyDao>().replace(company));
        runSync(t.db->dao<ShopDao>().replaceAll(std::move(shops)));
    }
    std::optional<ProductSnapshot> stored(const QString& id) { return runSync(t.db->dao<ProductDao>().get(id)); }
    // The query must yield an integer, as COUNT(*) does; another type makes std::get throw.
    qint64 count(const QString& sql) { return std::get<qint64>(t.scalar(sql)); }
    // Marks the queued creation of a product as permanently failed, as if sending it had been
    // given up. The row is found by its key, "product:create:P1" for product P1; if none matches,
    // nothing changes and no error is raised.
    void park(const QString& productId) {
        runSync(t.db->write(TableNames(QStringList{QStringLiteral("outbound_operations")}), [productId](Sql& s) {
            s.exec(QStringLiteral("UPDATE outbound_operations SET status = 'failedPermanent' WHERE deduplication_key = ?"),
                   {QStringLiteral("product:create:") + productId});
        }));
    }
};

// A card as the create form hands it over: a name, SKU, barcode, a unit and prices.
inline product_card::CreateProductEntity aCard(const QString& barcode = QStringLiteral("4780001000017")) {
    product_card::CreateProductEntity card;
    card.name = QStringLiteral("Green tea 100 g");
    card.sku = QStringLiteral("TEA-10001");
    card.barcode = barcode;
    card.supplyPrice = 12000;
    card.retailPrice = 15000;
    card.quantity = 4;
    // Agrees with the prices: (15000 - 12000) / 12000 is 25 percent.
    card.profitMargin = 25;
    card.measurementUnitId = QStringLiteral("unit-pcs");
    card.measurementUnitName = QStringLiteral("Piece");
    card.measurementUnitShortName = QStringLiteral("pcs");
    card.description = QStringLiteral("<p>Loose leaf</p>");
    return card;
}

}  // namespace marvo::test
