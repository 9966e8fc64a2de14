/*
 * Holds the catalogue's reference data as plain values that can be compared, printed and hashed.
 * The defaulted == looks at every member, and the hash is taken from toString. An optional member
 * keeps "not given" apart from a real value such as 0, false or an empty text.
 */
#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

#include "core/database_sqlite/tables/catalog_reference_tables.h"

// Immutable values of the catalogue reference stores, compared field by field in declaration
// order (lists element by element). toString gives "Type(field: value, ...)".

namespace marvo {

struct CatalogCategorySnapshot {
    QString id;
    QString name;
    std::optional<QString> parentId;
    // Not optional: a category without parents and one whose parents are unknown both have an
    // empty list. The order of the ids counts in the comparison.
    std::vector<QString> allParentIds;
    std::optional<double> productCount;
    std::optional<QString> companyId;
    std::optional<bool> isOpen;
    std::optional<qint64> levelNumber;
    std::optional<bool> fromParent;
    std::optional<QString> superParentId;
    std::optional<qint64> deletedAt;
    // Two absent members are equal, but an absent productCount differs from 0. A NaN there would
    // make a snapshot unequal even to itself.
    bool operator==(const CatalogCategorySnapshot&) const = default;
    [[nodiscard]] QString toString() const;
    [[nodiscard]] std::size_t hash() const;
};

struct BrandSnapshot {
    QString id;
    QString name;
    QString companyId;
    std::optional<QString> logo;
    bool operator==(const BrandSnapshot&) const = default;
    [[nodiscard]] QString toString() const;
    [[nodiscard]] std::size_t hash() const;
};

struct SupplierSnapshot {
    QString id;
    QString externalId;
    QString companyId;
    QString name;
    // The figures start at 0 and are not optional, so a missing amount cannot be told from a real
    // zero.
    double debtValue = 0;
    double totalPurchasePrice = 0;
    double totalPaidPurchasePrice = 0;
    double totalPurchaseMeasurementValue = 0;
    std::vector<QString> phoneNumbers;
    double balance = 0;
    bool operator==(const SupplierSnapshot&) const = default;
    [[nodiscard]] QString toString() const;
    [[nodiscard]] std::size_t hash() const;
};

struct MeasurementUnitSnapshot {
    QString id;
    QString name;
    QString companyId;
    QString shortName;
    // Kept as text, so "2" and "2.0" would be different values.
    QString precision;
    bool isEditable = false;
    bool isDefault = false;
    bool operator==(const MeasurementUnitSnapshot&) const = default;
    [[nodiscard]] QString toString() const;
    [[nodiscard]] std::size_t hash() const;
};

struct ProductCharacteristicSnapshot {
    QString id;
    QString companyId;
    QString name;
    QString systemName;
    bool isEditable = false;
    bool visibleWhenDeleted = false;
    bool isDeletable = false;
    bool isDynamic = false;
    QString type;
    std::optional<qint64> deletedAt;
    bool operator==(const ProductCharacteristicSnapshot&) const = default;
    [[nodiscard]] QString toString() const;
    [[nodiscard]] std::size_t hash() const;
};

struct ProductSettingsSnapshot {
    // A whole table row, so a column added to the row type takes part in this comparison as far as
    // that type's own == covers it.
    ProductSettingsTableData settings;
    std::vector<ProductSettingDiscountTableData> discounts;
    bool operator==(const ProductSettingsSnapshot&) const = default;
    [[nodiscard]] QString toString() const;
    [[nodiscard]] std::size_t hash() const;
};

}  // namespace marvo
