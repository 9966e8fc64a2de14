/*
 * Describes the cheques table, whose rows are the parents that cheque_items refers to. One struct
 * carries a whole row, Fields exposes its members under camelCase keys, and TableOf gives the
 * column names and the key. The two lists name the same members in the same order but are written
 * out by hand, so adding, renaming or removing a member means editing the struct and both lists
 * together.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// A receipt template, stored as received; the nine logo_image_* columns hold its logo picture.
struct ChequeTableData {
    // The sole key and the only member that is not optional; child rows store this value in
    // cheque_id, so changing it would detach them from the template.
    QString id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    // Three states: absent, false and true. Testing the optional itself only tells whether a value
    // is present, so a stored false still passes `if (row.hasLogo)`; read it with
    // `value_or(false)` or compare the contained value. The same holds for the other optional
    // flags below.
    std::optional<bool> hasLogo;
    std::optional<QString> logo;
    std::optional<QString> localLogoUrl;
    // An absent number differs from 0: an empty optional means that no size was given, while 0.0
    // is a size that was given.
    std::optional<double> width;
    std::optional<double> length;
    std::optional<QString> alignmentType;
    // These placement values are the template's own; the logo picture has a separate set with the
    // logoImage prefix, so the two must not be mixed up when copying.
    std::optional<double> xAxis;
    std::optional<double> yAxis;
    std::optional<double> rotation;
    std::optional<bool> hasInformationBlock;
    std::optional<bool> hasAdditionalInfo;
    std::optional<bool> hasLowerBlock;
    std::optional<QString> displayText;
    std::optional<bool> hasBarCode;
    std::optional<bool> isDefault;
    // From here on the picture is flattened into the row instead of having a table of its own.
    // Each part is optional by itself, so an id may be present without a size or a file name.
    std::optional<QString> logoImageId;
    std::optional<QString> logoImageFileUrl;
    std::optional<QString> logoImageFileName;
    std::optional<double> logoImageWidth;
    std::optional<double> logoImageHeight;
    std::optional<double> logoImageXAxis;
    std::optional<double> logoImageYAxis;
    std::optional<double> logoImageRotation;
    std::optional<double> logoImageContainerHeight;
};

template <>
struct Fields<ChequeTableData> {
    using T = ChequeTableData;
    static constexpr auto name = "ChequeTableData";
    // Pairs each key with a pointer to its member. The compiler checks that the member exists but
    // not that the text matches it, so a mistyped key still compiles.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("companyId", &T::companyId),
        field("hasLogo", &T::hasLogo),
        field("logo", &T::logo),
        field("localLogoUrl", &T::localLogoUrl),
        field("width", &T::width),
        field("length", &T::length),
        field("alignmentType", &T::alignmentType),
        field("xAxis", &T::xAxis),
        field("yAxis", &T::yAxis),
        field("rotation", &T::rotation),
        field("hasInformationBlock", &T::hasInformationBlock),
        field("hasAdditionalInfo", &T::hasAdditionalInfo),
        field("hasLowerBlock", &T::hasLowerBlock),
        field("displayText", &T::displayText),
        field("hasBarCode", &T::hasBarCode),
        field("isDefault", &T::isDefault),
        field("logoImageId", &T::logoImageId),
        field("logoImageFileUrl", &T::logoImageFileUrl),
        field("logoImageFileName", &T::logoImageFileName),
        field("logoImageWidth", &T::logoImageWidth),
        field("logoImageHeight", &T::logoImageHeight),
        field("logoImageXAxis", &T::logoImageXAxis),
        field("logoImageYAxis", &T::logoImageYAxis),
        field("logoImageRotation", &T::logoImageRotation),
        field("logoImageContainerHeight", &T::logoImageContainerHeight)
    );
};
template <>
struct TableOf<ChequeTableData> {
    using R = ChequeTableData;
    static constexpr const char* name = "cheques";
    // Only id is marked as key, so two templates of one company may share a name, and nothing here
    // limits a company to a single row with is_default set.
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
        col("name", &R::name),
        col("company_id", &R::companyId),
        col("has_logo", &R::hasLogo),
        col("logo", &R::logo),
        col("local_logo_url", &R::localLogoUrl),
        col("width", &R::width),
        col("length", &R::length),
        col("alignment_type", &R::alignmentType),
        col("x_axis", &R::xAxis),
        col("y_axis", &R::yAxis),
        col("rotation", &R::rotation),
        col("has_information_block", &R::hasInformationBlock),
        col("has_additional_info", &R::hasAdditionalInfo),
        col("has_lower_block", &R::hasLowerBlock),
        col("display_text", &R::displayText),
        col("has_bar_code", &R::hasBarCode),
        col("is_default", &R::isDefault),
        col("logo_image_id", &R::logoImageId),
        col("logo_image_file_url", &R::logoImageFileUrl),
        col("logo_image_file_name", &R::logoImageFileName),
        col("logo_image_width", &R::logoImageWidth),
        col("logo_image_height", &R::logoImageHeight),
        col("logo_image_x_axis", &R::logoImageXAxis),
        col("logo_image_y_axis", &R::logoImageYAxis),
        col("logo_image_rotation", &R::logoImageRotation),
        col("logo_image_container_height", &R::logoImageContainerHeight)
    );
};
using ChequeTableCompanion = Companion<ChequeTableData>;

}  // namespace marvo
