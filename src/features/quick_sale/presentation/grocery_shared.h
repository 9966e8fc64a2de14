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

// What the parts of the cheques' controller share. `GroceryBloc` owns the cheques' state and
// hands each event to the part of its concern (the cheque book, returns, discounts; the lines it
// keeps itself). Those parts emit through the handler's emitter and send a follow-up step as an
// event of its own (`send`), so that the step runs in the mode its event is registered with. What
// other controllers follow (closed cheques, added lines) is told on streams.
class GroceryShared {
public:
    GroceryShared(GroceryBloc& screen, KeyValueStore& settings) : _screen(screen), _settings(settings) {}
    GroceryShared(const GroceryShared&) = delete;
    GroceryShared& operator=(const GroceryShared&) = delete;

    // Defined after GroceryBloc (grocery_bloc.h).
    template <typename E>
    void send(E event);
    // The controller's newest state (GroceryBloc::latestState).
    [[nodiscard]] const GroceryState& state() const;

    // Every error and notice is numbered, so the same one twice in a row reaches the page twice.
    void raise(const GroceryEmit& emit, GroceryError error, std::optional<SaleProductEntity> product = std::nullopt);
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
    GroceryBloc& _screen;
    KeyValueStore& _settings;
    GroceryLiveSources* _live = nullptr;
    int _errorSequence = 0;
    int _noticeSequence = 0;
    int _running = 0;
    Stream<QString> _closed;
    Stream<QString> _added;
};

// Finds cheque `chequeId` in the current state, lets `change` alter it and emits the state;
// nothing is emitted when the cheque is gone or `change` answers false. Answers whether it emitted.
bool withCheque(const GroceryEmit& emit, const QString& chequeId, const std::function<bool(GroceryChequeEntity&)>& change);

}  // namespace marvo
