/*
 * Gathers a receipt template, its logo picture and its option blocks into one value that is
 * compared as a whole, nested parts included.
 */
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/database_sqlite/models/cheque_item_snapshot.h"
#include "core/database_sqlite/models/cheque_logo_image_snapshot.h"

namespace marvo {

// A receipt template with its option blocks, as received.
struct ChequeSnapshot {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<bool> hasLogo;
    std::optional<QString> logo;
    std::optional<QString> localLogoUrl;
    // An absent picture differs from a present one whose fields are all absent.
    std::optional<ChequeLogoImageSnapshot> logoImage;
    std::optional<double> width;
    std::optional<double> length;
    std::optional<QString> alignmentType;
    std::optional<double> xAxis;
    std::optional<double> yAxis;
    std::optional<double> rotation;
    std::optional<bool> hasInformationBlock;
    std::optional<bool> hasAdditionalInfo;
    std::optional<bool> hasLowerBlock;
    std::optional<QString> displayText;
    // A plain vector, so a list that was not received looks the same as an empty one. Order counts
    // for equality.
    std::vector<ChequeItemSnapshot> chequeItems;
    std::optional<bool> hasBarCode;
    std::optional<bool> isDefault;
    bool operator==(const ChequeSnapshot&) const = default;
};

}  // namespace marvo
