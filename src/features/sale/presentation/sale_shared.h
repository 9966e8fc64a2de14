#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <utility>

#include "core/async/stream.h"
#include "core/presentation/cubit.h"
#include "core/utils/num.h"
#include "features/sale/presentation/sale_effect.h"
#include "features/sale/presentation/sale_state.h"

namespace marvo {

class KeyValueStore;
class LocalStorage;
class SaleBloc;
class TillLookups;
class TillOrders;
class TillReferences;
class TillShift;
class TimerSource;

using SaleEmit = Emitter<SaleState, SaleEffect>;

// A failure the controller reports besides the state (its error output): logged, and offered to
// whoever watches the controller (the application's state observer, tests).
struct SaleControllerError {
    QString where;
    std::exception_ptr error;
};

// What the parts of the cart's controller share. `SaleBloc` owns the cart's state and hands each
// event to the part of its concern (the cart with its discounts, the reference data). Those parts
// emit through the handler's emitter and send a follow-up step as an event of its own (`send`),
// so that the step runs in the mode its event is registered with. Its static helpers serve the
// sale's other controllers that change the cart's state too.
class SaleShared {
public:
    struct Ports {
        TillLookups& lookups;
        TillOrders& orders;
        TillReferences& references;
        TillShift& shift;
        LocalStorage& storage;
        KeyValueStore& settings;
        TimerSource& timers;
        bool isGrocerySale = false;
    };
    static constexpr qint64 kSellerColourCount = 4;

    SaleShared(SaleBloc& screen, Ports ports) : _screen(screen), _ports(ports) {}
    SaleShared(const SaleShared&) = delete;
    SaleShared& operator=(const SaleShared&) = delete;

    [[nodiscard]] SaleBloc& screen() const { return _screen; }
    // Defined after SaleBloc (sale_bloc.h).
    template <typename E>
    void send(E event);
    // The screen's current state.
    [[nodiscard]] const SaleState& state() const;

    [[nodiscard]] TillLookups& lookups() const { return _ports.lookups; }
    [[nodiscard]] TillOrders& orders() const { return _ports.orders; }
    [[nodiscard]] TillReferences& references() const { return _ports.references; }
    [[nodiscard]] TillShift& shift() const { return _ports.shift; }
    [[nodiscard]] LocalStorage& storage() const { return _ports.storage; }
    [[nodiscard]] KeyValueStore& settings() const { return _ports.settings; }
    [[nodiscard]] TimerSource& timers() const { return _ports.timers; }
    [[nodiscard]] bool isGrocerySale() const { return _ports.isGrocerySale; }

    [[nodiscard]] QString orderId() const;
    [[nodiscard]] QString shopId() const;
    [[nodiscard]] bool settingsBool(const char* key, bool fallback) const;

    // Logged and offered on the error output.
    void report(const QString& where, std::exception_ptr error);
    // Offered on the error output only (the step logs it itself).
    void offerError(const QString& where, const std::exception_ptr& error) { _errors.add(SaleControllerError{where, error}); }
    // A tracked step failed: offered on the error output, its text shown.
    void noteFailure(const QString& where, const std::exception_ptr& error, SaleState& next);
    // Reports `error`, marks `status` failed and shows the error's text.
    void fail(const SaleEmit& emit, const QString& where, RequestStatus SaleState::*status, const std::exception_ptr& error);
    // A cart action failed: the state says so and the cashier reads `message` once.
    static void actionFailed(const SaleEmit& emit, SaleState next, const QString& message);
    // Every notice is numbered, so the same one twice in a row reaches the page twice.
    DiscountLimitNotice newNotice(DiscountLimitViolation violation, const QStringList& names);
    [[nodiscard]] static SaleOrderEntity mergeOrder(SaleOrderEntity base, const SaleOrderEntity& written);
    // `current` with the stored order in the cart: its lines (each taking no more than `amounts`
    // lets it), customer and sellers.
    [[nodiscard]] static SaleState withStoredOrder(SaleState current, const OrderEntity& stored,
                                                   const std::optional<CustomerEntity>& customer,
                                                   const QHash<QString, Num>& amounts);
    [[nodiscard]] SaleState withStoredOrder(SaleState current, const OrderEntity& stored,
                                            const std::optional<CustomerEntity>& customer) const {
        return withStoredOrder(std::move(current), stored, customer, _availableAmounts);
    }
    // The state a new sale starts from: what the session and the shift gate know stays (the gate's
    // statuses start over).
    void clearState(const SaleEmit& emit);
    // The open order the screen leaves for another, when it may still be empty: the till's next
    // receipt removes it if it is, and takes its number. The quick sale keeps its own.
    static void releaseLeftOrder(TillOrders& orders, bool isGrocerySale, const SaleOrderEntity& order);
    void releaseLeftOrder(const SaleOrderEntity& order) const { releaseLeftOrder(_ports.orders, _ports.isGrocerySale, order); }

    [[nodiscard]] Stream<SaleControllerError> errors() const { return _errors; }
    // The stock each product's line may take, as its last lookup read it.
    [[nodiscard]] QHash<QString, Num>& availableAmounts() { return _availableAmounts; }
    [[nodiscard]] const QHash<QString, Num>& availableAmounts() const { return _availableAmounts; }
    // The debt of the returned order still returnable.
    [[nodiscard]] double returnableDebtAmount() const { return _returnableDebtAmount; }
    void setReturnableDebtAmount(double amount) { _returnableDebtAmount = amount; }

private:
    SaleBloc& _screen;
    Ports _ports;
    qint64 _noticeSequence = 0;
    QHash<QString, Num> _availableAmounts;
    double _returnableDebtAmount = 0;
    Stream<SaleControllerError> _errors;
};

}  // namespace marvo
