#include "core/network/clients/epos/epos_failures.h"

#include "core/network/errors/server_error.h"
#include "core/services/localization/localization.h"

namespace marvo {

QString fiscalServiceFailureMessage(const RequestFailure& failure) {
    using Kind = RequestFailure::Kind;
    switch (failure.kind()) {
    case Kind::connectionTimeout:
    case Kind::sendTimeout:
    case Kind::receiveTimeout: return l10n(msgKey("FISCAL_SERVICE_TIMEOUT"));
    case Kind::badCertificate: return l10n(msgKey("FISCAL_SERVICE_BAD_CERTIFICATE"));
    case Kind::cancelled: return l10n(msgKey("FISCAL_SERVICE_CANCELLED"));
    case Kind::connectionError:
    case Kind::unknown: return l10n(msgKey("FISCAL_SERVICE_UNREACHABLE"));
    case Kind::badResponse: break;
    }
    // An error answer speaks for itself.
    return ServerError(failure).message();
}

QString fiscalServiceNoVerdictMessage() { return l10n(msgKey("FISCAL_SERVICE_NO_VERDICT")); }

}  // namespace marvo
