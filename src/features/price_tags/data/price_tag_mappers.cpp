#include "features/price_tags/data/price_tag_mappers.h"

namespace marvo {

PriceTagPropertyEntity priceTagPropertyToEntity(const price_tags::PriceTagPropertyDto& dto) {
    PriceTagPropertyEntity entity;
    entity.key = dto.name.value_or(QString());
    entity.type = parsePriceTagPropertyType(dto.type);
    entity.xMm = dto.xAxis.value_or(0);
    entity.yMm = dto.yAxis.value_or(0);
    entity.widthMm = dto.width.value_or(0);
    entity.heightMm = dto.length.value_or(0);
    entity.fontSizePx = dto.fontSize.value_or(12);
    entity.fontFamily = dto.fontFamily;
    entity.isBold = dto.isBold.value_or(false);
    entity.isItalic = dto.isItalic.value_or(false);
    entity.isUnderlined = dto.isUnderlined.value_or(false);
    entity.isLineThrough = dto.isLineThrough.value_or(false);
    entity.isQrCode = dto.isQrCode.value_or(false);
    entity.alignment = parsePriceTagAlignment(dto.alignmentType);
    entity.rotationDegrees = dto.rotation.value_or(0);
    entity.imageUrl = dto.image;
    return entity;
}

PriceTagTemplateEntity priceTagToEntity(const price_tags::PriceTagDto& dto) {
    PriceTagTemplateEntity entity;
    entity.id = dto.id;
    entity.name = dto.name;
    entity.widthMm = dto.width;
    entity.heightMm = dto.length;
    entity.barcodeType = parsePriceTagBarcodeType(dto.barcodeType);
    for (const auto& property : dto.properties) entity.properties.push_back(priceTagPropertyToEntity(property));
    return entity;
}

}  // namespace marvo
