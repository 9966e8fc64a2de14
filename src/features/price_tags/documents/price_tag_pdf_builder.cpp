#include "features/price_tags/documents/price_tag_pdf_builder.h"

#include <QBuffer>
#include <QDate>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/format_number.h"
#include "features/printing/public/pdf_column.h"

namespace marvo {

namespace {

constexpr double pointsPerMm = 72 / 25.4;
constexpr double pixelsPerMm = 96 / 25.4;

const PriceTagShopPriceEntity* shopPriceOf(const PriceTagProductEntity& product, const QString& shopId) {
    for (const auto& [id, price] : product.pricesByShopId)
        if (id == shopId) return &price;
    return nullptr;
}

QString interFamily() {
    static const QString family = [] {
        QString name;
        for (const char* file : {":/fonts/Inter-Regular.otf", ":/fonts/Inter-Bold.otf", ":/fonts/Inter-Medium.otf"}) {
            const QStringList families = QFontDatabase::applicationFontFamilies(
                QFontDatabase::addApplicationFont(QString::fromLatin1(file)));
            if (name.isEmpty() && !families.isEmpty()) name = families.front();
        }
        return name.isEmpty() ? QStringLiteral("Inter") : name;
    }();
    return family;
}

struct LabelPainter {
    const PriceTagTemplateEntity& tag;
    const QString& shopId;
    const QString& currency;
    const QHash<QString, QImage>& images;
    // Drawing units per millimetre: points on the printed page, logical pixels on screen. Font
    // sizes are set in points and resolved by the device (72 units per inch on the page, 96 on
    // screen), so both draw the designer's pixel sizes at the same place.
    double unitsPerMm = pointsPerMm;
    PriceTagValueResolver resolver{};

    void paint(QPainter& painter, const PriceTagProductEntity& product) const {
        for (const PriceTagPropertyEntity& property : tag.properties) {
            if (property.widthMm <= 0 || property.heightMm <= 0) continue;
            const QString value = resolver.resolve(currency, product, property, shopId);
            if (value.isEmpty() && property.type != PriceTagPropertyType::image) continue;
            const QRectF box(0, 0, property.widthMm * unitsPerMm, property.heightMm * unitsPerMm);
            painter.save();
            painter.translate(property.xMm * unitsPerMm, property.yMm * unitsPerMm);
            painter.rotate(property.rotationDegrees);
            content(painter, property, value, box);
            painter.restore();
        }
    }

    void content(QPainter& painter, const PriceTagPropertyEntity& property, const QString& value,
                 const QRectF& box) const {
        switch (property.type) {
        case PriceTagPropertyType::unknown: return;
        case PriceTagPropertyType::image:
            if (property.imageUrl && images.contains(*property.imageUrl))
                painter.drawImage(box, images.value(*property.imageUrl));
            return;
        case PriceTagPropertyType::customField:
            if (property.isQrCode) {
                paintBarcode(painter, box, BarcodeSymbology::qrCode, value.toUtf8());
                return;
            }
            text(painter, property, value, box, Qt::AlignVCenter);
            return;
        case PriceTagPropertyType::text: text(painter, property, value, box, Qt::AlignTop); return;
        case PriceTagPropertyType::barcode: barcode(painter, property, value, box); return;
        }
    }

    static void text(QPainter& painter, const PriceTagPropertyEntity& property, QString value, const QRectF& box,
                     Qt::Alignment vertical) {
        for (QChar& c : value)
            if (c.isSpace()) c = u' ';
        QFont font = priceTagFont(property);
        font.setUnderline(property.isUnderlined);
        font.setStrikeOut(property.isLineThrough);
        painter.setFont(font);
        painter.setPen(Qt::black);
        Qt::Alignment horizontal = Qt::AlignLeft;
        if (property.alignment == PriceTagAlignment::center) horizontal = Qt::AlignHCenter;
        else if (property.alignment == PriceTagAlignment::right) horizontal = Qt::AlignRight;
        painter.drawText(box, int(horizontal | vertical) | Qt::TextWordWrap, value);
    }

    void barcode(QPainter& painter, const PriceTagPropertyEntity& property, const QString& value,
                 const QRectF& box) const {
        const BarcodeSymbology symbology = PriceTagBarcodes::resolve(tag.barcodeType, value);
        const PriceTagBarcodeTextMetrics metrics = PriceTagBarcodes::textMetrics(property);
        const double padding = metrics.paddingPx * unitsPerMm / pixelsPerMm;
        QFont font = priceTagFont(property);
        double size = metrics.textSizePx * 0.75;
        font.setPointSizeF(std::max(size, 1.0));
        // The human-readable text shrinks until it fits under the bars.
        const double width = QFontMetricsF(font, painter.device()).horizontalAdvance(value);
        if (width > box.width() && width > 0) size = std::min(size, size * box.width() / width);
        font.setPointSizeF(std::max(size, 1.0));
        const QRectF symbol(box.left(), box.top() + padding, box.width(), std::max(0.0, box.height() - 2 * padding));
        paintBarcode(painter, symbol, symbology, value.toUtf8(), font);
    }
};

QByteArray renderPages(const PriceTagPdfJob& job, const std::vector<PriceTagPrintItem>& items) {
    const QSizeF page = priceTagPageSizePt(job.tag);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setTitle(QStringLiteral("MARVO PRICE TAG"));
        writer.setCreator(QStringLiteral("MARVO"));
        writer.setPageSize(QPageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        QPainter painter;
        const LabelPainter label{job.tag, job.shopId, job.currency, job.images};
        bool first = true;
        for (const PriceTagPrintItem& item : items) {
            for (int copy = 0; copy < item.copies; ++copy) {
                if (first) {
                    painter.begin(&writer);
                    painter.setRenderHint(QPainter::Antialiasing);
                    first = false;
                } else {
                    writer.newPage();
                }
                painter.save();
                painter.setClipRect(QRectF(QPointF(0, 0), page));
                label.paint(painter, item.product);
                painter.restore();
            }
        }
        if (painter.isActive()) painter.end();
    }
    return bytes;
}

}  // namespace

QString PriceTagValueResolver::resolve(const QString& currency, const PriceTagProductEntity& product,
                                       const PriceTagPropertyEntity& property, const QString& shopId) const {
    const PriceTagShopPriceEntity* shop = shopPriceOf(product, shopId);
    const auto money = [&](std::optional<double> value) {
        return FormatNumber::formatMoneyWithCurrency(value.value_or(0), currency);
    };
    const QString& key = property.key;
    if (key == QLatin1String("product_name")) return product.name;
    if (key == QLatin1String("product_sku")) return product.sku.value_or(QString());
    if (key == QLatin1String("barcode")) return product.barcode.value_or(QString());
    if (key == QLatin1String("retail_price"))
        return money(shop && shop->retailPrice ? shop->retailPrice : product.retailPrice);
    if (key == QLatin1String("wholesale_price")) {
        std::optional<double> wholesale = shop ? shop->wholesalePrice : std::nullopt;
        if (!wholesale && !product.pricesByShopId.empty()) wholesale = product.pricesByShopId.front().second.wholesalePrice;
        return money(wholesale);
    }
    if (key == QLatin1String("discount_price")) return money(shop ? shop->promoPrice : std::nullopt);
    if (key == QLatin1String("discount_percent")) {
        if (!shop || !shop->discountValue) return QStringLiteral("0%");
        if (shop->discountType == PriceTagDiscountType::percentage)
            return FormatNumber::formatNumber(*shop->discountValue) + QLatin1Char('%');
        const double base = shop->retailPrice.value_or(product.retailPrice.value_or(0));
        if (base <= 0) return QStringLiteral("0%");
        return QString::number(std::lround((base - *shop->discountValue) / base * 100)) + QLatin1Char('%');
    }
    if (key == QLatin1String("category")) {
        QStringList names(product.categoryNames.begin(), product.categoryNames.end());
        return names.join(QStringLiteral(", "));
    }
    if (key == QLatin1String("brand")) return product.brandName.value_or(QString());
    if (key == QLatin1String("plu"))
        return product.scalePlu && !product.scalePlu->isEmpty() ? QStringLiteral("PLU: ") + *product.scalePlu : QString();
    if (key == QLatin1String("print_date"))
        return l10n("PRICE_TAG_PRINT_DATE") + QLatin1Char(' ') + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (key.isEmpty()) return {};
    const auto& fields = property.type == PriceTagPropertyType::customField ? product.customFields : product.attributes;
    const auto found = fields.find(key);
    return found == fields.end() ? QString() : found->second;
}

namespace {

QString typeText(PriceTagBarcodeType type) {
    switch (type) {
    case PriceTagBarcodeType::ean13: return QStringLiteral("PriceTagBarcodeType.ean13");
    case PriceTagBarcodeType::code128: return QStringLiteral("PriceTagBarcodeType.code128");
    case PriceTagBarcodeType::ean8: return QStringLiteral("PriceTagBarcodeType.ean8");
    case PriceTagBarcodeType::upcA: return QStringLiteral("PriceTagBarcodeType.upcA");
    }
    return {};
}

}  // namespace

BarcodeSymbology PriceTagBarcodes::resolve(std::optional<PriceTagBarcodeType> type, const QString& value) {
    if (!type || *type == PriceTagBarcodeType::code128) return BarcodeSymbology::code128;
    // A template of the EAN and UPC family prints each product's number in the symbology the
    // number is made for, told by its length: a shop's goods carry EAN-13, EAN-8 and UPC-A side by
    // side, and a scanner reads each only in its own.
    const QByteArray data = value.toUtf8();
    for (const BarcodeSymbology own : {BarcodeSymbology::ean13, BarcodeSymbology::ean8, BarcodeSymbology::upcA})
        if (isEncodable(own, data)) return own;
    Log::w(QStringLiteral("[PriceTag] barcode fallback to code128 value=") + value + QStringLiteral(" templateType=") +
           typeText(*type));
    return BarcodeSymbology::code128;
}

PriceTagBarcodeTextMetrics PriceTagBarcodes::textMetrics(const PriceTagPropertyEntity& property) {
    const double h = property.heightMm * pixelsPerMm;
    const double f = property.fontSizePx > 0 ? property.fontSizePx : 16;
    const double sum = h + f + 2 + 4;
    const double k = sum > 0 ? h / sum : 1;
    return {f * k, 2 * k, 2 * k};
}

QSizeF priceTagPageSizePt(const PriceTagTemplateEntity& tag) {
    if (!tag.isUsable()) {
        const auto text = [](const std::optional<double>& v) { return v ? QString::number(*v) : QStringLiteral("null"); };
        throw std::invalid_argument((QStringLiteral("Price tag template ") + tag.id + QStringLiteral(" has no usable size: ") +
                                     text(tag.widthMm) + QLatin1Char('x') + text(tag.heightMm) + QStringLiteral(" mm"))
                                        .toStdString());
    }
    return {*tag.widthMm * pointsPerMm, *tag.heightMm * pointsPerMm};
}

QByteArray PriceTagPdfJob::render() const { return renderPages(*this, items); }

QByteArray PriceTagPdfJob::renderOne(const PriceTagProductEntity& product) const {
    return renderPages(*this, {PriceTagPrintItem{product, 1}});
}

void paintPriceTagLabel(QPainter& painter, const PriceTagTemplateEntity& tag, const PriceTagProductEntity& product,
                        const QString& shopId, const QString& currency, const QHash<QString, QImage>& images,
                        double unitsPerMm) {
    const LabelPainter label{tag, shopId, currency, images, unitsPerMm};
    label.paint(painter, product);
}

QFont priceTagFont(const PriceTagPropertyEntity& property) {
    const QString family = property.fontFamily.value_or(QString());
    QFont font;
    if (family == QLatin1String("Gilroy-Bold")) {
        font = QFont(interFamily());
        font.setBold(true);
    } else if (family == QLatin1String("Gilroy-Medium") || family == QLatin1String("Gilroy") ||
               family == QLatin1String("Inter")) {
        font = QFont(interFamily());
        font.setBold(property.isBold);
    } else {
        font = QFont(receiptFontFamily());
        font.setBold(property.isBold);
        font.setItalic(!property.isBold && property.isItalic);
    }
    font.setPointSizeF(std::max(property.fontSizePx * 0.75, 1.0));
    font.setKerning(false);
    return font;
}

}  // namespace marvo
