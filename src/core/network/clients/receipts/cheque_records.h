#pragma once

#include "core/network/json_record.h"

// Receipt templates ("cheques"): layout, logo placement and the option items a receipt prints.
namespace marvo::receipts {

struct ChequeOptionDto {
    std::optional<QString> id, blockType, name;
    std::optional<Num> sequenceNumber;
    bool operator==(const ChequeOptionDto&) const = default;
};
struct ChequeItemsDto {
    std::optional<QString> id, chequeId, chequeOptionId, productCharacteristicId;
    std::optional<ChequeOptionDto> chequeOption;
    std::optional<Num> sequenceNumber;
    std::optional<bool> isActive;
    bool operator==(const ChequeItemsDto&) const = default;
};
struct ChequeLogoImageDto {
    std::optional<QString> id, fileUrl, fileName;
    std::optional<Num> width, height, xAxis, yAxis, rotation, containerHeight;
    bool operator==(const ChequeLogoImageDto&) const = default;
};
struct ChequesDto {
    std::optional<QString> id, name, companyId;
    std::optional<bool> hasLogo;
    std::optional<QString> logo, logoUrl;
    std::optional<ChequeLogoImageDto> logoImage;
    std::optional<Num> width, length;
    std::optional<QString> alignmentType;
    std::optional<Num> xAxis, yAxis, rotation;
    std::optional<bool> hasInformationBlock, hasAdditionalInfo, hasLowerBlock;
    std::optional<QString> displayText;
    std::optional<std::vector<ChequeItemsDto>> chequeItems;
    std::optional<bool> hasBarCode, isDefault;
    bool operator==(const ChequesDto&) const = default;
};
struct ChequeResponse {
    std::optional<std::vector<ChequesDto>> cheques;
    bool operator==(const ChequeResponse&) const = default;
};

// Where a template's logo comes from: "logo_image"."file_url" when present and not empty, else
// "logo_url"; null when there is neither.
std::optional<QString> logoSource(const ChequesDto& cheque);

// The local file name of a downloaded logo: "cheque_logo_" + template id + "_" + digest. The id comes
// from the server and becomes part of a path, so only plain file-name characters (letters, digits,
// '-', '_') are accepted; any other id gives null and the logo is not stored.
std::optional<QString> chequeLogoFileName(const QString& templateId, const QString& digest);

}  // namespace marvo::receipts

namespace marvo {

template <>
struct Fields<receipts::ChequeOptionDto> {
    using R = receipts::ChequeOptionDto;
    static constexpr auto name = "ChequeOptionDto";
    static constexpr auto fields = entries(field("id", &R::id), field("block_type", &R::blockType),
                                              field("name", &R::name), field("sequence_number", &R::sequenceNumber));
};
template <>
struct Fields<receipts::ChequeItemsDto> {
    using R = receipts::ChequeItemsDto;
    static constexpr auto name = "ChequeItemsDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("cheque_id", &R::chequeId),
        field("cheque_option_id", &R::chequeOptionId),
        field("product_characteristic_id", &R::productCharacteristicId),
        field("cheque_option", &R::chequeOption, omitNull),
        field("sequence_number", &R::sequenceNumber),
        field("is_active", &R::isActive)
    );
};
template <>
struct Fields<receipts::ChequeLogoImageDto> {
    using R = receipts::ChequeLogoImageDto;
    static constexpr auto name = "ChequeLogoImageDto";
    static constexpr auto fields = entries(
        field("id", &R::id),         field("file_url", &R::fileUrl), field("file_name", &R::fileName),
        field("width", &R::width),   field("height", &R::height),    field("x_axis", &R::xAxis),
        field("y_axis", &R::yAxis),  field("rotation", &R::rotation), field("container_height", &R::containerHeight));
};
template <>
struct Fields<receipts::ChequesDto> {
    using R = receipts::ChequesDto;
    static constexpr auto name = "ChequesDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("name", &R::name),
        field("company_id", &R::companyId),
        field("has_logo", &R::hasLogo),
        field("logo", &R::logo),
        field("logo_url", &R::logoUrl),
        field("logo_image", &R::logoImage, omitNull),
        field("width", &R::width),
        field("length", &R::length),
        field("alignment_type", &R::alignmentType),
        field("x_axis", &R::xAxis),
        field("y_axis", &R::yAxis),
        field("rotation", &R::rotation),
        field("has_information_block", &R::hasInformationBlock),
        field("has_additional_info", &R::hasAdditionalInfo),
        field("has_lower_block", &R::hasLowerBlock),
        field("display_text", &R::displayText),
        field("cheque_items", &R::chequeItems, omitNull),
        field("has_bar_code", &R::hasBarCode),
        field("is_default", &R::isDefault)
    );
};
template <>
struct Fields<receipts::ChequeResponse> {
    using R = receipts::ChequeResponse;
    static constexpr auto name = "ChequeResponse";
    // "count" is not kept: a wrongly typed one is logged and ignored.
    static constexpr auto fields =
        entries(field("cheques", &R::cheques), check("count", JsonKind::number, lenient));
};

}  // namespace marvo
