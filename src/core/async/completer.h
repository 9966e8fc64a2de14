#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

namespace marvo {

namespace detail {

// Coroutines parked until something happens. Each parked awaiter removes itself if its frame
// goes away first, so resumeAll never touches a dead frame. Resumption is inline and in
// arrival order; a waiter resumed early may park again or destroy later ones safely.
class WaiterList {
public:
    class Awaiter {
    public:
        explicit Awaiter(WaiterList& list) : _list(&list) {}
        // GCC 12 moves the awaiter into the frame; that happens before it parks.
        Awaiter(Awaiter&& other) noexcept : _list(other._list) {}
        Awaiter& operator=(Awaiter&&) = delete;
        ~Awaiter() {
            if (_parked) std::erase(_list->_parked, this);
        }
        bool await_ready() const noexcept { return _list->_open; }
        void await_suspend(std::coroutine_handle<> handle) {
            _handle = handle;
            _parked = true;
            _list->_parked.push_back(this);
        }
        void await_resume() const noexcept {}

    private:
        friend class WaiterList;
        WaiterList* _list;
        std::coroutine_handle<> _handle;
        bool _parked = false;
    };

    // Suspends until open() (or right away when already open).
    [[nodiscard]] Awaiter wait() { return Awaiter(*this); }
    // Lets every present and future waiter through.
    void open() {
        _open = true;
        resumeAll();
    }
    [[nodiscard]] bool isOpen() const { return _open; }
    [[nodiscard]] bool empty() const { return _parked.empty(); }
    // Resumes the longest-waiting coroutine only; returns whether there was one.
    bool resumeOne() {
        if (_parked.empty()) return false;
        Awaiter* next = _parked.front();
        _parked.erase(_parked.begin());
        next->_parked = false;
        next->_handle.resume();
        return true;
    }
    void resumeAll() {
        while (resumeOne()) {
        }
    }

private:
    std::vector<Awaiter*> _parked;
    bool _open = false;
};

}  // namespace detail

// A value (or failure) that arrives later and that any number of coroutines can await.
// Copies share one result. The first complete()/completeError() wins; later ones are ignored
// and report false. Awaiters are resumed inline, in the order they started waiting, each with
// its own copy of the value.
template <typename T = void>
class Completer {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    struct State {
        detail::WaiterList waiters;
        std::optional<Stored> value;
        std::exception_ptr error;
    };

public:
    Completer() : _state(std::make_shared<State>()) {}

    template <typename... V>
    bool complete(V&&... value) const {
        if (isCompleted()) return false;
        _state->value.emplace(std::forward<V>(value)...);
        auto keepAlive = _state;
        _state->waiters.open();
        return true;
    }
    bool completeError(std::exception_ptr error) const {
        if (isCompleted()) return false;
        _state->error = std::move(error);
        auto keepAlive = _state;
        _state->waiters.open();
        return true;
    }
    template <typename E>
    bool completeError(E error) const {
        return completeError(std::make_exception_ptr(std::move(error)));
    }

    [[nodiscard]] bool isCompleted() const { return _state->waiters.isOpen(); }

    // Waits for the result; rethrows the failure.
    [[nodiscard]] QCoro::Task<T> future() const { return awaitResult(_state); }

private:
    static QCoro::Task<T> awaitResult(std::shared_ptr<State> state) {
        co_await state->waiters.wait();
        if (state->error) std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>) {
            // A copy per awaiter: QCoro's return_value moves from a non-const lvalue, so
            // `co_return *state->value` would hand the value to the first awaiter only.
            T copy = *state->value;
            co_return copy;
        }
    }

    std::shared_ptr<State> _state;
};

}  // namespace marvo
