/*
 * Maps two tables of the same shape that list what a queued operation depends on: one for the live
 * queue, one for the backup copy. Both take their columns from one template function, which
 * differs only in the operation table that operation_key points at. An operation has to be stored
 * before its dependency rows, and deleting it removes them by cascade.
 */
#pragma once

#include <QString>

#include <optional>
#include <tuple>

#include "core/database_sqlite/models/outbound_dependency_type.h"
#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/outbound_operation_table.h"

namespace marvo {

// One dependency of a queued operation; operation_key is the owner's deduplication key.
struct OutboundOperationDependencyTableData {
    QString operationKey;
    QString dependencyKey;
    // The initial value exists only in the struct. The column has no SQL default, so a writer that
    // bypasses the struct has to supply the type.
    OutboundDependencyType type = OutboundDependencyType::entity;
    // The schema does not tie type to the three optional columns that follow; which of them are
    // filled is up to the code that writes the row.
    std::optional<OutboundEntityType> entityType;
    std::optional<QString> entityId;
    std::optional<QString> operationId;
};

template <>
struct Fields<OutboundOperationDependencyTableData> {
    using T = OutboundOperationDependencyTableData;
    static constexpr auto name = "OutboundOperationDependencyTableData";
    static constexpr auto fields = entries(
        field("operationKey", &T::operationKey),
        field("dependencyKey", &T::dependencyKey),
        field("type", &T::type),
        field("entityType", &T::entityType),
        field("entityId", &T::entityId),
        field("operationId", &T::operationId)
    );
};

// The columns of a dependency table whose operation_key references the operations of `Owner`.
template <typename Owner>
constexpr auto outboundDependencyColumns() {
    using R = OutboundOperationDependencyTableData;
    // The key is the pair, so an operation can have many dependencies but holds each
    // dependency_key once, while two operations may share the same one.
    return entries(
        col("operation_key", &R::operationKey, PrimaryKey).references<Owner>(OnDelete::cascade),
        col("dependency_key", &R::dependencyKey, PrimaryKey),
        col("type", &R::type),
        col("entity_type", &R::entityType),
        col("entity_id", &R::entityId),
        col("operation_id", &R::operationId));
}

template <>
struct TableOf<OutboundOperationDependencyTableData> {
    static constexpr const char* name = "outbound_operation_dependencies";
    static constexpr auto columns = outboundDependencyColumns<OutboundOperationTableData>();
};

// The backup copy's dependency rows belong to the copied operation rows, never to queue rows.
struct ProductImportOutboundDependencyTableData : OutboundOperationDependencyTableData {};

template <>
struct Fields<ProductImportOutboundDependencyTableData> {
    using Base = OutboundOperationDependencyTableData;
    static constexpr auto name = "ProductImportOutboundDependencyTableData";
    static constexpr auto fields = Fields<Base>::fields;
};
template <>
struct TableOf<ProductImportOutboundDependencyTableData> {
    static constexpr const char* name = "product_import_outbound_dependencies";
    // Reusing the columns of the queue's table here would aim the foreign key at
    // outbound_operations, and deleting a queue row would then take backup rows with it.
    static constexpr auto columns = outboundDependencyColumns<ProductImportOutboundOperationTableData>();
};

}  // namespace marvo
