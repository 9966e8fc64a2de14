#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/async/stream.h"
#include "core/presentation/cubit.h"
#include "features/quick_sale/presentation/grocery_state.h"

namespace marvo {

class GroceryBloc;
class GroceryLiveSources;
class KeyValueStore;

using GroceryEmit = Emitter<GroceryState, GroceryEffect>;

// What the controllers that change the cheques share. `GroceryBloc` owns the cheques' state (the
// one the quick sale saves); the lines', discounts' and returns' controllers change it from their
// own handlers through emitters onto it (Emitter::onto), and so does the cheque book, its own
// part. A follow-up step for the cheques' controller goes as its event (`send`), so that it runs
// in the mode its event is registered with; one for another controller, and what others follow
// (closed cheques, added lines), is told on a stream.
class GroceryShared {
public:
    GroceryShared(GroceryBloc& cheques, KeyValueStore& settings) : _cheques(cheques), _settings(settings) {}
    GroceryShared(const GroceryShared&) = delete;
    GroceryShared& operator=(const GroceryShared&) = delete;

    // An event for the cheques' controller. Defined after GroceryBloc (grocery_bloc.h).
    template <typename E>
    void send(E event);

    // Every error and notice is numbered, so the same one twice in a row reaches the page twice.
    // `notAdded`: the held code the error leaves in no cheque (GroceryErrorRaised::notAdded).
    void raise(const GroceryEmit& emit, GroceryError error, std::optional<SaleProductEntity> product = std::nullopt,
               QString notAdded = {});
    void notice(const GroceryEmit& emit, DiscountLimitViolation violation, QStringList names);

    [[nodiscard]] KeyValueStore& settings() const { return _settings; }
    [[nodiscard]] QString setting(const char* key) const;
    // The shop the till sells in, as the session's settings hold it (none when not set).
    [[nodiscard]] std::optional<QString> currentShopId() const;
    [[nodiscard]] bool allowNegativeBalance() const;
    [[nodiscard]] bool online() const;

    // What the controller follows (none before `GroceryBloc::follow`, and in tests without it).
    [[nodiscard]] GroceryLiveSources* live() const { return _live; }
    void setLive(GroceryLiveSources* live) { _live = live; }
    void sendAnalytics(const char* event, const char* subEvent) const;
    // Cheque `chequeId` was closed: told to those who follow closedCheques.
    void chequeClosed(const QString& chequeId) const { _closed.add(chequeId); }
    [[nodiscard]] Stream<QString> closedCheques() const { return _closed; }
    // Line `lineId` was added to a cheque (or raised by an addition): told to those who follow addedLines.
    void lineAdded(const QString& lineId) const { _added.add(lineId); }
    [[nodiscard]] Stream<QString> addedLines() const { return _added; }
    // `cheque` changed under its cheque discount (if it has one): told to the discounts'
    // controller, which checks the discount against the limits again.
    void recheckDiscountOf(const GroceryChequeEntity& cheque) const {
        if (cheque.discountType != DiscountType::none) recheckDiscount(cheque.chequeId);
    }
    void recheckDiscount(const QString& chequeId) const { _recheck.add(chequeId); }
    [[nodiscard]] Stream<QString> discountsToRecheck() const { return _recheck; }

    // Counts a handler while it waits (tests wait for none to be left).
    class Running {
    public:
        explicit Running(int& count) : _count(count) { ++_count; }
        ~Running() { --_count; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        int& _count;
    };
    [[nodiscard]] Running running() { return Running(_running); }
    [[nodiscard]] int runningHandlers() const { return _running; }

private:
    GroceryBloc& _cheques;
    KeyValueStore& _settings;
    GroceryLiveSources* _live = nullptr;
    int _errorSequence = 0;
    int _noticeSequence = 0;
    int _running = 0;
    Stream<QString> _closed;
    Stream<QString> _added;
    Stream<QString> _recheck;
};

// Finds cheque `chequeId` in the current state, lets `change` alter it and emits the state;
// nothing is emitted when the cheque is gone or `change` answers false. Answers whether it emitted.
bool withCheque(const GroceryEmit& emit, const QString& chequeId, const std::function<bool(GroceryChequeEntity&)>& change);

}  // namespace marvo
