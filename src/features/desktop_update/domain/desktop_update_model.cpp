/*
 * Turns the desktop update values into text and wraps failures in one error type. The nameOf
 * overloads give bare enum names; the toText overloads build on them, on errorText and on
 * optionalText to print whole records, up to the full state. DesktopUpdateError keeps the failure
 * kind, the original exception and a text of that exception taken at construction, so printing it
 * later needs no rethrow. A separate helper reshapes a version string for display.
 */
#include "features/desktop_update/public/desktop_update_model.h"

#include <QRegularExpression>

namespace marvo {
namespace {

// An exception_ptr cannot be inspected directly, so it is rethrown and caught by type. Null is
// handled first, because rethrowing a null pointer is undefined; it gives an empty string. A bare
// DesktopUpdateFailure can be thrown as well and is printed by its name.
QString errorText(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (DesktopUpdateFailure kind) {
        return toText(kind);
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The branch is chosen at compile time, so T needs only the conversion its own branch uses.
// DesktopUpdateError prints itself through a member function and therefore has a branch apart from
// the types with a free toText.
template <typename T>
QString optionalText(const std::optional<T>& value) {
    if (!value) return QStringLiteral("null");
    if constexpr (std::is_same_v<T, QString>) {
        return *value;
    } else if constexpr (std::is_integral_v<T>) {
        return QString::number(*value);
    } else if constexpr (std::is_same_v<T, DesktopUpdateError>) {
        return value->toText();
    } else {
        return toText(*value);
    }
}

}  // namespace

// There is no default case, so a compiler can warn when a new enumerator is left out. A value
// outside the enumerators also ends as "unknown".
QString nameOf(DesktopUpdatePlatform value) {
    switch (value) {
    case DesktopUpdatePlatform::windows: return QStringLiteral("windows");
    case DesktopUpdatePlatform::macos: return QStringLiteral("macos");
    case DesktopUpdatePlatform::linuxOs: return QStringLiteral("linux");
    case DesktopUpdatePlatform::unknown: break;
    }
    return QStringLiteral("unknown");
}

QString nameOf(DesktopUpdateArchitecture value) {
    switch (value) {
    case DesktopUpdateArchitecture::x64: return QStringLiteral("x64");
    case DesktopUpdateArchitecture::arm64: return QStringLiteral("arm64");
    case DesktopUpdateArchitecture::unknown: break;
    }
    return QStringLiteral("unknown");
}

QString nameOf(DesktopUpdateChannel value) {
    switch (value) {
    case DesktopUpdateChannel::pilot: return QStringLiteral("pilot");
    case DesktopUpdateChannel::internal: return QStringLiteral("internal");
    case DesktopUpdateChannel::stable: return QStringLiteral("stable");
    case DesktopUpdateChannel::unknown: break;
    }
    return QStringLiteral("unknown");
}

// Has no "unknown" fallback like the other overloads: a value that matches none of the cases gives
// an empty string.
QString nameOf(DesktopUpdatePhase value) {
    switch (value) {
    case DesktopUpdatePhase::idle: return QStringLiteral("idle");
    case DesktopUpdatePhase::checking: return QStringLiteral("checking");
    case DesktopUpdatePhase::available: return QStringLiteral("available");
    case DesktopUpdatePhase::downloading: return QStringLiteral("downloading");
    case DesktopUpdatePhase::ready: return QStringLiteral("ready");
    case DesktopUpdatePhase::applying: return QStringLiteral("applying");
    case DesktopUpdatePhase::failed: return QStringLiteral("failed");
    }
    return {};
}

QString nameOf(DesktopUpdateFailure value) {
    switch (value) {
    case DesktopUpdateFailure::unsupported: return QStringLiteral("unsupported");
    case DesktopUpdateFailure::invalidPolicy: return QStringLiteral("invalidPolicy");
    case DesktopUpdateFailure::noSelection: return QStringLiteral("noSelection");
    case DesktopUpdateFailure::incompleteDownload: return QStringLiteral("incompleteDownload");
    case DesktopUpdateFailure::nativeOperation: return QStringLiteral("nativeOperation");
    case DesktopUpdateFailure::shutdownNotReady: return QStringLiteral("shutdownNotReady");
    case DesktopUpdateFailure::trackStorage: return QStringLiteral("trackStorage");
    case DesktopUpdateFailure::unknown: break;
    }
    return QStringLiteral("unknown");
}

QString toText(DesktopUpdatePhase value) { return QStringLiteral("DesktopUpdatePhase.") + nameOf(value); }
QString toText(DesktopUpdateFailure value) { return QStringLiteral("DesktopUpdateFailure.") + nameOf(value); }

// The multi-argument arg replaces its markers in one pass, so a "%1" inside the release notes
// stays as it is in this text.
QString toText(const DesktopUpdate& update) {
    return QStringLiteral("DesktopUpdate(version: %1, notes: %2, fullBytes: %3, deltaBytes: %4)")
        .arg(update.version, update.notes, QString::number(update.fullBytes), optionalText(update.deltaBytes));
}

// The base class is built first and still reads the parameter `cause`, which is moved into _cause
// only afterwards. _causeText therefore reads _cause, and _cause must be declared before it in the
// class. A noSelection error without a cause gives "DesktopUpdateError(noSelection)"; with a cause
// its text follows after a colon.
DesktopUpdateError::DesktopUpdateError(DesktopUpdateFailure kind, std::exception_ptr cause, QString stackTrace)
    : std::runtime_error(("DesktopUpdateError(" + nameOf(kind) + (cause ? ": " + errorText(cause) : QString()) + ")")
                             .toStdString()),
      _kind(kind),
      _cause(std::move(cause)),
      _causeText(errorText(_cause)),
      _stackTrace(std::move(stackTrace)) {}

// `error` must not be null, since it is rethrown to find its type. A DesktopUpdateError comes back
// as it is, so its own kind and stack trace win over the arguments and it is not wrapped twice. A
// thrown DesktopUpdateFailure becomes the kind itself; `kind` counts only for other exceptions.
DesktopUpdateError DesktopUpdateError::from(const std::exception_ptr& error, QString stackTrace,
                                            std::optional<DesktopUpdateFailure> kind) {
    try {
        std::rethrow_exception(error);
    } catch (const DesktopUpdateError& known) {
        return known;
    } catch (DesktopUpdateFailure value) {
        return DesktopUpdateError(value, error, std::move(stackTrace));
    } catch (...) {
    }
    return DesktopUpdateError(kind.value_or(DesktopUpdateFailure::unknown), error, std::move(stackTrace));
}

// The free toText is called with its namespace because this member hides it. A missing cause and
// an empty stack trace both print as "null".
QString DesktopUpdateError::toText() const {
    return QStringLiteral("DesktopUpdateError(kind: %1, cause: %2, stackTrace: %3)")
        .arg(marvo::toText(_kind), _cause ? _causeText : QStringLiteral("null"),
             _stackTrace.isEmpty() ? QStringLiteral("null") : _stackTrace);
}

QString toText(const DesktopUpdatePolicy& policy) {
    return QStringLiteral("DesktopUpdatePolicy(targetVersion: %1, isAutoDownload: %2, isForceUpdate: %3, "
                          "allowDowngrade: %4)")
        .arg(policy.targetVersion, boolText(policy.isAutoDownload), boolText(policy.isForceUpdate),
             boolText(policy.allowDowngrade));
}

QString toText(const DesktopUpdateState& s) {
    // The first arg call fills %1 to %9 and the second the three markers left, so a new field has
    // to be added to the call that matches its number.
    return QStringLiteral("DesktopUpdateState(phase: %1, update: %2, progress: %3, error: %4, internalUpdates: %5, "
                          "selectedPolicy: %6, policyChanged: %7, busy: %8, started: %9, startupChecked: %10, "
                          "startupRequiredVersion: %11, failureCount: %12)")
        .arg(toText(s.phase), optionalText(s.update), QString::number(s.progress), optionalText(s.error),
             boolText(s.internalUpdates), optionalText(s.selectedPolicy), boolText(s.policyChanged), boolText(s.busy),
             boolText(s.started))
        .arg(boolText(s.startupChecked), optionalText(s.startupRequiredVersion), QString::number(s.failureCount));
}

// "1.4.0-build.12" becomes "1.4.0+12": the text before the match is kept and the captured number
// follows a plus sign. The number may not start with 0, so "1.4.0-build.0" is returned unchanged,
// as is a version with no such ending.
QString desktopUpdateDisplayVersion(const QString& version) {
    static const QRegularExpression buildSuffix(QStringLiteral("-build\\.([1-9]\\d*)$"));
    const QRegularExpressionMatch match = buildSuffix.match(version);
    if (!match.hasMatch()) return version;
    return version.left(match.capturedStart()) + QLatin1Char('+') + match.captured(1);
}

}  // namespace marvo
