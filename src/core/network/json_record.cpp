#include "core/network/json_record.h"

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

}  // namespace marvo
