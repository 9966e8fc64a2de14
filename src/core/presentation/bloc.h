#pragma once

#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/async/cancellation.h"
#include "core/async/detached.h"
#include "core/async/serial_queue.h"
#include "core/async/timer_source.h"
#include "core/async/type_name.h"
#include "core/presentation/cubit.h"

namespace marvo {

class RestartableEventMode;

namespace detail {
// How deep the pages are in rendering on this thread: a page draws its state and sends nothing,
// so an event added meanwhile is a fault, logged and counted (the test support fails a test on it).
int& renderDepth();
void noteEventWhileRendering(const QString& controller, const QString& event);
// How many such events the process has seen (a test that provokes one on purpose takes it back).
int& eventsSentWhileRendering();
// An event sent to a controller that registers no handler for it (sent to the wrong one of a
// page's controllers): logged, and counted for the tests.
void noteEventWithoutHandler(const QString& controller, const QString& event);
int& eventsWithoutHandler();
}  // namespace detail

// How a controller handles events of one type that arrive while earlier ones are in hand.
class EventMode {
public:
    enum class Kind { concurrent, sequential, droppable, restartable, restartableAfterDebounce };

    // Every event starts its handler at once; handlers overlap.
    static const EventMode concurrent;
    // One handler at a time, events in arrival order.
    static const EventMode sequential;
    // An event that arrives while a handler of its type runs is dropped.
    static const EventMode droppable;
    // A new event supersedes the running handler: that one can no longer emit.
    // Both restartable modes have a type of their own, so that registering a handler that cannot
    // be silenced (one without an Emitter) for them fails to compile.
    static const RestartableEventMode restartable;
    // Restartable, but an event starts only after `quiet` passes without a newer one (search fields);
    // its arrival silences the running handler at once.
    static constexpr RestartableEventMode restartableAfterDebounce(std::chrono::milliseconds quiet);

    [[nodiscard]] constexpr Kind kind() const { return _kind; }
    [[nodiscard]] constexpr std::chrono::milliseconds quiet() const { return _quiet; }
    [[nodiscard]] constexpr bool isRestartable() const {
        return _kind == Kind::restartable || _kind == Kind::restartableAfterDebounce;
    }
    constexpr bool operator==(const EventMode&) const = default;

protected:
    constexpr explicit EventMode(Kind kind, std::chrono::milliseconds quiet = {}) : _kind(kind), _quiet(quiet) {}

private:
    Kind _kind;
    std::chrono::milliseconds _quiet;
};

class RestartableEventMode : public EventMode {
public:
    constexpr explicit RestartableEventMode(Kind kind, std::chrono::milliseconds quiet = {})
        : EventMode(kind, quiet) {}
};

constexpr RestartableEventMode EventMode::restartableAfterDebounce(std::chrono::milliseconds quiet) {
    return RestartableEventMode(Kind::restartableAfterDebounce, quiet);
}

inline constexpr EventMode EventMode::concurrent{EventMode::Kind::concurrent};
inline constexpr EventMode EventMode::sequential{EventMode::Kind::sequential};
inline constexpr EventMode EventMode::droppable{EventMode::Kind::droppable};
inline constexpr RestartableEventMode EventMode::restartable{EventMode::Kind::restartable};

// A handler that emits through an Emitter of its own: the only kind a restartable mode accepts.
template <typename F, typename E, typename State, typename Effect = NoEffect>
concept EmittingHandler = std::is_invocable_r_v<QCoro::Task<>, F&, E, Emitter<State, Effect>>;

// A screen controller driven by typed events. Each event type gets one coroutine handler,
// registered in the constructor with on<E>(handler, mode). A handler is
//   QCoro::Task<>(E event, Emit emit)             — emits through `emit`, which goes quiet once
//                                                   the handler is superseded or the controller closes;
//   QCoro::Task<>(E event)                         — emits through the controller's emit(), which
//                                                   goes quiet only on close; not accepted for the
//                                                   restartable modes (a compile error).
// A handler awaits through emit.guard(...) so that it stops at once when it no longer counts.
// Handler exceptions are logged with Log::e, never rethrown.
template <typename State, typename Effect = NoEffect>
class Bloc : public Cubit<State, Effect> {
public:
    using Emit = Emitter<State, Effect>;

private:
    struct Registration {
        EventMode mode = EventMode::concurrent;
        QString eventName;
        std::function<QCoro::Task<>(std::shared_ptr<const void>, Emit)> handler;
        std::vector<std::shared_ptr<detail::HandlerRun>> running;
        SerialQueue queue;
        std::unique_ptr<Timer> debounce;
    };
    using Core = detail::ControllerCore<State, Effect>;

public:
    explicit Bloc(State initial, TimerSource& timers = TimerSource::instance())
        : Cubit<State, Effect>(std::move(initial)), _timers(timers) {}
    ~Bloc() override { Bloc::close(); }

    // Dispatches `event` to the handler of its type. Dropped after close().
    template <typename E>
    void add(E event) {
        if (this->isClosed()) return;
        if (_name.isEmpty()) _name = typeName(typeid(*this));
        if (detail::renderDepth() > 0) detail::noteEventWhileRendering(_name, typeName(typeid(E)));
        auto found = _handlers.find(std::type_index(typeid(E)));
        if (found == _handlers.end()) {
            detail::noteEventWithoutHandler(_name, typeName(typeid(E)));
            return;
        }
        dispatch(found->second, std::make_shared<const E>(std::move(event)));
    }

    // Running handlers go on until their next check; close() silences them (their emitters are
    // done, their tokens cancelled) and drops queued and debounced events.
    void close() override {
        Cubit<State, Effect>::close();
        for (auto& [type, registration] : _handlers) {
            registration->debounce.reset();
            for (const auto& run : registration->running) run->superseded.cancel();
        }
    }

protected:
    // A restartable handler must be able to be silenced on its own: it takes an Emitter.
    template <typename E, typename F>
        requires EmittingHandler<F, E, State, Effect>
    void on(F handler, RestartableEventMode mode) {
        on<E>(std::move(handler), static_cast<const EventMode&>(mode));
    }
    template <typename E, typename F>
        requires(!EmittingHandler<F, E, State, Effect>)
    void on(F handler, RestartableEventMode mode) = delete;

    template <typename E, typename F>
    void on(F handler, EventMode mode = EventMode::concurrent) {
        constexpr bool withEmitter = std::is_invocable_r_v<QCoro::Task<>, F&, E, Emit>;
        static_assert(withEmitter || std::is_invocable_r_v<QCoro::Task<>, F&, E>,
                      "a handler is QCoro::Task<>(E) or QCoro::Task<>(E, Emitter<State, Effect>)");
        const auto key = std::type_index(typeid(E));
        if (_handlers.contains(key)) {
            throw std::logic_error("on<" + typeName(typeid(E)).toStdString() + "> registered twice");
        }
        auto registration = std::make_shared<Registration>();
        registration->mode = mode;
        registration->eventName = typeName(typeid(E));
        if constexpr (withEmitter) {
            registration->handler = [handler](std::shared_ptr<const void> event, Emit emit) {
                return handler(*static_cast<const E*>(event.get()), std::move(emit));
            };
        } else {
            // Such a handler emits through the controller, which cannot tell a superseded
            // handler's emits from the current one's. (A mode known at compile time is refused
            // by the overload above; this catches one chosen at run time.)
            if (mode.isRestartable()) {
                throw std::logic_error("a restartable handler for " + registration->eventName.toStdString() +
                                       " must take an Emitter");
            }
            registration->handler = [handler](std::shared_ptr<const void> event, Emit) {
                return handler(*static_cast<const E*>(event.get()));
            };
        }
        _handlers.emplace(key, std::move(registration));
    }

private:
    void dispatch(const std::shared_ptr<Registration>& registration, std::shared_ptr<const void> event) {
        auto core = this->core();
        switch (registration->mode.kind()) {
        case EventMode::Kind::concurrent:
            start(core, registration, std::move(event), _name);
            break;
        case EventMode::Kind::sequential: {
            auto handle = [core, registration, event, name = _name] { return run(core, registration, event, name); };
            startDetached(registration->queue.run(handle), _name);
            break;
        }
        case EventMode::Kind::droppable:
            if (registration->running.empty()) start(core, registration, std::move(event), _name);
            break;
        case EventMode::Kind::restartable:
            supersede(*registration);
            start(core, registration, std::move(event), _name);
            break;
        case EventMode::Kind::restartableAfterDebounce: {
            // The running handler's answer is stale from the moment the next event arrives, not
            // only once that event's quiet time is over.
            supersede(*registration);
            std::weak_ptr<Registration> weak = registration;
            registration->debounce = _timers.singleShot(
                registration->mode.quiet(), [core, weak, event = std::move(event), name = _name] {
                    auto target = weak.lock();
                    if (!target || core->closed) return;
                    supersede(*target);
                    start(core, target, event, name);
                });
            break;
        }
        }
    }

    static void supersede(Registration& registration) {
        for (const auto& run : registration.running) run->superseded.cancel();
    }

    static void start(std::shared_ptr<Core> core, std::shared_ptr<Registration> registration,
                      std::shared_ptr<const void> event, QString name) {
        startDetached(run(std::move(core), std::move(registration), std::move(event), name), name);
    }

    static QCoro::Task<> run(std::shared_ptr<Core> core, std::shared_ptr<Registration> registration,
                             std::shared_ptr<const void> event, QString name) {
        if (core->closed) co_return;
        auto handlerRun = std::make_shared<detail::HandlerRun>();
        registration->running.push_back(handlerRun);
        std::exception_ptr failure;
        try {
            co_await registration->handler(std::move(event), Emit(core, handlerRun));
        } catch (const CancelledException&) {
            // A superseded or closed handler stopping at its check is no failure.
            if (!handlerRun->superseded.isCancelled()) failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        handlerRun->finished = true;
        std::erase(registration->running, handlerRun);
        if (failure) detail::logHandlerFailure(name, registration->eventName, failure);
    }

    TimerSource& _timers;
    std::unordered_map<std::type_index, std::shared_ptr<Registration>> _handlers;
    QString _name;
};

}  // namespace marvo
