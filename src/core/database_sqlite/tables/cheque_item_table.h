/*
 * Maps the rows of cheque_items, the children of cheques, for the generic table layer. The struct
 * holds one row, Fields lists its members under camelCase keys, and TableOf lists them as columns
 * and ties each row to its parent through cheque_id. That reference is why the header of the
 * parent table is included here.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/cheque_table.h"

namespace marvo {

// One option block of a receipt template, with the option flattened into the option_* columns.
// The nullable `item_id` is part of the key: items without an id never collide.
struct ChequeItemTableData {
    QString chequeId;
    // SQLite counts NULLs in a composite key as distinct: two rows ("c1", NULL) are both stored,
    // while a second ("c1", "i1") conflicts. Writing an item without an id again therefore adds a
    // row instead of replacing one.
    std::optional<QString> itemId;
    std::optional<QString> chequeOptionId;
    std::optional<QString> productCharacteristicId;
    std::optional<qint64> sequenceNumber;
    std::optional<bool> isActive;
    std::optional<QString> optionId;
    std::optional<QString> optionBlockType;
    std::optional<QString> optionName;
    // Separate from sequenceNumber: this one belongs to the flattened option, the other to the
    // item.
    std::optional<qint64> optionSequenceNumber;
};

template <>
struct Fields<ChequeItemTableData> {
    using T = ChequeItemTableData;
    static constexpr auto name = "ChequeItemTableData";
    static constexpr auto fields = entries(
        field("chequeId", &T::chequeId),
        field("itemId", &T::itemId),
        field("chequeOptionId", &T::chequeOptionId),
        field("productCharacteristicId", &T::productCharacteristicId),
        field("sequenceNumber", &T::sequenceNumber),
        field("isActive", &T::isActive),
        field("optionId", &T::optionId),
        field("optionBlockType", &T::optionBlockType),
        field("optionName", &T::optionName),
        field("optionSequenceNumber", &T::optionSequenceNumber)
    );
};
template <>
struct TableOf<ChequeItemTableData> {
    using R = ChequeItemTableData;
    static constexpr const char* name = "cheque_items";
    // Deleting a cheque removes its items through the cascade, which SQLite carries out only on
    // connections with foreign key enforcement switched on.
    static constexpr auto columns = entries(
        col("cheque_id", &R::chequeId, PrimaryKey).references<ChequeTableData>(OnDelete::cascade),
        col("item_id", &R::itemId, PrimaryKey),
        col("cheque_option_id", &R::chequeOptionId),
        col("product_characteristic_id", &R::productCharacteristicId),
        col("sequence_number", &R::sequenceNumber),
        col("is_active", &R::isActive),
        col("option_id", &R::optionId),
        col("option_block_type", &R::optionBlockType),
        col("option_name", &R::optionName),
        col("option_sequence_number", &R::optionSequenceNumber)
    );
};

}  // namespace marvo
