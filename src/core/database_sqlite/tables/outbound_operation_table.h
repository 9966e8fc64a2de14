/*
 * Maps the queue of outbound operations and a second table with identical columns that holds
 * copies of some of them. The row carries the operation's identity, its retry and lease state, and
 * the last error. The second table's row type inherits the first and borrows both of its lists, so
 * a member added to the queue row reaches both tables. The first TableOf specialization has to
 * stay above the second, which reads its columns.
 */
#pragma once

#include <QString>

#include <optional>
#include <tuple>

#include "core/database_sqlite/models/outbound_failure_class.h"
#include "core/database_sqlite/models/outbound_operation_kind.h"
#include "core/database_sqlite/models/outbound_operation_status.h"
#include "core/database_sqlite/table.h"

namespace marvo {

// One queued outbound operation; its dependencies are rows of outbound_operation_dependencies.
struct OutboundOperationTableData {
    // Primary key of the row: queuing an operation under a key that is already present conflicts
    // with the existing row and does not add a second one.
    QString deduplicationKey;
    // Not the key, and the index on it is not unique, so the schema accepts the same operation_id
    // on several rows.
    QString operationId;
    QString companyId;
    std::optional<QString> shopId;
    std::optional<QString> userId;
    std::optional<QString> deviceId;
    // A default-constructed row is already an orderCreate, so code that builds another kind has to
    // set this. The column itself has no SQL default.
    OutboundOperationKind kind = OutboundOperationKind::orderCreate;
    QString entityId;
    // Indexed together with sequence, so the rows of one root can be read in sequence order
    // without a sort.
    std::optional<QString> historyRootId;
    qint64 sequence = 0;
    qint64 sourceRevision = 0;
    // Can be null, and in SQL a null status matches neither status = x nor status <> x; a query
    // that wants such rows has to ask for IS NULL.
    std::optional<OutboundOperationStatus> status;
    // Kept apart from backoffAttempt, so one counter can be reset while the other goes on
    // counting.
    qint64 attemptCount = 0;
    qint64 backoffAttempt = 0;
    // A comparison such as next_attempt_at_ms <= now is not true for null, so a query for due rows
    // has to handle unset times explicitly.
    std::optional<qint64> nextAttemptAtMs;
    // Owner and expiry are two independent nullable columns; writers have to set and clear them
    // together, since the schema does not.
    std::optional<QString> leaseOwner;
    std::optional<qint64> leaseUntilMs;
    std::optional<QString> correlationId;
    std::optional<QString> lastErrorCode;
    std::optional<QString> lastErrorMessage;
    std::optional<QString> lastErrorData;
    std::optional<OutboundFailureClass> lastFailureClass;
    // Times are 64-bit millisecond counts; a signed 32-bit count would overflow after about 24.8
    // days. Here an unset time is 0, while the optional times use null.
    qint64 createdAtMs = 0;
    qint64 updatedAtMs = 0;
    std::optional<qint64> completedAtMs;
    std::optional<qint64> onlineFailureSinceMs;
    std::optional<bool> skipOfd;
};

template <>
struct Fields<OutboundOperationTableData> {
    using T = OutboundOperationTableData;
    static constexpr auto name = "OutboundOperationTableData";
    static constexpr auto fields = entries(
        field("deduplicationKey", &T::deduplicationKey),
        field("operationId", &T::operationId),
        field("companyId", &T::companyId),
        field("shopId", &T::shopId),
        field("userId", &T::userId),
        field("deviceId", &T::deviceId),
        field("kind", &T::kind),
        field("entityId", &T::entityId),
        field("historyRootId", &T::historyRootId),
        field("sequence", &T::sequence),
        field("sourceRevision", &T::sourceRevision),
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
        field("skipOfd", &T::skipOfd)
    );
};
template <>
struct TableOf<OutboundOperationTableData> {
    using R = OutboundOperationTableData;
    static constexpr const char* name = "outbound_operations";
    // The SQL defaults apply only when an INSERT leaves the column out, not when it writes null.
    // They are given as SQL text, and the numeric ones repeat the zeros of the struct's
    // initializers, so change both together.
    static constexpr auto columns = entries(
        col("deduplication_key", &R::deduplicationKey, PrimaryKey),
        col("operation_id", &R::operationId).defaultsTo("''"),
        col("company_id", &R::companyId).defaultsTo("''"),
        col("shop_id", &R::shopId),
        col("user_id", &R::userId),
        col("device_id", &R::deviceId),
        col("kind", &R::kind),
        col("entity_id", &R::entityId).defaultsTo("''"),
        col("history_root_id", &R::historyRootId),
        col("sequence", &R::sequence).defaultsTo("0"),
        col("source_revision", &R::sourceRevision).defaultsTo("0"),
        col("status", &R::status),
        col("attempt_count", &R::attemptCount).defaultsTo("0"),
        col("backoff_attempt", &R::backoffAttempt).defaultsTo("0"),
        col("next_attempt_at_ms", &R::nextAttemptAtMs),
        col("lease_owner", &R::leaseOwner),
        col("lease_until_ms", &R::leaseUntilMs),
        col("correlation_id", &R::correlationId),
        col("last_error_code", &R::lastErrorCode),
        col("last_error_message", &R::lastErrorMessage),
        col("last_error_data", &R::lastErrorData),
        col("last_failure_class", &R::lastFailureClass),
        col("created_at_ms", &R::createdAtMs).defaultsTo("0"),
        col("updated_at_ms", &R::updatedAtMs).defaultsTo("0"),
        col("completed_at_ms", &R::completedAtMs),
        col("online_failure_since_ms", &R::onlineFailureSinceMs),
        col("skip_ofd", &R::skipOfd)
    );
};

// The backup copy of goods-receipt acceptance operations: the same columns under another name.
struct ProductImportOutboundOperationTableData : OutboundOperationTableData {};

template <>
struct Fields<ProductImportOutboundOperationTableData> {
    using Base = OutboundOperationTableData;
    static constexpr auto name = "ProductImportOutboundOperationTableData";
    static constexpr auto fields = Fields<Base>::fields;
};
template <>
struct TableOf<ProductImportOutboundOperationTableData> {
    static constexpr const char* name = "product_import_outbound_operations";
    // The member pointers point into the base struct and work on the derived row too, because it
    // inherits those members. No column here has a foreign key, which is why the list can be
    // shared unchanged.
    static constexpr auto columns = TableOf<OutboundOperationTableData>::columns;
};

}  // namespace marvo
