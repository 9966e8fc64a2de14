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
#include "core/network/http/back_office_answer.h"
#include "core/network/websocket/early_answer_cache.h"
#include "core/network/websocket/websocket_data.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "shared/data/sale_helpers.h"
#include "features/sale/data/sale_db_client.h"
#include "features/sale/data/sale_order_mapper.h"
#include "features/sale/presentation/sale_controller_services.h"

namespace marvo {

namespace {

constexpr auto kPercentage = "PERCENTAGE";
constexpr auto kCurrency = "CURRENCY";
constexpr auto kJoinHistory = "joinHistory";
constexpr auto kRemoveGiftCard = "removeGiftCard";
constexpr auto kSystemCashPaymentType = "00ed9cff-9576-432f-849b-7bbcc2fed640";
constexpr auto kExcludedPaymentTypeA = "86eb2a13-0a4e-410f-8bfd-759427b11a80";
constexpr auto kExcludedPaymentTypeB = "5070b973-97a7-4400-8263-edf5f8b224e2";

double real(const std::optional<Num>& value) { return value ? value->toDouble() : 0.0; }

QString text(const char* value) { return QString::fromLatin1(value); }

QCoro::Task<> finished() { co_return; }

DiscountValueKind valueKindOf(const QString& unit) {
    return unit == QLatin1String(kPercentage) ? DiscountValueKind::percentage : DiscountValueKind::amount;
}

SaleState initialState(const KeyValueStore& settings, bool financeEnabled) {
    SaleState state;
    state.wholesaleSwitch = settings.getBool(QStringLiteral("wholesale")).value_or(false);
    state.userId = settings.get(QStringLiteral("userId")).value_or(QString());
    state.financesEnabled = financeEnabled;
    state.discountUnit = settings.get(QStringLiteral("discountUnit")).value_or(text(kPercentage));
    return state;
}

const SaleOrderItemEntity* lineOf(const SaleOrderEntity& order, const QString& productId) {
    return order.lastLineOf(productId);
}

QString userText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PaidOrderException&) {
        return l10n(msgKey("SALE_ORDER_ALREADY_PAID"));
    } catch (...) {
    }
    return ParseToErrorObject::errorMessage(error);
}

std::vector<QString> namesOf(const QStringList& names) { return {names.begin(), names.end()}; }

// Where a returned line's largest quantity is kept: under the line's own id, under its product's
// only when it has none.
QString returnLineKey(const OrderItemEntity& line) {
    if (line.id && !line.id->isEmpty()) return *line.id;
    return line.productId.value_or(QString());
}

// The signed-in user, with its shop noted as the current one.
QCoro::Task<UserEntity> loadUser(SaleControllerServices& services, LocalStorage& storage, bool fromApi) {
    auto userLoad = services.getUserSelf(fromApi);
    UserEntity user = co_await std::move(userLoad);
    auto shopSaved = storage.setCurrentShopId(user.currentShopId.value_or(QString()));
    co_await std::move(shopSaved);
    co_return user;
}

// The cashbox's shift as the back office has it; an open shift's id is kept as the current one.
QCoro::Task<CashBoxStatusEntity> readShiftStatus(SaleControllerServices& services, LocalStorage& storage, QString cashboxId) {
    auto statusRead = services.getCashBoxStatus(cashboxId);
    CashBoxStatusEntity status = co_await std::move(statusRead);
    const bool open = status.history.actionType == ActionType::open;
    Log::i(QStringLiteral("[cashbox-gate] GetCashboxStatus: cashboxId=\"%1\" ok=true action=%2 historyId=%3")
               .arg(cashboxId, open ? QStringLiteral("open") : QStringLiteral("close"),
                    status.history.id.value_or(QStringLiteral("null"))));
    if (open && status.history.id) {
        // A cashbox that never had a shift has no history id: nothing to store then.
        auto historySaved = storage.setHistoryId(*status.history.id);
        co_await std::move(historySaved);
    }
    co_return status;
}

// Asks the back office to let this device leave the shift, and notes the request.
QCoro::Task<> leaveShift(SaleControllerServices& services, LocalStorage& storage, QString cashboxId,
                         std::optional<QString> historyId) {
    auto leaveRequest = services.joinOrExitCashboxShift(cashboxId, true);
    co_await std::move(leaveRequest);
    // Without a shift id there is nothing to record (and nothing to read the id from).
    if (!historyId) co_return;
    auto closingSaved = storage.setClosingRequestedHistoryId(*historyId);
    co_await std::move(closingSaved);
}

}  // namespace

SaleBloc::SaleBloc(Inputs inputs)
    : Bloc<SaleState, SaleEffect>(initialState(inputs.settings, inputs.financeEnabled),
                      inputs.timers ? *inputs.timers : TimerSource::instance()),
      _services(inputs.services),
      _storage(inputs.storage),
      _settings(inputs.settings),
      _websocketMessages(std::move(inputs.websocketMessages)),
      _earlyAnswers(inputs.earlyAnswers ? std::move(inputs.earlyAnswers) : std::make_shared<EarlyAnswerCache>()),
      _timers(inputs.timers ? *inputs.timers : TimerSource::instance()),
      _isGrocerySale(inputs.isGrocerySale) {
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

QCoro::Task<> SaleBloc::onSetComment(SetCommentEvent event, Emit emit) {
    // The note goes with the order into its payment: a paid order's note is settled.
    if (!orderId().isEmpty()) {
        try {
            auto check = _services.requireUnpaid(orderId());
            co_await emit.guard(std::move(check));
        } catch (...) {
            stopIfEnded(emit);
            fail(emit, QStringLiteral("set comment"), &SaleState::orderActionStatus);
            co_return;
        }
    }
    auto next = emit.state();
    next.order.comment = event.comment;
    emit(next);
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
    handle<PrefetchMarvoPayShopsEvent>(
        [this](const PrefetchMarvoPayShopsEvent&, Emit emit) { return onPrefetchMarvoPayShops(std::move(emit)); },
        EventMode::droppable);
    handle<StartSaleEvent>([this](StartSaleEvent e, Emit emit) { return onStartSale(std::move(e), std::move(emit)); });
    handle<CreateOrderEvent>([this](CreateOrderEvent e, Emit emit) { return onCreateOrder(std::move(e), std::move(emit)); });
    handleCartWrite<AddItemEvent>([this](AddItemEvent e, Emit emit) { return onAddItem(std::move(e), std::move(emit)); });
    handle<ChangeWholesaleSwitchEvent>([this](const ChangeWholesaleSwitchEvent& e, Emit emit) {
        auto next = emit.state();
        next.wholesaleSwitch = e.value;
        emit(next);
        startDetached(_storage.setWholesale(e.value), QStringLiteral("SaleBloc wholesale"));
        return finished();
    });
    handleCartWrite<SetDiscountEvent>([this](SetDiscountEvent e, Emit emit) { return onSetDiscount(std::move(e), std::move(emit)); });
    handleCartWrite<SetCommentEvent>(
        [this](SetCommentEvent e, Emit emit) { return onSetComment(std::move(e), std::move(emit)); });
    handleCartWrite<SetCustomerEvent>([this](SetCustomerEvent e, Emit emit) { return onSetCustomer(std::move(e), std::move(emit)); });
    handleCartWrite<RemoveCustomerEvent>([this](const RemoveCustomerEvent&, Emit emit) { return onRemoveCustomer(std::move(emit)); });
    handle<SetChequesEvent>([](const SetChequesEvent& e, Emit emit) {
        auto next = emit.state();
        next.cheques = e.cheques;
        emit(next);
        return finished();
    });
    handle<SetShopEvent>([this](SetShopEvent e, Emit emit) { return onSetShop(std::move(e), std::move(emit)); });
    handle<SetLoyaltyProgramEvent>([](const SetLoyaltyProgramEvent& e, Emit emit) {
        auto next = emit.state();
        next.loyaltyProgram = e.loyaltyProgram;
        emit(next);
        return finished();
    });
    handle<ClearStateEvent>([this](const ClearStateEvent&, Emit emit) {
        onClearState(emit);
        return finished();
    });
    handle<GetCashBoxesEvent>([this](GetCashBoxesEvent e, Emit emit) { return onGetCashBoxes(std::move(e), std::move(emit)); });
    handle<ReturnOrderEvent>([this](ReturnOrderEvent e, Emit emit) { return onReturnOrder(std::move(e), std::move(emit)); });
    handle<ClearReturnEvent>([this](const ClearReturnEvent&, Emit emit) {
        _returnableDebtAmount = 0;
        auto next = emit.state();
        next.order.totalPrice = Num(0);
        next.customer = CustomerEntity{};
        next.returnOrder = OrderEntity{};
        next.returnItems.clear();
        emit(next);
        return finished();
    });
    handleCartWrite<PutReturnItemEvent>([this](PutReturnItemEvent e, Emit emit) { return onPutReturnItem(std::move(e), std::move(emit)); });
    handleCartWrite<ClearItemsEvent>([this](ClearItemsEvent e, Emit emit) { return onClearItems(std::move(e), std::move(emit)); });
    handle<SetUsersEvent>([](const SetUsersEvent& e, Emit emit) {
        auto next = emit.state();
        next.users = e.users;
        emit(next);
        return finished();
    });
    handle<SelectSellerEvent>([this](const SelectSellerEvent& e, Emit emit) {
        auto next = emit.state();
        const bool first = next.sellers.empty();
        auto found = std::find_if(next.sellers.begin(), next.sellers.end(),
                                  [&](const SaleSellerColour& s) { return s.user == e.seller; });
        if (found != next.sellers.end()) {
            found->colorIndex = e.colorIndex;
        } else {
            next.sellers.push_back({e.seller, e.colorIndex});
        }
        emit(next);
        // The first seller takes over the signed-in user's lines (handled after this emit).
        if (first) add(ChangeSellerEvent{next.userId, e.seller.id.value_or(QString())});
        return finished();
    });
    handle<SetSellerEvent>([](const SetSellerEvent& e, Emit emit) {
        auto next = emit.state();
        next.selectedSeller = e.seller;
        emit(next);
        return finished();
    });
    handle<DeleteSellerEvent>([](const DeleteSellerEvent& e, Emit emit) {
        auto next = emit.state();
        std::erase_if(next.sellers, [&](const SaleSellerColour& s) { return s.user == e.seller; });
        if (next.selectedSeller == e.seller) next.selectedSeller = UserEntity{};
        emit(next);
        return finished();
    });
    handleCartWrite<ChangeSellerEvent>([this](ChangeSellerEvent e, Emit emit) { return onChangeSeller(std::move(e), std::move(emit)); });
    handle<GetCustomerDebtEvent>(
        [this](GetCustomerDebtEvent e, Emit emit) { return onGetCustomerDebt(std::move(e), std::move(emit)); });
    handle<AddPromoCodeEvent>(
        [this](AddPromoCodeEvent e, Emit emit) { return onPromoCode(std::move(e.promoCode), true, std::move(emit)); });
    handle<DeletePromoCodeEvent>(
        [this](DeletePromoCodeEvent e, Emit emit) { return onPromoCode(std::move(e.promoCode), false, std::move(emit)); });
    handle<CreatePostponeEvent>(
        [this](CreatePostponeEvent e, Emit emit) { return onCreatePostpone(std::move(e), std::move(emit)); });
    handle<SetPostponeOrder>([this](SetPostponeOrder e, Emit emit) { return onSetPostponeOrder(std::move(e), std::move(emit)); });
    handleCartWrite<AddByBarcode>([this](AddByBarcode e, Emit emit) { return onAddByBarcode(std::move(e), std::move(emit)); },
                     EventMode::sequential);
    handle<SearchGiftCardEvent>(
        [this](SearchGiftCardEvent e, Emit emit) { return onSearchGiftCard(std::move(e), std::move(emit)); },
        EventMode::restartable);
    handle<AddGiftCardEvent>([this](const AddGiftCardEvent&, Emit emit) {
        auto next = emit.state();
        next.orderActionStatus = RequestStatus::inProgress;
        emit(next);
        // Applying a card to the order is not defined in this system.
        try {
            throw SaleOperationUnavailable(QStringLiteral("applying a gift card"));
        } catch (...) {
            fail(emit, QStringLiteral("add gift card"), &SaleState::orderActionStatus);
        }
        return finished();
    });
    handle<SetGiftCardEvent>([](const SetGiftCardEvent&, Emit) { return finished(); });
    handle<RemoveGiftCardEvent>(
        [this](RemoveGiftCardEvent e, Emit emit) { return onRemoveGiftCard(std::move(e), std::move(emit)); });
    handle<RemoveGiftCardItemEvent>([](const RemoveGiftCardItemEvent&, Emit) { return finished(); });
    handle<SetPermissions>([](const SetPermissions& e, Emit emit) {
        auto next = emit.state();
        next.permissions = e.permissions;
        emit(next);
        return finished();
    });
    handle<SetCompanyEvent>([this](const SetCompanyEvent& e, Emit emit) {
        onSetCompany(e, emit);
        return finished();
    });
    handle<SetAllowNegativeBalanceEvent>([](const SetAllowNegativeBalanceEvent& e, Emit emit) {
        auto next = emit.state();
        next.allowNegativeBalance = e.allowNegativeBalance;
        emit(next);
        return finished();
    });
    handle<SetGs1EnabledEvent>([](const SetGs1EnabledEvent& e, Emit emit) {
        auto next = emit.state();
        next.gs1Enabled = e.gs1Enabled;
        emit(next);
        return finished();
    });
    handle<SetMultipleBarcodesEnabledEvent>([](const SetMultipleBarcodesEnabledEvent& e, Emit emit) {
        auto next = emit.state();
        next.multipleBarcodesEnabled = e.multipleBarcodesEnabled;
        emit(next);
        return finished();
    });
    handle<SetEposEnabledEvent>([](const SetEposEnabledEvent& e, Emit emit) {
        auto next = emit.state();
        next.eposEnabled = e.eposEnabled;
        emit(next);
        return finished();
    });
    handle<SetDiscountLimitSettingsEvent>([this](const SetDiscountLimitSettingsEvent& e, Emit emit) {
        onSetDiscountLimitSettings(e, emit);
        return finished();
    });
    handle<GetCustomerEvent>([this](GetCustomerEvent e, Emit emit) { return onGetCustomer(std::move(e), std::move(emit)); });
    handle<GetUserSelfEvent>([this](GetUserSelfEvent e, Emit emit) { return onGetUserSelf(e, std::move(emit)); });
    handle<ExitCashboxShift>([this](ExitCashboxShift e, Emit emit) { return onExitCashboxShift(std::move(e), std::move(emit)); });
    handle<JoinCashboxShift>([this](JoinCashboxShift e, Emit emit) { return onJoinCashboxShift(std::move(e), std::move(emit)); });
    handle<GetHistoryDevice>([this](GetHistoryDevice e, Emit emit) { return onGetHistoryDevice(std::move(e), std::move(emit)); });
    handle<GetCashboxStatus>([this](GetCashboxStatus e, Emit emit) { return onGetCashboxStatus(std::move(e), std::move(emit)); });
    handleCartWrite<SetTotalDiscountEvent>(
        [this](SetTotalDiscountEvent e, Emit emit) { return setTotalDiscount(std::move(e), std::move(emit)); });
    handle<GetCashboxIntegration>([](const GetCashboxIntegration& e, Emit emit) {
        auto next = emit.state();
        auto found = std::find_if(next.cashBoxes.begin(), next.cashBoxes.end(),
                                  [&](const CashboxEntity& c) { return c.id == e.cashboxId; });
        next.cashboxHasEpos = found != next.cashBoxes.end() && real(found->ePos) == 1;
        emit(next);
        return finished();
    });
    handle<GetSalePaymentTypesEvent>(
        [this](GetSalePaymentTypesEvent e, Emit emit) { return onGetSalePaymentTypes(std::move(e), std::move(emit)); },
        EventMode::restartable);
    handle<QuickCashPayStartedEvent>([](const QuickCashPayStartedEvent&, Emit emit) {
        auto next = emit.state();
        next.quickCashPayInFlight = true;
        emit(next);
        return finished();
    });
    handle<QuickCashPayFinishedEvent>([](const QuickCashPayFinishedEvent&, Emit emit) {
        auto next = emit.state();
        next.quickCashPayInFlight = false;
        emit(next);
        return finished();
    });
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
    keep(_services.listenCompany(companyId), [this](const CompanyEntity& c) { add(SetCompanyEvent{c}); });
    keep(_services.listenUserPermissions(),
        [this](const std::map<QString, PermissionEntity>& p) { add(SetPermissions{p}); });
    keep(_services.listenCheques(),
        [this](const std::vector<ChequeEntity>& c) { add(SetChequesEvent{c}); }, reported("cheques stream"));
    keep(_services.listenLoyaltyProgram(),
        [this](const LoyaltyProgramEntity& l) { add(SetLoyaltyProgramEvent{l}); });
    keep(_services.watchShops(),
        [this](const std::vector<ShopEntity>& shops) {
            // Against the user held at the moment the value arrives.
            for (const auto& shop : shops)
                if (shop.id && state().user.currentShopId && *shop.id == *state().user.currentShopId)
                    add(SetShopEvent{shop});
        },
        reported("shops stream"));
    keep(_services.watchUsers(),
        [this](const std::vector<UserEntity>& users) {
            std::vector<UserEntity> here;
            const auto current = state().user.currentShopId;
            for (const auto& u : users)
                if (current && std::any_of(u.shops.begin(), u.shops.end(),
                                           [&](const ShopEntity& s) { return s.id == current; }))
                    here.push_back(u);
            add(SetUsersEvent{here});
        },
        reported("users stream"));
    keep(_services.watchAllowNegativeBalance(), [this](bool v) { add(SetAllowNegativeBalanceEvent{v}); });
    keep(_services.watchGs1Enabled(), [this](bool v) { add(SetGs1EnabledEvent{v}); });
    keep(_services.watchMultipleBarcodesEnabled(), [this](bool v) { add(SetMultipleBarcodesEnabledEvent{v}); });
    keep(_services.watchEposEnabled(), [this](bool v) { add(SetEposEnabledEvent{v}); });
    keep(_services.watchDiscountLimitSettings(),
        [this](const std::optional<DiscountLimitSettings>& s) { add(SetDiscountLimitSettingsEvent{s}); },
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
        auto sync = withTimeout(_services.runInboundSync(resource),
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
        auto sync = withTimeout(_services.runInboundSync(resource),
                                std::chrono::duration_cast<std::chrono::milliseconds>(kCompanyRefreshLimit), _timers);
        auto outcome = co_await emit.guard(std::move(sync));
        if (!outcome.success) {
            Log::w(QStringLiteral("company refresh did not complete: ") + outcome.text);
            co_return std::nullopt;
        }
        const QString companyId = _settings.get(QStringLiteral("companyId")).value_or(QString());
        auto companyRead = _services.getCompany(companyId);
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

QCoro::Task<OrderSyncCounts> SaleBloc::getOrderSyncCounts() { return _services.getOrderSyncCounts(); }

// ---- Cart and scanning ----------------------------------------------------------------------

QCoro::Task<> SaleBloc::onCreateOrder(CreateOrderEvent e, Emit emit) {
    auto next = emit.state();
    if (_isGrocerySale) {
        next.createOrderStatus = RequestStatus::success;
        next.orderActionStatus = RequestStatus::success;
        emit(next);
        co_return;
    }
    next.createOrderStatus = RequestStatus::inProgress;
    emit(next);
    // A payment the program stopped in comes first: its fiscal transaction may be registered, so
    // a new order for the same goods would give the customer's sale a second receipt.
    std::optional<UnfinishedPayment> unfinished;
    try {
        auto look = _services.unfinishedPayment();
        unfinished = co_await emit.guard(std::move(look));
    } catch (...) {
        stopIfEnded(emit);
        Log::e(QStringLiteral("SaleBloc: interrupted payments could not be read"), LogError(std::current_exception()));
    }
    if (unfinished) {
        next = withStoredOrder(emit.state(), unfinished->order, unfinished->customer);
        next.isOrderPostpone = false;
        next.resumedPayment = ResumedPayment{unfinished->order.orderNumber.value_or(QString()), unfinished->receiptIssued};
        next.createOrderStatus = RequestStatus::success;
        next.orderActionStatus = RequestStatus::success;
        emit(next);
        // The cashier finishes the payment the program stopped in.
        emit.effect(*next.resumedPayment);
        co_return;
    }
    const QString historyId = e.historyId.value_or(QString());
    const QString shop = e.shopId.value_or(QString());
    auto orderCreation = _services.createOrder(e.cashBoxId, historyId, shop);
    auto tracking = emit.track(
        &SaleState::createOrderStatus, std::move(orderCreation),
        [](SaleState& s, const SaleOrderEntity& created) {
            SaleOrderEntity order;
            order.orderId = created.orderId;
            order.orderNumber = created.orderNumber;
            order.orderType = created.orderType;
            order.discountValue = Num(0);
            s.order = order;
            s.resumedPayment.reset();
            s.orderActionStatus = RequestStatus::success;
        },
        [this, emit](SaleState& s, const std::exception_ptr& error) {
            noteFailure(QStringLiteral("create order"), error, s);
            // The sale has no order to sell on: the cashier reads why.
            emit.effect(SaleNotice{s.errorMessage, true, std::nullopt});
        },
        QStringLiteral("SaleBloc: create order"));
    co_await std::move(tracking);
}

QCoro::Task<> SaleBloc::untilAnOrderExists() {
    if (!orderId().isEmpty() || state().createOrderStatus == RequestStatus::failure) co_return;
    Completer<void> made;
    auto watch = stream().listen([made](const SaleState& s) {
        if (!s.order.orderId.value_or(QString()).isEmpty() || s.createOrderStatus == RequestStatus::failure) made.complete();
    });
    auto waiting = made.future();
    co_await std::move(waiting);
}

QCoro::Task<> SaleBloc::onAddItem(AddItemEvent e, Emit emit) {
    LineChange change;
    change.productId = e.productId;
    change.quantity = e.measurementValue.toDouble();
    change.availableAmount = e.availableAmount.toDouble();
    change.isMarked = e.isMarked;
    change.freePrice = e.freePrice;
    if (e.price) change.price = e.price->toDouble();
    change.sortByLastAdd = e.sortByLastAdd;
    change.codes = e.codes;
    auto lineWrite = addLine(std::move(change), std::move(emit));
    co_await std::move(lineWrite);
}

QCoro::Task<> SaleBloc::addLine(LineChange change, Emit emit) {
    auto next = emit.state();
    next.orderActionStatus = RequestStatus::inProgress;
    emit(next);
    _availableAmounts.insert(change.productId, Num(change.availableAmount));
    const bool allowNegative = settingsBool("allowNegativeBalance", false);
    Log::d(QStringLiteral("_onAddItem: productId=%1, measurementValue=%2, availableAmount=%3, allowNegativeBalance=%4")
               .arg(change.productId)
               .arg(change.quantity)
               .arg(change.availableAmount)
               .arg(allowNegative ? QStringLiteral("true") : QStringLiteral("false")));
    try {
        std::optional<double> price = change.price;
        std::optional<DiscountLimitNotice> notice;
        const bool freePrice = change.freePrice.value_or(false);
        if (freePrice && price && *price > 0) {
            auto freePriceCheck = checkFreePrice(change.productId, *price);
            auto decision = co_await emit.guard(std::move(freePriceCheck));
            if (auto* rejected = std::get_if<DiscountRejected>(&decision)) {
                next = emit.state();
                next.orderActionStatus = RequestStatus::success;
                emit.effect(newNotice(rejected->violation, rejected->productNames));
                emit(next);
                co_return;
            }
            if (auto* clamped = std::get_if<DiscountClamped>(&decision)) {
                price = clamped->value;
                notice = newNotice(DiscountLimitViolation::maxDiscountExceeded, clamped->productNames);
            }
        }
        const auto* existing = lineOf(emit.state().order, change.productId);
        const bool wholesale = existing && existing->usedWholesalePrice ? *existing->usedWholesalePrice
                                                                        : emit.state().wholesaleSwitch;
        QString seller = emit.state().selectedSeller.id.value_or(QString());
        if (seller.isEmpty()) seller = _settings.get(QStringLiteral("userId")).value_or(QString());

        if (orderId().isEmpty() && !_isGrocerySale) {
            // Right after a payment the next sale's order is still being made (the page asks for it
            // once the shift gate is through): a product scanned in that moment waits for the order
            // instead of failing on a missing one.
            auto made = untilAnOrderExists();
            co_await emit.guard(std::move(made));
        }
        AddItemRequest request;
        request.orderId = orderId();
        request.productId = change.productId;
        request.sellerId = seller;
        request.quantity = change.quantity;
        request.addToLine = change.addToLine;
        request.allowNegativeBalance = allowNegative;
        request.markingCodes = change.codes;
        request.price = price;
        request.freePrice = freePrice;
        request.usedWholesalePrice = wholesale;
        auto lineWrite = _services.addItem(std::move(request), _availableAmounts);
        auto written = co_await emit.guard(std::move(lineWrite));
        Log::d(QStringLiteral("_onAddItem success: items.length=%1").arg(written.items.size()));

        if (emit.state().hasTotalDiscount && freePrice && price.value_or(0) > 0) {
            auto discountClearing = _services.clearOrderTotalDiscount(orderId(), _availableAmounts);
            auto cleared = co_await emit.guard(std::move(discountClearing));
            next = emit.state();
            next.order = mergeOrder(next.order, cleared);
            next.orderActionStatus = RequestStatus::success;
            next.hasTotalDiscount = false;
            next.totalDiscount = 0;
            next.totalDiscountType.clear();
            if (notice) emit.effect(*notice);
            emit(next);
            co_return;
        }
        next = emit.state();
        next.order = mergeOrder(next.order, written);
        next.orderActionStatus = RequestStatus::success;
        if (notice) emit.effect(*notice);
        emit(next);
        if (next.hasTotalDiscount || next.totalDiscountType == QLatin1String(kPercentage)) {
            // The receipt discount is applied again to the changed cart.
            const bool empty = next.order.items.empty();
            add(SetTotalDiscountEvent{empty ? text(kPercentage) : next.totalDiscountType,
                                      Num(empty ? 0.0 : next.totalDiscount), true, ChequeDiscountTrigger::cartChanged});
        }
    } catch (const NotEnoughProductException& e) {
        report(QStringLiteral("add item"), std::current_exception());
        Log::d(QStringLiteral("_onAddItem caught: type=NotEnoughProductException, message=") + e.message());
        _services.sendAnalytics(QStringLiteral("new_sale_not_enough_product"));
        actionFailed(emit, emit.state(), Localization::text(QString::fromLatin1(msgKey("PRODUCT_QUANTITY_EXCEEDS_STOCK")), {{QStringLiteral("value"), e.available()}}));
    } catch (const DbException& e) {
        report(QStringLiteral("add item"), std::current_exception());
        Log::d(QStringLiteral("_onAddItem caught: type=DbException, message=") + e.message());
        actionFailed(emit, emit.state(), dynamic_cast<const PaidOrderException*>(&e) ? l10n(msgKey("SALE_ORDER_ALREADY_PAID")) : e.message());
    } catch (...) {
        fail(emit, QStringLiteral("add item"), &SaleState::orderActionStatus);
    }
}

QCoro::Task<> SaleBloc::onAddByBarcode(AddByBarcode e, Emit emit) {
    const QString code = e.barcode;
    if (code.trimmed().isEmpty()) co_return;
    std::optional<LineChange> change;
    try {
        const QString shop = shopId();
        auto exactMatches = _services.getByBarcode(code, shop);
        auto exact = co_await emit.guard(std::move(exactMatches));
        const QString scales = text(kScalesApplicationId);
        auto scalesCheck = _services.isApplicationActive(scales);
        const bool scalesActive = co_await emit.guard(std::move(scalesCheck));
        const auto scale = SaleHelpers::getScaleInfosFromScaleBarcode(code);
        const double scaleQuantity = std::visit([](auto q) { return static_cast<double>(q); }, scale.quantity);
        const bool scaleQuantityAllowed =
            exact.size() == 1 ? exact.front().scalePlu.value_or(0) >= 1 : exact.empty();

        std::vector<SaleProductEntity> candidates;
        auto append = [&](const std::vector<SaleProductEntity>& products) {
            for (const auto& p : products)
                if (std::none_of(candidates.begin(), candidates.end(),
                                 [&](const SaleProductEntity& c) { return c.id == p.id; }))
                    candidates.push_back(p);
        };
        std::optional<BarcodeSearchResult> scaleHit;
        if (scale.isScaleBarcode && scalesActive) {
            auto scaleLookup = _services.searchByScaleCode(orderId(), scale.scaleCode, scaleQuantity, shop);
            scaleHit = co_await emit.guard(std::move(scaleLookup));
            append(scaleHit->products);
        }
        auto barcodeLookup = _services.searchByBarcode(code, orderId(), shop);
        auto byBarcode = co_await emit.guard(std::move(barcodeLookup));
        auto additionalBarcodeLookup = _services.searchByAdditionalBarcode(code, orderId(), shop);
        auto byAdditional = co_await emit.guard(std::move(additionalBarcodeLookup));
        append(byBarcode.products);
        append(byAdditional.products);

        auto lineFrom = [&](const std::optional<SaleOrderItemEntity>& item, double added) {
            LineChange c;
            c.productId = item && item->productId ? *item->productId : QString();
            c.quantity = added;
            c.addToLine = true;
            // The stock the lookup just read; a line whose stock stayed unknown could never be stepped up.
            c.availableAmount = real(_availableAmounts.value(c.productId));
            for (const auto& found : candidates)
                if (found.id == c.productId && found.totalActiveMeasurementValue)
                    c.availableAmount = found.totalActiveMeasurementValue->toDouble();
            if (item && item->product) c.isMarked = item->product->isMarked;
            if (item) {
                c.freePrice = item->freePrice;
                if (item->price) c.price = item->price->toDouble();
            }
            c.sortByLastAdd = true;
            return c;
        };

        if (candidates.size() == 1) {
            if (scaleHit && !scaleHit->products.empty()) {
                change = lineFrom(scaleHit->item, scaleQuantity);
            } else {
                const auto& item = !byBarcode.products.empty() ? byBarcode.item : byAdditional.item;
                const QString productId = item && item->productId ? *item->productId : QString();
                const auto* inCart = lineOf(emit.state().order, productId);
                const bool hasCodes = inCart && inCart->markingCodes && !inCart->markingCodes->empty();
                const bool marked = item && item->product && item->product->isMarked.value_or(false);
                if ((!emit.state().eposEnabled && !hasCodes) || !marked) {
                    change = lineFrom(item, scale.isScaleBarcode && scaleQuantityAllowed ? scaleQuantity : 1.0);
                } else {
                    // The screen asks for the marking codes and answers with an AddItemEvent.
                    emit.effect(AskMarkingCodes{candidates.front()});
                    co_return;
                }
            }
        } else if (candidates.size() >= 2) {
            auto next = emit.state();
            next.orderActionStatus = RequestStatus::failure;
            emit(next);
            emit.effect(ChooseSameBarcodeProduct{candidates, next.wholesaleSwitch});
            co_return;
        } else {
            auto anyBarcodeLookup = _services.getByAnyBarcode(code, shop);
            auto any = co_await emit.guard(std::move(anyBarcodeLookup));
            if (any.size() == 1) {
                LineChange c;
                c.productId = any.front().id.value_or(QString());
                c.quantity = 1;
                c.addToLine = true;
                c.availableAmount = real(any.front().totalActiveMeasurementValue);
                c.isMarked = any.front().isMarked;
                c.sortByLastAdd = true;
                change = c;
            } else {
                auto next = emit.state();
                const bool canCreate = next.isActive(QStringLiteral("product-create"));
                const bool canLink = next.isActive(QStringLiteral("product-edit")) && next.multipleBarcodesEnabled &&
                                     settingsBool("internetConnection", true);
                if (any.empty() && !(_services.isSalesQuickCreateProductEnabled() && next.gs1Enabled && (canCreate || canLink))) {
                    actionFailed(emit, std::move(next), l10n(msgKey("PRODUCT_DOES_NOT_EXIST_IN_CATALOG")));
                    co_return;
                }
                next.orderActionStatus = RequestStatus::failure;
                emit(next);
                if (any.empty()) {
                    emit.effect(OfferProductCard{code});  // a card may be made or linked for it
                } else {
                    emit.effect(ChooseSameBarcodeProduct{any, next.wholesaleSwitch});
                }
                co_return;
            }
        }
    } catch (...) {
        stopIfEnded(emit);
        Log::e(QStringLiteral("add by barcode error"), LogError(std::current_exception()));
        actionFailed(emit, emit.state(), userText(std::current_exception()));
        co_return;
    }
    // Scans run one after another and each adds its amount to the stored line inside the write.
    if (!change) co_return;
    auto lineWrite = addLine(std::move(*change), emit);
    co_await std::move(lineWrite);
}

// ---- Discounts ------------------------------------------------------------------------------

double SaleBloc::baseUnitPrice(const SaleOrderItemEntity& line) {
    if (!line.freePrice.value_or(false)) return real(line.price);
    double base = line.product ? real(line.product->wholesalePrice) : 0;
    if (!line.usedWholesalePrice.value_or(false) || base <= 0) base = line.product ? real(line.product->retailPrice) : 0;
    if (base <= 0) base = real(line.price);
    return base;
}

double SaleBloc::discountBaseSum() const {
    double sum = 0;
    for (const auto& line : state().order.items) sum += baseUnitPrice(line) * real(line.measurementValue);
    return sum;
}

bool SaleBloc::limitsBypassed() const { return state().isActive(QStringLiteral("discount-limit")); }

bool SaleBloc::limitsEnforced() const {
    return state().discountLimitSettings && state().discountLimitSettings->discountLimitEnabled && !limitsBypassed();
}

DiscountLimitNotice SaleBloc::newNotice(DiscountLimitViolation violation, const QStringList& names) {
    return DiscountLimitNotice{++_noticeSequence, violation, namesOf(names)};
}

QCoro::Task<DiscountLimitDecision> SaleBloc::checkItemDiscount(QString productId, QString unit, double value) {
    if (!limitsEnforced()) co_return DiscountAllowed{};
    const auto settings = *state().discountLimitSettings;
    const int precision = static_cast<int>(_storage.retailPrecision());
    QStringList ids;
    ids.push_back(productId);
    auto priceBases = _services.getPriceBases(ids);
    auto bases = co_await std::move(priceBases);
    if (!bases.contains(productId)) co_return DiscountAllowed{};
    auto basis = bases.value(productId);
    const auto* line = lineOf(state().order, productId);
    if (line && line->usedWholesalePrice.value_or(false)) basis.retailPrice = baseUnitPrice(*line);
    co_return DiscountLimitPolicy::checkItemDiscount(basis, precision, settings, valueKindOf(unit), value);
}

QCoro::Task<DiscountLimitDecision> SaleBloc::checkChequeDiscount(QString unit, double value) {
    if (!limitsEnforced()) co_return DiscountAllowed{};
    const auto settings = *state().discountLimitSettings;
    const int precision = static_cast<int>(_storage.retailPrecision());
    std::vector<SaleOrderItemEntity> considered;
    QStringList ids;
    for (const auto& line : state().order.items) {
        if (real(line.returnedMeasurementValue) != 0 || line.isGiftCard || real(line.measurementValue) <= 0) continue;
        considered.push_back(line);
        ids.push_back(line.productId.value_or(QString()));
    }
    auto priceBases = _services.getPriceBases(ids);
    auto bases = co_await std::move(priceBases);
    std::vector<DiscountLimitLine> lines;
    for (const auto& line : considered) {
        const QString id = line.productId.value_or(QString());
        if (!bases.contains(id)) continue;
        lines.push_back(DiscountLimitLine{bases.value(id), baseUnitPrice(line), real(line.measurementValue)});
    }
    co_return DiscountLimitPolicy::checkChequeDiscount(DiscountValueKind::percentage, lines, precision, settings,
                                                       valueKindOf(unit), value);
}

QCoro::Task<DiscountLimitDecision> SaleBloc::checkFreePrice(QString productId, double price) {
    const auto& settings = state().discountLimitSettings;
    if (!settings || !settings->freePriceLimit || limitsBypassed()) co_return DiscountAllowed{};
    const auto copy = *settings;
    const int precision = static_cast<int>(_storage.retailPrecision());
    QStringList ids;
    ids.push_back(productId);
    auto priceBases = _services.getPriceBases(ids);
    auto bases = co_await std::move(priceBases);
    if (!bases.contains(productId)) co_return DiscountAllowed{};
    co_return DiscountLimitPolicy::checkFreePrice(bases.value(productId), precision, copy, price);
}

QCoro::Task<> SaleBloc::onSetDiscount(SetDiscountEvent e, Emit emit) {
    QString unit = e.discountUnit;
    double value = e.discountValue.toDouble();
    const QString productId = e.productId;
    try {
        std::optional<DiscountLimitNotice> notice;
        const auto* found = lineOf(emit.state().order, productId);
        // Below zero a discount is a markup the receipt would show as a discount.
        if (DiscountLimitPolicy::isBelowZero(valueKindOf(unit), value, found ? baseUnitPrice(*found) : 0)) {
            QStringList names;
            if (found && found->product) names << found->product->name.value_or(QString());
            emit.effect(newNotice(DiscountLimitViolation::negativeDiscount, names));
            co_return;
        }
        if (found && unit == QLatin1String(kCurrency) && limitsEnforced() && found->usedWholesalePrice.value_or(false)) {
            const double b = baseUnitPrice(*found);
            if (value > 0 && value <= b) {
                value = b <= 0 ? 0 : (1 - value / b) * 100;
                unit = text(kPercentage);
            }
        }
        if (unit == QLatin1String(kPercentage) || unit == QLatin1String(kCurrency)) {
            auto discountCheck = checkItemDiscount(productId, unit, value);
            auto decision = co_await emit.guard(std::move(discountCheck));
            if (auto* rejected = std::get_if<DiscountRejected>(&decision)) {
                emit.effect(newNotice(rejected->violation, rejected->productNames));
                co_return;
            }
            if (auto* clamped = std::get_if<DiscountClamped>(&decision)) {
                notice = newNotice(DiscountLimitViolation::maxDiscountExceeded, clamped->productNames);
                if (unit == QLatin1String(kCurrency)) {
                    const auto* line = lineOf(emit.state().order, productId);
                    if (!line) {
                        emit.effect(*notice);
                        co_return;
                    }
                    const double b = baseUnitPrice(*line);
                    if (clamped->value < b) {
                        value = clamped->value;
                    } else {
                        double percent = b <= 0 ? 0 : (1 - value / b) * 100;
                        const double limit = emit.state().discountLimitSettings
                                                 ? emit.state().discountLimitSettings->productDiscountLimit
                                                 : 0;
                        if (limit > 0) percent = std::min(percent, limit);
                        value = std::max(0.0, percent);
                        unit = text(kPercentage);
                    }
                } else {
                    value = clamped->value;
                }
            }
        }
        if (emit.state().hasTotalDiscount) {
            SetTotalDiscountEvent reset{text(kPercentage), Num(0), false, ChequeDiscountTrigger::manual};
            auto receiptDiscountReset = setTotalDiscount(std::move(reset), emit);
            co_await std::move(receiptDiscountReset);
            const QString percentage = text(kPercentage);
            auto unitSaved = _storage.setDiscountUnit(percentage);
            co_await emit.guard(std::move(unitSaved));
        }
        auto discountWrite = _services.setDiscount(unit, value, orderId(), _availableAmounts, productId);
        auto written = co_await emit.guard(std::move(discountWrite));
        auto next = emit.state();
        next.order = mergeOrder(next.order, written);
        if (notice) emit.effect(*notice);
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        fail(emit, QStringLiteral("set discount"), &SaleState::orderActionStatus);
    }
}

QCoro::Task<> SaleBloc::setTotalDiscount(SetTotalDiscountEvent e, Emit emit) {
    const QString unit = e.discountUnit;
    double value = e.discountValue.toDouble();
    const bool present = unit == QLatin1String(kPercentage) ? value > 0 : value < discountBaseSum();
    try {
        if (unit == QLatin1String(kPercentage) && DiscountLimitPolicy::isBelowZero(DiscountValueKind::percentage, value, 0)) {
            auto next = emit.state();
            emit.effect(newNotice(DiscountLimitViolation::negativeDiscount, {}));
            next.totalDiscountSyncToken += 1;  // the field shows the discount in force again
            emit(next);
            co_return;
        }
        std::optional<DiscountLimitNotice> notice;
        bool raiseToken = false;
        if (present) {
            // A failed read of the price bases ends in the failure state below, like any other.
            auto discountCheck = checkChequeDiscount(unit, value);
            auto decision = co_await emit.guard(std::move(discountCheck));
            const bool refused = !std::holds_alternative<DiscountAllowed>(decision);
            if (e.trigger == ChequeDiscountTrigger::cartChanged && refused) {
                // A receipt discount that no longer fits the changed cart is dropped, not cut.
                SetTotalDiscountEvent reset{text(kPercentage), Num(0), false, ChequeDiscountTrigger::manual};
                auto receiptDiscountReset = setTotalDiscount(std::move(reset), emit);
                co_await std::move(receiptDiscountReset);
                emit.effect(newNotice(DiscountLimitViolation::chequeDiscountReset, {}));
                co_return;
            }
            if (auto* rejected = std::get_if<DiscountRejected>(&decision)) {
                auto next = emit.state();
                emit.effect(newNotice(rejected->violation, rejected->productNames));
                next.totalDiscountSyncToken += 1;
                emit(next);
                co_return;
            }
            if (auto* clamped = std::get_if<DiscountClamped>(&decision)) {
                value = clamped->value;
                notice = newNotice(DiscountLimitViolation::maxDiscountExceeded, clamped->productNames);
                raiseToken = true;
            }
        }
        const bool byHand = present || e.isUserEntered;
        auto discountWrite = _services.setTotalDiscount(unit, value, present, orderId(), _availableAmounts, byHand);
        auto written = co_await emit.guard(std::move(discountWrite));
        auto next = emit.state();
        next.order = mergeOrder(next.order, written);
        next.hasTotalDiscount = present;
        next.totalDiscount = present ? value : 0;
        next.totalDiscountType = byHand ? unit : QString();
        next.discountUnit = unit;
        if (raiseToken) next.totalDiscountSyncToken += 1;
        if (notice) emit.effect(*notice);
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        fail(emit, QStringLiteral("set total discount"), &SaleState::orderActionStatus);
    }
}

// ---- Cash-shift gate ------------------------------------------------------------------------

// The start of the sale, step by step; each step keeps its own status in the state (the gate
// shows them) and the next step is chosen from what the last one left there.
QCoro::Task<> SaleBloc::onStartSale(StartSaleEvent e, Emit emit) {
    if (e.joinCashboxId) {
        auto joining = joinThenSell(*e.joinCashboxId, emit);
        co_await std::move(joining);
        co_return;
    }
    auto user = onGetUserSelf(GetUserSelfEvent{e.getFromApi}, emit);
    co_await std::move(user);
    const SaleState loaded = emit.state();
    if (!loaded.financesEnabled) {
        // Without finances there is no shift to check: the sale opens its order if it has none.
        auto opening = openOrder(false, emit);
        co_await std::move(opening);
        co_return;
    }
    Log::i(QStringLiteral("[cashbox-gate] user loaded (%1)")
               .arg(loaded.getUserSelfStatus == RequestStatus::success ? QStringLiteral("success") : QStringLiteral("failure")));
    const bool offline = !settingsBool("internetConnection", true);
    if (offline) {
        // Offline the shift cannot be checked: the sale goes on with the shift last known.
        auto opening = openOrder(true, emit);
        co_await std::move(opening);
    }
    if (loaded.user.currentCashboxId.isEmpty()) co_return;
    auto fromStatus = startFromShiftStatus(offline, emit);
    co_await std::move(fromStatus);
}

QCoro::Task<> SaleBloc::startFromShiftStatus(bool orderOpened, Emit emit) {
    auto reading = onGetCashboxStatus(GetCashboxStatus{emit.state().user.currentCashboxId}, emit);
    co_await std::move(reading);
    const auto& status = emit.state().cashBoxStatus;
    if (!status || status->history.actionType != ActionType::open || !status->history.id) co_return;
    const QString historyId = *status->history.id;
    auto lookingUp = onGetHistoryDevice(GetHistoryDevice{historyId, _storage.deviceIdBack()}, emit);
    co_await std::move(lookingUp);
    const SaleState found = emit.state();
    if (found.hasClosingRequest || found.cashboxReconnectRequired) co_return;  // the shift page decides
    if (!found.historyDevice || found.historyDevice->isClosable.value_or(false)) {
        auto joining = joinThenSell(found.user.currentCashboxId, emit);
        co_await std::move(joining);
        co_return;
    }
    // One start opens one order: one opened offline above is the sale's.
    auto opening = openOrder(!orderOpened, emit);
    co_await std::move(opening);
}

QCoro::Task<> SaleBloc::joinThenSell(QString cashboxId, Emit emit) {
    auto joining = onJoinCashboxShift(JoinCashboxShift{std::move(cashboxId)}, emit);
    co_await std::move(joining);
    if (emit.state().joinCashboxShift != RequestStatus::success) co_return;
    auto opening = openOrder(true, emit);
    co_await std::move(opening);
}

QCoro::Task<> SaleBloc::openOrder(bool always, Emit emit) {
    const SaleState current = emit.state();
    if (current.createOrderStatus == RequestStatus::inProgress) co_return;
    if (current.order.orderId && !always) co_return;
    const auto shopId = current.user.currentShopId;
    add(GetCashBoxesEvent{shopId});
    auto creating = onCreateOrder(CreateOrderEvent{current.user.currentCashboxId, shopId, _storage.historyId()}, emit);
    co_await std::move(creating);
}

QCoro::Task<> SaleBloc::onGetUserSelf(GetUserSelfEvent e, Emit emit) {
    Log::i(QStringLiteral("[cashbox-gate] GetUserSelfEvent: getFromApi=%1 online=%2")
               .arg(e.getFromApi ? QStringLiteral("true") : QStringLiteral("false"),
                    settingsBool("internetConnection", true) ? QStringLiteral("true") : QStringLiteral("false")));
    auto closingRequested = [this] { return _settings.get(QStringLiteral("closingRequestedHistoryId")).has_value(); };
    auto userLoad = loadUser(_services, _storage, e.getFromApi);
    auto tracking = emit.track(
        &SaleState::getUserSelfStatus, std::move(userLoad),
        [&](SaleState& s, UserEntity user) {
            const bool online = settingsBool("internetConnection", true);
            // The status read comes next: the gate waits for it rather than showing the shift page.
            if (online && s.financesEnabled && !user.currentCashboxId.isEmpty()) s.getCashboxStatus = RequestStatus::inProgress;
            s.user = std::move(user);
            s.hasClosingRequest = closingRequested();
            s.isOnline = online;
            s.cashboxReconnectRequired = settingsBool("cashboxReconnectRequired", false);
        },
        [&](SaleState& s, const std::exception_ptr& error) {
            s.errorMessage = userText(error);
            s.hasClosingRequest = closingRequested();
            s.cashboxReconnectRequired = settingsBool("cashboxReconnectRequired", false);
        },
        QStringLiteral("SaleBloc: user"));
    const bool loaded = co_await std::move(tracking);
    if (!loaded) co_return;
    const UserEntity user = emit.state().user;
    add(GetCashboxIntegration{user.currentCashboxId});
    add(GetSalePaymentTypesEvent{user.currentCashboxId});
    add(GetCashBoxesEvent{user.currentShopId});
    if (e.getFromApi) {
        // Every stream delivers its value again, now filtered by the loaded user.
        cancelSubscriptions();
        watchLocalData();
    }
}

QCoro::Task<> SaleBloc::onGetCashboxStatus(GetCashboxStatus e, Emit emit) {
    auto statusRead = readShiftStatus(_services, _storage, e.cashboxId);
    auto tracking = emit.track(
        &SaleState::getCashboxStatus, std::move(statusRead),
        [this](SaleState& s, CashBoxStatusEntity status) {
            s.cashBoxStatus = std::move(status);
            s.isOnline = settingsBool("internetConnection", true);
        },
        [this](SaleState& s, const std::exception_ptr& error) {
            _errors.add(SaleControllerError{QStringLiteral("cashbox status"), error});
            s.isOnline = settingsBool("internetConnection", true);
            // A back office that does not answer cannot say the shift is closed: the sale goes on
            // offline with the status last known, as it does when the connection is known to be down.
            if (s.isOnline && backOfficeDidNotAnswer(error)) {
                Log::i(QStringLiteral("[cashbox-gate] GetCashboxStatus: the back office did not answer; selling offline"));
                s.isOnline = false;
            }
            if (s.isOnline) s.cashBoxStatus.reset();
        },
        QStringLiteral("SaleBloc: cashbox status"));
    co_await std::move(tracking);
}

QCoro::Task<> SaleBloc::onGetHistoryDevice(GetHistoryDevice e, Emit emit) {
    auto deviceLookup = _services.getCashboxHistory(e.deviceId, e.historyId);
    auto tracking = emit.track(
        &SaleState::getHistoryDevice, std::move(deviceLookup),
        [](SaleState& s, std::optional<HistoryDeviceEntity> device) {
            if (device) s.historyDevice = std::move(device);  // nothing found keeps the last record
        },
        [this](SaleState& s, const std::exception_ptr& error) { noteFailure(QStringLiteral("history device"), error, s); },
        QStringLiteral("SaleBloc: history device"));
    co_await std::move(tracking);
}

QCoro::Task<> SaleBloc::onJoinCashboxShift(JoinCashboxShift e, Emit emit) {
    auto next = emit.state();
    next.joinCashboxShift = RequestStatus::inProgress;
    emit(next);
    Log::i(QStringLiteral("[cashbox-gate] JoinCashboxShift: requested=\"%1\" bound=\"%2\" joining=\"%1\"")
               .arg(e.cashboxId, emit.state().user.currentCashboxId));
    auto fail = [&](const QString& message) {
        auto failed = emit.state();
        failed.joinCashboxShift = RequestStatus::failure;
        failed.errorMessage = message;
        emit(failed);
        emit.effect(SaleNotice{message.isEmpty() ? l10n(msgKey("CASHBOX_JOIN_FAILED")) : message, true, std::nullopt});
    };
    try {
        auto joinRequest = _services.joinOrExitCashboxShift(e.cashboxId, false);
        const QString correlationId = co_await emit.guard(std::move(joinRequest));
        auto joinAnswer = waitForJoinHistoryConfirmation(correlationId, emit);
        const auto confirmation = co_await std::move(joinAnswer);
        Log::i(QStringLiteral("[cashbox-gate] join confirmation: success=%1 message=%2")
                   .arg(confirmation.isSuccess ? QStringLiteral("true") : QStringLiteral("false"),
                        confirmation.errorMessage));
        if (!confirmation.isSuccess) {
            fail(confirmation.errorMessage);
            co_return;
        }
        auto statusRead = _services.getCashBoxStatus(e.cashboxId);
        auto status = co_await emit.guard(std::move(statusRead));
        if (status.history.actionType != ActionType::open || !status.history.id) {
            fail(l10n(msgKey("CASHBOX_OPEN_SHIFT_LOAD_FAILED")));
            co_return;
        }
        // The cashbox is bound before anything is stored: a join whose rebinding fails is no join.
        auto cashboxBinding = bindCurrentCashbox(e.cashboxId, emit);
        co_await std::move(cashboxBinding);
        auto historySaved = _storage.setHistoryId(*status.history.id);
        co_await emit.guard(std::move(historySaved));
        auto closingCleared = _storage.clearClosingRequestedHistoryId();
        co_await emit.guard(std::move(closingCleared));
        auto reconnectCleared = _storage.setCashboxReconnectRequired(false);
        co_await emit.guard(std::move(reconnectCleared));
        next = emit.state();
        next.joinCashboxShift = RequestStatus::success;
        next.user.currentCashboxId = e.cashboxId;
        next.cashBoxStatus = status;
        HistoryDeviceEntity device;
        device.isClosable = false;
        device.deviceId = _settings.getInt(QStringLiteral("deviceIdBack")).value_or(0);
        next.historyDevice = device;
        next.hasClosingRequest = false;
        next.cashboxReconnectRequired = false;
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        report(QStringLiteral("join cashbox shift"), std::current_exception());
        fail(userText(std::current_exception()));
    }
}

QCoro::Task<> SaleBloc::bindCurrentCashbox(QString cashboxId, Emit emit) {
    if (cashboxId.isEmpty()) co_return;
    if (cashboxId != emit.state().user.currentCashboxId) {
        try {
            auto rebinding = _services.changeCashBox(cashboxId);
            co_await emit.guard(std::move(rebinding));
            Log::i(QStringLiteral("[cashbox-gate] current cashbox rebound on the backend: cashboxId=\"%1\"").arg(cashboxId));
        } catch (...) {
            stopIfEnded(emit);
            Log::w(QStringLiteral("[cashbox-gate] backend rebind of the current cashbox failed: ") +
                   userText(std::current_exception()));
            throw;
        }
    }
    auto cashboxSaved = _services.saveCurrentCashboxId(cashboxId);
    co_await emit.guard(std::move(cashboxSaved));
    Log::i(QStringLiteral("[cashbox-gate] current cashbox saved to the local user record: cashboxId=\"%1\"").arg(cashboxId));
}

JoinConfirmation SaleBloc::joinConfirmationFromSocketPayload(const Json& message) {
    const auto code = message.find("status_code");
    if (code != message.end() && code->is_number() && code->get<double>() == 200) return {QString(), true};
    const auto error = message.find("error");
    return {websocketErrorMessage(error != message.end() ? *error : Json()), false};
}

QString SaleBloc::websocketErrorMessage(const Json& error) {
    if (error.is_object()) {
        const auto message = error.find("message");
        if (message != error.end() && !message->is_null())
            return message->is_string() ? QString::fromStdString(message->get<std::string>())
                                        : QString::fromStdString(message->dump());
    }
    if (error.is_null()) return l10n(msgKey("CASHBOX_JOIN_FAILED"));
    return error.is_string() ? QString::fromStdString(error.get<std::string>()) : QString::fromStdString(error.dump());
}

QCoro::Task<JoinConfirmation> SaleBloc::waitForJoinHistoryConfirmation(QString correlationId, Emit emit) {
    auto fromCache = [](const WebsocketData& data) {
        if (data.statusCode == StatusCode::success) return JoinConfirmation{QString(), true};
        return JoinConfirmation{websocketErrorMessage(data.error), false};
    };
    if (auto early = _earlyAnswers->take(correlationId)) co_return fromCache(*early);

    Completer<JoinConfirmation> done;
    _awaitedAnswers.insert(correlationId, text(kJoinHistory));
    Subscription listening = _websocketMessages.listen([this, done, correlationId](const Json& message) {
        if (correlationIdText(message) != correlationId) return;
        if (_awaitedAnswers.value(correlationId) != QLatin1String(kJoinHistory)) return;
        Log::d(QStringLiteral("listened websocket: sale_bloc join_history"));
        done.complete(joinConfirmationFromSocketPayload(message));
    });
    auto timer = _timers.singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(kJoinAnswerWait), [done] {
        done.complete(JoinConfirmation{l10n(msgKey("CASHBOX_JOIN_FAILED")), false});
    });
    // An answer that came in while the wait was being set up.
    if (auto early = _earlyAnswers->take(correlationId)) done.complete(fromCache(*early));

    struct Cleanup {
        SaleBloc* self;
        QString id;
        Subscription& listening;
        std::unique_ptr<Timer>& timer;
        ~Cleanup() {
            listening.cancel();
            if (timer) timer->stop();
            self->_earlyAnswers->remove(id);
            self->_awaitedAnswers.remove(id);
        }
    } cleanup{this, correlationId, listening, timer};
    auto confirmed = withCancellation(done.future(), emit.token());
    co_return co_await emit.guard(std::move(confirmed));
}

QCoro::Task<> SaleBloc::onExitCashboxShift(ExitCashboxShift e, Emit emit) {
    auto leaving = leaveShift(_services, _storage, e.cashboxId, e.historyId);
    auto tracking = emit.track(
        &SaleState::exitCashboxShift, std::move(leaving),
        [this](SaleState& s) { s.hasClosingRequest = _settings.get(QStringLiteral("closingRequestedHistoryId")).has_value(); },
        [this](SaleState& s, const std::exception_ptr& error) { noteFailure(QStringLiteral("exit cashbox shift"), error, s); },
        QStringLiteral("SaleBloc: exit cashbox shift"));
    co_await std::move(tracking);
}

QCoro::Task<> SaleBloc::onGetCashBoxes(GetCashBoxesEvent e, Emit emit) {
    try {
        QStringList shopIds;
        for (const auto& shop : emit.state().user.shops) shopIds.push_back(shop.id.value_or(QString()));
        const QString shop = e.shopId.value_or(QString());
        auto cashboxesRead = _services.getCashBoxes(shopIds, shop);
        auto boxes = co_await emit.guard(std::move(cashboxesRead));
        auto next = emit.state();
        next.cashBoxes = boxes;
        auto current = std::find_if(boxes.begin(), boxes.end(),
                                    [&](const CashboxEntity& c) { return c.id == next.user.currentCashboxId; });
        next.cashboxHasEpos = current != boxes.end() && real(current->ePos) == 1;
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        report(QStringLiteral("cashboxes"), std::current_exception());
    }
}

// ---- Payment types --------------------------------------------------------------------------

std::optional<PaymentTypeEntity> SaleBloc::resolveCashPaymentType(const std::vector<PaymentTypeEntity>& types) {
    auto eligible = [](const PaymentTypeEntity& t) {
        const QString id = t.paymentTypeId.value_or(QString());
        return id != QLatin1String(kExcludedPaymentTypeA) && id != QLatin1String(kExcludedPaymentTypeB) &&
               !t.dontShowInMakePayment.value_or(false) && t.isActive.value_or(false);
    };
    for (const auto& t : types)
        if (eligible(t) && t.paymentTypeId == text(kSystemCashPaymentType)) return t;
    for (const auto& t : types)
        if (eligible(t) && t.isCashPaymentType.value_or(false)) return t;
    return std::nullopt;
}

QCoro::Task<> SaleBloc::onGetSalePaymentTypes(GetSalePaymentTypesEvent e, Emit emit) {
    // A newer request supersedes this one (restartable): only the latest may set the type.
    if (_paymentTypesCashboxId != e.cashboxId) {
        _paymentTypesCashboxId = e.cashboxId;
        auto next = emit.state();
        next.cashPaymentType.reset();
        emit(next);
    }
    try {
        auto paymentTypesRead = _services.getCompanyPaymentTypes(e.cashboxId);
        auto types = co_await emit.guard(std::move(paymentTypesRead));
        auto next = emit.state();
        next.cashPaymentType = resolveCashPaymentType(types);
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        report(QStringLiteral("payment types"), std::current_exception());
        auto next = emit.state();
        next.cashPaymentType.reset();
        emit(next);
    }
}

QCoro::Task<> SaleBloc::onPrefetchMarvoPayShops(Emit emit) {
    try {
        auto shopsPrefetch = _services.prefetchMarvoPayShops();
        co_await emit.guard(std::move(shopsPrefetch));
    } catch (...) {
        stopIfEnded(emit);
        report(QStringLiteral("payment service shops"), std::current_exception());
    }
}

// ---- Sellers, customer, clearing ------------------------------------------------------------

QCoro::Task<> SaleBloc::onChangeSeller(ChangeSellerEvent e, Emit emit) {
    try {
        auto sellerWrite = _services.changeSeller(e.newSellerId, e.oldSellerId, orderId(), _availableAmounts);
        auto written = co_await emit.guard(std::move(sellerWrite));
        auto next = emit.state();
        next.order = mergeOrder(next.order, written);
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        fail(emit, QStringLiteral("change seller"), &SaleState::orderActionStatus);
    }
}

QCoro::Task<> SaleBloc::onSetCustomer(SetCustomerEvent e, Emit emit) {
    const QString customerId = e.customer.id.value_or(QString());
    const QString order = orderId();
    try {
        auto customerWrite = _services.setCustomer(customerId, order, _availableAmounts);
        auto written = co_await emit.guard(std::move(customerWrite));
        auto next = emit.state();
        next.order = mergeOrder(next.order, written);
        next.order.customerId = e.customer.id;
        next.customer = e.customer;
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        actionFailed(emit, emit.state(), userText(std::current_exception()));
    }
}

QCoro::Task<> SaleBloc::onRemoveCustomer(Emit emit) {
    try {
        auto customerRemoval = _services.removeCustomer(orderId(), _availableAmounts);
        auto written = co_await emit.guard(std::move(customerRemoval));
        auto next = emit.state();
        next.order = mergeOrder(next.order, written);
        next.order.customerId.reset();
        next.customer = CustomerEntity{};
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        actionFailed(emit, emit.state(), userText(std::current_exception()));
    }
}

QCoro::Task<> SaleBloc::onGetCustomer(GetCustomerEvent e, Emit emit) {
    try {
        auto customerRead = _services.getCustomer(e.customerId);
        auto customer = co_await emit.guard(std::move(customerRead));
        auto next = emit.state();
        next.customer = customer;
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        report(QStringLiteral("get customer"), std::current_exception());
    }
}

QCoro::Task<> SaleBloc::onGetCustomerDebt(GetCustomerDebtEvent e, Emit emit) {
    try {
        const QString customerId = e.customerId.value_or(QString());
        auto debtRead = _services.getClientDebt(customerId);
        auto debt = co_await emit.guard(std::move(debtRead));
        auto next = emit.state();
        next.customerDebt = debt;
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        report(QStringLiteral("get customer debt"), std::current_exception());
        auto next = emit.state();
        next.customerDebt = CustomerDebtEntity{};
        emit(next);
    }
}

QCoro::Task<> SaleBloc::onClearItems(ClearItemsEvent e, Emit emit) {
    try {
        const QString order = e.orderId.value_or(QString());
        auto itemsClearing = _services.clearItems(order);
        auto written = co_await emit.guard(std::move(itemsClearing));
        auto next = emit.state();
        next.order = mergeOrder(next.order, written);
        next.order.items.clear();
        next.sellers.clear();
        next.selectedSeller = UserEntity{};
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        actionFailed(emit, emit.state(), userText(std::current_exception()));
    }
}

void SaleBloc::onClearState(const Emit& emit) {
    _returnableDebtAmount = 0;
    const auto& current = emit.state();
    SaleState next;
    next.getUserSelfStatus = current.getUserSelfStatus;
    next.user = current.user;
    next.shop = current.shop;
    next.loyaltyProgram = current.loyaltyProgram;
    next.cheques = current.cheques;
    next.cashBoxes = current.cashBoxes;
    next.users = current.users;
    next.permissions = current.permissions;
    next.financesEnabled = current.financesEnabled;
    next.wholesaleSwitch = settingsBool("wholesale", false);
    next.userId = _settings.get(QStringLiteral("userId")).value_or(QString());
    next.cashBoxStatus = current.cashBoxStatus;
    next.historyDevice = current.historyDevice;
    next.cashboxHasEpos = current.cashboxHasEpos;
    next.cashPaymentType = current.cashPaymentType;
    next.discountUnit = current.discountUnit;
    next.allowNegativeBalance = current.allowNegativeBalance;
    next.gs1Enabled = current.gs1Enabled;
    next.multipleBarcodesEnabled = current.multipleBarcodesEnabled;
    next.discountLimitSettings = current.discountLimitSettings;
    next.totalDiscountSyncToken = current.totalDiscountSyncToken;
    next.eposEnabled = current.eposEnabled;
    next.hasClosingRequest = current.hasClosingRequest;
    next.isOnline = current.isOnline;
    next.cashboxReconnectRequired = current.cashboxReconnectRequired;
    emit(next);
}

// ---- Returns and postponing -----------------------------------------------------------------

double SaleBloc::calculateTotalPriceReturnItems(const std::vector<SaleOrderItemEntity>& lines) {
    double sum = 0;
    for (const auto& line : lines) sum += real(line.totalPrice);
    return -sum;
}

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

bool SaleBloc::canExchangeReturnItems(const std::vector<SaleOrderItemEntity>& lines, const OrderEntity& parent) {
    if (_services.isFullyPaidByMarvoPay(parent)) return false;
    if (!state().cashboxHasEpos) return true;
    for (const auto& line : lines) {
        if (!line.product || !line.product->customFields) continue;
        for (const auto& field : *line.product->customFields) {
            const QString name = field.customFieldSystemName.value_or(QString());
            if ((name == u"CLASS_CODE" || name == u"PACKAGE_CODE_OFD") && field.customFieldValue.value_or(QString()) != u"")
                return false;
            if ((name == u"CLASS_CODE" || name == u"PACKAGE_CODE_OFD") && !field.customFieldValue) return false;
        }
    }
    return true;
}

QCoro::Task<> SaleBloc::onReturnOrder(ReturnOrderEvent e, Emit emit) {
    const QString parentId = e.order.id.value_or(QString());
    try {
        auto debtRead = _services.getReturnedDebtAmount(parentId);
        const double returned = co_await emit.guard(std::move(debtRead));
        const double debt = e.order.debt ? real(e.order.debt->amount) : 0;
        _returnableDebtAmount = std::max(0.0, debt - returned);
        std::vector<SaleOrderItemEntity> lines;
        SaleOrderEntity order = emit.state().order;
        if (_isGrocerySale) {
            std::vector<OrderItemEntity> copies;
            for (auto line : e.returnItems) {
                const auto codes = e.labels.find(line.productId.value_or(QString()));
                const double chosen = real(line.measurementValue);
                line.measurementValue = Num(0);
                if (codes != e.labels.end() && !codes->second.empty()) {
                    const double count = static_cast<double>(codes->second.size());
                    const double per = real(line.totalPrice) / (line.measurementValue && chosen != 0 ? chosen : 1.0);
                    line.returnedMeasurementValue = Num(count);
                    line.totalPrice = Num(per * count);
                    line.markingCodes = codes->second;
                } else {
                    line.returnedMeasurementValue = Num(chosen);
                }
                copies.push_back(line);
            }
            // The copies keep the sold lines' ids: each goes no higher than what was chosen for it.
            for (const auto& chosen : e.returnItems)
                _availableAmounts.insert(returnLineKey(chosen), Num(real(chosen.measurementValue)));
            lines = mapOrderItemToEntity(copies, _availableAmounts, true);
            order.orderNumber = e.order.orderNumber;
            order.orderType = QStringLiteral("RETURN");
        } else {
            auto returnWrite = _services.returnOrder(e.cashBoxId, e.returnItems, e.labels, parentId, e.shopId);
            auto written = co_await emit.guard(std::move(returnWrite));
            // Each written line goes no higher than what was chosen for its sold line: two lines of
            // one product were sold apart and go back apart.
            for (std::size_t i = 0; i < e.returnItems.size(); ++i) {
                const QString key = i < written.lineIds.size() && !written.lineIds[i].isEmpty()
                                        ? written.lineIds[i]
                                        : returnLineKey(e.returnItems[i]);
                _availableAmounts.insert(key, Num(real(e.returnItems[i].measurementValue)));
            }
            lines = mapOrderItemToEntity(written.lines, _availableAmounts, true);
            order.orderId = written.orderId;
            order.orderNumber = written.orderNumber;
            order.orderType = written.orderType;
        }
        order.totalPrice = Num(calculateTotalPriceReturnItems(lines));
        auto next = emit.state();
        next.order = order;
        next.returnOrder = e.order;
        next.returnItems = lines;
        next.sellers.clear();
        next.selectedSeller = UserEntity{};
        if (e.order.eposInfo) next.eposInfo = e.order.eposInfo;
        next.canExchange = canExchangeReturnItems(lines, e.order);
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        report(QStringLiteral("return order"), std::current_exception());
        _returnableDebtAmount = 0;
        auto next = emit.state();
        next.order.totalPrice = Num(0);
        next.customer = CustomerEntity{};
        next.returnOrder = OrderEntity{};
        next.returnItems.clear();
        actionFailed(emit, std::move(next), userText(std::current_exception()));
    }
}

QCoro::Task<> SaleBloc::onPutReturnItem(PutReturnItemEvent e, Emit emit) {
    if (_services.isFullyPaidByMarvoPay(emit.state().returnOrder)) {
        actionFailed(emit, emit.state(), l10n(msgKey("MARVO_PAY_REFUND_FULL_ONLY")));
        co_return;
    }
    try {
        auto returnLineWrite = _services.putReturnItem(orderId(), e.lineId, e.amount.toDouble());
        auto changed = co_await emit.guard(std::move(returnLineWrite));
        auto lines = mapOrderItemToEntity(changed.lines, _availableAmounts, true);
        std::erase_if(lines, [](const SaleOrderItemEntity& l) { return real(l.returnedMeasurementValue) <= 0; });
        auto next = emit.state();
        next.order.totalPrice = Num(changed.totalPrice.value_or(calculateTotalPriceReturnItems(lines)));
        next.returnItems = lines;
        emit(next);
    } catch (...) {
        stopIfEnded(emit);
        Log::e(QStringLiteral("put return item error"), LogError(std::current_exception()));
        actionFailed(emit, emit.state(), QStringLiteral("put return item error: ") + userText(std::current_exception()));
    }
}

QCoro::Task<> SaleBloc::onCreatePostpone(CreatePostponeEvent e, Emit emit) {
    auto parking = _services.createPostpone(e.comment, orderId(), e.time);
    auto tracking = emit.track(
        &SaleState::createPostponeStatus, std::move(parking), {},
        [](SaleState& s, const std::exception_ptr& error) { s.errorMessage = userText(error); },
        QStringLiteral("SaleBloc: postpone"));
    const bool parked = co_await std::move(tracking);
    if (!parked) co_return;
    const SaleState next = emit.state();
    // Parked: the cashier is told, and the next sale starts on a fresh order.
    _services.sendAnalytics(QStringLiteral("new_sale_postponed"));
    const QString number = next.order.orderNumber.value_or(QString());
    emit.effect(SaleNotice{Localization::text(QStringLiteral("NEW_SALE_POSTPONE_CREATED"), {{QStringLiteral("number"), number}}),
                           false, 500});
    emit.effect(PostponeCreated{next.order.orderId.value_or(QString()), number});
    onClearState(emit);
    auto restart = onStartSale(StartSaleEvent{false, std::nullopt}, emit);
    co_await std::move(restart);
}

QCoro::Task<> SaleBloc::onSetPostponeOrder(SetPostponeOrder e, Emit emit) {
    _services.sendAnalytics(e.isPostpone ? QStringLiteral("new_sale_postpone_restored")
                                         : QStringLiteral("new_sale_draft_restored"));
    auto next = withStoredOrder(emit.state(), e.order, e.customer);
    next.isOrderPostpone = e.isPostpone;
    emit(next);
    co_return;
}

SaleState SaleBloc::withStoredOrder(SaleState current, const OrderEntity& stored,
                                    const std::optional<CustomerEntity>& customer) const {
    SaleOrderEntity order;
    order.orderId = stored.id;
    order.orderNumber = stored.orderNumber;
    order.orderType = stored.orderType;
    if (customer) order.customerId = customer->id;
    if (const auto& detail = stored.orderDetail) {
        order.totalPrice = detail->totalPrice;
        order.comment = detail->comment;
        order.promoCodes = detail->promoCodes;
        if (detail->orderItems) order.items = mapOrderItemToEntity(*detail->orderItems, _availableAmounts, false);
    }
    std::vector<SaleSellerColour> sellers;
    for (const auto& line : order.items) {
        UserEntity seller;
        if (line.seller) {
            seller.id = line.seller->id;
            seller.name = line.seller->name;
            seller.firstName = line.seller->firstName;
            seller.lastName = line.seller->lastName;
        }
        if (!seller.id || *seller.id == current.userId) continue;
        if (std::any_of(sellers.begin(), sellers.end(), [&](const SaleSellerColour& s) { return s.user == seller; }))
            continue;
        qint64 colour = 0;
        for (std::size_t i = 0; i < current.users.size(); ++i) {
            if (current.users[i].id == seller.id) {
                colour = static_cast<qint64>(i) % kSellerColourCount;
                break;
            }
        }
        sellers.push_back({seller, colour});
    }
    current.order = order;
    if (customer) current.customer = *customer;
    current.sellers = sellers;
    current.hasTotalDiscount = false;
    current.totalDiscount = 0;
    current.totalDiscountType.clear();
    return current;
}

// ---- Settings and reference data ------------------------------------------------------------

QCoro::Task<> SaleBloc::onSetShop(SetShopEvent e, Emit emit) {
    const QString name = e.shop.name.value_or(QString());
    auto shopNameSaved = _storage.setCurrentShopName(name);
    co_await emit.guard(std::move(shopNameSaved));
    auto next = emit.state();
    next.shop = e.shop;
    emit(next);
}

void SaleBloc::onSetCompany(const SetCompanyEvent& e, const Emit& emit) {
    const bool enabled = e.company.financesEnabled;
    const bool switchedOn = !emit.state().financesEnabled && enabled;
    auto next = emit.state();
    next.financesEnabled = enabled;
    emit(next);
    // The shift now matters: the start of the sale runs again with the user from the server.
    if (switchedOn) add(StartSaleEvent{true, std::nullopt});
}

void SaleBloc::onSetDiscountLimitSettings(const SetDiscountLimitSettingsEvent& e, const Emit& emit) {
    const bool changed = e.settings != emit.state().discountLimitSettings;
    auto next = emit.state();
    next.discountLimitSettings = e.settings;
    emit(next);
    if (changed && e.settings && emit.state().hasTotalDiscount) {
        add(SetTotalDiscountEvent{emit.state().totalDiscountType, Num(emit.state().totalDiscount), true,
                                  ChequeDiscountTrigger::cartChanged});
    }
}

// ---- Promo codes and gift cards -------------------------------------------------------------

QCoro::Task<> SaleBloc::onPromoCode(QString code, bool adding, Emit emit) {
    const auto status = adding ? &SaleState::addPromoCodeStatus : &SaleState::deletePromoCodeStatus;
    auto promoWrite = adding ? _services.addPromoCode(orderId(), code, _availableAmounts)
                             : _services.deletePromoCode(orderId(), code, _availableAmounts);
    const QString where = adding ? QStringLiteral("add promo code") : QStringLiteral("delete promo code");
    auto tracking = emit.track(
        status, std::move(promoWrite),
        [](SaleState& s, const SaleOrderEntity& answer) {
            s.order.items = answer.items;
            s.order.promoCodes = answer.promoCodes;
        },
        [this, where](SaleState& s, const std::exception_ptr& error) { noteFailure(where, error, s); },
        QStringLiteral("SaleBloc: ") + where);
    co_await std::move(tracking);
}

QCoro::Task<> SaleBloc::onSearchGiftCard(SearchGiftCardEvent e, Emit emit) {
    auto next = emit.state();
    next.orderActionStatus = RequestStatus::inProgress;
    emit(next);
    try {
        auto giftCardSearch = _services.searchGiftCard(e.code);
        auto card = co_await emit.guard(std::move(giftCardSearch));
        add(AddGiftCardEvent{card});
    } catch (...) {
        stopIfEnded(emit);
        fail(emit, QStringLiteral("search gift card"), &SaleState::orderActionStatus);
    }
}

QCoro::Task<> SaleBloc::onRemoveGiftCard(RemoveGiftCardEvent e, Emit emit) {
    auto next = emit.state();
    next.orderActionStatus = RequestStatus::inProgress;
    emit(next);
    try {
        bool ok = false;
        const qint64 id = e.id.toLongLong(&ok);
        auto giftCardRemoval = _services.removeGiftCard(ok ? id : 0);
        const QString correlationId = co_await emit.guard(std::move(giftCardRemoval));
        _awaitedAnswers.insert(correlationId, text(kRemoveGiftCard));
    } catch (...) {
        stopIfEnded(emit);
        fail(emit, QStringLiteral("remove gift card"), &SaleState::orderActionStatus);
    }
}

}  // namespace marvo

