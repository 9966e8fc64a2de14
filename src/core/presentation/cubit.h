#pragma once

#include <QString>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/async/cancellation.h"
#include "core/async/stream.h"

#include <qcoro/qcorotask.h>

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

// The effect type of a controller that sends none.
struct NoEffect {
    bool operator==(const NoEffect&) const = default;
};
// The state of a controller that keeps none of its own: its handlers change another
// controller's state (Emitter::onto).
struct NoState {
    bool operator==(const NoState&) const = default;
};

// A request status a screen shows: the shape every controller's status enum has.
template <typename S>
concept TrackedStatus = std::is_enum_v<S> && requires {
    S::inProgress;
    S::success;
    S::failure;
};

// The steps a tracked field shows: `running` while the task runs, then `succeeded` or `failed`.
// A status enum goes inProgress, then success or failure; a busy flag true, then false.
template <typename S, typename Field>
struct TrackSteps {
    Field S::*field;
    Field running;
    Field succeeded;
    Field failed;
    std::function<void(S&)> start;  // what else the running step's emit carries; may be empty

    // For an action whose outcome the screen learns from an effect: the field goes back to
    // `after` (its idle step, say) however the task ends.
    [[nodiscard]] TrackSteps endingAt(Field after) const { return {field, running, after, after, start}; }
    [[nodiscard]] TrackSteps failingTo(Field after) const { return {field, running, succeeded, after, start}; }
    // For a refresh that keeps what is shown while it reads: `step` is the one the field has now.
    [[nodiscard]] TrackSteps runningAs(Field step) const { return {field, step, succeeded, failed, start}; }
    // For a load whose start shows what it is for (the page or the query asked) in the same emit
    // as the running step.
    [[nodiscard]] TrackSteps startingWith(std::function<void(S&)> change) const {
        return {field, running, succeeded, failed, std::move(change)};
    }
};

template <typename S, TrackedStatus Status>
[[nodiscard]] TrackSteps<S, Status> trackSteps(Status S::*status) {
    return {status, Status::inProgress, Status::success, Status::failure, {}};
}
template <typename S>
[[nodiscard]] TrackSteps<S, bool> trackSteps(bool S::*busy) {
    return {busy, true, false, false, {}};
}

namespace detail {

void logHandlerFailure(const QString& controller, const QString& event, const std::exception_ptr& error);

// track()'s default for a step it is not given.
struct NoStep {};

// What a controller shares with the handlers it has started, so that they can tell whether
// their emits still count after the controller has gone.
template <typename State, typename Effect = NoEffect>
struct ControllerCore {
    explicit ControllerCore(State initial) : state(std::move(initial)) {}
    State state;
    Stream<State> stream;
    bool closed = false;
    std::unique_ptr<SavedState<State>> saved;

    // A one-shot effect goes to whoever listens now; one sent while nobody listens waits for the
    // first listener, so that none is lost and none is delivered twice.
    void sendEffect(Effect effect) {
        if (closed) return;
        if (!effects.hasListeners()) {
            unheard.push_back(std::move(effect));
            return;
        }
        effects.add(effect);
    }
    Subscription listenEffects(std::function<void(const Effect&)> onEffect) {
        auto subscription = effects.listen(onEffect);
        while (!unheard.empty() && subscription.active()) {
            const Effect next = std::move(unheard.front());
            unheard.pop_front();
            onEffect(next);
        }
        return subscription;
    }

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
    Stream<Effect> effects;
    std::deque<Effect> unheard;
};

// One run of an event handler (or, for a Cubit, the controller's whole life).
struct HandlerRun {
    CancellationSource superseded;  // also cancelled when the controller closes
    bool finished = false;
};

}  // namespace detail

template <typename State, typename Effect>
class Cubit;

// Thrown by Emitter::guard when the handler it guards has ended (superseded, or its controller
// closed) while it waited: the handler stops there, quietly.
class HandlerEnded : public CancelledException {
public:
    [[nodiscard]] const char* what() const noexcept override { return "handler ended while waiting"; }
};

// What an event handler emits through. Once its handler is superseded (restartable modes), has
// finished, or its controller has closed, it is done: emits are dropped. It keeps what it needs
// alive, so it may be used after the controller is gone. A handler awaits through guard():
//     auto page = co_await emit.guard(_repo.load(e.id));
//     auto next = emit.state();  // safe: the handler still counts, so `this` is alive
// guard() ends the handler (HandlerEnded, which the controller swallows) when it has been
// superseded or its controller closed during the wait, so code after a guarded await never reads
// a controller that is gone.
template <typename State, typename Effect = NoEffect>
class Emitter {
public:
    void operator()(State next) const {
        if (!isDone()) _core->emit(std::move(next));
    }
    // Sends a one-shot effect (a notice, a dialog, closing the page) beside the state; dropped
    // once the handler no longer counts.
    void effect(Effect what) const {
        if (!isDone()) _core->sendEffect(std::move(what));
    }
    [[nodiscard]] bool isDone() const {
        return _run->finished || _run->superseded.isCancelled() || _core->closed || (_current && !_current());
    }
    // The controller's current state; readable even after the controller is gone.
    [[nodiscard]] const State& state() const { return _core->state; }

    // Awaits `task`; ends the handler if it no longer counts once the task is over (a failure of
    // the task is dropped then too: nobody is left to report it to).
    template <typename T>
    [[nodiscard]] QCoro::Task<T> guard(QCoro::Task<T> task) const {
        const Emitter self = *this;  // the caller's emitter may live in a frame that is going away
        if constexpr (std::is_void_v<T>) {
            try {
                co_await std::move(task);
            } catch (...) {
                if (!self.isDone()) throw;
            }
            if (self.isDone()) throw HandlerEnded();
        } else {
            std::optional<T> value;
            try {
                T result = co_await std::move(task);
                value.emplace(std::move(result));
            } catch (...) {
                if (!self.isDone()) throw;
            }
            if (self.isDone()) throw HandlerEnded();
            co_return std::move(*value);
        }
    }
    // Runs `task` with `status` telling its progress, so that a handler never writes the
    // in-progress / success / failure steps by hand:
    //     co_await emit.track(&State::loadStatus, _repo.load(id),
    //                         [](State& s, Item item) { s.item = std::move(item); });
    // inProgress is emitted at once; on success `apply(state, result)` (or `apply(state)` for a
    // task without a result) and success go out in one emit; on failure the error is logged under
    // `what`, `onFailure(state, error)` runs when given, and failure goes out. The handler ends
    // (HandlerEnded) like guard() when it no longer counts. Answers whether the task succeeded.
    // A busy flag (`bool State::*`) is true while the task runs and false after it; other steps
    // are given as TrackSteps (trackSteps(&State::status).endingAt(Status::initial)).
    template <typename S, TrackedStatus Status, typename T, typename Apply = detail::NoStep,
              typename OnFailure = detail::NoStep>
        requires std::is_same_v<S, State>
    [[nodiscard]] QCoro::Task<bool> track(Status S::*status, QCoro::Task<T> task, Apply apply = {},
                                          OnFailure onFailure = {}, QString what = {}) const {
        return track(trackSteps(status), std::move(task), std::move(apply), std::move(onFailure), std::move(what));
    }
    template <typename S, typename T, typename Apply = detail::NoStep, typename OnFailure = detail::NoStep>
        requires std::is_same_v<S, State>
    [[nodiscard]] QCoro::Task<bool> track(bool S::*busy, QCoro::Task<T> task, Apply apply = {}, OnFailure onFailure = {},
                                          QString what = {}) const {
        return track(trackSteps(busy), std::move(task), std::move(apply), std::move(onFailure), std::move(what));
    }
    template <typename S, typename Field, typename T, typename Apply = detail::NoStep,
              typename OnFailure = detail::NoStep>
        requires std::is_same_v<S, State>
    [[nodiscard]] QCoro::Task<bool> track(TrackSteps<S, Field> steps, QCoro::Task<T> task, Apply apply = {},
                                          OnFailure onFailure = {}, QString what = {}) const {
        const Emitter self = *this;
        State next = self.state();
        if (steps.start) steps.start(next);
        next.*steps.field = steps.running;
        self(std::move(next));
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await self.guard(std::move(task));
                next = self.state();
                if constexpr (!std::is_same_v<Apply, detail::NoStep>) apply(next);
            } else {
                T result = co_await self.guard(std::move(task));
                next = self.state();
                if constexpr (!std::is_same_v<Apply, detail::NoStep>) apply(next, std::move(result));
            }
        } catch (const HandlerEnded&) {
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            detail::logHandlerFailure(what.isEmpty() ? QStringLiteral("controller") : what,
                                      QStringLiteral("tracked work"), failure);
            next = self.state();
            if constexpr (!std::is_same_v<OnFailure, detail::NoStep>) onFailure(next, failure);
            next.*steps.field = steps.failed;
            self(std::move(next));
            co_return false;
        }
        next.*steps.field = steps.succeeded;
        self(std::move(next));
        co_return true;
    }

    // This emitter, done also once `current` answers false: for work that a newer request makes
    // stale while its handler still runs (a counter of requests, a method a newer call overtakes).
    // Its guarded awaits then end the handler, and its emits are dropped. `current` is asked only
    // while the controller is open.
    [[nodiscard]] Emitter whileCurrent(std::function<bool()> current) const {
        Emitter narrowed = *this;
        if (_current) narrowed._current = [outer = _current, current = std::move(current)] { return outer() && current(); };
        else narrowed._current = std::move(current);
        return narrowed;
    }

    // Cancelled when the handler is superseded or the controller closes: for withCancellation
    // and cancellable sleeps.
    [[nodiscard]] CancellationToken token() const { return _run->superseded.token(); }

    // This handler's emitter onto `shared`, the state of another controller that several
    // controllers change (a till's cheques, a sale's cart): what it emits and sends goes to
    // `shared`, and it is done once this handler is (superseded, finished, its controller closed)
    // or `shared` has closed. A handler of one controller thus changes the shared state with the
    // life of its own run, and each change lands on the newest value: read state(), change, emit,
    // with no await in between.
    template <typename S2, typename E2>
    [[nodiscard]] Emitter<S2, E2> onto(const Cubit<S2, E2>& shared) const;

private:
    template <typename, typename>
    friend class Bloc;
    template <typename, typename>
    friend class Cubit;
    template <typename, typename>
    friend class Emitter;
    Emitter(std::shared_ptr<detail::ControllerCore<State, Effect>> core, std::shared_ptr<detail::HandlerRun> run)
        : _core(std::move(core)), _run(std::move(run)) {}
    std::shared_ptr<detail::ControllerCore<State, Effect>> _core;
    std::shared_ptr<detail::HandlerRun> _run;
    std::function<bool()> _current;  // empty: the handler's own life decides
};

// A screen controller without events: its public methods compute a new state and emit it.
// A new state is announced only when it differs from the current one (State needs operator==);
// after close() nothing is emitted any more. The stream does not replay the current state:
// a view renders state() first, then listens.
template <typename State, typename Effect = NoEffect>
class Cubit {
public:
    using StateType = State;
    using EffectType = Effect;
    using Emit = Emitter<State, Effect>;

    explicit Cubit(State initial)
        : _core(std::make_shared<detail::ControllerCore<State, Effect>>(std::move(initial))) {}
    virtual ~Cubit() { Cubit::close(); }
    Cubit(const Cubit&) = delete;
    Cubit& operator=(const Cubit&) = delete;

    [[nodiscard]] const State& state() const { return _core->state; }
    [[nodiscard]] Stream<State> stream() const { return _core->stream; }
    [[nodiscard]] bool isClosed() const { return _core->closed; }
    // One-shot effects, each delivered once: those sent before anyone listened go to the first
    // listener when it subscribes.
    [[nodiscard]] Subscription listenEffects(std::function<void(const Effect&)> onEffect) const {
        return _core->listenEffects(std::move(onEffect));
    }

    // Stops the controller: later emits are dropped.
    virtual void close() {
        _core->closed = true;
        _life->superseded.cancel();
    }

protected:
    void emit(State next) { _core->emit(std::move(next)); }
    void effect(Effect what) { _core->sendEffect(std::move(what)); }

    // For a coroutine method: take it before the first co_await and emit through it afterwards;
    // it goes quiet (and its token is cancelled) when the controller closes or is destroyed.
    [[nodiscard]] Emit emitter() const { return Emit(_core, _life); }

    // For a controller whose state is saved: call at the end of the constructor. Takes the saved
    // state (if any) as the current one without announcing it, saves the resulting state at once
    // and then every change.
    void hydrate(std::unique_ptr<SavedState<State>> saved) {
        if (auto restored = saved->restore()) _core->state = std::move(*restored);
        saved->save(_core->state);
        _core->saved = std::move(saved);
    }

    [[nodiscard]] const std::shared_ptr<detail::ControllerCore<State, Effect>>& core() const { return _core; }

private:
    template <typename, typename>
    friend class Emitter;
    std::shared_ptr<detail::ControllerCore<State, Effect>> _core;
    std::shared_ptr<detail::HandlerRun> _life = std::make_shared<detail::HandlerRun>();
};

template <typename State, typename Effect>
template <typename S2, typename E2>
Emitter<S2, E2> Emitter<State, Effect>::onto(const Cubit<S2, E2>& shared) const {
    Emitter<S2, E2> other(shared._core, _run);
    other._current = [own = _core, current = _current] { return !own->closed && (!current || current()); };
    return other;
}

}  // namespace marvo
