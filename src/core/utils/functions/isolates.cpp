/*
 * Parses JSON on a pool thread and resumes the awaiting coroutine with an object, which is empty
 * after a failure.
 */
#include "core/utils/functions/isolates.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

#include "core/services/logging/log.h"

namespace marvo {

namespace {
using Decoded = std::pair<nlohmann::ordered_json, QString>;

// Runs on the shared pool. Failures come back as text: exceptions do not cross the thread here.
Decoded decode(const std::string& utf8) {
    try {
        auto json = nlohmann::ordered_json::parse(utf8);
        // Callers may rely on an object, so valid JSON such as "[1]" is turned into an error here.
        if (!json.is_object()) return {nlohmann::ordered_json::object(), QStringLiteral("top level is not an object")};
        return {std::move(json), QString()};
    } catch (const std::exception& e) {
        return {nlohmann::ordered_json::object(), QString::fromUtf8(e.what())};
    }
}
}  // namespace

QCoro::Task<nlohmann::ordered_json> Isolates::getJson(std::optional<QString> text) {
    if (!text) co_return nlohmann::ordered_json::object();
    // The worker gets its own UTF-8 copy, so it shares no string with the coroutine.
    QFuture<Decoded> future = QtConcurrent::run(decode, text->toStdString());
    Decoded decoded = co_await future;
    // The error text is the failure signal; logging waits until after the await.
    if (!decoded.second.isEmpty()) Log::e(QStringLiteral("Error"), decoded.second);
    co_return std::move(decoded.first);
}

}  // namespace marvo
