/*
 * Sorts a caught exception into a signature and a readable description, then logs it the first
 * time that signature is seen and otherwise only counts it. The signature is made from a
 * normalised cause text plus code, plugin and type, so that the same failure compares equal from
 * run to run. Signatures sit in a bounded queue, and the count stays until the summary is asked
 * for.
 */
#include "core/services/remote_config/remote_config_error_reporter.h"

#include <QRegularExpression>

#include <algorithm>
#include <typeinfo>

#include "core/async/type_name.h"
#include "core/services/logging/log.h"
#include "core/services/method_channel/method_channel.h"
#include "core/services/remote_config/remote_config_client.h"

namespace marvo {
namespace {

QString firstLine(const QString& text) { return text.section(QLatin1Char('\n'), 0, 0).trimmed(); }

// Addresses differ from run to run; the failure is the same.
QString causeText(const QString& message) {
    if (message.isEmpty()) return {};
    static const QRegularExpression address(QStringLiteral("0x[0-9A-Fa-f]+"));
    QString text = firstLine(message);
    // "no object at 0x7ffe12" and "no object at 0x81ab" both become "no object at 0x…" and so
    // count as one failure.
    text.replace(address, QStringLiteral("0x…"));
    // Causes that agree in their first 240 characters are the same to the signature.
    return text.left(RemoteConfigErrorReporter::maxTextLength);
}

QString bounded(const QString& text) {
    QString line = firstLine(text);
    if (line.size() > RemoteConfigErrorReporter::maxTextLength) {
        line = line.left(RemoteConfigErrorReporter::maxTextLength) + QStringLiteral("…");
    }
    return line;
}

}  // namespace

void RemoteConfigErrorReporter::report(const QString& operation, const std::exception_ptr& error,
                                       const QString& stackTrace) {
    // The operation is not part of the signature: the same failure met by two operations is logged
    // once, under the first one's name.
    Signature signature;
    QString description;
    bool expected = false;  // a client, channel or time-out failure: a warning without the error object
    try {
        // Rethrowing is how the type is recovered from the pointer, so error must hold an
        // exception. The handlers for specific types must stand before std::exception, from which
        // they all derive.
        std::rethrow_exception(error);
    } catch (const RemoteConfigClientException& e) {
        signature = {causeText(e.message()), e.code(), e.plugin(), typeName(typeid(e))};
        description = QStringLiteral("[") + e.plugin() + QLatin1Char('/') + e.code() + QStringLiteral("] ") + e.message();
        expected = true;
    } catch (const MethodCallError& e) {
        signature = {causeText(e.message()), e.code(), QString(), typeName(typeid(e))};
        description = QStringLiteral("[") + e.code() + QStringLiteral("] ") + e.message();
        expected = true;
    } catch (const RemoteConfigTimeoutException& e) {
        signature = {causeText(QString::fromUtf8(e.what())), QString(), QString(), typeName(typeid(e))};
        description = QString::fromUtf8(e.what());
        // Other standard exceptions stay unexpected and are logged as errors with the exception
        // and stack trace. MethodNotImplementedException and MissingMethodHandlerException end up
        // here too, as only MethodCallError has a handler of its own.
        expected = true;
    } catch (const std::exception& e) {
        signature = {causeText(QString::fromUtf8(e.what())), QString(), QString(), typeName(typeid(e))};
        description = QString::fromUtf8(e.what());
    } catch (...) {
        signature = {QString(), QString(), QString(), QStringLiteral("unknown")};
        description = QStringLiteral("unknown error");
    }
    if (std::find(_seen.begin(), _seen.end(), signature) != _seen.end()) {
        ++_suppressed;
        return;
    }
    _seen.push_back(signature);
    // The 65th kind pushes out the oldest, which will be logged again if it returns. A repeat does
    // not move its signature back in the queue.
    if (_seen.size() > maxSignatures) _seen.pop_front();
    const QString head = QStringLiteral("RemoteConfig: ") + operation + QStringLiteral(" failed");
    if (expected) {
        Log::w(head + QStringLiteral(" — ") + bounded(description));
    } else {
        Log::e(head, error, stackTrace);
    }
}

void RemoteConfigErrorReporter::reportSuppressedSummary() {
    if (_suppressed <= 0) return;
    Log::w(QStringLiteral("RemoteConfig: suppressed %1 repeated failures").arg(_suppressed));
    // Only the count starts afresh. The signatures stay, so known failures remain suppressed after
    // a summary.
    _suppressed = 0;
}

}  // namespace marvo
