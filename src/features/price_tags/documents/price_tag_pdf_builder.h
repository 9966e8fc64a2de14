#pragma once

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "features/printing/public/barcode_painter.h"
#include "features/price_tags/public/price_tag_entities.h"

class QPainter;

namespace marvo {

// The text an element of a label shows for a product (never none; possibly empty).
class PriceTagValueResolver {
public:
    [[nodiscard]] QString resolve(const QString& currency, const PriceTagProductEntity& product,
                                  const PriceTagPropertyEntity& property, const QString& shopId) const;
};

struct PriceTagBarcodeTextMetrics {
    double textSizePx = 0;
    double gapPx = 0;
    double paddingPx = 0;
};

class PriceTagBarcodes {
public:
    // On a template of EAN-13, EAN-8 or UPC-A: the one of the three the value is valid data of
    // (13, 8 or 12 digits with their check digit); Code 128 for any other value (logged). Code 128
    // on a Code 128 template or one without a type.
    [[nodiscard]] static BarcodeSymbology resolve(std::optional<PriceTagBarcodeType> type, const QString& value);
    [[nodiscard]] static PriceTagBarcodeTextMetrics textMetrics(const PriceTagPropertyEntity& property);
};

// The label size of a template; throws std::invalid_argument for one without a usable size.
[[nodiscard]] QSizeF priceTagPageSizePt(const PriceTagTemplateEntity& tag);

// One print run: every copy of every product is one page of the label's size.
struct PriceTagPdfJob {
    PriceTagTemplateEntity tag;
    std::vector<PriceTagPrintItem> items;
    QString shopId;
    QString currency = QStringLiteral("UZS");
    QHash<QString, QImage> images;  // template image address to image

    [[nodiscard]] QByteArray render() const;
    // The first page only, for the preview of one product.
    [[nodiscard]] QByteArray renderOne(const PriceTagProductEntity& product) const;
};

// Draws one label of `tag` for `product` with its top-left corner at the painter's origin, in
// `unitsPerMm` drawing units per millimetre (72 / 25.4 on a page of points, 96 / 25.4 on screen).
// The printed page and the on-screen preview both draw through it.
void paintPriceTagLabel(QPainter& painter, const PriceTagTemplateEntity& tag, const PriceTagProductEntity& product,
                        const QString& shopId, const QString& currency, const QHash<QString, QImage>& images,
                        double unitsPerMm);

// The font of an element: Inter for the designer's Inter and Gilroy families (Gilroy is not
// shipped), Roboto for everything else.
[[nodiscard]] QFont priceTagFont(const PriceTagPropertyEntity& property);

}  // namespace marvo
