/*
 * Describes a receipt template as plain records, plus one small reader for its logo geometry.
 * ChequeEntity is the root: it owns a list of ChequeItemEntity, each with its ChequeOptionEntity
 * inside, and may own a ChequeLogoImageEntity. A ChequeLogoImagePlacement built from that last
 * record gives its figures as plain doubles. Each record is followed by a Fields specialisation
 * that lists its members by name for generic record code.
 */
#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "shared/domain/record.h"

namespace marvo {

struct ChequeOptionEntity {
    std::optional<QString> id;
    std::optional<QString> blockType;  // e.g. "information_block"
    std::optional<QString> name;
    std::optional<Num> sequenceNumber;
};
// The list pairs a text name with a member pointer. A member added to the struct but not here
// still compiles, and code that walks the list does not see it.
template <>
struct Fields<ChequeOptionEntity> {
    using T = ChequeOptionEntity;
    static constexpr auto name = "ChequeOptionEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("blockType", &T::blockType),
        field("name", &T::name),
        field("sequenceNumber", &T::sequenceNumber)
    );
};

// One option of a receipt template; printing compares `chequeOptionId` with fixed identifiers.
struct ChequeItemEntity {
    std::optional<QString> chequeOptionId;
    // Held by value, so it exists even when nothing is known about the option; test its own
    // members instead.
    ChequeOptionEntity chequeOption;
    // Testing the optional itself only asks whether a flag is stored: a stored false passes that
    // test, so read the value.
    std::optional<bool> isActive;
};
template <>
struct Fields<ChequeItemEntity> {
    using T = ChequeItemEntity;
    static constexpr auto name = "ChequeItemEntity";
    static constexpr auto fields = entries(
        field("chequeOptionId", &T::chequeOptionId),
        field("chequeOption", &T::chequeOption),
        field("isActive", &T::isActive)
    );
};

// The logo file and its size and position inside a box of height `containerHeight`.
struct ChequeLogoImageEntity {
    std::optional<QString> id;
    std::optional<QString> fileUrl;
    std::optional<QString> fileName;
    std::optional<Num> width;
    std::optional<Num> height;
    std::optional<Num> xAxis;
    std::optional<Num> yAxis;
    std::optional<Num> rotation;
    std::optional<Num> containerHeight;
};
template <>
struct Fields<ChequeLogoImageEntity> {
    using T = ChequeLogoImageEntity;
    static constexpr auto name = "ChequeLogoImageEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("fileUrl", &T::fileUrl),
        field("fileName", &T::fileName),
        field("width", &T::width),
        field("height", &T::height),
        field("xAxis", &T::xAxis),
        field("yAxis", &T::yAxis),
        field("rotation", &T::rotation),
        field("containerHeight", &T::containerHeight)
    );
};

// Drawing values of a stored logo geometry; absent figures count as 0.
class ChequeLogoImagePlacement {
public:
    // Takes the record by value and moves it in, so the placement keeps its own copy and later
    // changes to the template do not reach it.
    explicit ChequeLogoImagePlacement(ChequeLogoImageEntity image) : _image(std::move(image)) {}

    [[nodiscard]] double imageWidth() const;
    [[nodiscard]] double imageHeight() const;
    [[nodiscard]] double imageX() const;
    [[nodiscard]] double imageY() const;
    [[nodiscard]] double imageRotation() const;
    // Both sides must be above 0: 120 by 0, or a missing height, gives false, while position and
    // rotation play no part.
    [[nodiscard]] bool hasPlacement() const;
    // The stored box height, 144 when there is none, kept within 72 to 288.
    [[nodiscard]] double boxHeight() const;

private:
    ChequeLogoImageEntity _image;
};

// A receipt template: what a printed receipt of a shop or cashbox shows.
struct ChequeEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<bool> hasLogo;
    std::optional<QString> logo;
    std::optional<QString> logoUrl;
    // An absent record leaves nothing to build a placement from, so check it first; a present one
    // without width or height can be used, and hasPlacement() is then false.
    std::optional<ChequeLogoImageEntity> logoImage;
    // The sizes, axes and rotation here are separate from those in logoImage;
    // ChequeLogoImagePlacement reads only the latter.
    std::optional<Num> width;
    std::optional<Num> length;
    std::optional<QString> alignmentType;
    std::optional<Num> xAxis;
    std::optional<Num> yAxis;
    std::optional<Num> rotation;
    std::optional<bool> hasInformationBlock;
    std::optional<bool> hasAdditionalInfo;
    std::optional<bool> hasLowerBlock;
    std::optional<QString> displayText;
    std::vector<ChequeItemEntity> chequeItems;
    std::optional<bool> hasBarCode;
    std::optional<bool> isDefault;
};
template <>
struct Fields<ChequeEntity> {
    using T = ChequeEntity;
    static constexpr auto name = "ChequeEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("companyId", &T::companyId),
        field("hasLogo", &T::hasLogo),
        field("logo", &T::logo),
        field("logoUrl", &T::logoUrl),
        field("logoImage", &T::logoImage),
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
        field("chequeItems", &T::chequeItems),
        field("hasBarCode", &T::hasBarCode),
        field("isDefault", &T::isDefault)
    );
};

}  // namespace marvo
