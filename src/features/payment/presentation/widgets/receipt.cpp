/*
 * Shows a sale as a paper receipt: the inputs become a flat list of rows, which is then measured
 * and painted from top to bottom. The constructor works out the information values and the barcode
 * flag once, and build() makes the rows, sums their heights and fixes the widget's size. Painting
 * walks the same rows with the same rowHeight(), so a row's height must not depend on anything
 * that changes between the two. Social links and the footer are measured and drawn through shared
 * helpers for the same reason. New inputs go through setInputs(), which builds the rows again.
 */
#include "features/payment/presentation/widgets/receipt.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/config/social_media_sources.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/printing/public/barcode_painter.h"
#include "features/printing/public/pdf_column.h"
#include "features/printing/public/sealed_text_document.h"
#include "shared/domain/receipt_vat.h"

namespace marvo {

namespace {

// The space at both sides of the rows, and above and below them on top of the 12 pixels taken by
// the paper's teeth.
constexpr int padding = 16;

// A template item is recognised by these ids and not by its name. The barcode id is looked for
// outside the information block, the others inside it.
const QString shopNameOption = QStringLiteral("7ab57cd3-eae8-4ef8-ac76-87306421f908");
const QString dateOption = QStringLiteral("4dbc9d80-45b7-4abe-8726-61f736bd55d2");
const QString hoursOption = QStringLiteral("fe9b1a27-f46f-4f04-8758-b2a47f952e69");
const QString sellersOption = QStringLiteral("cff3f41d-0661-4623-a97e-851a8dfef40d");
const QString cashierOption = QStringLiteral("10375cd3-73af-414f-92c8-4bff64503b9d");
const QString customerOption = QStringLiteral("c4183629-4073-4f73-8f10-bddd45bbce82");
const QString phonesOption = QStringLiteral("c8a08dea-f4cc-45fa-81ef-b71f3968e11f");
const QString innOption = QStringLiteral("07b41bb3-2aee-4d3e-b4c1-e145d48dd65c");
const QString barcodeOption = QStringLiteral("d78d4444-d388-405a-b521-b6683a7fe087");

QString text(const std::optional<QString>& v) { return v.value_or(QString()); }
// A missing number becomes the fallback, 0 unless the caller asks for another.
double num(const std::optional<Num>& v, double fallback = 0) { return v ? v->toDouble() : fallback; }

// Keeps a shop with no hours at all apart from one with an empty list. An entry without a weekday
// gets 0, which lies outside Qt's numbering of 1 for Monday to 7 for Sunday.
QString workingHoursToday(const ShopEntity& shop, int weekDay) {
    std::optional<std::vector<WorkingHour>> hours;
    if (shop.workingHours) {
        hours.emplace();
        for (const WorkingHourEntity& entry : *shop.workingHours)
            hours->push_back(WorkingHour{int(entry.weekDay.value_or(0)), text(entry.startTime), text(entry.endTime)});
    }
    return ShopWorkingHours::getTodayWorkingHours(hours, weekDay);
}

ReceiptRow row(QString left, QString right, bool bold = false) {
    ReceiptRow r;
    r.kind = ReceiptRow::Kind::row;
    r.left = std::move(left);
    r.right = std::move(right);
    r.bold = bold;
    return r;
}
ReceiptRow textRow(QString t, bool bold = false, ReceiptRow::Kind kind = ReceiptRow::Kind::text) {
    ReceiptRow r;
    r.kind = kind;
    r.left = std::move(t);
    r.bold = bold;
    return r;
}
ReceiptRow separator() {
    ReceiptRow r;
    r.kind = ReceiptRow::Kind::separator;
    return r;
}

QString percentText(double value) { return realNumberText(FormatNumber::roundUp(value, 2)); }

constexpr int socialIcon = 20;   // the box an 18-unit icon sits in
constexpr int socialGap = 12;    // between entries of a run
constexpr int socialRunGap = 8;  // between runs

// The size is in pixels, not points, so the text keeps in step with the pixel heights of the rows
// on any screen resolution.
QFont receiptFont(int size, bool bold = false, bool italic = false) {
    QFont f(receiptFontFamily());
    f.setPixelSize(size);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// The names are those addTailRows() stores with each link; the website has no test of its own and
// takes the last return.
QString socialSvg(const QString& network) {
    if (network == QLatin1String("Facebook")) return SocialMediaSources::loadFacebookSvg();
    if (network == QLatin1String("Instagram")) return SocialMediaSources::loadInstagramSvg();
    if (network == QLatin1String("Telegram")) return SocialMediaSources::loadTelegramSvg();
    return SocialMediaSources::loadInternetSvg();  // the website
}

// Where each social entry goes: entries flow left to right and wrap into runs.
std::vector<QRect> layoutSocials(const std::vector<std::pair<QString, QString>>& links, int width) {
    // With a width of 200, entries 120 and 90 wide do not share a run: the second would start at
    // 132 and end at 222, so it moves to x = 0, y = 28.
    const QFontMetrics fm(receiptFont(12));
    std::vector<QRect> out;
    int x = 0;
    int y = 0;
    for (const auto& link : links) {
        // Icon box, a gap of 4, the text and 2 spare pixels. An entry wider than the paper is cut
        // to its width, and paintRow() then elides the text.
        const int w = std::min(width, socialIcon + 4 + fm.horizontalAdvance(link.second) + 2);
        if (x > 0 && x + w > width) {
            x = 0;
            y += socialIcon + socialRunGap;
        }
        out.emplace_back(x, y, w, socialIcon);
        x += w + socialGap;
    }
    return out;
}

// The template's display text as the receipt shows it: HTML, centred, in the receipt's face.
std::unique_ptr<QTextDocument> footerDocument(const QString& html, int width) {
    // Used both to measure the footer and to paint it, so the two agree as long as the width is
    // the same.
    auto doc = std::make_unique<SealedTextDocument>();
    doc->setDefaultFont(receiptFont(12));
    doc->setDocumentMargin(0);
    QTextOption centred;
    centred.setAlignment(Qt::AlignHCenter);
    // Breaks inside a word when it has to, so a long unbroken string cannot run past the paper.
    centred.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(centred);
    doc->setHtml(html);
    // Gives the text a width to wrap and centre in; the height read by addTailRows() depends on
    // it.
    doc->setTextWidth(width);
    return doc;
}

}  // namespace

Receipt::Receipt(ReceiptInputs inputs, QDateTime now, QWidget* parent) : QWidget(parent), _in(std::move(inputs)) {
    setObjectName(QStringLiteral("receiptPreview"));
    // Taken once: a customer chosen later does not change the customer line.
    QStringList sellers;
    // Collects the distinct sellers of the sold lines in order of appearance. Lines without a
    // seller or a first name are skipped, and so is a name whose two parts are both empty, which
    // leaves just the joining space.
    for (const auto& line : _in.order.items) {
        if (!line.seller || !line.seller->firstName) continue;
        const QString name = text(line.seller->firstName) + QLatin1Char(' ') + text(line.seller->lastName);
        if (name != QLatin1String(" ") && !sellers.contains(name)) sellers << name;
    }
    if (_in.cheque) {
        for (const auto& item : _in.cheque->chequeItems) {
            // An item whose active flag is unset counts as inactive.
            if (!item.isActive.value_or(false)) continue;
            const QString id = text(item.chequeOptionId);
            // Outside the information block this loop looks for the barcode alone; social links
            // are picked up later in addTailRows().
            if (item.chequeOption.blockType != QStringLiteral("information_block")) {
                if (id == barcodeOption) _barcode = true;
                continue;
            }
            // Stays unset for an id that is not known here, and such an item is skipped. A known
            // id with an empty value still gets its line, showing the name and nothing after it.
            std::optional<QString> value;
            if (id == shopNameOption) value = text(_in.shop.name);
            else if (id == dateOption) value = now.toString(QStringLiteral("dd.MM.yyyy, HH:mm:ss"));
            else if (id == hoursOption) value = workingHoursToday(_in.shop, now.date().dayOfWeek());
            else if (id == sellersOption) value = sellers.isEmpty() ? _in.cashierName : sellers.join(QStringLiteral(", "));
            else if (id == cashierOption) value = _in.cashierName;
            else if (id == customerOption) value = text(_in.customer.firstName) + QLatin1Char(' ') + text(_in.customer.lastName);
            else if (id == phonesOption) value = _in.shop.phoneNumbers ? QStringList(_in.shop.phoneNumbers->begin(), _in.shop.phoneNumbers->end()).join(QStringLiteral(", ")) : QString();
            else if (id == innOption) value = text(_in.shop.inn);
            if (!value) continue;
            _information << text(item.chequeOption.name) + QStringLiteral(": ") + *value;
            _informationParts.emplace_back(text(item.chequeOption.name) + QStringLiteral(": "), *value);
        }
    }
    build();
}

// The information values and the barcode flag keep what the constructor found, even if the new
// inputs bring another template, date or customer. The rest of the receipt follows the new inputs.
void Receipt::setInputs(ReceiptInputs inputs) {
    _in = std::move(inputs);
    build();
}

// The tax is taken out of an amount that already contains it: 112 at a rate of 12 gives 112 * 12 /
// 112 = 12.
double Receipt::calculateNds(double amount, double rate) { return FormatNumber::roundUp(amount * rate / (100 + rate), 2); }

// Compares the line's total with its full price. A price of 100, a quantity of 2 and a total of
// 150 give (1 - 150 / 200) * 100 = 25. The quantity counts as 1 if the line has no measurement
// value of either kind, and a missing price counts as 1.
double Receipt::discountPercent(const SaleOrderItemEntity& line, double quantity) {
    const double total = num(line.totalPrice);
    const double price = num(line.price, 1);
    const double q = line.measurementValue || line.returnedMeasurementValue ? quantity : 1;
    const double result = std::round((1 - total / (price * q)) * 100);
    // A zero price or quantity makes the division infinite or not a number, and that is shown as
    // 0.
    return std::isfinite(result) ? result : 0;
}

// Adds one product's block: separator, numbered title, amount, then the discount and tax rows
// where they apply. The index starts at 0 and is printed from 1, so returned and sold lines each
// have their own numbering.
void Receipt::addLineRows(std::vector<ReceiptRow>& rows, const SaleOrderItemEntity& line, int index, bool returned,
                          const std::optional<Num>& rate) const {
    const QString& cur = _in.currency;
    // A returned line shows its quantity and amounts as negative: 2 pieces at 500 come out as -2
    // and -1000, while the unit price stays positive.
    const double sign = returned ? -1 : 1;
    const double q = returned ? num(line.returnedMeasurementValue) : num(line.measurementValue);
    const auto unit = line.product ? line.product->measurementUnit : std::nullopt;
    rows.push_back(separator());
    rows.push_back(textRow(QString::number(index + 1) + QStringLiteral(". ") +
                               text(line.product ? line.product->name : std::nullopt),
                           true, ReceiptRow::Kind::title));
    // Another unit, or none, means no discount: the full amount is then not struck out and no
    // second price follows.
    const bool discounted = line.discountUnit == QStringLiteral("PERCENTAGE") || line.discountUnit == QStringLiteral("CURRENCY");
    ReceiptRow amount = row(FormatNumber::formatMeasure(sign * q, unit ? unit->precision : std::nullopt) +
                                QLatin1Char(' ') + text(unit ? unit->shortName : std::nullopt) + QStringLiteral(" x ") +
                                FormatNumber::formatMoney(num(line.price), cur),
                            FormatNumber::formatMoneyWithCurrency(sign * num(line.price) * q, cur));
    amount.struck = discounted;
    rows.push_back(amount);
    // The struck amount above is price times quantity; this row carries the line's own total, the
    // price after the discount.
    if (discounted)
        rows.push_back(row(Localization::text(QStringLiteral("RECEIPT_ITEM_DISCOUNT_PERCENT"),
                                              {{QStringLiteral("percent"), percentText(discountPercent(line, q))}}),
                           FormatNumber::formatMoneyWithCurrency(sign * num(line.totalPrice), cur)));
    // The tax is worked out from the discounted total. Without a rate the row is left out.
    if (rate)
        rows.push_back(row(Localization::text(QStringLiteral("RECEIPT_INCLUDING_NDS"), {{QStringLiteral("nds"), rate->toString()}}),
                           FormatNumber::formatMoneyWithCurrency(sign * calculateNds(num(line.totalPrice), rate->toDouble()), cur)));
}

void Receipt::addTailRows(std::vector<ReceiptRow>& rows) const {
    // Social links: every template item whatever its block or flag, when the shop has the value.
    if (_in.cheque) {
        ReceiptRow socials;
        socials.kind = ReceiptRow::Kind::socials;
        for (const auto& item : _in.cheque->chequeItems) {
            const QString name = text(item.chequeOption.name);
            std::optional<QString> value;
            if (name == QLatin1String("Facebook")) value = _in.shop.facebook;
            else if (name == QLatin1String("Instagram")) value = _in.shop.instagram;
            else if (name == QLatin1String("Telegram")) value = _in.shop.telegram;
            else if (name == QStringLiteral("Сайт")) value = _in.shop.website;
            if (value && !value->isEmpty()) socials.links.emplace_back(name, *value);
        }
        if (!socials.links.empty()) {
            const auto boxes = layoutSocials(socials.links, paperWidth - 2 * padding);
            // QRect::bottom() is the last pixel inside the box, hence the + 1. One run of links
            // gives 12 + 19 + 1 + 12 = 44, with the gap above and below included.
            socials.height = socialGap + boxes.back().bottom() + 1 + socialGap;
            QStringList values;
            for (const auto& link : socials.links) values << link.second;
            socials.left = values.join(QLatin1Char(' '));
            rows.push_back(socials);
            rows.push_back(separator());
        }
    }
    if (_barcode) {
        ReceiptRow b;
        b.kind = ReceiptRow::Kind::barcode;
        b.left = text(_in.order.orderNumber);
        rows.push_back(b);
    }
    if (_in.cheque && _in.cheque->displayText && !_in.cheque->displayText->isEmpty()) {
        ReceiptRow footer = textRow(*_in.cheque->displayText, false, ReceiptRow::Kind::footer);
        const auto doc = footerDocument(footer.left, paperWidth - 2 * padding);
        // Rounded up so the last line of text is not cut. Markup that holds no text gives 0 and
        // adds no row, as rowHeight() would otherwise fall back to its default for a footer.
        footer.height = doc->isEmpty() ? 0 : int(std::ceil(doc->size().height()));
        if (footer.height > 0) rows.push_back(footer);
    }
}

// Rebuilds the whole list from _in. The rows must be complete and stored before they are measured,
// and the size is fixed from their sum, so this also has to run after a change to the inputs.
void Receipt::build() {
    const QString& cur = _in.currency;
    const int places = _in.retailPrecision;
    const auto money = [&](double v) { return FormatNumber::formatRetailMoneyWithCurrency(v, cur, places); };
    const std::optional<Num> rate = receiptVatRateFor(_in.shop.nds, shopReceiptEpos(_in.shop));
    std::vector<ReceiptRow> rows;

    ReceiptRow logo;
    logo.kind = ReceiptRow::Kind::logo;
    logo.left = _in.cheque ? text(_in.cheque->logoUrl) : QString();
    rows.push_back(logo);

    // The order number and the information lines appear only if the template has its information
    // block switched on.
    if (_in.cheque && _in.cheque->hasInformationBlock.value_or(false)) {
        rows.push_back(textRow(l10n("RECEIPT_TRANSACTION") + QStringLiteral(": #") + text(_in.order.orderNumber), true));
        for (const auto& [name, value] : _informationParts) {
            ReceiptRow info = textRow(name, true, ReceiptRow::Kind::info);
            info.right = value;
            rows.push_back(info);
        }
    }

    // Returned lines come before sold ones.
    for (std::size_t i = 0; i < _in.returnItems.size(); ++i) addLineRows(rows, _in.returnItems[i], int(i), true, rate);
    for (std::size_t i = 0; i < _in.order.items.size(); ++i) addLineRows(rows, _in.order.items[i], int(i), false, rate);

    rows.push_back(separator());
    rows.push_back(row(l10n("RECEIPT_SUBTOTAL"), money(_in.totalPriceItems)));
    const double total = num(_in.order.totalPrice);
    // Both sums are brought to the precision shown before they are compared, so a difference too
    // small to print does not produce a discount row.
    const double subtotal = FormatNumber::roundUp(_in.totalPriceItems, places);
    const double roundedTotal = FormatNumber::roundUp(total, places);
    if (subtotal != roundedTotal) {
        rows.push_back(row(l10n("RECEIPT_DISCOUNT"), money(subtotal - roundedTotal)));
        // Guards the division below. The percentage is rounded up to a whole number: items of 300
        // with a total of 200 give 33.3, shown as 34.
        if (_in.totalPriceItems != 0)
            rows.push_back(row(l10n("RECEIPT_DISCOUNT_PERCENT"),
                               FormatNumber::formatNumber(std::ceil(100 - total / _in.totalPriceItems * 100)) + QStringLiteral(" %")));
    }
    ReceiptRow totalRow = row(l10n("RECEIPT_TOTAL"), money(total), true);
    totalRow.size = 16;
    rows.push_back(totalRow);
    if (rate)
        rows.push_back(row(Localization::text(QStringLiteral("RECEIPT_INCLUDING_NDS"), {{QStringLiteral("nds"), rate->toString()}}),
                           money(calculateNds(total, rate->toDouble()))));
    // In a refund the payments change sign here; the total above is printed with the sign it came
    // with.
    for (const auto& [type, amount] : _in.selectedPaymentTypes) {
        ReceiptRow pay = row(text(type.name), money(amount * (_in.isRefund ? -1 : 1)));
        pay.italic = true;
        rows.push_back(pay);
    }
    // The fiscal block has labels without values, and 0 as the receipt number.
    if (_in.sendEpos) {
        rows.push_back(textRow(l10n("RECEIPT_FISCAL_INFO"), true));
        rows.push_back(textRow(l10n("RECEIPT_FM_NUMBER") + QStringLiteral(":")));
        rows.push_back(textRow(l10n("RECEIPT_NUMBER") + QStringLiteral(": №0")));
        rows.push_back(textRow(l10n("RECEIPT_FISCAL_NUMBER") + QStringLiteral(":")));
    }
    rows.push_back(separator());
    addTailRows(rows);
    _rows = std::move(rows);
    // Must match the starting y in paintEvent(), with the same space added again below the last
    // row.
    int h = 12 + padding;
    for (const auto& r : _rows) h += rowHeight(r);
    _height = h + padding + 12;
    setFixedSize(paperWidth, _height);
    update();
}

QSize Receipt::sizeHint() const { return {paperWidth, _height}; }

int Receipt::rowHeight(const ReceiptRow& r) const {
    // A height measured beforehand wins; addTailRows() sets one for the social links and the
    // footer.
    if (r.height > 0) return r.height;
    switch (r.kind) {
    case ReceiptRow::Kind::logo: {
        // The box is 144 high unless the template's logo image sets another height. The 12 added
        // are the space under it, which paintRow() takes off again.
        const double h = _in.cheque && _in.cheque->logoImage ? ChequeLogoImagePlacement(*_in.cheque->logoImage).boxHeight() : 144;
        return int(h) + 12;
    }
    case ReceiptRow::Kind::separator: return 13;
    case ReceiptRow::Kind::barcode: return 72;
    case ReceiptRow::Kind::title: return 26;
    case ReceiptRow::Kind::footer: return 40;
    // Text rows grow with their font: the total, at size 16, is 26 high.
    default: return r.size + 10;
    }
}

void Receipt::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int W = width();
    const int H = height();
    // The torn-paper outline: teeth along the top and bottom edges.
    QPainterPath outline;
    outline.moveTo(0, 0);
    // The upper teeth stand at fixed positions up to x = 320, while the lower ones are counted
    // back from the widget's width. A change of paper width therefore needs this path changed too.
    for (int i = 0; i <= 31; ++i) outline.lineTo(10 * i, i % 2 == 0 ? 12 : 0);
    outline.lineTo(320, 16);
    outline.lineTo(320, 0);
    outline.lineTo(W, H);
    for (int i = 0; i <= 31; ++i) outline.lineTo(W - 10 * i, i % 2 == 0 ? H - 12 : H);
    outline.lineTo(0, H - 12);
    outline.lineTo(0, H);
    outline.closeSubpath();
    // An area the outline goes round more than once stays filled, where the odd-even rule could
    // leave a hole.
    outline.setFillRule(Qt::WindingFill);
    // Painted before the paper and one pixel lower, so just its lower edge shows as a shadow.
    p.fillPath(outline.translated(0, 1), QColor::fromRgba(AppColors::softShadow));
    p.fillPath(outline, Qt::white);
    // Keeps the rows from painting into the gaps between the teeth.
    p.setClipPath(outline);

    int y = 12 + padding;
    for (const auto& r : _rows) {
        const int h = rowHeight(r);
        paintRow(p, r, QRect(padding, y, W - 2 * padding, h));
        y += h;
    }
}

void Receipt::paintRow(QPainter& p, const ReceiptRow& r, const QRect& area) const {
    const int x = area.x();
    const int y = area.y();
    const int w = area.width();
    const int h = area.height();
    QFont f(receiptFontFamily());
    f.setPixelSize(r.size);
    f.setBold(r.bold);
    f.setItalic(r.italic);
    p.setFont(f);
    p.setPen(Qt::black);
    switch (r.kind) {
    case ReceiptRow::Kind::logo: {
        const QRect box(x, y, 288, h - 12);
        QPainterPath clip;
        clip.addRoundedRect(box, 16, 16);
        // Setting a clip path replaces the one for the paper outline. The restore() below brings
        // that back, and also undoes the shift and turn paintLogo() may leave on the painter.
        p.save();
        p.setClipPath(clip);
        p.fillRect(box, QColor::fromRgba(AppColors::divider));
        if (r.left.isEmpty()) {
            p.setPen(QColor::fromRgba(AppColors::textGrey));
            p.drawText(box, Qt::AlignCenter, l10n("MAKE_PAYMENT_LOGO_PLACEHOLDER"));
        } else {
            paintLogo(p, box, r.left);
        }
        p.restore();
        break;
    }
    case ReceiptRow::Kind::info: {
        const QFontMetrics bold(f);
        // The bold name takes its width first and the value gets what remains, which is nothing if
        // the name fills the row.
        const int nameWidth = std::min(w, bold.horizontalAdvance(r.left));
        p.drawText(QRect(x, y, nameWidth, h), Qt::AlignLeft | Qt::AlignVCenter, bold.elidedText(r.left, Qt::ElideRight, w));
        const QFont regular = receiptFont(r.size);
        p.setFont(regular);
        p.drawText(QRect(x + nameWidth, y, w - nameWidth, h), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(regular).elidedText(r.right, Qt::ElideRight, w - nameWidth));
        break;
    }
    case ReceiptRow::Kind::socials: {
        // The row area is as wide as the width addTailRows() measured with, so the entries fall
        // into the same runs and fit the stored height.
        const auto boxes = layoutSocials(r.links, w);
        for (std::size_t i = 0; i < r.links.size(); ++i) {
            // The shift down is the upper of the two gaps counted in the row's height.
            const QRect entry = boxes[i].translated(x, y + socialGap);
            QSvgRenderer icon(socialSvg(r.links[i].first).toUtf8());
            // An icon that cannot be read is left out, and the text keeps its place beside the
            // empty box.
            if (icon.isValid()) icon.render(&p, QRectF(entry.x() + 1, entry.y() + 1, socialIcon - 2, socialIcon - 2));
            const QRect value(entry.x() + socialIcon + 4, entry.y(), entry.width() - socialIcon - 4, socialIcon);
            p.drawText(value, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(f).elidedText(r.links[i].second, Qt::ElideRight, value.width()));
        }
        break;
    }
    // In a row 13 high this leaves 6 pixels above the line and 6 below.
    case ReceiptRow::Kind::separator: p.fillRect(QRect(x, y + 6, w, 1), QColor::fromRgba(AppColors::disabledGrey)); break;
    case ReceiptRow::Kind::barcode:
        // The code is 250 by 60, centred across the row, with 6 pixels above and below it in the
        // row's 72.
        paintBarcode(p, QRectF(x + (w - 250) / 2.0, y + 6, 250, 60), BarcodeSymbology::code128, r.left.toUtf8());
        break;
    case ReceiptRow::Kind::footer: {
        const auto doc = footerDocument(r.left, w);
        // The document draws from its own origin, so the painter is moved to the row and put back
        // afterwards.
        p.save();
        p.translate(x, y);
        doc->drawContents(&p, QRectF(0, 0, w, h));
        p.restore();
        break;
    }
    case ReceiptRow::Kind::row: paintAmountRow(p, r, f, area); break;
    default:
        p.drawText(QRect(x, y, w, h), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(f).elidedText(r.left, Qt::ElideRight, w));
        break;
    }
}

// A name on the left, an amount on the right and a dashed leader between them.
void Receipt::paintAmountRow(QPainter& p, const ReceiptRow& r, const QFont& f, const QRect& area) {
    const int x = area.x();
    const int y = area.y();
    const int w = area.width();
    const int h = area.height();
    const QFontMetrics fm(f);
    const int rightWidth = fm.horizontalAdvance(r.right);
    // The amount is kept whole and the name gives way. In a width of 300 with an amount of 100 the
    // name may take 184; it is allowed at least 40 even beside a very wide amount.
    const QString left = fm.elidedText(r.left, Qt::ElideRight, std::max(40, w - rightWidth - 16));
    const int leftWidth = fm.horizontalAdvance(left);
    p.drawText(QRect(x, y, w, h), Qt::AlignLeft | Qt::AlignVCenter, left);
    // The strike-out goes on a copy of the font, so it touches the amount and not the name.
    QFont rf = f;
    rf.setStrikeOut(r.struck);
    p.setFont(rf);
    p.drawText(QRect(x, y, w, h), Qt::AlignRight | Qt::AlignVCenter, r.right);
    p.setPen(QPen(QColor::fromRgba(AppColors::disabledGrey), 1, Qt::DashLine));
    const int mid = y + h / 2 + 3;
    // The leader keeps 4 pixels clear of both texts and is dropped when no room is left. With x =
    // 0, a width of 300, a name of 120 and an amount of 100 it runs from 124 to 196.
    if (x + leftWidth + 4 < x + w - rightWidth - 4) p.drawLine(x + leftWidth + 4, mid, x + w - rightWidth - 4, mid);
}

// May leave the painter shifted and turned, so the caller has to wrap the call in save() and
// restore().
void Receipt::paintLogo(QPainter& p, const QRect& box, const QString& path) const {
    const QImage image(path);
    if (image.isNull()) return;  // an unreadable file leaves the box empty
    if (_in.cheque && _in.cheque->logoImage) {
        const ChequeLogoImagePlacement placement(*_in.cheque->logoImage);
        if (placement.hasPlacement()) {
            // Stretched to the placement's size, its top-left corner at (x, y), turned about that corner.
            p.translate(box.x() + placement.imageX(), box.y() + placement.imageY());
            p.rotate(placement.imageRotation());
            p.drawImage(QRectF(0, 0, placement.imageWidth(), placement.imageHeight()), image);
            return;
        }
    }
    // Without a placement the picture keeps its proportions and is centred. A 400 by 100 image in
    // a box of 288 by 144 becomes 288 by 72, starting 36 below the top.
    const QSize fitted = image.size().scaled(box.size(), Qt::KeepAspectRatio);
    p.drawImage(QRect(QPoint(box.x() + (box.width() - fitted.width()) / 2, box.y() + (box.height() - fitted.height()) / 2), fitted),
                image);
}

}  // namespace marvo
