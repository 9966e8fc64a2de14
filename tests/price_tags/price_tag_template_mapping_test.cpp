/*
 * Parses one server template from JSON into a DTO, maps it to the entity the app works with, and
 * checks the result at both ends. The first test looks at the mapped fields and at the defaults
 * for what the JSON leaves out. The second sends the same mapped template through the PDF builder
 * and reads the page back with pdftotext and zbarimg, so a mapping that looks right but prints
 * unreadably still fails.
 */
#include <gtest/gtest.h>

#include "core/network/json_record.h"
#include "core/services/localization/localization.h"
#include "features/price_tags/data/price_tag_mappers.h"
#include "features/price_tags/documents/price_tag_pdf_builder.h"
#include "price_tags/price_tag_fixtures.h"
#include "printing/pdf_readers.h"
#include "support/qt_printers.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// A template as the back office sends it.
const char* const serverTemplate = R"({
  "id": "7d1c", "name": "Полка 58x40", "width": 58, "length": 40, "barcode_type": "ean13",
  "properties": [
    {"id": "p1", "name": "product_name", "type": "text", "x_axis": 2, "y_axis": 2, "width": 54, "length": 9,
     "font_size": 14, "font_family": "Gilroy-Bold", "is_bold": true, "alignment_type": "center"},
    {"id": "p2", "name": "retail_price", "type": "text", "x_axis": 2, "y_axis": 11, "width": 54, "length": 8,
     "font_size": 20, "font_family": "Inter", "is_bold": true, "alignment_type": "RIGHT"},
    {"id": "p3", "name": "barcode", "type": "barcode", "x_axis": 6, "y_axis": 20, "width": 46, "length": 18},
    {"id": "p4", "name": "ignored", "type": "Text", "x_axis": 0, "y_axis": 0, "width": 10, "length": 10}
  ]
})";

// The two alignments are written "center" and "RIGHT" and both are recognised, while the element
// type "Text" with a capital becomes unknown. The unknown element stays in the list, which is why
// four properties are expected and not three.
TEST(PriceTagTemplateMapping, serverElementsReadWithTheirDefaults) {
    const PriceTagTemplateEntity tag =
        priceTagToEntity(fromJson<price_tags::PriceTagDto>(nlohmann::ordered_json::parse(serverTemplate)));
    EXPECT_EQ(tag.id, QStringLiteral("7d1c"));
    EXPECT_EQ(tag.widthMm, 58);
    EXPECT_EQ(tag.heightMm, 40);
    EXPECT_EQ(tag.barcodeType, PriceTagBarcodeType::ean13);
    ASSERT_EQ(tag.properties.size(), 4u);
    EXPECT_EQ(tag.properties[0].alignment, PriceTagAlignment::center);
    EXPECT_EQ(tag.properties[1].alignment, PriceTagAlignment::right);
    EXPECT_EQ(tag.properties[2].fontSizePx, 12) << "no font size: 12";
    EXPECT_EQ(tag.properties[2].alignment, PriceTagAlignment::left);
    EXPECT_EQ(tag.properties[3].type, PriceTagPropertyType::unknown) << "case matters for the type";

    // A barcode type that is not recognised gives no value instead of falling back to a default
    // one.
    EXPECT_EQ(parsePriceTagBarcodeType(QStringLiteral("qr")), std::nullopt);
    EXPECT_EQ(parsePriceTagDiscountType(QStringLiteral("percentage")), PriceTagDiscountType::percentage);
    EXPECT_EQ(parsePriceTagDiscountType(QStringLiteral("fixed")), PriceTagDiscountType::fixedPrice);
}

TEST(PriceTagTemplateMapping, aServerTemplatePrintsReadableLabels) {
    if (!hasTool("pdftotext") || !hasTool("zbarimg")) GTEST_SKIP() << "poppler-utils and zbar-tools are not installed";
    Localization::initialize(QStringLiteral("ru"));
    PriceTagPdfJob job;
    job.tag = priceTagToEntity(fromJson<price_tags::PriceTagDto>(nlohmann::ordered_json::parse(serverTemplate)));
    job.shopId = QStringLiteral("shop-1");
    // The code is a valid EAN-13: the weighted sum of its first twelve digits is 4 + 3*7 + 8 + 3*3
    // = 42, so the check digit is 8.
    job.items = {{shelfProduct(QStringLiteral("Кефир 2,5% 900 г"), QStringLiteral("4780000000038"), 11900), 1}};
    const QByteArray pdf = job.render();
    const QString text = pdfFlatText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Кефир 2,5% 900 г"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("11 900 UZS"))) << text.toStdString();
    // Comparing the whole list also proves that the one label carries one barcode and nothing else
    // that scans.
    EXPECT_EQ(pdfBarcodes(pdf), QStringList{QStringLiteral("4780000000038")});
}

}  // namespace
