#include "core/services/logging/network_log_sanitizer.h"

#include <typeinfo>

namespace marvo {

QString NetworkLogSanitizer::bounded(const QString& text) {
    if (text.size() <= maxErrorChars) return text;
    return text.left(maxErrorChars) + QStringLiteral("\u2026 [truncated]");
}

QString NetworkLogSanitizer::safeError(const QString& text) { return bounded(text); }

QString NetworkLogSanitizer::safeError(const std::exception& error) {
    if (const auto* format = dynamic_cast<const FormatException*>(&error)) {
        QString text = QStringLiteral("FormatException: ") + bounded(format->message());
        if (format->source()) text += QStringLiteral(": ") + bounded(*format->source());
        return bounded(text);
    }
    if (const auto* http = dynamic_cast<const HttpClientError*>(&error)) {
        const QString status = http->status() ? QString::number(*http->status()) : QStringLiteral("none");
        return QStringLiteral("HTTP %1 (status %2)").arg(http->kind(), status);
    }
    const char* what = error.what();
    if (what && *what) return bounded(QString::fromUtf8(what));
    return QString::fromLatin1(typeid(error).name()) + QStringLiteral(" (details omitted)");
}

QString NetworkLogSanitizer::safeError(const std::exception_ptr& error) {
    if (!error) return QStringLiteral("null (details omitted)");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return safeError(e);
    } catch (...) {
        return QStringLiteral("unknown (details omitted)");
    }
}

}  // namespace marvo
