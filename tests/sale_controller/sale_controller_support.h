#pragma once

#include <QString>

#include <chrono>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "../sale/sale_test_support.h"
#include "../sale/told_references.h"
#include "core/async/timer_source.h"
#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/services/localization/localization.h"
#include "features/till/data/discount_limit_repository.h"
#include "features/till/data/sale_product_lookup.h"
#include "features/till/data/sale_reference_data.h"
#include "features/till/data/sale_repository_impl.h"
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_controllers.h"
#include "features/till/data/till_session_lookups.h"
#include "features/till/data/till_session_orders.h"
#include "features/till/data/till_session_references.h"
#include "features/till/data/till_session_shift.h"
#include "support/run_sync.h"

namespace marvo::test {

// Every state the controller (the cart, or another of the sale's) announced, in order.
template <typename C = SaleBloc>
struct StateLog {
    using State = typename C::StateType;
    std::vector<State> states;
    Subscription sub;
    explicit StateLog(C& bloc) : sub(bloc.stream().listen([this](const State& s) { states.push_back(s); })) {}
};

// Every effect the controller sent, in order (those sent before it listened first).
struct EffectLog {
    std::vector<SaleEffect> effects;
    Subscription sub;
    template <typename C>
    explicit EffectLog(C& bloc)
        : sub(bloc.listenEffects([this](const SaleEffect& e) { effects.push_back(e); })) {}
    // The last effect of kind T, or none.
    template <typename T>
    [[nodiscard]] const T* last() const {
        for (auto it = effects.rbegin(); it != effects.rend(); ++it)
            if (const auto* found = std::get_if<T>(&*it)) return found;
        return nullptr;
    }
    template <typename T>
    [[nodiscard]] int count() const {
        return static_cast<int>(std::count_if(effects.begin(), effects.end(),
                                              [](const SaleEffect& e) { return std::holds_alternative<T>(e); }));
    }
};

// Reports on the controller's error output.
struct ErrorLog {
    std::vector<QString> where;
    Subscription sub;
    template <typename C>
    explicit ErrorLog(C& bloc)
        : sub(bloc.errors().listen([this](const SaleControllerError& e) { where.push_back(e.where); })) {}
};

// The real cash shift of a session, with the signed-in user in shop S1 (the account calls need
// the back office; the cart tests do not).
class CartShift : public TillSessionShift {
public:
    using TillSessionShift::TillSessionShift;
    QCoro::Task<UserEntity> getUserSelf(bool) override {
        UserEntity u;
        u.id = QStringLiteral("U1");
        u.currentShopId = QStringLiteral("S1");
        u.currentCashboxId = QStringLiteral("CB1");
        co_return u;
    }
};

// The real reference data of a session, with the quick-create flag and analytics arranged by the test.
class CartReferences : public ToldReferences<TillSessionReferences> {
public:
    using ToldReferences::ToldReferences;
    bool quickCreate = false;
    bool isSalesQuickCreateProductEnabled() override { return quickCreate; }
    std::vector<QString> analytics;
    void sendAnalytics(QString event) override { analytics.push_back(event); }
};

// A sale controller over a real database file: real settings, the real cart writes on the
// session's order write queue, the real product lookup and discount-limit price bases.
struct RealSale {
    SaleFixture f;
    std::shared_ptr<SaleDbClient> client = std::make_shared<SaleDbClient>(*f.t.db, *f.storage, f.queue, f.ids, f.clock);
    std::unique_ptr<TillSessionLookups> lookups;
    std::unique_ptr<TillSessionOrders> orders;
    std::unique_ptr<CartReferences> references;
    std::unique_ptr<CartShift> shift;
    std::unique_ptr<SaleBloc> bloc;
    std::unique_ptr<SalePromotionsBloc> promotions;  // tied to bloc, the cart
    std::unique_ptr<SaleShiftGateBloc> gate;         // tied to bloc, the cart
    std::unique_ptr<SaleCustomerBloc> customers;     // tied to bloc, the cart
    std::unique_ptr<SaleReturnsBloc> returns;        // tied to bloc, the cart

    // `more` adds the session parts a test needs beyond the cart (payment types, ...).
    using MoreParts = std::function<void(TillSessionReferences::Parts&, MarvoSqliteDatabase&)>;
    explicit RealSale(bool financeEnabled = false, MoreParts more = {}) {
        Localization::initialize(QStringLiteral("en"));
        auto reference = std::make_shared<SaleReferenceData>(*f.t.db, *f.storage);
        auto discountLimits = std::make_shared<DiscountLimitRepository>(*f.t.db, *f.storage);
        lookups = std::make_unique<TillSessionLookups>(TillSessionLookups::Parts{
            std::make_shared<SaleProductLookup>(*f.t.db, *f.storage), reference, discountLimits, f.t.db.get(), f.storage.get()});
        orders = std::make_unique<TillSessionOrders>(
            TillSessionOrders::Parts{std::make_shared<SaleRepositoryImpl>(client), client, f.t.db.get(), nullptr, reference});
        TillSessionReferences::Parts referenceParts{reference, discountLimits, f.storage.get()};
        if (more) more(referenceParts, *f.t.db);
        references = std::make_unique<CartReferences>(std::move(referenceParts));
        shift = std::make_unique<CartShift>(TillSessionShift::Parts{nullptr, reference, nullptr});
        bloc = std::make_unique<SaleBloc>(
            SaleBloc::Inputs{*lookups, *orders, *references, *shift, *f.storage, *f.kv, financeEnabled, false, nullptr});
        promotions = makeSalePromotions(*bloc, *orders);
        gate = makeSaleShiftGate(*bloc, *shift, *f.storage, *f.kv);
        customers = makeSaleCustomers(*bloc, *lookups, *orders, *references);
        returns = makeSaleReturns(*bloc, *orders, *references);
        counting = bloc->stream().listen([this](const SaleState&) { ++emitted; });
        effects = std::make_unique<EffectLog>(*bloc);
    }
    int emitted = 0;
    Subscription counting;
    std::unique_ptr<EffectLog> effects;
    ~RealSale() {
        settle();
        effects.reset();
        returns.reset();
        customers.reset();
        promotions.reset();
        gate.reset();
        bloc.reset();
    }

    const SaleState& state() const { return bloc->state(); }
    // Loads the user and opens the sale's order, as the sale page does at start.
    void open() {
        gate->add(GetUserSelfEvent{false});
        ASSERT_TRUE(waitUntil([&] { return state().getUserSelfStatus == RequestStatus::success; }));
        bloc->add(CreateOrderEvent{QStringLiteral("CB1"), QStringLiteral("S1"), QStringLiteral("H1")});
        ASSERT_TRUE(waitUntil([&] { return state().createOrderStatus == RequestStatus::success; }));
    }
    template <typename E>
    void act(E event) {
        bloc->add(std::move(event));
        settle();
    }
    // An event to the shift gate.
    template <typename E>
    void gateAct(E event) {
        gate->add(std::move(event));
        settle();
    }
    // An event to the customer and sellers controller.
    template <typename E>
    void customerAct(E event) {
        customers->add(std::move(event));
        settle();
    }
    // An event to the returns and postponing controller.
    template <typename E>
    void returnAct(E event) {
        returns->add(std::move(event));
        settle();
    }
    // What the session's live sources tell, as when it changes there.
    void tell(const TillSwitches& switches) {
        references->toldSwitches.add(switches);
        settle();
    }
    void tell(const std::map<QString, PermissionEntity>& permissions) {
        references->toldPermissions.add(permissions);
        settle();
    }
    void tell(const std::vector<UserEntity>& users) {
        references->toldUsers.add(users);
        settle();
    }
    // Lets every started handler finish (the database answers on the event loop).
    // Done when every started handler has finished and no write is queued.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            waitUntil([&] {
                return bloc->runningHandlers() == 0 && promotions->runningHandlers() == 0 && gate->runningHandlers() == 0 &&
                       customers->runningHandlers() == 0 && returns->runningHandlers() == 0 && f.queue.busyOrders() == 0;
            }, 20000);
            waitUntil([] { return false; }, 20);
        }
    }
    double quantity(const QString& productId) const { return state().order.quantityOf(productId); }
    void activateScales() {
        ApplicationTableData row;
        row.id = QString::fromLatin1(SaleBloc::kScalesApplicationId);
        row.appCompanyStatus = 1;
        ASSERT_TRUE(runSync(f.t.db->dao<ApplicationDao>().replaceAll({row})));
    }
};

inline AddItemEvent setQuantity(const QString& productId, double quantity, double available = 1000) {
    return AddItemEvent{productId, Num(quantity), Num(available), std::nullopt, std::nullopt, std::nullopt, false,
                        std::nullopt};
}

}  // namespace marvo::test
