/*
 * Finds a working scale driver by starting the configured ones in order, and reads weights through
 * the one that started. Reads and start() both go through ensureDriver, which returns _active or
 * runs one selection that concurrent callers share through _pending. A read that fails as
 * disconnected drops the driver, detects again and reads once more.
 */
#include "features/scales/data/auto_detect_scale_weight_repository.h"

#include <stdexcept>

#include "core/services/logging/log.h"

namespace marvo {
namespace {

// An exception_ptr can be inspected only by rethrowing it. The pointer must not be null, as
// rethrowing null is undefined.
QString textOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

// An error that already is a ScaleWeightReadException keeps its type, which readStableWeight
// relies on to recognise a disconnected scale. Anything else becomes unknown with its text.
ScaleWeightReadException asScaleError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ScaleWeightReadException& e) {
        return e;
    } catch (...) {
        return {ScaleWeightReadFailureType::unknown, textOf(std::current_exception())};
    }
}

// Empty log callbacks are replaced by the application log, so they are called without a check. The
// probe gate may stay empty, and start() tests for that.
AutoDetectScaleWeightRepository::AutoDetectScaleWeightRepository(std::vector<std::shared_ptr<ScaleDeviceDriver>> drivers,
                                                                 ProbeGate probeAllowed, LogCallback logError,
                                                                 LogCallback logInfo)
    : _drivers(std::move(drivers)),
      _probeAllowed(std::move(probeAllowed)),
      _logError(logError ? std::move(logError) : [](const QString& m, const QString& e) { Log::e(m, e); }),
      _logInfo(logInfo ? std::move(logInfo) : [](const QString& m, const QString& e) { Log::i(m, e); }) {}

QCoro::Task<> AutoDetectScaleWeightRepository::selectDriver() {
    std::exception_ptr lastFailure;
    for (const auto& driver : _drivers) {
        try {
            auto started = driver->start();
            co_await started;
            _active = driver;
            _logInfo(QStringLiteral("Checkout scale connected with driver=") + driver->id(), {});
            co_return;
        } catch (...) {
            // The failure is only stored here because C++ allows no co_await inside a catch
            // handler, and the clean-up below has to await.
            lastFailure = std::current_exception();
        }
        _logError(QStringLiteral("Checkout scale driver=") + driver->id() + QStringLiteral(" probe failed"),
                  textOf(lastFailure));
        // A driver that failed to start is closed before the next one is tried. A failing close is
        // logged, but neither stops the search nor replaces the probe's error.
        try {
            auto closed = driver->close();
            co_await closed;
        } catch (...) {
            _logError(QStringLiteral("Checkout scale driver=") + driver->id() + QStringLiteral(" cleanup failed"),
                      textOf(std::current_exception()));
        }
    }
    // With an empty driver list the loop never sets a failure, and rethrowing a null pointer must
    // be avoided.
    if (!lastFailure) lastFailure = std::make_exception_ptr(std::logic_error("No scale driver configured"));
    throw asScaleError(lastFailure);
}

QCoro::Task<std::shared_ptr<ScaleDeviceDriver>> AutoDetectScaleWeightRepository::ensureDriver() {
    // A copy: QCoro's return_value moves from an lvalue it is given.
    if (_active) {
        std::shared_ptr<ScaleDeviceDriver> active = _active;
        co_return active;
    }
    if (_pending) {
        // Everyone who needs a driver while a selection runs waits for that same selection.
        auto shared = _pending->future();
        co_await shared;
    } else {
        Completer<void> selection;
        _pending = selection;
        std::exception_ptr failure;
        try {
            auto selecting = selectDriver();
            co_await selecting;
        } catch (...) {
            failure = std::current_exception();
        }
        // Cleared before the waiters are completed, on failure as well, so that a later call
        // starts a new selection and doesn't join a finished one.
        _pending.reset();
        if (failure) {
            selection.completeError(failure);
            std::rethrow_exception(failure);
        }
        selection.complete();
    }
    // Checked again after the wait: the driver may have been dropped between the end of the
    // selection and the moment this caller resumes.
    if (!_active) {
        throw ScaleWeightReadException(ScaleWeightReadFailureType::disconnected,
                                       QStringLiteral("No checkout scale driver connected"));
    }
    std::shared_ptr<ScaleDeviceDriver> active = _active;
    co_return active;
}

QCoro::Task<double> AutoDetectScaleWeightRepository::readOnce() {
    auto ensured = ensureDriver();
    // The local shared pointer keeps the driver alive through the read, even if _active is reset
    // meanwhile.
    std::shared_ptr<ScaleDeviceDriver> driver = co_await ensured;
    auto read = driver->readStableWeight();
    const double weight = co_await read;
    co_return weight;
}

QCoro::Task<double> AutoDetectScaleWeightRepository::readStableWeight() {
    std::exception_ptr first;
    try {
        auto read = readOnce();
        const double weight = co_await read;
        co_return weight;
    } catch (...) {
        first = std::current_exception();
    }
    const ScaleWeightReadException error = asScaleError(first);
    // An unstable weight, for example, goes straight to the caller and the driver stays active.
    // Only disconnected leads to a new detection, and a second failure of any type is thrown
    // without another try.
    if (error.type() != ScaleWeightReadFailureType::disconnected) throw error;
    auto invalidated = invalidateActiveDriver();
    co_await invalidated;
    try {
        auto again = readOnce();
        const double weight = co_await again;
        co_return weight;
    } catch (...) {
        throw asScaleError(std::current_exception());
    }
}

QCoro::Task<> AutoDetectScaleWeightRepository::invalidateActiveDriver() {
    // _active is emptied before the close is awaited, so a call arriving meanwhile doesn't get a
    // driver that is closing.
    auto driver = std::move(_active);
    _active.reset();
    if (!driver) co_return;
    try {
        auto closed = driver->close();
        co_await closed;
    } catch (...) {
        _logError(QStringLiteral("Checkout scale driver=") + driver->id() + QStringLiteral(" close failed"),
                  textOf(std::current_exception()));
    }
}

// Failures are logged and not thrown. When the gate refuses, nothing is probed here, but a later
// read still selects a driver because ensureDriver doesn't ask the gate.
QCoro::Task<> AutoDetectScaleWeightRepository::start() {
    try {
        if (_probeAllowed) {
            auto asked = _probeAllowed();
            const bool allowed = co_await asked;
            if (!allowed) co_return;
        }
        auto ensured = ensureDriver();
        (void)co_await ensured;
    } catch (...) {
        _logError(QStringLiteral("Checkout scale auto-detection failed"), textOf(std::current_exception()));
    }
}

QCoro::Task<> AutoDetectScaleWeightRepository::close() {
    // Waits for a running selection so that the driver it finds is closed too. Its error is
    // ignored here, as the caller that ran the selection receives it.
    if (_pending) {
        try {
            auto waiting = _pending->future();
            co_await waiting;
        } catch (...) {
        }
    }
    auto invalidated = invalidateActiveDriver();
    co_await invalidated;
}

}  // namespace marvo
