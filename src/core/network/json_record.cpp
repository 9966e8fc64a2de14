#include "core/network/json_record.h"

#include <QCoreApplication>
#include <QMetaObject>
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

namespace json_detail {

void reportIgnoredKey(const char* record, const JsonDecodeError& error) {
    // Names the key and the expected type only; the value may be personal data.
    QString line = QStringLiteral("API record %1: ignored \"%2\", not %3")
                       .arg(QString::fromLatin1(record), QString::fromStdString(error.path()),
                            QString::fromStdString(error.expected()));
    auto* app = QCoreApplication::instance();
    if (app == nullptr) return;
    // The logger belongs to the user-interface thread; answers are often read on the JSON worker.
    if (QThread::currentThread() == app->thread()) {
        Log::w(line);
        return;
    }
    QMetaObject::invokeMethod(app, [line = std::move(line)] { Log::w(line); }, Qt::QueuedConnection);
}

}  // namespace json_detail

}  // namespace marvo
