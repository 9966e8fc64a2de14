/*
 * Turns a stored receipt layout into its entity, including the logo image and the list of items.
 */
#include "shared/data/cheque_mappings.h"

#include "shared/data/mapper_numbers.h"

namespace marvo {

// No image gives no entity. The values are passed by position, so their order must match the
// fields of ChequeLogoImageEntity.
std::optional<ChequeLogoImageEntity> dbChequeLogoImageToEntity(const std::optional<ChequeLogoImageSnapshot>& image) {
    if (!image) return std::nullopt;
    return ChequeLogoImageEntity{image->id,
                                 image->fileUrl,
                                 image->fileName,
                                 normalisedNumber(image->width),
                                 normalisedNumber(image->height),
                                 normalisedNumber(image->xAxis),
                                 normalisedNumber(image->yAxis),
                                 normalisedNumber(image->rotation),
                                 normalisedNumber(image->containerHeight)};
}

// Items keep their stored order, and inactive ones are carried over with their flag instead of
// being dropped.
ChequeEntity dbChequeToEntity(const ChequeSnapshot& s) {
    std::vector<ChequeItemEntity> items;
    for (const auto& item : s.chequeItems) {
        // Always an option record, so printing can read its name without a check.
        const ChequeOptionSnapshot option = item.chequeOption.value_or(ChequeOptionSnapshot{});
        // chequeOptionId comes from the item itself, so it survives even when the option record is
        // missing and its fields are defaults.
        items.push_back(ChequeItemEntity{
            item.chequeOptionId,
            ChequeOptionEntity{option.id, option.blockType, option.name, asNumber(option.sequenceNumber)},
            item.isActive});
    }
    // Also filled by position: swapping neighbours of the same type, such as xAxis and yAxis,
    // would still compile but put the values in the wrong fields.
    return ChequeEntity{s.id,
                        s.name,
                        s.companyId,
                        s.hasLogo,
                        s.logo,
                        s.localLogoUrl,
                        dbChequeLogoImageToEntity(s.logoImage),
                        normalisedNumber(s.width),
                        normalisedNumber(s.length),
                        s.alignmentType,
                        normalisedNumber(s.xAxis),
                        normalisedNumber(s.yAxis),
                        normalisedNumber(s.rotation),
                        s.hasInformationBlock,
                        s.hasAdditionalInfo,
                        s.hasLowerBlock,
                        s.displayText,
                        std::move(items),
                        s.hasBarCode,
                        s.isDefault};
}

}  // namespace marvo
