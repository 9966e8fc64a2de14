#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace marvo {

// Ends a stream listener when destroyed (or on cancel()). Movable, not copyable.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : _cancel(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : _cancel(std::exchange(other._cancel, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            _cancel = std::exchange(other._cancel, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto c = std::exchange(_cancel, nullptr)) c();
    }
    [[nodiscard]] bool active() const { return static_cast<bool>(_cancel); }

private:
    std::function<void()> _cancel;
};

// A single-threaded broadcast stream. Values are delivered synchronously, in order, to every
// listener that is subscribed at the moment of delivery. A listener that cancels (itself or
// another) during a delivery receives nothing more, not even the rest of the current value's round.
//
// A Stream is a cheap handle over shared state: copies emit to and listen on the same stream.
// onFirstListen/onLastCancel let a source start work only while somebody listens
// (database watches, derived streams).
//
// A source may also deliver errors (addError): they go to the listeners that gave an error
// handler, pass unchanged through map and distinct, and do not end the stream.
template <typename T>
class Stream {
    struct Listener {
        std::uint64_t id;
        std::function<void(const T&)> onData;
        std::function<void(std::exception_ptr)> onError;
        bool active = true;
    };
    struct State {
        std::vector<std::shared_ptr<Listener>> listeners;
        std::uint64_t nextId = 1;
        std::function<void()> onFirstListen;
        std::function<void()> onLastCancel;
        int delivering = 0;
    };

public:
    // A handle that does not keep the stream alive: what a derived stream's plumbing holds of
    // its output, so that the output dies with its last owner.
    class WeakRef {
    public:
        [[nodiscard]] std::optional<Stream> lock() const {
            if (auto state = _state.lock()) return Stream(std::move(state));
            return std::nullopt;
        }

    private:
        friend class Stream;
        explicit WeakRef(std::weak_ptr<State> state) : _state(std::move(state)) {}
        std::weak_ptr<State> _state;
    };

    Stream() : _state(std::make_shared<State>()) {}

    [[nodiscard]] Subscription listen(std::function<void(const T&)> onData,
                                      std::function<void(std::exception_ptr)> onError = {}) const {
        auto listener = std::make_shared<Listener>(Listener{_state->nextId++, std::move(onData), std::move(onError)});
        const bool first = activeCount() == 0;
        _state->listeners.push_back(listener);
        if (first && _state->onFirstListen) _state->onFirstListen();
        std::weak_ptr<State> weak = _state;
        return Subscription([weak, listener] {
            listener->active = false;
            auto state = weak.lock();
            if (!state) return;
            if (state->delivering == 0) compact(*state);
            bool anyActive = false;
            for (const auto& l : state->listeners) anyActive = anyActive || l->active;
            if (!anyActive && state->onLastCancel) state->onLastCancel();
        });
    }

    void add(const T& value) const {
        // Snapshot so that listeners added during delivery wait for the next value.
        auto keepAlive = _state;
        const auto snapshot = _state->listeners;
        ++_state->delivering;
        for (const auto& l : snapshot) {
            if (l->active) l->onData(value);
        }
        if (--_state->delivering == 0) compact(*_state);
    }

    // Delivers an error to every listener with an error handler; the stream goes on.
    void addError(std::exception_ptr error) const {
        auto keepAlive = _state;
        const auto snapshot = _state->listeners;
        ++_state->delivering;
        for (const auto& l : snapshot) {
            if (l->active && l->onError) l->onError(error);
        }
        if (--_state->delivering == 0) compact(*_state);
    }

    [[nodiscard]] WeakRef weakRef() const { return WeakRef(_state); }

    [[nodiscard]] bool hasListeners() const { return activeCount() > 0; }

    void setOnFirstListen(std::function<void()> fn) const { _state->onFirstListen = std::move(fn); }
    void setOnLastCancel(std::function<void()> fn) const { _state->onLastCancel = std::move(fn); }

    // A stream of f(value) for every value of this one.
    template <typename F>
    auto map(F f) const -> Stream<std::decay_t<std::invoke_result_t<F, const T&>>> {
        using U = std::decay_t<std::invoke_result_t<F, const T&>>;
        Stream<U> out;
        derive(out, [f, weak = out.weak()](const T& v) {
            if (auto o = weak.lock()) Stream<U>(o).add(f(v));
        });
        return out;
    }

    // Suppresses a value equal to the one delivered just before it.
    Stream distinct() const {
        Stream out;
        auto last = std::make_shared<std::optional<T>>();
        derive(out, [weak = out.weak(), last](const T& v) {
            if (*last && **last == v) return;
            *last = v;
            if (auto o = weak.lock()) Stream(o).add(v);
        });
        out.setOnLastCancel(chainCancel(out, last));
        return out;
    }

private:
    explicit Stream(std::shared_ptr<State> state) : _state(std::move(state)) {}
    std::weak_ptr<State> weak() const { return _state; }

    int activeCount() const {
        int n = 0;
        for (const auto& l : _state->listeners) n += l->active ? 1 : 0;
        return n;
    }
    static void compact(State& state) {
        std::erase_if(state.listeners, [](const auto& l) { return !l->active; });
    }

    // Wires `out` to listen on this stream only while `out` itself has listeners.
    template <typename U, typename OnValue>
    void derive(const Stream<U>& out, OnValue onValue) const {
        auto upstream = std::make_shared<Subscription>();
        Stream self = *this;
        out.setOnFirstListen([self, upstream, onValue, weak = out.weak()] {
            *upstream = self.listen(onValue, [weak](std::exception_ptr error) {
                if (auto o = weak.lock()) Stream<U>(o).addError(error);
            });
        });
        out.setOnLastCancel([upstream] { upstream->cancel(); });
    }
    template <typename Last>
    std::function<void()> chainCancel(const Stream& out, std::shared_ptr<Last> last) const {
        auto previous = out._state->onLastCancel;
        return [previous, last] {
            if (previous) previous();
            last->reset();
        };
    }

    template <typename> friend class Stream;
    std::shared_ptr<State> _state;
};

}  // namespace marvo
