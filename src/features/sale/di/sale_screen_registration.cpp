/*
 * Gives the sale page its session services and assembles the page with its controllers. The
 * services class forwards searches, shops and cashbox changes to the till's ports and the
 * database, and reshapes the answers into what the screen reads. Connection changes are passed on
 * through its own stream. The page made here owns both the controllers and the services, so
 * whoever receives the widget has nothing else to keep.
 */
#include "features/sale/di/sale_screen_registration.h"

#include "core/async/cancellation.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/shop_clock.h"
#include "core/services/connectivity/connectivity_service.h"
#include "features/sale/di/sale_controller_registration.h"
#include "features/till/public/di/till_session_ports.h"

namespace marvo {

namespace {

class SessionSaleScreenServices final : public SaleScreenServices {
public:
    // The pointers are set in the order the members are declared, so `_connectivity` is ready when
    // the body subscribes. The callback captures `this`, which is why the subscription must not
    // outlive this object.
    explicit SessionSaleScreenServices(ServiceLocator& scope)
        : _db(scope.get<MarvoSqliteDatabase>()),
          _storage(scope.get<LocalStorage>()),
          _till(tillSessionPorts(scope)),
          _connectivity(scope.get<ConnectivityService>()) {
        // The context object ends the subscription with these services.
        _connectivity->subscribe(&_context, [this](bool online) { _online.add(online); });
    }

    QCoro::Task<SearchResultPage<SaleProductEntity>> searchProducts(QString query, qint64 page,
                                                                    std::optional<QString> shopId) override {
        // The negative balance setting is read on each search, so a change applies from the next
        // one on.
        auto step = _till.lookups->searchProducts(std::move(query), page, kPageSize, std::move(shopId),
                                                  _storage->allowNegativeBalance());
        TillProductPage found = co_await std::move(step);
        co_return SearchResultPage<SaleProductEntity>{found.total, std::move(found.products)};
    }
    // The page number is narrowed to int for the DAO. `total` is the DAO's own count and not the
    // number of rows copied here, so the two may differ.
    QCoro::Task<SearchResultPage<CustomerEntity>> searchCustomers(QString query, qint64 page) override {
        // A failed search raises: the screen says so instead of "no matches".
        auto step = _db->dao<CustomerDao>().fullTextSearchOrThrow(std::move(query), static_cast<int>(page));
        auto found = co_await std::move(step);
        SearchResultPage<CustomerEntity> out;
        out.total = found.first;
        for (const auto& c : found.second) {
            CustomerEntity e;
            e.id = c.id;
            e.firstName = c.firstName;
            e.lastName = c.lastName;
            // A missing balance or phone list is left unset in the entity rather than turned into
            // zero or an empty list.
            if (c.balance) e.balance = Num(*c.balance);
            if (c.phoneNumbers) e.phoneNumbers = std::vector<QString>(c.phoneNumbers->begin(), c.phoneNumbers->end());
            out.rows.push_back(std::move(e));
        }
        co_return out;
    }
    QCoro::Task<std::vector<ShopEntity>> shops() override {
        auto step = _till.references->getShops();
        co_return co_await std::move(step);
    }
    QCoro::Task<std::vector<CashboxEntity>> cashBoxes(QStringList shopIds, QString shopId) override {
        auto step = _till.shift->getCashBoxes(std::move(shopIds), std::move(shopId));
        co_return co_await std::move(step);
    }
    QCoro::Task<CashboxChange> changeCashBox(QString cashboxId, std::chrono::milliseconds wait,
                                             CancellationToken cancel) override {
        auto step = _till.shift->moveToCashbox(std::move(cashboxId), wait, std::move(cancel));
        co_return co_await std::move(step);
    }
    // Answers the state at this moment, whereas connectivityChanges carries the later changes.
    bool isOnline() override { return _connectivity->isOnline(); }
    Stream<bool> connectivityChanges() override { return _online; }
    LocalStorage& storage() override { return *_storage; }

private:
    std::shared_ptr<MarvoSqliteDatabase> _db;
    std::shared_ptr<LocalStorage> _storage;
    TillSessionPorts _till;
    std::shared_ptr<ConnectivityService> _connectivity;
    Stream<bool> _online;
    // Keep this member last: it is destroyed first, which ends the subscription while `_online`,
    // which the callback writes to, still exists.
    QObject _context;
};

// The page with the services and controller it was made with.
class OwningNewSalePage final : public NewSalePage {
public:
    // The base receives `*services` before the pointer is moved into `_services`, since bases are
    // initialised ahead of members. The object stays where it is, so the reference remains valid.
    OwningNewSalePage(SaleControllers controllers, std::shared_ptr<SaleScreenServices> services,
                      NewSalePageArgument argument, NewSalePage::Options options)
        : NewSalePage(std::move(controllers), *services, argument, std::move(options)), _services(std::move(services)) {}
    // The controller is told to leave here because `_services` is released right after this body,
    // before the base page is destroyed.
    ~OwningNewSalePage() override { controller().leave(); }

private:
    std::shared_ptr<SaleScreenServices> _services;
};

}  // namespace

std::shared_ptr<SaleScreenServices> makeSaleScreenServices(ServiceLocator& scope) {
    return std::make_shared<SessionSaleScreenServices>(scope);
}

// A clock already set in the options is kept; the shop's clock only fills an empty one.
QWidget* makeNewSalePage(ServiceLocator& scope, NewSalePageArgument argument, NewSalePage::Options options) {
    // The moment a sale is postponed until is on the shop's clock, as its sale times are.
    if (!options.now) options.now = shopClockOf(scope.tryGet<LocalStorage>());
    SaleControllers controllers = makeSaleControllers(scope, argument.financeEnabled, argument.isGrocerySale);
    // The widget is created without a parent, so the caller has to give it one or delete it.
    return new OwningNewSalePage(std::move(controllers), makeSaleScreenServices(scope), argument, std::move(options));
}

}  // namespace marvo
