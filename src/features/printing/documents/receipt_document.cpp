/*
 * Builds a shop receipt as a column of blocks and renders it to a PDF at the width of the paper
 * roll. `renderReceipt` works on its own copy of the input, derives the tax rate and the options
 * that are switched on, and lets the section functions append their blocks in printing order.
 * Amounts come from the order's items, its stored total and its payments, while the receipt
 * template decides which information rows, links and barcode appear. The blocks paint later, when
 * the column is rendered and again if it is asked for in pages, so their callbacks hold copies of
 * what they draw.
 */
#include "features/printing/documents/receipt_document.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/config/social_media_sources.h"
#include "core/services/localization/localization.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/printing/public/barcode_painter.h"
#include "features/printing/public/pdf_column.h"
#include "features/printing/public/sealed_text_document.h"
#include "shared/domain/receipt_vat.h"

namespace marvo {

namespace {

// Fixed identifiers of the back office's receipt template options.
const QString optionShopName = QStringLiteral("7ab57cd3-eae8-4ef8-ac76-87306421f908");
const QString optionSoldAt = QStringLiteral("4dbc9d80-45b7-4abe-8726-61f736bd55d2");
const QString optionWorkingHours = QStringLiteral("fe9b1a27-f46f-4f04-8758-b2a47f952e69");
const QString optionSellers = QStringLiteral("cff3f41d-0661-4623-a97e-851a8dfef40d");
const QString optionCashier = QStringLiteral("10375cd3-73af-414f-92c8-4bff64503b9d");
const QString optionCustomer = QStringLiteral("c4183629-4073-4f73-8f10-bddd45bbce82");
const QString optionPhones = QStringLiteral("c8a08dea-f4cc-45fa-81ef-b71f3968e11f");
const QString optionTaxNumber = QStringLiteral("07b41bb3-2aee-4d3e-b4c1-e145d48dd65c");
const QString optionBarcode = QStringLiteral("d78d4444-d388-405a-b521-b6683a7fe087");

const QString orderTypeSale = QStringLiteral("SALE");
const QString orderTypeReturn = QStringLiteral("RETURN");

struct Fonts {
    QFont regular;
    QFont bold;
    QFont italic;
};

// A missing value and an empty one become the same empty string here, and a missing number becomes
// 0, so the sections below print them alike.
QString text(const std::optional<QString>& value) { return value.value_or(QString()); }
double number(const std::optional<Num>& value) { return value ? value->toDouble() : 0.0; }

QString tr(const char* key) { return l10n(key); }
QString tr(const char* key, const QHash<QString, QString>& args) {
    return Localization::text(QString::fromLatin1(key), args);
}

// The tax already contained in an amount, not one added to it: 112 at a rate of 12 gives 112 * 12
// / 112 = 12.
double calculateNds(double amount, double rate) { return FormatNumber::roundUp(amount * rate / (100 + rate), 2); }

// Gives the order's own items or a shared empty list, so callers can loop without checking. The
// reference is valid only as long as the order is.
const std::vector<OrderItemEntity>& itemsOf(const OrderEntity& order) {
    static const std::vector<OrderItemEntity> none;
    return order.orderDetail && order.orderDetail->orderItems ? *order.orderDetail->orderItems : none;
}

// Sold quantity on a sale; what the customer keeps on a return or an exchange.
double quantityOf(const OrderEntity& order, const OrderItemEntity& item) {
    if (order.orderType == orderTypeSale) return number(item.measurementValue);
    return number(item.measurementValue) - number(item.returnedMeasurementValue);
}

// Each name appears once, in the order in which the items first mention it; sellers without a name
// are skipped.
QString sellersText(const OrderEntity& order) {
    QStringList names;
    for (const OrderItemEntity& item : itemsOf(order)) {
        if (!item.sellers) continue;
        for (const SellersEntity& seller : *item.sellers) {
            const QString name = text(seller.seller.name);
            if (!name.isEmpty() && !names.contains(name)) names.append(name);
        }
    }
    return names.join(QStringLiteral(", "));
}

QString workingHoursToday(const ShopEntity& shop, int weekDay) {
    std::optional<std::vector<WorkingHour>> hours;
    // A shop without working hours stays "no value", which is passed on as something different
    // from an empty list. An entry without a week day counts as day 0.
    if (shop.workingHours) {
        hours.emplace();
        for (const WorkingHourEntity& entry : *shop.workingHours)
            hours->push_back(WorkingHour{int(entry.weekDay.value_or(0)), text(entry.startTime), text(entry.endTime)});
    }
    return ShopWorkingHours::getTodayWorkingHours(hours, weekDay);
}

void informationSection(PdfColumn& column, const Fonts& fonts, const ReceiptInput& input) {
    const OrderEntity& order = input.order;
    const std::optional<OrderDetailEntity>& detail = order.orderDetail;
    const bool informationBlock = input.cheque && input.cheque->hasInformationBlock.value_or(false);
    if (informationBlock) {
        column.text({{tr("RECEIPT_TRANSACTION") + QStringLiteral(": "), fonts.bold}, {text(order.orderNumber), fonts.regular}});
    } else {
        // An empty text still takes one line's height, so this leaves a blank line where the order
        // number would stand.
        column.text({{QString(), fonts.regular}});
    }
    column.gap(5);
    if (!informationBlock) return;

    const QString cashier = detail && detail->user ? text(detail->user->name) : QString();
    const QString sellers = sellersText(order);
    // The rows follow the template's order. The option's id selects the value and its name is
    // printed as the label, so renaming an option in the template changes the label alone.
    for (const ChequeItemEntity& item : input.cheque->chequeItems) {
        if (!item.isActive.value_or(false)) continue;
        const QString id = text(item.chequeOptionId);
        // A sale not sold yet (a parked one's slip) has no date of sale: no empty line for it.
        if (id == optionSoldAt && text(order.displaySoldAt).trimmed().isEmpty()) continue;
        QString value;
        if (id == optionShopName) value = detail && detail->shop ? text(detail->shop->name) : QString();
        else if (id == optionSoldAt) value = text(order.displaySoldAt);
        else if (id == optionWorkingHours)
            value = input.shop ? workingHoursToday(*input.shop, input.todayWeekDay)
                               : ShopWorkingHours::getTodayWorkingHours(std::nullopt, input.todayWeekDay);
        else if (id == optionSellers) value = sellers.isEmpty() ? cashier : sellers;
        else if (id == optionCashier) value = cashier;
        else if (id == optionCustomer) value = detail && detail->customer ? text(detail->customer->name) : QString();
        else if (id == optionPhones)
            value = input.shop && input.shop->phoneNumbers ? QStringList(input.shop->phoneNumbers->begin(),
                                                                         input.shop->phoneNumbers->end())
                                                                 .join(QStringLiteral(", "))
                                                           : QString();
        else if (id == optionTaxNumber) value = input.shop ? text(input.shop->inn) : QString();
        else continue;
        column.text({{text(item.chequeOption.name) + QStringLiteral(": "), fonts.bold}, {value, fonts.regular}});
        column.gap(5);
    }
}

// Prints each item as its name, a quantity and price row, and further rows for discount and tax
// where they apply. Items returned in full are still listed and numbered, with a quantity of 0.
void itemsSection(PdfColumn& column, const Fonts& fonts, const ReceiptInput& input, std::optional<double> vatRate) {
    const QString& currency = input.currency;
    int index = 0;
    for (const OrderItemEntity& item : itemsOf(input.order)) {
        ++index;
        const double q = quantityOf(input.order, item);
        const double p = number(item.price);
        const double percent = number(item.discountPercent);
        const QString percentText = QString::number(FormatNumber::roundToIntIfZeroDecimal(percent));
        // The test is made on the text to be printed, so a discount row does not appear with a
        // percent that reads "0". The amount below still uses the exact percent.
        const bool discounted = percentText != QLatin1String("0");
        const auto& unit = item.product.measurementUnit;

        column.text({{QString::number(index) + QLatin1Char('.') + text(item.product.name), fonts.bold}});
        const QString quantity = FormatNumber::formatMeasure(q, unit ? unit->precision : std::nullopt) +
                                 QLatin1Char(' ') + (unit ? text(unit->shortName) : QString()) + QStringLiteral(" x ") +
                                 FormatNumber::formatMoney(p, currency);
        column.leaderRow({{quantity, fonts.regular}},
                         {{FormatNumber::formatMoneyWithCurrency(p * q, currency), fonts.bold, discounted}});
        // For 3 pieces at 100 with 10 percent off, the first row shows 300, the discount row 270,
        // and the tax is taken from 270. Without a discount row the amount still feeds the tax
        // row.
        const double amount = p * q * (1 - percent / 100);
        if (discounted) {
            column.leaderRow({{tr("RECEIPT_ITEM_DISCOUNT_PERCENT", {{QStringLiteral("percent"), percentText}}), fonts.regular}},
                             {{FormatNumber::formatMoneyWithCurrency(amount, currency), fonts.bold}});
        }
        if (vatRate) {
            column.leaderRow(
                {{tr("RECEIPT_INCLUDING_NDS", {{QStringLiteral("nds"), FormatNumber::formatNumber(*vatRate)}}), fonts.regular}},
                {{FormatNumber::formatWithCurrency(calculateNds(amount, *vatRate), currency), fonts.bold}});
        }
        column.gap(10);
        column.rule(0.8, 0.1);
        column.gap(10);
    }
}

void pricesSection(PdfColumn& column, const Fonts& fonts, const ReceiptInput& input, std::optional<double> vatRate) {
    const QString& currency = input.currency;
    const ReceiptTotals totals = receiptTotalsOf(input.order);
    const auto money = [&](double value) { return FormatNumber::formatMoneyWithCurrency(value, currency); };
    column.leaderRow({{tr("RECEIPT_SUBTOTAL"), fonts.regular}}, {{money(totals.subtotal), fonts.bold}});
    column.gap(2);
    if (totals.discount != 0) {
        column.leaderRow({{tr("RECEIPT_DISCOUNT"), fonts.regular}}, {{money(totals.discount), fonts.bold}});
        if (input.order.orderType == orderTypeSale) {
            column.gap(2);
            column.leaderRow({{tr("RECEIPT_DISCOUNT_PERCENT"), fonts.regular}},
                             {{FormatNumber::formatNumber(totals.discountPercent) + QStringLiteral(" %"), fonts.bold}});
        }
        column.gap(2);
    }
    // The total is the one stored with the order, not the subtotal less the discount, and the tax
    // row below is taken from it. Without order details it prints as 0.
    const double total = input.order.orderDetail ? number(input.order.orderDetail->totalPrice) : 0.0;
    column.leaderRow({{tr("RECEIPT_TOTAL"), fonts.bold}}, {{money(total), fonts.bold}});
    if (vatRate) {
        column.gap(2);
        column.leaderRow(
            {{tr("RECEIPT_INCLUDING_NDS", {{QStringLiteral("nds"), FormatNumber::formatNumber(*vatRate)}}), fonts.regular}},
            {{FormatNumber::formatWithCurrency(calculateNds(total, *vatRate), currency), fonts.bold}});
    }
}

// Works on a copy of the payments, because the change is added as a row of its own. A cash payment
// of 100 with 20 returned prints a row of 100 and, after the other payments, a change row of 20.
void paymentsSection(PdfColumn& column, const Fonts& fonts, const ReceiptInput& input) {
    std::vector<OrderPaymentEntity> payments;
    if (input.order.orderDetail && input.order.orderDetail->orderPayments)
        payments = *input.order.orderDetail->orderPayments;
    // The change is recognised by the cash payment's name, as the back office names it.
    const auto cash = std::find_if(payments.begin(), payments.end(), [](const OrderPaymentEntity& payment) {
        return payment.companyPaymentType.name == QStringLiteral("Наличные") && number(payment.returnedAmount) > 0;
    });
    if (cash != payments.end()) {
        // Copied before push_back, which may move the vector's elements and leave `cash` pointing
        // nowhere.
        OrderPaymentEntity change = *cash;
        change.companyPaymentType.name = tr("RECEIPT_CHANGE");
        change.paidAmount = change.returnedAmount;
        payments.push_back(std::move(change));
    }
    for (const OrderPaymentEntity& payment : payments) {
        // The sign is dropped, so money paid back prints as a positive amount. A payment without
        // an amount keeps its name with an empty value.
        const QString amount = payment.paidAmount
                                   ? FormatNumber::formatMoneyWithCurrency(std::abs(payment.paidAmount->toDouble()),
                                                                           input.currency)
                                   : QString();
        column.leaderRow({{text(payment.companyPaymentType.name), fonts.italic}}, {{amount, fonts.italic}});
        column.gap(5);
    }
}

// Expects the caller to have checked that there is a QR code address, since the code is drawn in
// any case.
void fiscalInformationSection(PdfColumn& column, const Fonts& fonts, const EposInfoEntity& epos) {
    column.text({{tr("RECEIPT_FISCAL_INFO"), fonts.bold}});
    column.gap(5);
    column.text({{tr("RECEIPT_FM_NUMBER") + QLatin1Char(':'), fonts.regular}, {QLatin1Char(' ') + text(epos.terminalId), fonts.bold}});
    column.gap(5);
    column.text({{tr("RECEIPT_NUMBER") + QLatin1Char(':'), fonts.regular}, {QStringLiteral(" №") + text(epos.receiptSeq), fonts.bold}});
    column.gap(5);
    column.text({{tr("RECEIPT_FISCAL_NUMBER") + QLatin1Char(':'), fonts.regular}, {QLatin1Char(' ') + text(epos.fiscalSign), fonts.bold}});
    column.gap(10);
    // Converted here and captured by value, because the painter runs after this function has
    // returned. The code is a square of 100 points in the middle of the column, and as a block
    // without breaks it stays whole on any page that has room for it.
    const QByteArray url = text(epos.qrCodeUrl).toUtf8();
    column.custom(100, [url](QPainter& painter, const QRectF& box) {
        paintBarcode(painter, QRectF(box.center().x() - 50, box.top(), 100, 100), BarcodeSymbology::qrCode, url);
    });
    column.gap(10);
}

void socialMediaSection(PdfColumn& column, const Fonts& fonts, const ReceiptInput& input) {
    if (!input.shop || !input.cheque) return;
    QHash<QString, bool> enabled;
    // If two template items share a name, the later one decides. The names must match the option
    // names in the table below exactly; a name that is not in the template counts as switched off.
    for (const ChequeItemEntity& item : input.cheque->chequeItems)
        enabled.insert(text(item.chequeOption.name), item.isActive.value_or(false));
    struct Link {
        QString option;
        std::optional<QString> value;
        QString svg;
        qreal gap;
    };
    const ShopEntity& shop = *input.shop;
    const std::vector<Link> links{
        {QStringLiteral("Facebook"), shop.facebook, SocialMediaSources::loadFacebookSvg(), 3},
        {QStringLiteral("Instagram"), shop.instagram, SocialMediaSources::loadInstagramSvg(), 3},
        {QStringLiteral("Telegram"), shop.telegram, SocialMediaSources::loadTelegramSvg(), 3},
        {QStringLiteral("Сайт"), shop.website, SocialMediaSources::loadInternetSvg(), 5},
    };
    bool first = true;
    for (const Link& link : links) {
        const QString value = text(link.value);
        // A link needs both an address in the shop's data and an active option.
        if (value.isEmpty() || !enabled.value(link.option, false)) continue;
        // One entry per row: a long address wraps on the roll instead of running off it.
        if (!first) column.gap(5);
        first = false;
        const QByteArray svg = link.svg.toUtf8();
        column.iconRow(
            [svg](QPainter& painter, const QRectF& box) {
                // An icon that cannot be read leaves its place empty, and the address keeps its
                // indent. The inset of 1 on each side makes the drawing 10 points wide in its
                // 12-point box.
                QSvgRenderer icon(svg);
                if (icon.isValid()) icon.render(&painter, box.adjusted(1, 1, -1, -1));
            },
            12, link.gap, {{value, fonts.regular}});
    }
}

// Placement figures are given for a box 288 wide and scaled to the column. Without a placement the
// box is 144 high, so a column of 204 points gets a logo area of 102. The height callback and the
// painter must keep using the same scale.
void logoBlock(PdfColumn& column, const QImage& logo, const std::optional<ChequeLogoImageEntity>& placement) {
    const std::optional<ChequeLogoImagePlacement> geometry =
        placement ? std::optional<ChequeLogoImagePlacement>(ChequeLogoImagePlacement(*placement)) : std::nullopt;
    const double boxHeight = geometry ? geometry->boxHeight() : 144.0;
    column.sized([boxHeight](qreal width, QPaintDevice*) { return boxHeight * width / 288; },
                 [logo, geometry](QPainter& painter, const QRectF& box) {
                     const qreal s = box.width() / 288;
                     // Within the part of the block on this page, when the block is cut between pages.
                     painter.setClipRect(box, Qt::IntersectClip);
                     if (geometry && geometry->hasPlacement()) {
                         // The origin is moved to the image's top left corner first, so the
                         // rotation turns the image around that corner and not around the page's
                         // origin.
                         painter.translate(box.left() + geometry->imageX() * s, box.top() + geometry->imageY() * s);
                         painter.rotate(geometry->imageRotation());
                         painter.drawImage(QRectF(0, 0, geometry->imageWidth() * s, geometry->imageHeight() * s), logo);
                         return;
                     }
                     // Without a stored placement the image is fitted whole and centred: a square
                     // logo in a box of 204 by 102 becomes 102 by 102.
                     QSizeF size = QSizeF(logo.size()).scaled(box.size(), Qt::KeepAspectRatio);
                     painter.drawImage(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), logo);
                 });
}

// Whether every paragraph of `doc` is its lines alone: no table, list, background or rule that the
// document's layout draws around them.
bool plainParagraphs(const QTextDocument& doc) {
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // A block whose frame is not the root frame lies inside a table or another nested frame.
        if (doc.frameAt(block.position()) != doc.rootFrame() || block.textList()) return false;
        const QTextBlockFormat format = block.blockFormat();
        if (format.background().style() != Qt::NoBrush ||
            format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            return false;
    }
    return true;
}

void displayText(PdfColumn& column, const Fonts& fonts, const QString& html) {
    // Builds the document anew for each callback. The same font, device and width go in each time,
    // so the measured height, the painted lines and the breaks come from the same layout. The
    // paint device is set before the text, so that it is measured for the device it is printed on.
    const auto document = [html, font = fonts.regular](qreal width, QPaintDevice* device) {
        std::shared_ptr<QTextDocument> doc = std::make_shared<SealedTextDocument>();
        doc->documentLayout()->setPaintDevice(device);
        doc->setDefaultFont(font);
        doc->setDocumentMargin(0);
        doc->setHtml(html);
        doc->setTextWidth(width);
        return doc;
    };
    column.sized([document](qreal width, QPaintDevice* device) {
                     // An empty document still measures one line high, so it is given a height of
                     // 0 explicitly and adds nothing to the receipt.
                     return document(width, device)->isEmpty() ? 0.0 : document(width, device)->size().height();
                 },
                 [document](QPainter& painter, const QRectF& box) {
                     const auto doc = document(box.width(), painter.device());
                     painter.translate(box.topLeft());
                     // No clip means the text is whole on this page, and the document can draw
                     // itself. A cut text with tables, lists or backgrounds is drawn the same way,
                     // with the clip hiding what belongs to another page.
                     if (!painter.hasClipping() || !plainParagraphs(*doc)) {
                         doc->drawContents(&painter);
                         return;
                     }
                     // Cut between pages, the text is painted under a clip at a line's edge. The
                     // document's layout would draw the other page's lines too, hidden but in the
                     // page's text layer: only the lines of this page's part are drawn.
                     const QRectF clip = painter.clipBoundingRect();
                     for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
                         const QTextLayout* lines = block.layout();
                         for (int i = 0; lines && i < lines->lineCount(); ++i) {
                             const QTextLine line = lines->lineAt(i);
                             const qreal top = lines->position().y() + line.y();
                             // Lines that overlap the clip by half a point or less count as
                             // outside, so rounding at a cut does not put a neighbouring line on
                             // both pages.
                             if (top + line.height() <= clip.top() + 0.5 || top >= clip.bottom() - 0.5) continue;
                             line.draw(&painter, lines->position());
                         }
                     }
                 },
                 [document](qreal width, QPaintDevice* device) {
                     const auto doc = document(width, device);
                     std::vector<qreal> breaks;
                     // Below each line of the paragraphs of the text itself (a table is not cut
                     // between its rows), in the document's own coordinates.
                     for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
                         const QTextLayout* lines = block.layout();
                         if (!lines || doc->frameAt(block.position()) != doc->rootFrame()) continue;
                         for (int i = 0; i < lines->lineCount(); ++i)
                             breaks.push_back(lines->position().y() + lines->lineAt(i).y() + lines->lineAt(i).height());
                     }
                     // `PdfColumn::pages` takes the last break that fits, so they have to be in
                     // ascending order.
                     std::sort(breaks.begin(), breaks.end());
                     return breaks;
                 });
}

}  // namespace

// Turns the paper size into the printable width in whole points, rounded down so as not to exceed
// it. 80 mm paper prints 72 mm, which is 204.09 and gives 204; 58 mm prints 48 mm and gives 136. A
// size of 0 or less is treated as 80, and other sizes are taken as printable in full.
qreal receiptRollWidthPt(int paperSizeMm) {
    int printable = paperSizeMm;
    if (paperSizeMm == 58) printable = 48;
    else if (paperSizeMm == 80 || paperSizeMm <= 0) printable = 72;
    return std::floor(printable * 72 / 25.4);
}

// For a price of 100, 5 bought, 2 returned and 10 percent off, a sale has a subtotal of 500 and a
// discount of 50. A return or an exchange has a subtotal of 300 and a discount of 30, since the
// discount counts the kept quantity.
ReceiptTotals receiptTotalsOf(const OrderEntity& order) {
    double sold = 0, discount = 0, returned = 0;
    for (const OrderItemEntity& item : itemsOf(order)) {
        const double p = number(item.price);
        sold += p * number(item.measurementValue);
        discount += p * quantityOf(order, item) * number(item.discountPercent) / 100;
        // Kept as a negative sum, so the exchange below adds it to what was sold. The return
        // compares absolute values and so does not depend on the sign of the quantities.
        returned += -(p * number(item.returnedMeasurementValue));
    }
    ReceiptTotals totals;
    totals.discount = discount;
    // Rounded up to a whole percent: 33 off 1000 is 3.3 and prints as 4. The check for 0 avoids
    // dividing by nothing sold.
    totals.discountPercent = sold == 0 ? 0 : std::ceil(discount / sold * 100);
    if (order.orderType == orderTypeSale) totals.subtotal = sold;
    else if (order.orderType == orderTypeReturn) totals.subtotal = std::abs(sold) - std::abs(returned);
    // An exchange (and any other kind) prints what the customer keeps: the lines net of returns.
    else totals.subtotal = sold + returned;
    return totals;
}

GeneratedPdfFile renderReceipt(const ReceiptInput& source, int paperSizeMm) {
    ReceiptInput input = source;
    const QString family = receiptFontFamily();
    const Fonts fonts{documentFont(family, 8), documentFont(family, 8, true), documentFont(family, 8, false, true)};

    // A debt shows as one more payment; the stored order stays as it is.
    OrderEntity& order = input.order;
    // Needs the order details, where the payments are kept; the list is created if the order has
    // none. As the debt joins the stored payments here, it prints ahead of the change row.
    if (order.debt && order.debt->amount && order.debt->amount->toDouble() != 0 && order.orderDetail) {
        OrderPaymentEntity debt;
        debt.companyPaymentTypeId = QStringLiteral("debt");
        debt.companyPaymentType.name = tr("RECEIPT_DEBT");
        debt.paidAmount = order.debt->amount;
        if (!order.orderDetail->orderPayments) order.orderDetail->orderPayments.emplace();
        order.orderDetail->orderPayments->push_back(std::move(debt));
    }
    const ReceiptEpos epos = orderReceiptEpos(input.shop, order);
    const std::optional<Num> rate = receiptVatRateFor(input.shop ? input.shop->nds : std::nullopt, epos);
    const std::optional<double> vatRate = rate ? std::optional<double>(rate->toDouble()) : std::nullopt;
    bool barcode = false;
    if (input.cheque)
        for (const ChequeItemEntity& item : input.cheque->chequeItems)
            if (item.chequeOptionId == optionBarcode && item.isActive.value_or(false)) barcode = true;

    PdfColumn column;
    if (input.logo) {
        const QImage logo = QImage::fromData(*input.logo);
        // Data that cannot be read as an image leaves out the logo together with the gap below it.
        if (!logo.isNull()) {
            logoBlock(column, logo, input.cheque ? input.cheque->logoImage : std::nullopt);
            column.gap(10);
        }
    }
    informationSection(column, fonts, input);
    column.gap(10);
    column.rule(0.8, 0.1);
    column.gap(10);
    itemsSection(column, fonts, input, vatRate);
    pricesSection(column, fonts, input, vatRate);
    column.gap(4);
    paymentsSection(column, fonts, input);
    // The fiscal part appears when the order carries a QR code address, which that section draws.
    if (order.eposInfo && order.eposInfo->qrCodeUrl) {
        column.gap(4);
        fiscalInformationSection(column, fonts, *order.eposInfo);
    }
    column.gap(5);
    column.rule(0.8, 0.1);
    column.gap(5);
    socialMediaSection(column, fonts, input);
    column.gap(5);
    if (barcode) {
        const QByteArray number = text(order.orderNumber).toUtf8();
        // The barcode takes 80 percent of the width, and its height is that width divided by 3.6:
        // 204 gives 163.2 by 45.3. The painter repeats the calculation, so both places have to
        // change together.
        column.sized([](qreal width, QPaintDevice*) { return (width > 0 ? 0.8 * width : 180) / 3.6; },
                     [number](QPainter& painter, const QRectF& box) {
                         const qreal width = box.width() > 0 ? 0.8 * box.width() : 180;
                         paintBarcode(painter, QRectF(box.center().x() - width / 2, box.top(), width, width / 3.6),
                                      BarcodeSymbology::code128, number);
                     });
        column.gap(10);
    }
    column.rule(0.8, 0.1);
    column.gap(10);
    displayText(column, fonts, input.cheque ? text(input.cheque->displayText) : QString());

    const qreal width = receiptRollWidthPt(paperSizeMm);
    // Has to run before the column is moved into the callback below, which leaves `column` without
    // its blocks.
    GeneratedPdfFile file = column.render(width, receiptRollMarginPt, receiptRollMarginPt, QStringLiteral("Receipt"));
    // A driver whose pages are shorter than the receipt gets it on several pages, each with the
    // roll's margins.
    file.pages = [laidOut = std::make_shared<const PdfColumn>(std::move(column)), width](qreal pageHeightPt) {
        return laidOut->renderPages(width, pageHeightPt, receiptRollMarginPt, receiptRollMarginPt,
                                    QStringLiteral("Receipt"));
    };
    return file;
}

}  // namespace marvo
