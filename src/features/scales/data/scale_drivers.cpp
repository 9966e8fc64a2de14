/*
 * Puts two scale readers behind one driver interface and translates their exceptions into
 * ScaleWeightReadException. Starting and reading go through the translation, while close() lets
 * the reader's own errors out. The type chosen matters to the caller: disconnected is the one that
 * makes the auto-detecting repository look for a driver again.
 */
#include "features/scales/data/scale_drivers.h"

#include "core/services/workers/plugin_worker.h"
#include "packages/mertech_weight_sdk/mertech_exceptions.h"
#include "packages/mertech_weight_sdk/mertech_scale_reader.h"
#include "packages/weight_sdk/scale_exceptions.h"
#include "packages/weight_sdk/scale_reader.h"

namespace marvo {

using Type = ScaleWeightReadFailureType;

// Handlers are tried from top to bottom and the first match wins, so the general ones must stay
// last. A terminated worker counts as disconnected, while a protocol error becomes unknown and so
// causes no new detection.
ScaleWeightReadException mapMertechError(const std::exception_ptr& error) {
    using namespace mertech_weight_sdk;
    try {
        std::rethrow_exception(error);
    } catch (const ScaleWeightReadException& e) {
        return e;
    } catch (const MertechScaleDisconnectedException& e) {
        return {Type::disconnected, e.message()};
    } catch (const PluginWorkerTerminatedException& e) {
        return {Type::disconnected, e.message()};
    } catch (const MertechWeightUnstableException& e) {
        return {Type::unstable, e.message()};
    } catch (const MertechScaleParseException& e) {
        return {Type::parseFailed, e.message()};
    } catch (const MertechScaleProtocolException& e) {
        return {Type::unknown, e.message()};
    } catch (const std::exception& e) {
        return {Type::unknown, QString::fromUtf8(e.what())};
    } catch (...) {
        return {Type::unknown, QStringLiteral("unknown error")};
    }
}

ScaleWeightReadException mapWeightSdkError(const std::exception_ptr& error) {
    using namespace weight_sdk;
    try {
        std::rethrow_exception(error);
    } catch (const ScaleWeightReadException& e) {
        // Needed because readStableWeight may call start(), whose errors are already translated;
        // they pass through here with their type unchanged.
        return e;
    } catch (const WeightUnstableException& e) {
        return {Type::unstable, e.message()};
    } catch (const ScaleDisconnectedException& e) {
        return {Type::disconnected, e.message()};
    } catch (const ScaleParseException& e) {
        return {Type::parseFailed, e.message()};
    } catch (const ScaleException& e) {
        // Stands after the more specific scale errors so that it can't take a case they should
        // decide.
        return {Type::unknown, e.message()};
    } catch (const PluginWorkerTerminatedException& e) {
        // The worker died with the port: the same as a pulled cable.
        return {Type::disconnected, e.message()};
    } catch (const std::exception& e) {
        return {Type::unknown, QString::fromUtf8(e.what())};
    } catch (...) {
        return {Type::unknown, QStringLiteral("unknown error")};
    }
}

MertechScaleDriver::MertechScaleDriver(std::unique_ptr<mertech_weight_sdk::MertechScaleReader> reader)
    : _reader(std::move(reader)) {}
// Defined here and not in the header, where the reader is only forward-declared: unique_ptr needs
// the complete type to delete it.
MertechScaleDriver::~MertechScaleDriver() = default;

// Keeps no started flag, so every call goes on to the reader.
QCoro::Task<> MertechScaleDriver::start() {
    try {
        auto started = _reader->start();
        co_await started;
    } catch (...) {
        throw mapMertechError(std::current_exception());
    }
}

QCoro::Task<double> MertechScaleDriver::readStableWeight() {
    try {
        auto read = _reader->readStableWeight();
        const double weight = co_await read;
        co_return weight;
    } catch (...) {
        throw mapMertechError(std::current_exception());
    }
}

QCoro::Task<> MertechScaleDriver::close() {
    auto closed = _reader->close();
    co_await closed;
}

QString MertechScaleDriver::id() const {
    const auto& c = _reader->connection();
    // Without a connection there is no protocol or port to name, so the id changes once the reader
    // has one. Logs written before and after connecting can differ for the same driver.
    if (!c) return QStringLiteral("mertech");
    return QStringLiteral("mertech/") + mertech_weight_sdk::protocolName(c->protocol) + QLatin1Char('@') + c->portName;
}

WeightSdkScaleDriver::WeightSdkScaleDriver(std::unique_ptr<weight_sdk::ScaleReader> reader) : _reader(std::move(reader)) {}
// Out of line for the same reason as the Mertech destructor.
WeightSdkScaleDriver::~WeightSdkScaleDriver() = default;

QCoro::Task<> WeightSdkScaleDriver::start() {
    // A repeated start does nothing until close() clears the flag.
    if (_started) co_return;
    try {
        auto started = _reader->start();
        co_await started;
    } catch (...) {
        throw mapWeightSdkError(std::current_exception());
    }
    // Set only after the reader has started, so a failed start can be tried again.
    _started = true;
}

QCoro::Task<double> WeightSdkScaleDriver::readStableWeight() {
    try {
        // A read works without an earlier start(), and also after close(), by starting the reader
        // itself.
        if (!_started) {
            auto started = start();
            co_await started;
        }
        auto read = _reader->readStableWeight();
        const double weight = co_await read;
        co_return weight;
    } catch (...) {
        throw mapWeightSdkError(std::current_exception());
    }
}

QCoro::Task<> WeightSdkScaleDriver::close() {
    // Cleared before the close is awaited, so even if closing throws, the next start or read
    // starts the reader again.
    _started = false;
    auto closed = _reader->close();
    co_await closed;
}

}  // namespace marvo
