#pragma once

#include <QObject>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/detached.h"

namespace marvo {

class FlightSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

// One run of an operation that any number of callers join: the first call starts it, every call
// made while it runs waits for the same result (or error).
template <typename T>
class SingleFlight {
    struct Flight {
        FlightSignal signal;
        bool done = false;
        std::optional<T> result;
        std::exception_ptr error;
    };

public:
    [[nodiscard]] bool running() const { return static_cast<bool>(*_slot); }

    QCoro::Task<T> run(std::function<QCoro::Task<T>()> start) {
        auto flight = *_slot;
        if (!flight) {
            flight = std::make_shared<Flight>();
            *_slot = flight;
            startDetached(drive(_slot, flight, std::move(start)), QStringLiteral("SingleFlight"));
        }
        if (!flight->done) co_await qCoro(&flight->signal, &FlightSignal::finished);
        if (flight->error) std::rethrow_exception(flight->error);
        co_return *flight->result;
    }

private:
    using Slot = std::shared_ptr<Flight>;
    static QCoro::Task<> drive(std::weak_ptr<Slot> slot, std::shared_ptr<Flight> flight,
                               std::function<QCoro::Task<T>()> start) {
        try {
            T value = co_await start();
            flight->result = std::move(value);
        } catch (...) {
            flight->error = std::current_exception();
        }
        flight->done = true;
        // The owner may be gone by now; it only forgets the flight when it still holds this one.
        if (auto owner = slot.lock(); owner && *owner == flight) owner->reset();
        Q_EMIT flight->signal.finished();
    }

    std::shared_ptr<Slot> _slot = std::make_shared<Slot>();
};

}  // namespace marvo
