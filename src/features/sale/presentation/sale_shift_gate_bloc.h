#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/sale/presentation/sale_controller_records.h"
#include "features/sale/presentation/sale_effect.h"
#include "features/sale/presentation/sale_events_cart.h"
#include "features/sale/presentation/sale_events_shift.h"
#include "features/sale/presentation/sale_shared.h"
#include "features/till/public/till_shift.h"
#include "shared/domain/cashbox_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo {

class KeyValueStore;
class LocalStorage;
class TillShift;
class TimerSource;

// What the shift gate reads of the cart: the company's finances flag (no shift without it) and
// the order the sale is on, with whether one is being made.
struct SaleGateFacts {
    bool financesEnabled = false;
    QString orderId;
    bool creatingOrder = false;
};

// The signed-in user as a load left it; `fromApi`: read from the server, so every local stream
// is to be read again for that user.
struct SaleUserLoaded {
    UserEntity user;
    bool fromApi = false;
};

// What the cash-shift gate of the sale shows: each step's progress, the signed-in user with its
// bound cashbox, the shift's status and this device's place in it, the leave's progress, the
// shop's cashboxes, and the text of the last failure.
struct SaleShiftGateState {
    RequestStatus getUserSelfStatus = RequestStatus::inProgress;
    RequestStatus getCashboxStatus = RequestStatus::initial;
    RequestStatus getHistoryDevice = RequestStatus::initial;
    RequestStatus joinCashboxShift = RequestStatus::initial;
    RequestStatus exitCashboxShift = RequestStatus::initial;
    UserEntity user;
    std::vector<CashboxEntity> cashBoxes;
    std::optional<CashBoxStatusEntity> cashBoxStatus;
    std::optional<HistoryDeviceEntity> historyDevice;
    bool cashboxHasEpos = false;
    bool hasClosingRequest = false;
    bool isOnline = true;
    bool cashboxReconnectRequired = false;
    QString errorMessage;

    bool operator==(const SaleShiftGateState&) const = default;
};
template <>
struct Fields<SaleShiftGateState> {
    using T = SaleShiftGateState;
    static constexpr auto name = "SaleShiftGateState";
    static constexpr auto fields = entries(
        field("getUserSelfStatus", &T::getUserSelfStatus),
        field("getCashboxStatus", &T::getCashboxStatus),
        field("getHistoryDevice", &T::getHistoryDevice),
        field("joinCashboxShift", &T::joinCashboxShift),
        field("exitCashboxShift", &T::exitCashboxShift),
        field("user", &T::user),
        field("cashBoxes", &T::cashBoxes),
        field("cashBoxStatus", &T::cashBoxStatus),
        field("historyDevice", &T::historyDevice),
        field("cashboxHasEpos", &T::cashboxHasEpos),
        field("hasClosingRequest", &T::hasClosingRequest),
        field("isOnline", &T::isOnline),
        field("cashboxReconnectRequired", &T::cashboxReconnectRequired),
        field("errorMessage", &T::errorMessage)
    );
};

// The cash-shift gate of a sale: the signed-in user, the cashbox's shift, this device's place in
// it, the join when it has none, the leave, and the shop's cashboxes. It reads the cart's facts
// when it decides (`Inputs::cart`) and holds no pointer into the cart; the user it loads goes out
// on usersLoaded(), its state on stream(), both of which the cart folds. The start of a sale
// (`start`) is the cart's step: it runs the gate's steps one after another and calls the cart's
// order opening it is given when the gate lets the sale open its order.
class SaleShiftGateBloc : public Bloc<SaleShiftGateState, SaleEffect> {
public:
    struct Inputs {
        TillShift& shift;
        LocalStorage& storage;
        KeyValueStore& settings;
        std::function<SaleGateFacts()> cart;
        TimerSource* timers = nullptr;  // the process's timers when absent
    };
    // The cart's order opening, as the gate asks for it.
    using OpenOrder = std::function<QCoro::Task<>(CreateOrderEvent)>;

    explicit SaleShiftGateBloc(Inputs inputs);
    ~SaleShiftGateBloc() override;

    // The start of the sale, step by step (with a cashbox to join, from the join); the order is
    // opened through `openOrder`. Ends quietly once the gate is closed.
    QCoro::Task<> start(StartSaleEvent event, OpenOrder openOrder);

    [[nodiscard]] Stream<SaleUserLoaded> usersLoaded() const { return _usersLoaded; }
    [[nodiscard]] Stream<SaleControllerError> errors() const { return _errors; }
    // Handlers and starts running and not yet finished.
    [[nodiscard]] int runningHandlers() const { return *_running; }
    // Whether the gate is still there, for those who hold a start of it.
    [[nodiscard]] std::weak_ptr<const bool> alive() const { return _alive; }

private:
    using Emit = Emitter<SaleShiftGateState, SaleEffect>;

    template <typename E, typename F>
    void handle(F handler, EventMode mode = EventMode::concurrent);

    QCoro::Task<> startFromShiftStatus(bool orderOpened, OpenOrder openOrder, Emit emit);
    QCoro::Task<> joinThenSell(QString cashboxId, OpenOrder openOrder, Emit emit);
    // Opens the order to sell on; `always` also when the sale has one.
    QCoro::Task<> openOrder(bool always, const OpenOrder& open, Emit emit);

    QCoro::Task<> getUserSelf(GetUserSelfEvent event, Emit emit);
    QCoro::Task<> getCashboxStatus(GetCashboxStatus event, Emit emit);
    QCoro::Task<> getHistoryDevice(GetHistoryDevice event, Emit emit);
    QCoro::Task<> joinCashboxShift(JoinCashboxShift event, Emit emit);
    QCoro::Task<> exitCashboxShift(ExitCashboxShift event, Emit emit);
    QCoro::Task<> getCashBoxes(GetCashBoxesEvent event, Emit emit);

    QCoro::Task<> bindCurrentCashbox(QString cashboxId, Emit emit);
    // The join's steps after the request (its confirmation, the shift's status, what is stored);
    // a refused join is told at once, anything that failed is thrown.
    QCoro::Task<> joinSteps(JoinCashboxShift event, Emit emit);
    void joinFailed(const Emit& emit, const QString& message);
    QCoro::Task<> readCashBoxes(GetCashBoxesEvent event, Emit emit);

    [[nodiscard]] bool settingsBool(const char* key, bool fallback) const;
    [[nodiscard]] bool closingRequested() const;
    void report(const QString& where, std::exception_ptr error);
    void noteFailure(const QString& where, const std::exception_ptr& error, SaleShiftGateState& next);

    TillShift& _shift;
    LocalStorage& _storage;
    KeyValueStore& _settings;
    std::function<SaleGateFacts()> _cart;
    Stream<SaleUserLoaded> _usersLoaded;
    Stream<SaleControllerError> _errors;
    std::shared_ptr<int> _running = std::make_shared<int>(0);
    std::shared_ptr<const bool> _alive = std::make_shared<const bool>(true);
};

}  // namespace marvo
