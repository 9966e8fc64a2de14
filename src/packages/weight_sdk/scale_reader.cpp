/*
 * Runs a serial scale on a worker and offers it to the caller as coroutines. ScaleReader sends
 * named commands with a QVariantMap to its PluginWorker, and ScaleReaderWorkerHandler turns them
 * into ScaleReaderCore calls. A failure there travels back as a map, which is rebuilt into an
 * exception and rethrown to the caller. The core's poll timer feeds parsed answers to the
 * WeightStore, and readStableWeight reads only that store, so start must have opened a port before
 * a weight can arrive. Durations cross to the worker in microseconds and are used there in
 * milliseconds.
 */
#include "packages/weight_sdk/scale_reader.h"

#include <QObject>
#include <QTimer>

#include <stdexcept>

#include "core/services/logging/log.h"
#include "core/services/workers/plugin_worker.h"
#include "packages/mertech_weight_sdk/mertech_scale_reader.h"
#include "packages/mertech_weight_sdk/mertech_scale_reader_core.h"
#include "packages/serial_link/scale_worker.h"
#include "packages/serial_link/serial_link.h"
#include "packages/weight_sdk/scale_exceptions.h"

namespace marvo::weight_sdk {

using serial_link::SerialErrorKind;
using serial_link::SerialPortException;

namespace {

QString textOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Only Int and LongLong values count; a missing key or an empty QVariant gives defaultMs. The
// division truncates: 500000 becomes 500, 1500 becomes 1, and anything from 0 to 999 becomes 0.
int ms(const QVariantMap& args, const char* key, int defaultMs) {
    const QVariant v = args.value(QString::fromLatin1(key));
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return static_cast<int>(v.toLongLong() / 1000);
    return defaultMs;
}

class ScaleReaderWorkerHandler final : public serial_link::ScaleWorkerHandler {
public:
    ScaleReaderWorkerHandler(std::unique_ptr<serial_link::SerialPortLibrary> ports, serial_link::LogSink log)
        : _ports(std::move(ports)) {
        const auto env = mertech_weight_sdk::WorkerEnvironment::real();
        _core = std::make_unique<ScaleReaderCore>(*_ports, std::move(log), env.nowMicros, env.wait);
    }
    QVariant handle(const QString& method, const QVariantMap& args) override {
        const QVariant port = args.value(QStringLiteral("portName"));
        if (method == QLatin1String("detectScalePort")) return _core->detectScalePort(ms(args, "readTimeoutMicros", 2000));
        if (method == QLatin1String("start")) {
            // The preferred port only fills the cache, so start may fall back to detection if it
            // fails. A string in portName is binding instead: its failure is reported to the
            // caller.
            const QVariant preferred = args.value(QStringLiteral("preferredPortName"));
            if (preferred.typeId() == QMetaType::QString) _core->setCachedPort(preferred.toString());
            return QVariantMap{{QStringLiteral("portName"),
                                _core->start(port.typeId() == QMetaType::QString ? std::optional(port.toString())
                                                                                 : std::nullopt,
                                             ms(args, "readTimeoutMicros", 2000))}};
        }
        if (method == QLatin1String("stop") || method == QLatin1String("close")) {
            _core->stop();
            return {};
        }
        if (method == QLatin1String("readStableWeight")) {
            return _core->readStableWeight(ms(args, "intervalMicros", 100), ms(args, "timeoutMicros", 1000));
        }
        throw std::logic_error(("Unknown ScaleReader command: " + method).toStdString());
    }
    QVariantMap describe(const std::exception_ptr& error) override { return serializeScaleError(error); }
    void shutdown() override { _core->stop(); }

private:
    // Declared before _core because the core keeps a reference to the library; members are
    // destroyed in reverse order, so the core goes first.
    std::unique_ptr<serial_link::SerialPortLibrary> _ports;
    std::unique_ptr<ScaleReaderCore> _core;
};

}  // namespace

// nowMicros is copied into _now and then moved into _store. This relies on _now being declared
// before _store, since members are initialised in declaration order.
ScaleReaderCore::ScaleReaderCore(serial_link::SerialPortLibrary& ports, std::function<void(const QString&)> log,
                                 std::function<std::int64_t()> nowMicros, std::function<void(int)> wait)
    : _ports(ports), _log(std::move(log)), _now(nowMicros), _wait(std::move(wait)), _store(std::move(nowMicros)) {}

// Defined here, where SerialLink and QTimer are complete types; the header only forward-declares
// them, and unique_ptr needs the full type to delete.
ScaleReaderCore::~ScaleReaderCore() = default;

QString ScaleReaderCore::start(std::optional<QString> portName, int readTimeoutMs) {
    // With a link already open, both arguments are ignored and the port in use is returned.
    if (_link && _link->isOpen()) return _link->portName();
    stop();  // a port lost to an unplug is released before detecting again
    const std::optional<QString> first =
        portName ? portName : (_cachedPort && !_cachedPort->isEmpty() ? _cachedPort : std::nullopt);
    if (first) {
        try {
            openPortAndStartPolling(*first, readTimeoutMs);
            _cachedPort = *first;
            return *first;
        } catch (const std::exception& e) {
            _log(QStringLiteral("cached scale port ") + *first + QStringLiteral(" failed on start: ") + textOf(e));
            // The port may have opened and only the first poll failed, so the timer and link are
            // released before the error is passed on or another port is tried.
            stop();
            if (portName) throw;
            // With the cache cleared, the detection below goes straight to the port list instead
            // of probing this port first.
            _cachedPort.reset();
        }
    }
    const QString port = detectScalePort(readTimeoutMs);
    openPortAndStartPolling(port, readTimeoutMs);
    _cachedPort = port;
    return port;
}

// Probes the cached port first, then the listed ports in order, and returns the first that answers
// like a scale. The port is closed again by then; start reopens it for polling.
QString ScaleReaderCore::detectScalePort(int readTimeoutMs) {
    if (_cachedPort && !_cachedPort->isEmpty()) {
        const QString cached = *_cachedPort;
        try {
            probePort(cached, readTimeoutMs);
            return cached;
        } catch (const std::exception& e) {
            _log(QStringLiteral("cached scale port ") + cached + QStringLiteral(" is unavailable: ") + textOf(e));
        }
        _cachedPort.reset();
    }
    std::exception_ptr lastScaleError;
    std::optional<QString> lastOther;
    for (const QString& port : _ports.availablePorts()) {
        try {
            probePort(port, readTimeoutMs);
            _cachedPort = port;
            return port;
        } catch (const ScaleException&) {
            lastScaleError = std::current_exception();
        } catch (const SerialPortException& e) {
            lastOther = textOf(e);
            if (e.kind() == SerialErrorKind::permission) {
                _log(QStringLiteral("serial port ") + port +
                     QStringLiteral(" cannot be opened (PermissionError); add the user to the dialout group"));
            }
        } catch (const std::exception& e) {
            lastOther = textOf(e);
        }
    }
    // A port that answered unreadably says more than one that failed to open, so its error wins.
    // If the first port is refused and the second gives "short response", the caller sees "short
    // response".
    if (lastScaleError) std::rethrow_exception(lastScaleError);
    if (!lastOther) throw ScaleParseException(QStringLiteral("no serial ports detected"));
    throw ScaleParseException(QStringLiteral("no compatible scale detected: ") + *lastOther);
}

// Sends one poll and accepts the port if the answer parses or is an unstable frame. Any other
// outcome throws, which detectScalePort takes as "not this port".
void ScaleReaderCore::probePort(const QString& port, int readTimeoutMs) {
    auto link = _ports.createLink();
    try {
        link->open(port);
        link->write(QByteArray(1, pollCommand), 2000);
        const QByteArray answer = link->read(readTimeoutMs);
        try {
            (void)parseWeightFrame(answer);
        } catch (const UnstableScaleFrameException&) {
            // a scale that swings is still a scale
        }
        link->close();
    } catch (...) {
        // The link is closed on failure too, so a rejected port is not left open while the others
        // are probed.
        link->close();
        throw;
    }
}

void ScaleReaderCore::openPortAndStartPolling(const QString& port, int readTimeoutMs) {
    auto link = _ports.createLink();
    // Opened while still a local, so a failed open leaves _link and the timer untouched.
    link->open(port);
    _link = std::move(link);
    _readTimeoutMs = readTimeoutMs;
    _pollTimer = std::make_unique<QTimer>();
    _pollTimer->setInterval(pollIntervalMs);
    QObject::connect(_pollTimer.get(), &QTimer::timeout, [this] { pollOnce(false); });
    _pollTimer->start();
    // The first poll runs at once and throws, so start fails when the device does not answer
    // properly. An unstable frame does not throw.
    pollOnce(true);
}

void ScaleReaderCore::pollOnce(bool throwOnError) {
    // _busy stops a poll that is entered while another is still waiting for its answer, which
    // would mix two exchanges on one link. Done clears the flag on every way out, exceptions
    // included.
    if (_busy || !_link || !_link->isOpen()) return;
    _busy = true;
    struct Done {
        bool& busy;
        ~Done() { busy = false; }
    } done{_busy};
    try {
        _link->write(QByteArray(1, pollCommand), 2000);
        const QByteArray answer = _link->read(_readTimeoutMs);
        _store.set(parseWeightFrame(answer));
    } catch (const UnstableScaleFrameException&) {
        _store.markUnstable();
    } catch (const std::exception& e) {
        // Only a resource error ends polling. Other failures, such as an unreadable answer, leave
        // the timer running, so the next tick tries again.
        if (const auto* serial = dynamic_cast<const SerialPortException*>(&e);
            serial && serial->kind() == SerialErrorKind::resource) {
            // The adapter went: release it at once; reads fail "scale disconnected" after 1 s.
            if (_pollTimer) _pollTimer->stop();
            _link->close();
        }
        if (throwOnError) throw;
        _log(QStringLiteral("serial poll error: ") + textOf(e));
    }
}

// Retries only while the weight is unstable; a disconnected scale throws at once. The store is
// read before the deadline is checked, so even a timeout of 0 gets one attempt. The poll timer
// lives on this same thread, so fresh readings arrive during the loop only if _wait lets Qt events
// run.
double ScaleReaderCore::readStableWeight(int intervalMs, int timeoutMs) {
    const std::int64_t deadline = _now() + std::int64_t(timeoutMs) * 1000;
    for (;;) {
        try {
            return _store.get();
        } catch (const WeightUnstableException&) {
            if (_now() >= deadline) throw;
        }
        _wait(intervalMs);
    }
}

void ScaleReaderCore::stop() {
    // The timer goes first so that no tick can reach a link being closed. Moving the link out
    // leaves _link null even if close throws, and a repeated stop does nothing.
    _pollTimer.reset();
    auto link = std::move(_link);
    if (link) link->close();
}

// The specific types are tried before ScaleException; any other ScaleException is sent as
// ScaleParseException. Type names must match those in deserializeScaleError.
QVariantMap serializeScaleError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ScaleDisconnectedException& e) {
        return {{"kind", "scale"}, {"type", "ScaleDisconnectedException"}, {"message", e.message()}, {"code", e.code()}};
    } catch (const WeightUnstableException& e) {
        return {{"kind", "scale"}, {"type", "WeightUnstableException"}, {"message", e.message()}, {"code", e.code()}};
    } catch (const UnstableScaleFrameException& e) {
        return {{"kind", "scale"}, {"type", "UnstableScaleFrameException"}, {"message", e.message()}, {"code", e.code()}};
    } catch (const ScaleException& e) {
        return {{"kind", "scale"}, {"type", "ScaleParseException"}, {"message", e.message()}, {"code", e.code()}};
    } catch (const std::exception& e) {
        return {{"kind", "unknown"}, {"type", "Error"}, {"message", QString::fromUtf8(e.what())}};
    } catch (...) {
        return {{"kind", "unknown"}, {"type", "Error"}, {"message", QStringLiteral("unknown error")}};
    }
}

// Rebuilds the exception from kind and type. Only the parse and unknown cases use the sent
// message; the other three are default-constructed, and code is not read back.
std::exception_ptr deserializeScaleError(const QVariantMap& d) {
    const QString kind = d.value(QStringLiteral("kind")).toString();
    const QString type = d.value(QStringLiteral("type")).toString();
    if (kind == QLatin1String("scale")) {
        if (type == QLatin1String("ScaleDisconnectedException")) return std::make_exception_ptr(ScaleDisconnectedException());
        if (type == QLatin1String("WeightUnstableException")) return std::make_exception_ptr(WeightUnstableException());
        if (type == QLatin1String("UnstableScaleFrameException")) {
            return std::make_exception_ptr(UnstableScaleFrameException());
        }
        return std::make_exception_ptr(ScaleParseException(d.value(QStringLiteral("message")).toString()));
    }
    const QVariant m = d.value(QStringLiteral("message"));
    return std::make_exception_ptr(
        std::logic_error(m.isValid() ? m.toString().toStdString() : std::string("ScaleReader worker failed")));
}

// The returned factory keeps its own copy of ports and can be called repeatedly. Each handler
// calls ports() for a library that it alone owns.
ScaleWorkerFactory scaleReaderWorkerFactory(std::function<std::unique_ptr<serial_link::SerialPortLibrary>()> ports) {
    return [ports] {
        return PluginWorker::spawn(QStringLiteral("ScaleReader"),
                                   serial_link::queuedScaleWorkerEntry([ports](serial_link::LogSink log) {
                                       return std::make_unique<ScaleReaderWorkerHandler>(ports(), std::move(log));
                                   }));
    };
}

// memory is not owned and may be null, in which case no port is remembered; otherwise it must
// outlive this object.
ScaleReader::ScaleReader(ScaleWorkerFactory workers, mertech_weight_sdk::ScalePortMemory* memory)
    : _workers(std::move(workers)), _memory(memory) {
    startWorker();
}

ScaleReader::~ScaleReader() = default;

void ScaleReader::startWorker() {
    _worker = _workers();
    // The worker's log lines reach the application log (they name the port that failed and why).
    QObject::connect(_worker.get(), &PluginWorker::eventMessage, _worker.get(), [](const QVariantMap& event) {
        const QString text = event.value(QStringLiteral("log")).toString();
        if (!text.isEmpty()) Log::e(QStringLiteral("ScaleReader worker: ") + text);
    });
}

// Arguments are taken by value because the coroutine outlives the caller's temporaries. After
// close has dropped the worker, the next request starts a new one here.
QCoro::Task<QVariant> ScaleReader::sendWorkerRequest(QString method, QVariantMap args) {
    if (!_worker) startWorker();
    auto asked = _worker->request(std::move(method), std::move(args));
    const QVariantMap reply = co_await asked;
    const QVariant error = reply.value(QStringLiteral("error"));
    if (error.typeId() == QMetaType::QVariantMap) std::rethrow_exception(deserializeScaleError(error.toMap()));
    co_return reply.value(QStringLiteral("result"));
}

QCoro::Task<> ScaleReader::start() {
    // The empty portName becomes nullopt in the handler, leaving the choice to the cache or
    // detection. 500000 microseconds give a read timeout of 500 ms.
    QVariantMap args{{QStringLiteral("portName"), QVariant()}, {QStringLiteral("readTimeoutMicros"), 500000}};
    if (_memory) {
        if (auto last = _memory->lastPort()) args.insert(QStringLiteral("preferredPortName"), *last);
    }
    auto asked = sendWorkerRequest(QStringLiteral("start"), args);
    const QVariant result = co_await asked;
    const QString port = result.toMap().value(QStringLiteral("portName")).toString();
    if (_memory && !port.isEmpty()) _memory->remember(port);
}

QCoro::Task<double> ScaleReader::readStableWeight() {
    // Empty values make the handler use its defaults: a retry every 100 ms for up to 1000 ms.
    auto asked = sendWorkerRequest(QStringLiteral("readStableWeight"),
                                   {{QStringLiteral("timeoutMicros"), QVariant()}, {QStringLiteral("intervalMicros"), QVariant()}});
    const QVariant result = co_await asked;
    co_return result.toDouble();
}

QCoro::Task<> ScaleReader::close() {
    // Returning here keeps close from starting a worker merely to close it.
    if (!_worker) co_return;
    std::exception_ptr failure;
    try {
        auto asked = sendWorkerRequest(QStringLiteral("close"));
        (void)co_await asked;
    } catch (...) {
        // The error is kept until the worker has been disposed of, so a failed "close" still ends
        // the worker. co_await is also not permitted inside a catch handler.
        failure = std::current_exception();
    }
    // Once _worker is empty, a request made during disposal starts a new worker instead of using
    // this one; the local keeps the old one alive until dispose finishes.
    auto worker = std::move(_worker);
    auto disposed = worker->dispose();
    co_await disposed;
    if (failure) std::rethrow_exception(failure);
}

}  // namespace marvo::weight_sdk
