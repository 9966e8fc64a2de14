#include "core/network/json_record.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <QThread>

#include "core/services/logging/log.h"
#include "core/services/logging/network_log_sanitizer.h"

namespace marvo {

Json parseJsonBody(const QByteArray& body) {
    if (body.trimmed().isEmpty()) return nullptr;
    try {
        return Json::parse(body.constBegin(), body.constEnd());
    } catch (const Json::parse_error&) {
        // The document is never quoted: answers may carry personal data and tokens.
        throw FormatException(QStringLiteral("Invalid JSON (source omitted)"));
    }
}

void reportIgnoredKeys(const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    QStringList names;
    for (const auto& key : keys) names << QString::fromStdString(key);
    QString line = QStringLiteral("API decode: ignored keys of an unexpected type: ") + names.join(QStringLiteral(", "));
    auto* app = QCoreApplication::instance();
    if (app == nullptr) return;
    // Answers are often read on the JSON worker; the logger belongs to the user-interface thread.
    if (QThread::currentThread() == app->thread()) {
        Log::w(line);
        return;
    }
    QMetaObject::invokeMethod(app, [line = std::move(line)] { Log::w(line); }, Qt::QueuedConnection);
}

}  // namespace marvo
