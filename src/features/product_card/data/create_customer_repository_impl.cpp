/*
 * Turns a new-customer form into a stored snapshot and hands it to the outbound intent service.
 * The shop is read first for its name, then the snapshot is filled from the form, the settings and
 * the clock. A failure during that work surfaces as a DbException, while a customer id returned by
 * the service becomes a duplicate error.
 */
#include "features/product_card/data/create_customer_repository_impl.h"

#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "features/sync_engine/public/outbound_intent_service.h"

namespace marvo::product_card {

CreateCustomerRepositoryImpl::CreateCustomerRepositoryImpl(MarvoSqliteDatabase& db, OutboundIntentService& intents,
                                                           LocalStorage& settings, std::function<QDateTime()> now)
    : _db(db), _intents(intents), _settings(settings), _now(std::move(now)) {
    // An empty function falls back to the system clock, so createCustomer can call _now without
    // checking it.
    if (!_now) _now = [] { return QDateTime::currentDateTime(); };
}

QCoro::Task<QString> CreateCustomerRepositoryImpl::createCustomer(NewCustomer customer) {
    std::optional<QString> existing;
    try {
        auto readingShop = _db.dao<ShopDao>().get(customer.shopId);
        const std::optional<ShopSnapshot> shop = co_await std::move(readingShop);
        CustomerSnapshot snapshot;
        snapshot.id = customer.id;
        snapshot.localRevision = 0;
        snapshot.companyId = _settings.companyId();
        snapshot.firstName = customer.firstName;
        snapshot.lastName = customer.lastName;
        snapshot.middleName = customer.middleName;
        snapshot.dateOfBirth = customer.birthDate;
        snapshot.gender = customer.gender.toUpper();
        snapshot.phoneNumbers = QStringList{customer.phoneNumber};
        // A shop that is not stored still leaves its id on the record, just without a name.
        snapshot.registeredShop = CustomerRegisteredShopRecord{customer.shopId, shop ? shop->name() : std::nullopt};
        snapshot.createdAt = _now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        auto storing = _intents.createOfflineCustomer(_settings.companyId(), snapshot);
        existing = co_await std::move(storing);
    } catch (const std::exception& e) {
        throw DbException(QStringLiteral("create customer error: ") + QString::fromUtf8(e.what()));
    }
    // Thrown outside the try block, so the handler above cannot rewrap the duplicate as a
    // DbException.
    if (existing) throw LocalDuplicateCustomerException(*existing);
    co_return customer.id;
}

}  // namespace marvo::product_card
