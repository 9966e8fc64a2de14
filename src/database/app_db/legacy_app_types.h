/*
 * Describes, in plain structs and matching `Fields` specializations, how these records are laid
 * out and under which text names their members are stored. `IsarOutboundOperation` nests the
 * dependency and flags types, while `LegacyCollection` is specialized for the two record types
 * that have a key of their own. The order of the parts matters: structs first, then the
 * specializations that point at their members, and last the extern list, which relies on all of
 * them.
 */
#pragma once

// The two legacy collections the facade owns beside the schema collections: the settings pairs
// (`IsarStorage`) and the outbound queue of earlier releases (`IsarOutboundOperation`).

#include <QString>
#include <QtGlobal>

#include <optional>
#include <tuple>
#include <vector>

#include "database/legacy/legacy_type.h"

namespace marvo {

namespace legacy {

// One settings pair; both texts read as "" when absent.
struct IsarStorage {
    QString id;
    QString data;
};

// One thing an operation waits for. Every part is optional here, while the SQLite record tells two
// kinds apart: a dependency on an entity (entityType and entityId) and one on another operation
// (operationId).
struct IsarOutboundDependency {
    std::optional<QString> type;
    std::optional<QString> entityType;
    std::optional<QString> entityId;
    std::optional<QString> operationId;
};

// A missing value can show at two levels, as no flags object at all or as flags without `skipOfd`,
// so a reader has to test both before using the bool.
struct IsarOutboundFlags {
    std::optional<bool> skipOfd;
};

struct IsarOutboundOperation {
    QString operationId;
    // Not optional, so an absent key and an empty one look the same; `AppDB::legacyBacklog` skips
    // operations whose key is empty.
    QString deduplicationKey;
    QString companyId;
    std::optional<QString> shopId;
    std::optional<QString> userId;
    std::optional<QString> deviceId;
    QString kind;
    QString entityId;
    std::optional<QString> historyRootId;
    qint64 sequence = 0;
    qint64 sourceRevision = 0;
    std::vector<IsarOutboundDependency> dependencies;
    // Kept as text rather than an enum; `AppDB::legacyBacklog` selects unresolved work by
    // comparing it with a fixed list of names.
    std::optional<QString> status;
    qint64 attemptCount = 0;
    qint64 backoffAttempt = 0;
    std::optional<qint64> nextAttemptAtMs;
    std::optional<QString> leaseOwner;
    std::optional<qint64> leaseUntilMs;
    std::optional<QString> correlationId;
    std::optional<QString> lastErrorCode;
    std::optional<QString> lastErrorMessage;
    std::optional<QString> lastErrorData;
    std::optional<QString> lastFailureClass;
    qint64 createdAtMs = 0;
    qint64 updatedAtMs = 0;
    std::optional<qint64> completedAtMs;
    std::optional<qint64> onlineFailureSinceMs;
    std::optional<IsarOutboundFlags> flags;
};

}  // namespace legacy

template <>
struct Fields<legacy::IsarStorage> {
    using T = legacy::IsarStorage;
    static constexpr auto name = "IsarStorage";
    static constexpr qint64 schemaId = 4667489625651239821LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("data", &T::data)
    );
};

template <>
struct Fields<legacy::IsarOutboundDependency> {
    using T = legacy::IsarOutboundDependency;
    static constexpr auto name = "IsarOutboundDependency";
    static constexpr qint64 schemaId = -87554058404391147LL;
    static constexpr auto fields = entries(
        field("type", &T::type),
        field("entityType", &T::entityType),
        field("entityId", &T::entityId),
        field("operationId", &T::operationId)
    );
};

template <>
struct Fields<legacy::IsarOutboundFlags> {
    using T = legacy::IsarOutboundFlags;
    static constexpr auto name = "IsarOutboundFlags";
    static constexpr qint64 schemaId = -7502867562436622945LL;
    static constexpr auto fields = entries(
        field("skipOfd", &T::skipOfd)
    );
};

template <>
struct Fields<legacy::IsarOutboundOperation> {
    using T = legacy::IsarOutboundOperation;
    static constexpr auto name = "IsarOutboundOperation";
    static constexpr qint64 schemaId = -1547001885396266418LL;
    // The quoted names belong to the stored format and the members to this code. Filters use the
    // quoted form too ("status" in legacy_backlog.cpp), so changing one here means changing those
    // filters as well.
    static constexpr auto fields = entries(
        field("operationId", &T::operationId),
        field("deduplicationKey", &T::deduplicationKey),
        field("companyId", &T::companyId),
        field("shopId", &T::shopId),
        field("userId", &T::userId),
        field("deviceId", &T::deviceId),
        field("kind", &T::kind),
        field("entityId", &T::entityId),
        field("historyRootId", &T::historyRootId),
        field("sequence", &T::sequence),
        field("sourceRevision", &T::sourceRevision),
        field("dependencies", &T::dependencies),
        field("status", &T::status),
        field("attemptCount", &T::attemptCount),
        field("backoffAttempt", &T::backoffAttempt),
        field("nextAttemptAtMs", &T::nextAttemptAtMs),
        field("leaseOwner", &T::leaseOwner),
        field("leaseUntilMs", &T::leaseUntilMs),
        field("correlationId", &T::correlationId),
        field("lastErrorCode", &T::lastErrorCode),
        field("lastErrorMessage", &T::lastErrorMessage),
        field("lastErrorData", &T::lastErrorData),
        field("lastFailureClass", &T::lastFailureClass),
        field("createdAtMs", &T::createdAtMs),
        field("updatedAtMs", &T::updatedAtMs),
        field("completedAtMs", &T::completedAtMs),
        field("onlineFailureSinceMs", &T::onlineFailureSinceMs),
        field("flags", &T::flags)
    );
};

template <>
struct LegacyCollection<legacy::IsarStorage> {
    static QString keyText(const legacy::IsarStorage& o) { return o.id; }
};

template <>
struct LegacyCollection<legacy::IsarOutboundOperation> {
    // An operation is identified in the store by its deduplication key, not by `operationId`.
    static QString keyText(const legacy::IsarOutboundOperation& o) { return o.deduplicationKey; }
};

// Compiled once, in legacy_app_types.cpp (see MARVO_LEGACY_TYPE_EXTERN).
#define MARVO_LEGACY_APP_TYPES(X) \
    X(legacy::IsarStorage) \
    X(legacy::IsarOutboundDependency) \
    X(legacy::IsarOutboundFlags) \
    X(legacy::IsarOutboundOperation)
// Has to stay below the specializations, since a template must be specialized before its first
// instantiation. A type added above needs its own entry in the list.
MARVO_LEGACY_APP_TYPES(MARVO_LEGACY_TYPE_EXTERN)

}  // namespace marvo
