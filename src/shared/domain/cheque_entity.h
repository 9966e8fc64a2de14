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
template <>
struct EntityOf<ChequeOptionEntity> {
    using T = ChequeOptionEntity;
    static constexpr auto name = "ChequeOptionEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("blockType", &T::blockType),
        entityField("name", &T::name),
        entityField("sequenceNumber", &T::sequenceNumber),
    };
};

// One option of a receipt template; printing compares `chequeOptionId` with fixed identifiers.
struct ChequeItemEntity {
    std::optional<QString> chequeOptionId;
    ChequeOptionEntity chequeOption;
    std::optional<bool> isActive;
};
template <>
struct EntityOf<ChequeItemEntity> {
    using T = ChequeItemEntity;
    static constexpr auto name = "ChequeItemEntity";
    static constexpr auto fields = std::tuple{
        entityField("chequeOptionId", &T::chequeOptionId),
        entityField("chequeOption", &T::chequeOption),
        entityField("isActive", &T::isActive),
    };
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
struct EntityOf<ChequeLogoImageEntity> {
    using T = ChequeLogoImageEntity;
    static constexpr auto name = "ChequeLogoImageEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("fileUrl", &T::fileUrl),
        entityField("fileName", &T::fileName),
        entityField("width", &T::width),
        entityField("height", &T::height),
        entityField("xAxis", &T::xAxis),
        entityField("yAxis", &T::yAxis),
        entityField("rotation", &T::rotation),
        entityField("containerHeight", &T::containerHeight),
    };
};

// Drawing values of a stored logo geometry; absent figures count as 0.
class ChequeLogoImagePlacement {
public:
    explicit ChequeLogoImagePlacement(ChequeLogoImageEntity image) : _image(std::move(image)) {}

    [[nodiscard]] double imageWidth() const;
    [[nodiscard]] double imageHeight() const;
    [[nodiscard]] double imageX() const;
    [[nodiscard]] double imageY() const;
    [[nodiscard]] double imageRotation() const;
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
    std::optional<ChequeLogoImageEntity> logoImage;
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
struct EntityOf<ChequeEntity> {
    using T = ChequeEntity;
    static constexpr auto name = "ChequeEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("name", &T::name),
        entityField("companyId", &T::companyId),
        entityField("hasLogo", &T::hasLogo),
        entityField("logo", &T::logo),
        entityField("logoUrl", &T::logoUrl),
        entityField("logoImage", &T::logoImage),
        entityField("width", &T::width),
        entityField("length", &T::length),
        entityField("alignmentType", &T::alignmentType),
        entityField("xAxis", &T::xAxis),
        entityField("yAxis", &T::yAxis),
        entityField("rotation", &T::rotation),
        entityField("hasInformationBlock", &T::hasInformationBlock),
        entityField("hasAdditionalInfo", &T::hasAdditionalInfo),
        entityField("hasLowerBlock", &T::hasLowerBlock),
        entityField("displayText", &T::displayText),
        entityField("chequeItems", &T::chequeItems),
        entityField("hasBarCode", &T::hasBarCode),
        entityField("isDefault", &T::isDefault),
    };
};

}  // namespace marvo
