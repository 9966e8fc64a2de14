/*
 * Turns the values of queue operations into text, for two kinds of reader. The label functions
 * return localized text for the screen, chosen by kind, status, failure class, block reason or
 * dependency. outboundPlainText() instead writes a fixed list of "name: value" lines for the
 * clipboard, with untranslated field names and "null" for what is absent. The functions keep no
 * state, so they can be called in any order.
 */
#include "features/sync_engine/presentation/outbound_sync_queue/outbound_sync_labels.h"

#include <QStringList>

#include "core/record/enum_description.h"
#include "core/services/localization/localization.h"
#include "core/utils/ordered_json.h"
#include "features/sync_engine/outbound_sync/presentation/blocs/outbound_sync_bloc/outbound_sync_state.h"

namespace marvo {

namespace {

// Looks up the text by key and fills its "value" placeholder.
QString withValue(const char* key, const QString& value) {
    return Localization::text(QString::fromLatin1(key), {{QStringLiteral("value"), value}});
}

// Writes milliseconds and a trailing Z: noon at UTC+3 on 2024-05-01 becomes
// "2024-05-01T09:00:00.000Z". An absent or invalid time gives "null".
QString iso(const std::optional<QDateTime>& t) {
    if (!t || !t->isValid()) return QStringLiteral("null");
    // The conversion must come before formatting, as toString() prints the clock of the value's
    // own zone and the Z added below would then be untrue.
    const QDateTime utc = t->toUTC();
    QString text = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return text + QStringLiteral("Z");
}

// Keeps an absent value apart from an empty one: the first prints "null", the second prints
// nothing.
QString orNull(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
// Not localized, so that the copied text reads the same in every language.
QString yesNo(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// The switch has no default, which lets a compiler warn when a new kind has no label here. The
// same holds for the other switches in these functions.
QString outboundKindLabel(OutboundOperationKind kind) {
    switch (kind) {
        case OutboundOperationKind::productCreate: return l10n(msgKey("SYNC_QUEUE_KIND_PRODUCTS"));
        case OutboundOperationKind::orderCreate: return l10n(msgKey("SYNC_QUEUE_KIND_SALES"));
        case OutboundOperationKind::orderEdit: return l10n(msgKey("SYNC_QUEUE_KIND_ORDER_EDITS"));
        case OutboundOperationKind::orderDelete: return l10n(msgKey("SYNC_QUEUE_KIND_ORDER_DELETES"));
        case OutboundOperationKind::customerCreate: return l10n(msgKey("SYNC_QUEUE_KIND_CUSTOMERS"));
        case OutboundOperationKind::eposLogUpload: return l10n(msgKey("SYNC_QUEUE_KIND_EPOS_LOGS"));
        case OutboundOperationKind::productImportAccept: return l10n(msgKey("SYNC_QUEUE_KIND_PRODUCT_IMPORTS"));
    }
    // Reached only by a value outside the cases above; the details dialog leaves out a field whose
    // text is empty.
    return {};
}

QString outboundStatusLabel(OutboundOperationStatus status) {
    switch (status) {
        case OutboundOperationStatus::pending: return l10n(msgKey("SYNC_QUEUE_STATUS_PENDING"));
        case OutboundOperationStatus::running: return l10n(msgKey("SYNC_QUEUE_STATUS_RUNNING"));
        case OutboundOperationStatus::blocked: return l10n(msgKey("SYNC_QUEUE_STATUS_BLOCKED"));
        case OutboundOperationStatus::retryWait: return l10n(msgKey("SYNC_QUEUE_STATUS_RETRY"));
        case OutboundOperationStatus::succeeded: return l10n(msgKey("SYNC_QUEUE_STATUS_SUCCEEDED"));
        case OutboundOperationStatus::failedPermanent: return l10n(msgKey("SYNC_QUEUE_STATUS_FAILED"));
        case OutboundOperationStatus::cancelled: return l10n(msgKey("SYNC_QUEUE_STATUS_CANCELLED"));
    }
    return {};
}

// Takes a plain value, so a caller with an optional class has to test it first.
QString outboundFailureClassLabel(OutboundFailureClass failureClass) {
    switch (failureClass) {
        case OutboundFailureClass::retryable: return l10n(msgKey("SYNC_QUEUE_FAILURE_RETRYABLE"));
        case OutboundFailureClass::offline: return l10n(msgKey("SYNC_QUEUE_FAILURE_OFFLINE"));
        case OutboundFailureClass::unknownOutcome: return l10n(msgKey("SYNC_QUEUE_FAILURE_UNKNOWN"));
        case OutboundFailureClass::terminal: return l10n(msgKey("SYNC_QUEUE_FAILURE_TERMINAL"));
    }
    return {};
}

// Puts the row's title into a phrase for its kind: a productCreate titled "Tea" gives the
// SYNC_QUEUE_NODE_PRODUCT text with "Tea" as its value.
QString outboundRowTitle(OutboundOperationKind kind, const QString& title) {
    switch (kind) {
        case OutboundOperationKind::productCreate: return withValue("SYNC_QUEUE_NODE_PRODUCT", title);
        case OutboundOperationKind::orderCreate: return withValue("SYNC_QUEUE_NODE_SALE", title);
        case OutboundOperationKind::orderEdit: return withValue("SYNC_QUEUE_NODE_ORDER_EDIT", title);
        case OutboundOperationKind::orderDelete: return withValue("SYNC_QUEUE_NODE_ORDER_DELETE", title);
        case OutboundOperationKind::customerCreate: return withValue("SYNC_QUEUE_NODE_CUSTOMER", title);
        case OutboundOperationKind::eposLogUpload: return withValue("SYNC_QUEUE_NODE_EPOS", title);
        case OutboundOperationKind::productImportAccept: return withValue("SYNC_QUEUE_NODE_PRODUCT_IMPORT", title);
    }
    // Falls back to the bare title rather than to nothing, so the row can still be recognised.
    return title;
}

// Only the product and customer cases name what is waited for, by entity id; the other texts carry
// no id, though the reason may hold one.
QString outboundBlockText(const OutboundBlockReason& reason) {
    switch (reason.kind) {
        case OutboundBlockKind::waitingForProduct: return withValue("SYNC_QUEUE_WAITING_PRODUCT", reason.entityId);
        case OutboundBlockKind::waitingForCustomer: return withValue("SYNC_QUEUE_WAITING_CUSTOMER", reason.entityId);
        case OutboundBlockKind::waitingForEposLog: return l10n(msgKey("SYNC_QUEUE_WAITING_EPOS"));
        case OutboundBlockKind::waitingForPreviousOperation: return l10n(msgKey("SYNC_QUEUE_WAITING_PREVIOUS"));
        case OutboundBlockKind::danglingDependency: return l10n(msgKey("SYNC_QUEUE_DANGLING"));
    }
    return {};
}

std::optional<QString> outboundDependencyLabel(const OutboundDependency& dependency) {
    if (const auto* op = std::get_if<OperationSucceededDependency>(&dependency))
        return withValue("SYNC_QUEUE_DEPENDENCY_OPERATION", op->operationId);
    // Relies on the variant having just these two alternatives: std::get throws for any other, so
    // a third type of dependency needs its own branch above.
    const auto& entity = std::get<EntityExistsDependency>(dependency);
    if (entity.entityType == OutboundEntityType::product) return withValue("SYNC_QUEUE_DEPENDENCY_PRODUCT", entity.entityId);
    if (entity.entityType == OutboundEntityType::customer)
        return withValue("SYNC_QUEUE_DEPENDENCY_CUSTOMER", entity.entityId);
    // Other entity types have no text. The nullopt tells the caller to leave the line out, which
    // an empty string would not say as clearly.
    return std::nullopt;
}

// Takes an age in seconds and gives it in one unit, rounded down by integer division: 59 stays 59
// seconds, 60 is 1 minute, 3599 is 59 minutes, 7300 is 2 hours and 90000 is 1 day. A negative age
// falls in the first branch and keeps its sign.
QString outboundFormatAge(qint64 s) {
    if (s < 60) return withValue("SYNC_QUEUE_AGE_SECONDS", QString::number(s));
    if (s < 3600) return withValue("SYNC_QUEUE_AGE_MINUTES", QString::number(s / 60));
    if (s < 86400) return withValue("SYNC_QUEUE_AGE_HOURS", QString::number(s / 3600));
    return withValue("SYNC_QUEUE_AGE_DAYS", QString::number(s / 86400));
}

// The date belongs to the local time, and the bracket repeats only the clock in UTC. At UTC+3,
// 22:30 UTC on 2024-05-01 gives "2024-05-02 01:30:00 (UTC 22:30:00)", where the two days differ.
// Callers should pass a valid time, as the details dialog does.
QString outboundDateTime(const QDateTime& utc) {
    const QDateTime u = utc.toUTC();
    return u.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" (UTC ") +
           u.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(")");
}

// Text that is not JSON comes back unchanged, so a plain error message can be passed too. The
// ordered type keeps the keys in their stored order, where the default JSON type would sort them.
QString outboundPrettyJson(const QString& text) {
    const auto parsed = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (parsed.is_discarded()) return text;
    return QString::fromStdString(parsed.dump(2));
}

// True while the operation runs, or when it was tried at least once and its outcome is not known.
// One attempt that ended in unknownOutcome gives true, two attempts that ended in offline give
// false, and with no attempts only the running status counts.
bool outboundMayBeHeld(const OutboundOperation& o) {
    if (o.status == OutboundOperationStatus::running) return true;
    return o.attemptCount > 0 && (!o.lastFailureClass || *o.lastFailureClass == OutboundFailureClass::unknownOutcome);
}

QString outboundPlainText(const OutboundQueueItem& item) {
    const OutboundOperation& o = item.operation;
    QStringList dependencies;
    for (const auto& d : o.dependencies) dependencies << dependencyKey(d);
    QStringList reasons;
    // Each reason is written as its kind with an id in brackets, such as "(p1)". The entity id is
    // preferred, and the operation id stands in when it is empty.
    for (const auto& r : item.blockReasons)
        reasons << QString::fromLatin1(enumName(r.kind)) + u'(' + (r.entityId.isEmpty() ? r.operationId : r.entityId) + u')';
    // The order here is the order of the copied lines. Values are raw: statuses and kinds use
    // enumName() instead of the labels, and lastErrorData stays as stored, without the indentation
    // the dialog gives it. The title is the exception, since outboundRowTitle() localizes it.
    const std::vector<std::pair<const char*, QString>> lines{
        {"title", outboundRowTitle(o.kind, item.title)},
        {"status", QString::fromLatin1(enumName(o.status))},
        {"kind", QString::fromLatin1(enumName(o.kind))},
        {"operationId", o.operationId},
        {"deduplicationKey", o.deduplicationKey},
        {"entityId", o.entityId},
        {"historyRootId", orNull(o.historyRootId)},
        {"sequence", QString::number(o.sequence)},
        {"sourceRevision", QString::number(o.sourceRevision)},
        {"attemptCount", QString::number(o.attemptCount)},
        {"backoffAttempt", QString::number(o.backoffAttempt)},
        {"nextAttemptAtUtc", iso(o.nextAttemptAtUtc)},
        {"leaseOwner", orNull(o.leaseOwner)},
        {"leaseUntilUtc", iso(o.leaseUntilUtc)},
        {"correlationId", orNull(o.correlationId)},
        {"lastErrorCode", orNull(o.lastErrorCode)},
        {"lastFailureClass", o.lastFailureClass ? QString::fromLatin1(enumName(*o.lastFailureClass)) : QStringLiteral("null")},
        {"lastErrorMessage", orNull(o.lastErrorMessage)},
        {"lastErrorData", orNull(o.lastErrorData)},
        {"createdAtUtc", iso(o.createdAtUtc)},
        {"updatedAtUtc", iso(o.updatedAtUtc)},
        {"completedAtUtc", iso(o.completedAtUtc)},
        {"onlineFailureSinceUtc", iso(o.onlineFailureSinceUtc)},
        {"skipOfd", o.flags.skipOfd ? yesNo(*o.flags.skipOfd) : QStringLiteral("null")},
        {"companyId", o.companyId},
        {"shopId", orNull(o.shopId)},
        {"userId", orNull(o.userId)},
        {"deviceId", orNull(o.deviceId)},
        {"needsAttention", yesNo(item.needsAttention)},
        {"mayBeHeldByBackend", yesNo(outboundMayBeHeld(o))},
        {"hasDependents", yesNo(item.hasDependents)},
        {"isCancellable", yesNo(item.isCancellable())},
        {"dependencies", dependencies.join(QStringLiteral(", "))},
        {"blockReasons", reasons.join(QStringLiteral(", "))},
    };
    QStringList out;
    // A field with an empty value keeps its line, so the list of names is the same for every item.
    for (const auto& [name, value] : lines) out << QString::fromLatin1(name) + QStringLiteral(": ") + value;
    return out.join(QLatin1Char('\n'));
}

}  // namespace marvo
