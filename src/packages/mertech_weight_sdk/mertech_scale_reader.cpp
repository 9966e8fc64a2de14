/*
 * Runs the scale conversation in a worker and offers it to callers as coroutines. Commands travel
 * as a method name with a variant map; a failure in the worker is flattened into a map and rebuilt
 * on this side as one of the reader's own exceptions. A weight can be read only from a started
 * worker, so reading starts one on demand. A failed start and a close both dispose the worker, and
 * the next start spawns a new one.
 */
#include "packages/mertech_weight_sdk/mertech_scale_reader.h"

#include <QObject>

#include "core/services/logging/log.h"
#include "core/services/workers/plugin_worker.h"
#include "packages/mertech_weight_sdk/mertech_exceptions.h"
#include "packages/mertech_weight_sdk/mertech_scale_reader_core.h"
#include "packages/serial_link/scale_worker.h"
#include "packages/serial_link/serial_link.h"

namespace marvo::mertech_weight_sdk {
namespace {

const QString kId = QStringLiteral("id");

// Takes microseconds and returns milliseconds: 500000 gives 500, and a remainder is dropped. A
// missing or non-integer value gives defaultMs.
int micros(const QVariantMap& args, const char* key, int defaultMs) {
    const QVariant v = args.value(QString::fromLatin1(key));
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return static_cast<int>(v.toLongLong() / 1000);
    return defaultMs;
}

// The worker end of MertechScaleReader: it maps command names to calls on the core and packs the
// results into variants. The names and keys are spelt on both ends and must be changed together.
class MertechWorkerHandler final : public serial_link::ScaleWorkerHandler {
public:
    MertechWorkerHandler(std::unique_ptr<serial_link::SerialPortLibrary> ports, serial_link::LogSink log)
        : _ports(std::move(ports)), _core(*_ports, std::move(log)) {}

    QVariant handle(const QString& method, const QVariantMap& args) override {
        if (method == QLatin1String("start")) {
            // Either port counts only if it is a string. The invalid QVariant that the reader
            // sends as portName becomes nullopt, which makes the core search the ports.
            const QVariant port = args.value(QStringLiteral("portName"));
            const QVariant preferred = args.value(QStringLiteral("preferredPortName"));
            const MertechConnection c = _core.start(
                port.typeId() == QMetaType::QString ? std::optional(port.toString()) : std::nullopt,
                preferred.typeId() == QMetaType::QString ? std::optional(preferred.toString()) : std::nullopt,
                micros(args, "readTimeoutMicros", 500), micros(args, "retryTimeoutMicros", 1000),
                micros(args, "retryIntervalMicros", 100));
            return QVariantMap{{QStringLiteral("portName"), c.portName},
                               {QStringLiteral("protocol"), protocolName(c.protocol)}};
        }
        if (method == QLatin1String("readStableWeight")) return _core.readStableWeight();
        if (method == QLatin1String("close")) {
            _core.stop();
            return {};
        }
        throw std::logic_error(("Unknown Mertech worker command: " + method).toStdString());
    }
    QVariantMap describe(const std::exception_ptr& error) override { return serializeMertechError(error); }
    void shutdown() override { _core.stop(); }

private:
    // Must stay declared before _core, which is constructed from a reference to this library;
    // members are destroyed in reverse, so the library outlives the core.
    std::unique_ptr<serial_link::SerialPortLibrary> _ports;
    MertechScaleReaderCore _core;
};

}  // namespace

// Rethrows the error to find its type. The specific handlers must stay ahead of std::exception,
// which would otherwise catch them all and lose the kind.
QVariantMap serializeMertechError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const MertechScaleProtocolException& e) {
        return {{"kind", "protocol"}, {"message", e.message()}, {"code", e.code()}};
    } catch (const MertechScaleParseException& e) {
        return {{"kind", "parse"}, {"message", e.message()}};
    } catch (const MertechWeightUnstableException& e) {
        return {{"kind", "unstable"}, {"message", e.message()}};
    } catch (const MertechScaleDisconnectedException& e) {
        return {{"kind", "disconnected"}, {"message", e.message()}};
    } catch (const std::exception& e) {
        // Errors from outside this package, such as a serial port failure, end up as disconnected
        // with what() as their text.
        return {{"kind", "disconnected"}, {"message", QString::fromUtf8(e.what())}};
    } catch (...) {
        return {{"kind", "disconnected"}, {"message", QStringLiteral("unknown error")}};
    }
}

// Rebuilds the exception from its kind. An unknown or missing kind becomes a parse error, a
// missing message gets a fixed text, and a protocol code that is not an int becomes -1.
std::exception_ptr deserializeMertechError(const QVariantMap& d) {
    const QString kind = d.value(QStringLiteral("kind")).toString();
    const QVariant m = d.value(QStringLiteral("message"));
    const QString message = m.isValid() && !m.isNull() ? m.toString() : QStringLiteral("Unknown Mertech worker error");
    if (kind == QLatin1String("protocol")) {
        const QVariant code = d.value(QStringLiteral("code"));
        return std::make_exception_ptr(
            MertechScaleProtocolException(code.typeId() == QMetaType::Int ? code.toInt() : -1, message));
    }
    if (kind == QLatin1String("parse")) return std::make_exception_ptr(MertechScaleParseException(message));
    if (kind == QLatin1String("unstable")) return std::make_exception_ptr(MertechWeightUnstableException(message));
    if (kind == QLatin1String("disconnected")) return std::make_exception_ptr(MertechScaleDisconnectedException(message));
    return std::make_exception_ptr(MertechScaleParseException(message));
}

// ports is captured by value at both levels: the library is created only when the handler is
// built, and the factory can be called again after a worker has been disposed.
MertechWorkerFactory mertechWorkerFactory(std::function<std::unique_ptr<serial_link::SerialPortLibrary>()> ports) {
    return [ports] {
        return PluginWorker::spawn(QStringLiteral("MertechScaleReader"),
                                   serial_link::queuedScaleWorkerEntry([ports](serial_link::LogSink log) {
                                       return std::make_unique<MertechWorkerHandler>(ports(), std::move(log));
                                   }));
    };
}

// memory is not owned and must outlive the reader; null turns off both the preferred port and
// remembering it.
MertechScaleReader::MertechScaleReader(MertechWorkerFactory workers, Settings settings, ScalePortMemory* memory)
    : _workers(std::move(workers)), _settings(settings), _memory(memory) {}

// Defined here because PluginWorker is only forward-declared in the header, and unique_ptr needs
// the complete type to delete it.
MertechScaleReader::~MertechScaleReader() = default;

// Sends one command and unpacks the reply: an "error" map is rebuilt and thrown, otherwise
// "result" is returned. The arguments are taken by value so that they live in the coroutine across
// its suspension.
QCoro::Task<QVariant> MertechScaleReader::request(QString method, QVariantMap args) {
    if (!_worker) throw MertechScaleDisconnectedException(QStringLiteral("scale disconnected"));
    auto asked = _worker->request(std::move(method), std::move(args));
    const QVariantMap reply = co_await asked;
    const QVariant error = reply.value(QStringLiteral("error"));
    if (error.typeId() == QMetaType::QVariantMap) std::rethrow_exception(deserializeMertechError(error.toMap()));
    co_return reply.value(QStringLiteral("result"));
}

QCoro::Task<> MertechScaleReader::disposeWorker() {
    // Taken out of the member before the wait, so during disposal a second call finds nothing to
    // do and request() reports a disconnected scale.
    auto worker = std::move(_worker);
    if (!worker) co_return;
    auto disposed = worker->dispose();
    co_await disposed;
}

QCoro::Task<> MertechScaleReader::start() {
    if (_started) co_return;
    // co_await is not allowed inside a catch handler, so the exception is kept here and the worker
    // is disposed after the try block.
    std::exception_ptr failure;
    try {
        if (!_worker) {
            _worker = _workers();
            // The worker is sender and context alike, so the connection ends with it, and the
            // lambda holds nothing of the reader.
            QObject::connect(_worker.get(), &PluginWorker::eventMessage, _worker.get(), [](const QVariantMap& event) {
                const QString text = event.value(QStringLiteral("log")).toString();
                if (!text.isEmpty()) Log::e(QStringLiteral("Mertech scale worker: ") + text);
            });
        }
        // The empty portName asks for a search. Times are sent in microseconds, so 500 ms goes out
        // as 500000 and micros() turns it back.
        QVariantMap args{{QStringLiteral("portName"), QVariant()},
                         {QStringLiteral("readTimeoutMicros"), _settings.readTimeoutMs * 1000},
                         {QStringLiteral("retryTimeoutMicros"), _settings.retryTimeoutMs * 1000},
                         {QStringLiteral("retryIntervalMicros"), _settings.retryIntervalMs * 1000}};
        if (_memory) {
            if (auto last = _memory->lastPort()) args.insert(QStringLiteral("preferredPortName"), *last);
        }
        auto started = request(QStringLiteral("start"), args);
        const QVariant result = co_await started;
        const QVariantMap map = result.toMap();
        const QVariant port = map.value(QStringLiteral("portName"));
        const QVariant protocol = map.value(QStringLiteral("protocol"));
        // Stays empty if the reply lacks one of the two strings or names an unknown protocol; the
        // reader still counts as started, but no port is remembered.
        _connection.reset();
        if (port.typeId() == QMetaType::QString && protocol.typeId() == QMetaType::QString) {
            if (auto p = protocolFromName(protocol.toString())) _connection = MertechScaleConnection{port.toString(), *p};
        }
        if (_connection && _memory) _memory->remember(_connection->portName);
        _started = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto disposed = disposeWorker();
        co_await disposed;
        std::rethrow_exception(failure);
    }
}

QCoro::Task<double> MertechScaleReader::readStableWeight() {
    if (!_started) {
        auto started = start();
        co_await started;
    }
    if (!_worker) throw MertechScaleDisconnectedException(QStringLiteral("scale disconnected"));
    auto asked = request(QStringLiteral("readStableWeight"));
    const QVariant result = co_await asked;
    bool ok = false;
    const double weight = result.toDouble(&ok);
    if (!ok || (result.typeId() != QMetaType::Double && result.typeId() != QMetaType::Int &&
                result.typeId() != QMetaType::LongLong)) {
        throw MertechScaleParseException(QStringLiteral("Mertech worker returned an invalid weight: ") + result.toString());
    }
    co_return weight;
}

QCoro::Task<> MertechScaleReader::close() {
    // Cleared before any wait, so the reader counts as not started even if closing fails.
    _started = false;
    _connection.reset();
    if (!_worker) co_return;
    std::exception_ptr failure;
    try {
        auto closed = request(QStringLiteral("close"));
        (void)co_await closed;
    } catch (...) {
        failure = std::current_exception();
    }
    // Disposal follows a failed close command too; the failure is rethrown only once the worker is
    // gone.
    auto disposed = disposeWorker();
    co_await disposed;
    if (failure) std::rethrow_exception(failure);
}

}  // namespace marvo::mertech_weight_sdk
