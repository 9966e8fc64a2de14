#pragma once

#include "features/price_tags/domain/entities/price_tag_entities.h"

namespace marvo::test {

inline PriceTagPropertyEntity tagElement(const QString& key, PriceTagPropertyType type, double x, double y, double w,
                                         double h, double fontPx = 12) {
    PriceTagPropertyEntity p;
    p.key = key;
    p.type = type;
    p.xMm = x;
    p.yMm = y;
    p.widthMm = w;
    p.heightMm = h;
    p.fontSizePx = fontPx;
    return p;
}

// A 58 x 40 mm shelf label: name, price, EAN-13 barcode.
inline PriceTagTemplateEntity shelfTemplate() {
    PriceTagTemplateEntity tag;
    tag.id = QStringLiteral("tpl-58x40");
    tag.name = QStringLiteral("Shelf 58 x 40");
    tag.widthMm = 58;
    tag.heightMm = 40;
    tag.barcodeType = PriceTagBarcodeType::ean13;
    auto name = tagElement(QStringLiteral("product_name"), PriceTagPropertyType::text, 2, 2, 54, 10, 12);
    name.isBold = true;
    auto price = tagElement(QStringLiteral("retail_price"), PriceTagPropertyType::text, 2, 12, 54, 8, 20);
    price.alignment = PriceTagAlignment::right;
    price.fontFamily = QStringLiteral("Inter");
    price.isBold = true;
    tag.properties = {name, price, tagElement(QStringLiteral("barcode"), PriceTagPropertyType::barcode, 6, 21, 46, 17, 0)};
    return tag;
}

inline PriceTagProductEntity shelfProduct(const QString& name, const QString& barcode, double retail = 12500) {
    PriceTagProductEntity product;
    product.name = name;
    product.barcode = barcode;
    PriceTagShopPriceEntity shop;
    shop.retailPrice = retail;
    product.pricesByShopId = {{QStringLiteral("shop-1"), shop}};
    return product;
}

}  // namespace marvo::test
