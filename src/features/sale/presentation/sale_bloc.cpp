#include "features/sale/presentation/sale_bloc.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <variant>

#include "core/async/cancellation.h"
#include "core/async/completer.h"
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
#include "features/sale/presentation/sale_shift_gate.h"

namespace marvo {

using namespace sale_controller;

namespace sale_controller {

QCoro::Task<> finished() { co_return; }

QString userText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PaidOrderException&) {
        return l10n(msgKey("SALE_ORDER_ALREADY_PAID"));
    } catch (...) {
    }
    return ParseToErrorObject::errorMessage(error);
}

}  // namespace sale_controller

namespace {

SaleState initialState(const KeyValueStore& settings, bool financeEnabled) {
    SaleState state;
    state.wholesaleSwitch = settings.getBool(QStringLiteral("wholesale")).value_or(false);
    state.userId = settings.get(QStringLiteral("userId")).value_or(QString());
    state.financesEnabled = financeEnabled;
    state.discountUnit = settings.get(QStringLiteral("discountUnit")).value_or(text(kPercentage));
    return state;
}

}  // namespace

SaleBloc::SaleBloc(Inputs inputs)
    : Bloc<SaleState, SaleEffect>(initialState(inputs.settings, inputs.financeEnabled),
                      inputs.timers ? *inputs.timers : TimerSource::instance()),
      _lookups(inputs.lookups),
      _orders(inputs.orders),
      _references(inputs.references),
      _shift(inputs.shift),
      _storage(inputs.storage),
      _settings(inputs.settings),
      _timers(inputs.timers ? *inputs.timers : TimerSource::instance()),
      _isGrocerySale(inputs.isGrocerySale),
      _shiftGate(std::make_unique<SaleShiftGate>(*this)) {
    watchLocalData();
    registerHandlers();
}

SaleBloc::~SaleBloc() {
    // Handlers still waiting stop here, while the controller's fields are still there.
    SaleBloc::close();
}

void SaleBloc::close() {
    cancelSubscriptions();
    Bloc<SaleState, SaleEffect>::close();
}

void SaleBloc::stopIfEnded(const Emit& emit) {
    // A failure that arrives once the handler no longer counts is nobody's to show.
    if (emit.isDone()) throw HandlerEnded();
}

void SaleBloc::noteFailure(const QString& where, const std::exception_ptr& error, SaleState& next) {
    _errors.add(SaleControllerError{where, error});
    next.errorMessage = userText(error);
}

void SaleBloc::report(const QString& where, std::exception_ptr error) {
    Log::e(QStringLiteral("SaleBloc: ") + where, LogError(error));
    _errors.add(SaleControllerError{where, std::move(error)});
}

void SaleBloc::fail(Emit& emit, const QString& where, RequestStatus SaleState::*status) {
    stopIfEnded(emit);
    const auto error = std::current_exception();
    report(where, error);
    if (status == &SaleState::orderActionStatus) {
        actionFailed(emit, emit.state(), userText(error));
        return;
    }
    auto next = emit.state();
    next.*status = RequestStatus::failure;
    next.errorMessage = userText(error);
    emit(next);
    // The sale has no order to sell on: the cashier reads why.
    if (status == &SaleState::createOrderStatus) emit.effect(SaleNotice{next.errorMessage, true, std::nullopt});
}

void SaleBloc::actionFailed(const Emit& emit, SaleState next, const QString& message) {
    next.orderActionStatus = RequestStatus::failure;
    next.errorMessage = message;
    emit(next);
    if (!message.isEmpty()) emit.effect(SaleNotice{message, true, message.size() > 80 ? std::optional<int>(600) : std::nullopt});
}

QString SaleBloc::orderId() const { return state().order.orderId.value_or(QString()); }
QString SaleBloc::shopId() const { return state().user.currentShopId.value_or(QString()); }

bool SaleBloc::settingsBool(const char* key, bool fallback) const {
    return _settings.getBool(QString::fromLatin1(key)).value_or(fallback);
}

SaleOrderEntity SaleBloc::mergeOrder(SaleOrderEntity base, const SaleOrderEntity& written) {
    base.discountUnit = written.discountUnit;
    base.discountValue = written.discountValue;
    base.items = written.items;
    base.totalPrice = written.totalPrice;
    return base;
}

// ---- Construction, subscriptions, refreshes ------------------------------------------------

QCoro::Task<> SaleBloc::countedWrite(std::shared_ptr<CartWrites> writes, QCoro::Task<> handler) {
    ++writes->running;
    struct Done {
        std::shared_ptr<CartWrites> writes;
        ~Done() {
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
    const std::shared_ptr<CartWrites> writes = _cartWrites;
    // A write that ends may start another (a receipt discount applied again): wait until none runs.
    while (writes->running > 0) {
        Completer<void> settled;
        writes->settled.push_back(settled);
        auto waiting = settled.future();
        co_await std::move(waiting);
    }
}

QCoro::Task<> SaleBloc::tracked(std::shared_ptr<int> running, QCoro::Task<> handler) {
    ++*running;
    struct Done {
        std::shared_ptr<int> running;
        ~Done() { --*running; }
    } done{running};
    co_await std::move(handler);
}

void SaleBloc::registerHandlers() {
    // Every kind starts its handler at once (handlers overlap), except: a second prefetch of the
    // payment service's shops while one runs is dropped; a newer payment-type request or gift-card
    // search supersedes the running one; scans are looked up one after another.
    registerCartHandlers();
    registerDiscountHandlers();
    registerShiftHandlers();
    registerCustomerHandlers();
    registerReturnHandlers();
    registerReferenceHandlers();
    registerPromotionHandlers();
}

void SaleBloc::watchLocalData() {
    auto reported = [this](const char* where) {
        return [this, where](std::exception_ptr error) { report(QString::fromLatin1(where), std::move(error)); };
    };
    // A stream delivers only while someone holds it: the controller keeps each one it listens to.
    auto keep = [this](auto stream, auto... handlers) {
        _subscriptions.push_back(stream.listen(std::move(handlers)...));
        _streams.push_back(std::make_shared<decltype(stream)>(std::move(stream)));
    };
    const QString companyId = _settings.get(QStringLiteral("companyId")).value_or(QString());
    keep(_references.listenCompany(companyId), [this](const CompanyEntity& c) { add(SetSaleSettingsEvent{{.financesEnabled = c.financesEnabled}}); });
    keep(_references.listenUserPermissions(),
        [this](const std::map<QString, PermissionEntity>& p) { add(SetSaleSettingsEvent{{.permissions = p}}); });
    keep(_references.listenCheques(),
        [this](const std::vector<ChequeEntity>& c) { add(SetSaleSettingsEvent{{.cheques = c}}); }, reported("cheques stream"));
    keep(_references.listenLoyaltyProgram(),
        [this](const LoyaltyProgramEntity& l) { add(SetSaleSettingsEvent{{.loyaltyProgram = l}}); });
    keep(_references.watchShops(),
        [this](const std::vector<ShopEntity>& shops) {
            // Against the user held at the moment the value arrives.
            for (const auto& shop : shops)
                if (shop.id && state().user.currentShopId && *shop.id == *state().user.currentShopId)
                    add(SetShopEvent{shop});
        },
        reported("shops stream"));
    keep(_references.watchUsers(),
        [this](const std::vector<UserEntity>& users) {
            std::vector<UserEntity> here;
            const auto current = state().user.currentShopId;
            for (const auto& u : users)
                if (current && std::any_of(u.shops.begin(), u.shops.end(),
                                           [&](const ShopEntity& s) { return s.id == current; }))
                    here.push_back(u);
            add(SetSaleSettingsEvent{{.users = here}});
        },
        reported("users stream"));
    keep(_references.watchAllowNegativeBalance(), [this](bool v) { add(SetSaleSettingsEvent{{.allowNegativeBalance = v}}); });
    keep(_references.watchGs1Enabled(), [this](bool v) { add(SetSaleSettingsEvent{{.gs1Enabled = v}}); });
    keep(_references.watchMultipleBarcodesEnabled(), [this](bool v) { add(SetSaleSettingsEvent{{.multipleBarcodesEnabled = v}}); });
    keep(_references.watchEposEnabled(), [this](bool v) { add(SetSaleSettingsEvent{{.eposEnabled = v}}); });
    keep(_references.watchDiscountLimitSettings(),
        [this](const std::optional<DiscountLimitSettings>& s) { add(SetSaleSettingsEvent{{.discountLimitSettings = s}}); },
        reported("discount limit settings stream"));
}

void SaleBloc::cancelSubscriptions() {
    for (auto& s : _subscriptions) s.cancel();
    _subscriptions.clear();
    _streams.clear();
}

QCoro::Task<> SaleBloc::refreshProductSettings() {
    const Emit emit = emitter();
    if (!settingsBool("internetConnection", true)) co_return;
    const QString where = QStringLiteral("product settings refresh");
    try {
        const QString resource = QStringLiteral("productSettings");
        auto sync = withTimeout(_references.runInboundSync(resource),
                                std::chrono::duration_cast<std::chrono::milliseconds>(kProductSettingsRefreshLimit), _timers);
        auto outcome = co_await emit.guard(std::move(sync));
        if (!outcome.success) {
            report(where, outcome.error ? outcome.error
                                        : std::make_exception_ptr(std::runtime_error(outcome.text.toStdString())));
        }
    } catch (const TimedOut&) {
        // The limit passed: the settings the controller holds stay.
        report(where, std::make_exception_ptr(std::runtime_error("product settings refresh timed out")));
    } catch (...) {
        stopIfEnded(emit);
        report(where, std::current_exception());
    }
}

QCoro::Task<std::optional<bool>> SaleBloc::refreshFinancesEnabled() {
    const Emit emit = emitter();
    if (!settingsBool("internetConnection", true)) co_return std::nullopt;
    try {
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
    } catch (...) {
        stopIfEnded(emit);
        Log::e(QStringLiteral("company refresh failed"), LogError(std::current_exception()));
        co_return std::nullopt;
    }
}

double SaleBloc::cartProductsCount() const {
    double count = 0;
    for (const auto& line : state().order.items) count += real(line.measurementValue);
    return count;
}

QCoro::Task<OrderSyncCounts> SaleBloc::getOrderSyncCounts() { return _references.getOrderSyncCounts(); }

}  // namespace marvo
