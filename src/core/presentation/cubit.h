#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include "core/async/stream.h"

namespace marvo {

// How a controller's state is kept across restarts (see hydrated_storage.h for the JSON one).
template <typename State>
class SavedState {
public:
    virtual ~SavedState() = default;
    // The saved state, or nothing (none saved, or it could not be read back).
    [[nodiscard]] virtual std::optional<State> restore() = 0;
    // Starts saving `state`; does not wait for it.
    virtual void save(const State& state) = 0;
};

namespace detail {

// What a controller shares with the handlers it has started, so that they can tell whether
// their emits still count after the controller has gone.
template <typename State>
struct ControllerCore {
    explicit ControllerCore(State initial) : state(std::move(initial)) {}
    State state;
    Stream<State> stream;
    bool closed = false;
    std::unique_ptr<SavedState<State>> saved;

    void emit(State next) {
        if (closed || next == state) return;
        state = std::move(next);
        if (saved) saved->save(state);
        // A listener that emits in turn must not overtake the value still being delivered to the
        // listeners after it: every listener sees every state in emission order.
        pending.push_back(state);
        if (delivering) return;
        delivering = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{delivering};
        while (!pending.empty()) {
            const State value = std::move(pending.front());
            pending.pop_front();
            stream.add(value);
        }
    }

private:
    std::deque<State> pending;
    bool delivering = false;
};

}  // namespace detail

// A screen controller without events: its public methods compute a new state and emit it.
// A new state is announced only when it differs from the current one (State needs operator==);
// after close() nothing is emitted any more. The stream does not replay the current state:
// a view renders state() first, then listens.
template <typename State>
class Cubit {
public:
    using StateType = State;

    explicit Cubit(State initial) : _core(std::make_shared<detail::ControllerCore<State>>(std::move(initial))) {}
    virtual ~Cubit() { Cubit::close(); }
    Cubit(const Cubit&) = delete;
    Cubit& operator=(const Cubit&) = delete;

    [[nodiscard]] const State& state() const { return _core->state; }
    [[nodiscard]] Stream<State> stream() const { return _core->stream; }
    [[nodiscard]] bool isClosed() const { return _core->closed; }

    // Stops the controller: later emits are dropped.
    virtual void close() { _core->closed = true; }

protected:
    void emit(State next) { _core->emit(std::move(next)); }

    // For a controller whose state is saved: call at the end of the constructor. Takes the saved
    // state (if any) as the current one without announcing it, saves the resulting state at once
    // and then every change.
    void hydrate(std::unique_ptr<SavedState<State>> saved) {
        if (auto restored = saved->restore()) _core->state = std::move(*restored);
        saved->save(_core->state);
        _core->saved = std::move(saved);
    }

    [[nodiscard]] const std::shared_ptr<detail::ControllerCore<State>>& core() const { return _core; }

private:
    std::shared_ptr<detail::ControllerCore<State>> _core;
};

}  // namespace marvo
