#pragma once

// Price-tag templates: the list by id and name, and one template with its label size, barcode
// type and the elements placed on the label.

#include "core/network/json_record.h"

namespace marvo::price_tags {

struct PriceTagSummaryDto {
    QString id, name;
    bool operator==(const PriceTagSummaryDto&) const = default;
};

struct PriceTagsResponse {
    std::vector<PriceTagSummaryDto> priceTags;
    bool operator==(const PriceTagsResponse&) const = default;
};

// One element of a label: a text, a barcode, a custom field or an image at a place.
struct PriceTagPropertyDto {
    std::optional<QString> id, name, type;
    std::optional<double> xAxis, yAxis, width, length, fontSize;
    std::optional<QString> fontFamily;
    std::optional<bool> isBold, isItalic, isUnderlined, isLineThrough, isQrCode;
    std::optional<QString> alignmentType;
    std::optional<double> rotation;
    std::optional<QString> image;
    bool operator==(const PriceTagPropertyDto&) const = default;
};

struct PriceTagDto {
    QString id, name;
    std::optional<double> width, length;  // millimetres
    std::optional<QString> barcodeType;
    std::vector<PriceTagPropertyDto> properties;
    bool operator==(const PriceTagDto&) const = default;

    // The elements as one compact JSON array text, as the local template table stores them; read
    // back element by element with the same reader as the server's answer.
    [[nodiscard]] QString encodeProperties() const;
};

}  // namespace marvo::price_tags

namespace marvo {

template <>
struct Fields<price_tags::PriceTagSummaryDto> {
    using R = price_tags::PriceTagSummaryDto;
    static constexpr auto name = "PriceTagSummaryDto";
    static constexpr auto fields = entries(field("id", &R::id), field("name", &R::name));
};

template <>
struct Fields<price_tags::PriceTagsResponse> {
    using R = price_tags::PriceTagsResponse;
    static constexpr auto name = "PriceTagsResponse";
    static constexpr auto fields = entries(field("price_tags", &R::priceTags));
};

template <>
struct Fields<price_tags::PriceTagPropertyDto> {
    using R = price_tags::PriceTagPropertyDto;
    static constexpr auto name = "PriceTagPropertyDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("name", &R::name),
        field("type", &R::type),
        field("x_axis", &R::xAxis),
        field("y_axis", &R::yAxis),
        field("width", &R::width),
        field("length", &R::length),
        field("font_size", &R::fontSize),
        field("font_family", &R::fontFamily),
        field("is_bold", &R::isBold),
        field("is_italic", &R::isItalic),
        field("is_underlined", &R::isUnderlined),
        field("is_line_through", &R::isLineThrough),
        field("is_qr_code", &R::isQrCode),
        field("alignment_type", &R::alignmentType),
        field("rotation", &R::rotation),
        field("image", &R::image)
    );
};

template <>
struct Fields<price_tags::PriceTagDto> {
    using R = price_tags::PriceTagDto;
    static constexpr auto name = "PriceTagDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("name", &R::name),
        field("width", &R::width),
        field("length", &R::length),
        field("barcode_type", &R::barcodeType),
        field("properties", &R::properties)
    );
};

}  // namespace marvo
