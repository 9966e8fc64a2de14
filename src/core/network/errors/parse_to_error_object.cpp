/*
 * Sorts failures into exception classes and turns exceptions into text for the user.
 * fromTransportError picks an ApiException subclass by HTTP status, and toMessage later recovers
 * that class to choose a message key. errorMessage rethrows a captured exception and lets its
 * catch clauses pick the text, ending in a general text that carries the error's details.
 */
#include "core/network/errors/parse_to_error_object.h"

#include <QHash>

#include "core/database_sqlite/db_exception.h"
#include "core/network/errors/answer_lost.h"
#include "core/network/errors/api_exception.h"
#include "core/network/errors/server_error.h"
#include "core/network/http/http_types.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/network_log_sanitizer.h"

namespace marvo {

std::exception_ptr ApiException::fromTransportError(const RequestFailure& failure) {
    const QString message = failure.error().isEmpty() ? QStringLiteral("null") : failure.error();
    const auto status = failure.status();
    // A failure without a status is classed with the 4xx ones.
    if (!status) return std::make_exception_ptr(ClientException(message));
    // Tested before the 4xx range, which would otherwise claim both codes: 403 gives
    // UnauthorizedException, 404 ClientException and 503 ServerApiException, while 302 falls
    // through to UnknownException.
    if (*status == 401 || *status == 403) return std::make_exception_ptr(UnauthorizedException(message));
    if (*status >= 400 && *status <= 499) return std::make_exception_ptr(ClientException(message));
    if (*status >= 500) return std::make_exception_ptr(ServerApiException(message));
    return std::make_exception_ptr(UnknownException(QStringLiteral("Unknown error ") + message));
}

QString ParseToApiException::toMessage(const ApiException& exception) {
    const QHash<QString, QString> args{{QStringLiteral("message"), exception.message()}};
    // Stays in force for an UnknownException or a plain ApiException, which match none of the
    // casts below.
    const char* key = msgKey("NETWORK_ERROR_UNKNOWN");
    if (dynamic_cast<const UnauthorizedException*>(&exception)) key = msgKey("NETWORK_ERROR_UNAUTHORIZED");
    else if (dynamic_cast<const ClientException*>(&exception)) key = msgKey("NETWORK_ERROR_CLIENT");
    else if (dynamic_cast<const ServerApiException*>(&exception)) key = msgKey("NETWORK_ERROR_SERVER");
    return Localization::text(QString::fromLatin1(key), args);
}

QString ParseToErrorObject::errorMessage(const QString& error, const QString& stackTrace) {
    return Localization::text(QString::fromLatin1(msgKey("NETWORK_ERROR_UNKNOWN_DETAILS")),
                              {{QStringLiteral("error"), error},
                               {QStringLiteral("stacktrace"), stackTrace.isEmpty() ? QStringLiteral("null") : stackTrace}});
}

QString ParseToErrorObject::errorMessage(const std::exception_ptr& error, const QString& stackTrace) {
    try {
        // The pointer must not be null, as std::rethrow_exception requires. The specific clauses
        // have to precede std::exception: AnswerLost derives from std::runtime_error and would
        // otherwise get the general text.
        std::rethrow_exception(error);
    } catch (const AnswerLost&) {
        return l10n(msgKey("REQUEST_ANSWER_LOST"));
    } catch (const OutcomeUnknown& unknown) {
        return l10n(unknown.messageKey());
    } catch (const NotCarriedOut& notDone) {
        return l10n(notDone.messageKey());
    } catch (const RequestFailure& failure) {
        using Kind = RequestFailure::Kind;
        if (failure.kind() == Kind::connectionError || failure.kind() == Kind::connectionTimeout)
            return l10n(msgKey("NO_INTERNET_CONNECTION"));
        // The remaining kinds, send and receive timeouts among them, get the general text.
        return errorMessage(QString::fromUtf8(failure.what()), stackTrace);
    } catch (const ServerException& e) {
        // message() is virtual, so a ServerError caught here gives the text it read from the
        // answer.
        return e.message();
    } catch (const ApiException& e) {
        return ParseToApiException::toMessage(e);
    } catch (const DbException& e) {
        return Localization::text(QString::fromLatin1(msgKey("NETWORK_ERROR_LOCAL_DB")), {{QStringLiteral("error"), e.toString()}});
    } catch (const std::exception& e) {
        return errorMessage(NetworkLogSanitizer::safeError(e), stackTrace);
    } catch (...) {
        return errorMessage(QStringLiteral("null"), stackTrace);
    }
}

}  // namespace marvo
