/*
 * Ties the sale's state to its sources: the local data streams, the shift gate and the promo codes
 * all end up in the one state, directly or through _referenceData. The cart's work is done by
 * _cart and the reference data by _referenceData, both working on the same _shared. Streams and
 * their subscriptions are held in fields and let go in close, which the destructor calls too.
 * Refreshes run a sync and report or log a failure instead of passing it on, and the last methods
 * derive the sums shown from the lines in the state.
 */
#include "features/sale/presentation/sale_bloc.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <variant>

#include "core/async/attempt.h"
#include "core/async/cancellation.h"
#include "core/async/completer.h"
#include "core/async/detached.h"
#include "core/async/timer_source.h"
#include "core/async/with_timeout.h"
#include "core/database_sqlite/db_exception.h"
#include "core/local_source/local_storage.h"
#include "core/network/errors/parse_to_error_object.h"
#include "shared/data/command_answers.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "shared/data/sale_helpers.h"
#include "features/till/public/till_values.h"
#include "features/till/public/till_lookups.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_references.h"
#include "features/sale/presentation/sale_bloc_support.h"
#include "features/sale/presentation/sale_cart.h"
#include "features/sale/presentation/sale_references.h"

namespace marvo {

using namespace sale_controller;

namespace {

// A free function because it runs while the base class is being built, before any field of the
// controller exists. A setting that was never stored falls back to retail prices, an empty user id
// and a percentage discount.
SaleState initialState(const KeyValueStore& settings, bool financeEnabled) {
    SaleState state;
    state.wholesaleSwitch = settings.getBool(QStringLiteral("wholesale")).value_or(false);
    state.userId = settings.get(QStringLiteral("userId")).value_or(QString());
    state.financesEnabled = financeEnabled;
    state.discountUnit = settings.get(QStringLiteral("discountUnit")).value_or(text(kPercentage));
    return state;
}

}  // namespace

// _shared is given _timers, and _cart and _referenceData are given _shared. Fields are built in
// the order they are declared, so the class must declare them in this order.
SaleBloc::SaleBloc(Inputs inputs)
    : Bloc<SaleState, SaleEffect>(initialState(inputs.settings, inputs.financeEnabled),
                      inputs.timers ? *inputs.timers : TimerSource::instance()),
      _references(inputs.references),
      _settings(inputs.settings),
      _timers(inputs.timers ? *inputs.timers : TimerSource::instance()),
      _shared(*this, SaleShared::Ports{inputs.lookups, inputs.orders, inputs.references, inputs.shift, inputs.storage,
                                       inputs.settings, _timers, inputs.isGrocerySale}),
      _cart(std::make_unique<SaleCart>(_shared)),
      _referenceData(std::make_unique<SaleReferences>(_shared)) {
    // The handlers first: what a live source tells at once may start a step of its own.
    registerHandlers();
    watchLocalData();
}

SaleBloc::~SaleBloc() {
    // Handlers still waiting stop here, while the controller's fields are still there.
    SaleBloc::close();
}

void SaleBloc::leave() { _shared.releaseLeftOrder(state().order); }

// The sources are cut off before the base closes, so none of them delivers into a closing
// controller. An empty _startGate makes a later startSale end at once. The destructor calls this
// again after an earlier close, so each step has to bear being repeated.
void SaleBloc::close() {
    cancelSubscriptions();
    _promoCodesTaken.cancel();
    _gateStatesTaken.cancel();
    _gateUsersTaken.cancel();
    _startGate = nullptr;
    Bloc<SaleState, SaleEffect>::close();
}

bool SaleBloc::settingsBool(const char* key, bool fallback) const {
    return _settings.getBool(QString::fromLatin1(key)).value_or(fallback);
}

// ---- Construction, subscriptions, refreshes ------------------------------------------------

QCoro::Task<> SaleBloc::countedWrite(std::shared_ptr<CartWrites> writes, QCoro::Task<> handler) {
    // The count goes down in the destructor of Done, so it also falls when the handler throws or
    // this coroutine is destroyed while it waits. The counter is shared, so it can outlive the
    // controller.
    ++writes->running;
    struct Done {
        std::shared_ptr<CartWrites> writes;
        ~Done() {
            // Only the last write wakes the waiters: with two running, the first to end goes from
            // 2 to 1 and returns here, the second reaches 0. The exchange below empties the list,
            // so each waiter is completed once.
            if (--writes->running > 0) return;
            // Resumed from the event loop, not from inside this ending handler.
            QTimer::singleShot(0, [waiters = std::exchange(writes->settled, {})] {
                for (const auto& waiter : waiters) waiter.complete();
            });
        }
    } done{writes};
    co_await std::move(handler);
}

QCoro::Task<> SaleBloc::cartWritesSettled() {
    // A pointer of its own: after each wait the loop reads the counter through it and not through
    // the controller.
    const std::shared_ptr<CartWrites> writes = _cartWrites;
    // A write that ends may start another (a receipt discount applied again): wait until none runs.
    while (writes->running > 0) {
        Completer<void> settled;
        writes->settled.push_back(settled);
        auto waiting = settled.future();
        co_await std::move(waiting);
    }
}

// Starts listening to every local source. It runs at construction and again once a user has been
// loaded from the API; cancelSubscriptions must come first then, or each value would be handled
// twice.
void SaleBloc::watchLocalData() {
    auto reported = [this](const char* where) {
        return [this, where](std::exception_ptr error) { _shared.report(QString::fromLatin1(where), std::move(error)); };
    };
    // A stream delivers only while someone holds it: the controller keeps each one it listens to.
    auto keep = [this](auto stream, auto... handlers) {
        // The subscription is taken before the stream is moved into its shared pointer, which lets
        // streams of different types sit in one list. Both lists are filled together here and
        // cleared together in cancelSubscriptions.
        _subscriptions.push_back(stream.listen(std::move(handlers)...));
        _streams.push_back(std::make_shared<decltype(stream)>(std::move(stream)));
    };
    const QString companyId = _settings.get(QStringLiteral("companyId")).value_or(QString());
    keep(_references.listenCompany(companyId), [this](const CompanyEntity& c) { takeSettings({.financesEnabled = c.financesEnabled}); });
    keep(_references.listenUserPermissions(),
        [this](const std::map<QString, PermissionEntity>& p) { takeSettings({.permissions = p}); });
    keep(_references.listenCheques(),
        [this](const std::vector<ChequeEntity>& c) { takeSettings({.cheques = c}); }, reported("cheques stream"));
    keep(_references.listenLoyaltyProgram(),
        [this](const LoyaltyProgramEntity& l) { takeSettings({.loyaltyProgram = l}); });
    // Only the shop with the id of the user's current shop is taken; while the user has none, the
    // whole list is passed over.
    keep(_references.watchShops(),
        [this](const std::vector<ShopEntity>& shops) {
            // Against the user held at the moment the value arrives.
            for (const auto& shop : shops)
                if (shop.id && state().user.currentShopId && *shop.id == *state().user.currentShopId)
                    takeShop(shop);
        },
        reported("shops stream"));
    keep(_references.watchUsers(),
        [this](const std::vector<UserEntity>& users) {
            // Keeps the users who have the current shop among their shops. Without a current shop
            // the list stays empty and is still handed on, replacing the users known before.
            std::vector<UserEntity> here;
            const auto current = state().user.currentShopId;
            for (const auto& u : users)
                if (current && std::any_of(u.shops.begin(), u.shops.end(),
                                           [&](const ShopEntity& s) { return s.id == current; }))
                    here.push_back(u);
            takeSettings({.users = here});
        },
        reported("users stream"));
    // Each switch is set when it changes, not again with every other switch's change.
    keep(_references.watchSwitches(),
        [this, last = std::make_shared<TillSwitches>()](const TillSwitches& s) {
            // last starts as a default TillSwitches, so a first value equal to that sets nothing.
            // It sits behind a shared pointer so the handler can update it from one delivery to
            // the next.
            if (s == *last) return;
            // If only gs1Enabled changes from false to true, the settings carry true for it and
            // nullopt for the other four switches.
            const auto changed = [](const auto& now, const auto& before) { return now != before ? now : std::nullopt; };
            takeSettings({.allowNegativeBalance = changed(s.allowNegativeBalance, last->allowNegativeBalance),
                          .gs1Enabled = changed(s.gs1Enabled, last->gs1Enabled),
                          .multipleBarcodesEnabled = changed(s.multipleBarcodesEnabled, last->multipleBarcodesEnabled),
                          .eposEnabled = changed(s.eposEnabled, last->eposEnabled),
                          .discountLimitSettings = changed(s.discountLimitSettings, last->discountLimitSettings)});
            *last = s;
        },
        reported("till switches stream"));
}

SaleOrderFacts SaleBloc::orderFacts() const { return {_shared.orderId(), _shared.availableAmounts()}; }

// Adds to the known amounts or overwrites them by key; lines that limits does not name keep
// theirs.
void SaleBloc::limitLines(const QHash<QString, Num>& limits) {
    for (auto it = limits.cbegin(); it != limits.cend(); ++it) _shared.availableAmounts().insert(it.key(), it.value());
}

// Each message replaces the order's lines and promo codes as a whole and leaves the rest of the
// order as it is, so the sender must pass every line and not only those that changed.
void SaleBloc::takePromoCodes(Stream<SalePromoCodesWritten> written) {
    _promoCodesTaken = written.listen([this](const SalePromoCodesWritten& w) {
        auto next = state();
        next.order.items = w.items;
        next.order.promoCodes = w.promoCodes;
        emit(next);
    });
    _promoCodes = std::move(written);
}

SaleGateFacts SaleBloc::gateFacts() const {
    return {state().financesEnabled, _shared.orderId(), state().createOrderStatus == RequestStatus::inProgress};
}

// Connects the shift gate. Its current state is taken last, because listening brings only later
// changes and what the gate already knew has to be brought in by hand.
void SaleBloc::takeShiftGate(SaleShiftGateTie gate) {
    _startGate = std::move(gate.start);
    _gateStatesTaken = gate.states.listen([this](const SaleShiftGateState& s) { takeGateState(s); });
    _gateStates = std::move(gate.states);
    _gateUsersTaken = gate.usersLoaded.listen([this](const SaleUserLoaded& loaded) {
        if (isClosed()) return;
        // The payment types belong to a cashbox, so they are asked for again after each load of
        // the user, whether or not it came from the API.
        add(GetSalePaymentTypesEvent{loaded.user.currentCashboxId});
        if (loaded.fromApi) {
            // Every stream delivers its value again, now filtered by the loaded user.
            cancelSubscriptions();
            // The old subscriptions are gone by now; the handlers for shops and users filter by
            // the shop of the user in the state.
            watchLocalData();
        }
    });
    _gateUsers = std::move(gate.usersLoaded);
    takeGateState(gate.current);
}

// Merges the gate's state into the cart's by differences: each field is compared with the gate's
// previous value, not with what the cart's state holds now.
void SaleBloc::takeGateState(const SaleShiftGateState& gate) {
    if (isClosed()) return;
    // Remembers the new gate state and yields the previous one in a single step. The first call
    // compares against the initial _gateSeen.
    const SaleShiftGateState before = std::exchange(_gateSeen, gate);
    auto next = state();
    // A field the gate changed; what it left alone keeps what the cart's state holds (a new sale
    // starts its statuses over).
    const auto follow = [&](auto from, auto to) {
        // Example: the gate reports the same joinCashboxShift twice while a new sale has reset the
        // cart's own in between. Nothing changed at the gate, so the reset value stays.
        if (!(gate.*from == before.*from)) next.*to = gate.*from;
    };
    follow(&SaleShiftGateState::getUserSelfStatus, &SaleState::getUserSelfStatus);
    follow(&SaleShiftGateState::getCashboxStatus, &SaleState::getCashboxStatus);
    follow(&SaleShiftGateState::getHistoryDevice, &SaleState::getHistoryDevice);
    follow(&SaleShiftGateState::joinCashboxShift, &SaleState::joinCashboxShift);
    follow(&SaleShiftGateState::exitCashboxShift, &SaleState::exitCashboxShift);
    follow(&SaleShiftGateState::user, &SaleState::user);
    follow(&SaleShiftGateState::cashBoxes, &SaleState::cashBoxes);
    follow(&SaleShiftGateState::cashBoxStatus, &SaleState::cashBoxStatus);
    follow(&SaleShiftGateState::historyDevice, &SaleState::historyDevice);
    follow(&SaleShiftGateState::cashboxHasEpos, &SaleState::cashboxHasEpos);
    follow(&SaleShiftGateState::hasClosingRequest, &SaleState::hasClosingRequest);
    follow(&SaleShiftGateState::isOnline, &SaleState::isOnline);
    follow(&SaleShiftGateState::cashboxReconnectRequired, &SaleState::cashboxReconnectRequired);
    // The text of a failure comes with it, also when the gate's last failure read the same.
    const auto failed = [&](auto status) { return gate.*status == RequestStatus::failure && before.*status != RequestStatus::failure; };
    if (gate.errorMessage != before.errorMessage || failed(&SaleShiftGateState::getUserSelfStatus) ||
        failed(&SaleShiftGateState::getHistoryDevice) || failed(&SaleShiftGateState::joinCashboxShift) ||
        failed(&SaleShiftGateState::exitCashboxShift))
        next.errorMessage = gate.errorMessage;
    // One emit for all the fields, so listeners never see half of a gate change.
    emit(next);
}

// Does nothing until a gate has been set. The gate gets the event and a function that creates the
// order through the cart, so it decides whether and when that happens.
QCoro::Task<> SaleBloc::startSale(StartSaleEvent e, Emit emit) {
    if (!_startGate) co_return;
    auto open = [this, emit](CreateOrderEvent order) { return _cart->createOrder(std::move(order), emit); };
    auto starting = _startGate(std::move(e), std::move(open));
    co_await std::move(starting);
}

void SaleBloc::takeSettings(const SaleSettings& settings) {
    if (isClosed()) return;
    _referenceData->setSettings(settings, emitter());
}

// Started without being awaited, since the stream's handler that calls it cannot wait.
void SaleBloc::takeShop(ShopEntity shop) {
    if (isClosed()) return;
    // Counted with the handlers: the shop's name is stored before the state shows the shop.
    startDetached(sale_controller::countedRun(_running, _referenceData->setShop(std::move(shop), emitter())), QStringLiteral("SaleBloc: shop"));
}

// Cancels first and drops the streams afterwards, so no subscription is left on a stream that is
// gone.
void SaleBloc::cancelSubscriptions() {
    for (auto& s : _subscriptions) s.cancel();
    _subscriptions.clear();
    _streams.clear();
}

// Only runs the sync and returns no settings. Without a connection it ends quietly, and a missing
// connection setting counts as connected. Failures are reported and not thrown, so the caller
// learns nothing of them.
QCoro::Task<> SaleBloc::refreshProductSettings() {
    const Emit emit = emitter();
    if (!settingsBool("internetConnection", true)) co_return;
    const QString where = QStringLiteral("product settings refresh");
    const QString resource = QStringLiteral("productSettings");
    // When the limit passes the settings the controller holds stay.
    auto sync = attempt(withTimeout(_references.runInboundSync(resource),
                                    std::chrono::duration_cast<std::chrono::milliseconds>(kProductSettingsRefreshLimit), _timers,
                                    [] { return std::make_exception_ptr(std::runtime_error("product settings refresh timed out")); }));
    const Attempt<InboundSyncOutcome> synced = co_await emit.guard(std::move(sync));
    if (synced.failure) {
        _shared.report(where, synced.failure);
        co_return;
    }
    // Past the check above there was no exception, so a value is present; the sync can still have
    // ended without success.
    const InboundSyncOutcome& outcome = *synced.value;
    if (!outcome.success) {
        // A failed outcome may carry only a text, which is wrapped in an exception so that there
        // is always one to report.
        _shared.report(where, outcome.error ? outcome.error : std::make_exception_ptr(std::runtime_error(outcome.text.toStdString())));
    }
}

// An empty result means the answer is unknown: no connection, an error, an unsuccessful sync or no
// company. A false is a real answer, so callers must keep the two apart.
QCoro::Task<std::optional<bool>> SaleBloc::refreshFinancesEnabled() {
    const Emit emit = emitter();
    if (!settingsBool("internetConnection", true)) co_return std::nullopt;
    auto reading = attempt(readFinancesEnabled(emit));
    Attempt<std::optional<bool>> read = co_await emit.guard(std::move(reading));
    if (read.failure) {
        Log::e(QStringLiteral("company refresh failed"), LogError(read.failure));
        co_return std::nullopt;
    }
    // Takes off the attempt's layer only; the optional inside may still be empty and is returned
    // as it is.
    co_return *read.value;
}

// The company is read only after the sync has succeeded, so an old value is not passed off as a
// fresh one. Exceptions are let through to the attempt in refreshFinancesEnabled.
QCoro::Task<std::optional<bool>> SaleBloc::readFinancesEnabled(Emit emit) {
    const QString resource = QStringLiteral("company");
    auto sync = withTimeout(_references.runInboundSync(resource),
                            std::chrono::duration_cast<std::chrono::milliseconds>(kCompanyRefreshLimit), _timers);
    auto outcome = co_await emit.guard(std::move(sync));
    if (!outcome.success) {
        Log::w(QStringLiteral("company refresh did not complete: ") + outcome.text);
        co_return std::nullopt;
    }
    const QString companyId = _settings.get(QStringLiteral("companyId")).value_or(QString());
    auto companyRead = _references.getCompany(companyId);
    auto company = co_await emit.guard(std::move(companyRead));
    if (!company) co_return std::nullopt;
    co_return company->financesEnabled;
}

// Adds up quantities, not lines: a line of 2 and a line of 0.5 give 2.5.
double SaleBloc::cartProductsCount() const {
    double count = 0;
    for (const auto& line : state().order.items) count += real(line.measurementValue);
    return count;
}

// ---- The sums the screens show -------------------------------------------------------------

double SaleBloc::baseUnitPrice(const SaleOrderItemEntity& line) {
    // Only a free price hides what the product would normally cost; any other line already has its
    // base in price.
    if (!line.freePrice.value_or(false)) return real(line.price);
    double base = line.product ? real(line.product->wholesalePrice) : 0;
    if (!line.usedWholesalePrice.value_or(false) || base <= 0) base = line.product ? real(line.product->retailPrice) : 0;
    if (base <= 0) base = real(line.price);
    return base;
}

// Differs from calculatePriceItems on free prices: 2 units at a free price of 60 with a retail
// price of 100 count as 200 here and as 120 there.
double SaleBloc::discountBaseSum() const {
    double sum = 0;
    for (const auto& line : state().order.items) sum += baseUnitPrice(line) * real(line.measurementValue);
    return sum;
}

// The sum is negated because returned money goes out: totals of 30 and 20 give -50.
double SaleBloc::calculateTotalPriceReturnItems(const std::vector<SaleOrderItemEntity>& lines) {
    double sum = 0;
    for (const auto& line : lines) sum += real(line.totalPrice);
    return -sum;
}

// Negative as well, and counted by the quantity being returned, not the quantity sold: 2 units
// returned at 45 each give -90.
double SaleBloc::calculatePriceReturnItems() const {
    // Each returned unit gives back what it was sold for (its discounted amount), not its list price.
    double sum = 0;
    for (const auto& line : state().returnItems)
        sum -= returnedUnitPrice(line) * real(line.returnedMeasurementValue);
    return sum;
}

double SaleBloc::calculatePriceItems() const {
    double sum = 0;
    for (const auto& line : state().order.items) sum += real(line.price) * real(line.measurementValue);
    return sum;
}

std::optional<PaymentTypeEntity> SaleBloc::resolveCashPaymentType(const std::vector<PaymentTypeEntity>& types) {
    return SaleReferences::resolveCashPaymentType(types);
}

QCoro::Task<OrderSyncCounts> SaleBloc::getOrderSyncCounts() { return _references.getOrderSyncCounts(); }

}  // namespace marvo
