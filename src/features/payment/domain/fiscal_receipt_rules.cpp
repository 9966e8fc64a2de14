/*
 * Turns cart lines into fiscal receipt lines and does the integer money arithmetic on them. Lines
 * start in eposItemsOf, then withEposDebtShare sets the credit part and the VAT of each one.
 * eposReceivedSettledToItemsCashFirst subtracts that credit part when it works out what is due, so
 * it belongs after the sharing; a line with no credit part counts as wholly due. The two functions
 * on the stored fiscal block serve refunds: one tells whether a receipt exists, the other copies
 * its reference. Nothing here keeps state between calls.
 */
#include "features/payment/domain/fiscal_receipt_rules.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

#include "core/services/logging/log.h"
#include "core/utils/extensions/format_number.h"
#include "shared/domain/fiscal_codes.h"

namespace marvo {

namespace {

double num(const std::optional<Num>& v) { return v ? v->toDouble() : 0; }

// Rounding comes before the cut because of binary noise: 19.99 * 100 is 1998.9999999999998 as a
// double, which a bare cut would turn into 1998 instead of 1999.
qint64 truncTwo(double value) {
    if (!std::isfinite(value)) return 0;
    return truncateToInt(FormatNumber::roundUp(value, 2));
}

EposItemEntity baseItem(const SaleOrderItemEntity& line, std::optional<double> nds) {
    EposItemEntity item;
    // The receipt holds a whole percent, so a rate of 12.5 goes in as 12; no rate gives 0.
    item.vatPercent = nds ? truncTwo(*nds) : 0;
    if (line.product) {
        item.barcode = line.product->barcode;
        item.name = line.product->name;
    }
    item.classCode = fiscalClassCode(line.product);
    item.packageCode = fiscalPackageCode(line.product);
    return item;
}

}  // namespace

qint64 tiyin(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return 0;
    return truncTwo(*value * 100);
}

std::vector<EposItemEntity> eposItemsOf(const std::vector<SaleOrderItemEntity>& lines, bool refund,
                                        std::optional<double> nds) {
    // Two lists keep the marked lines ahead of the unmarked ones, with the cart's order kept
    // inside each.
    std::vector<EposItemEntity> marked;
    std::vector<EposItemEntity> unmarked;
    for (const auto& line : lines) {
        const std::optional<Num>& quantity = refund ? line.returnedMeasurementValue : line.measurementValue;
        const double q = num(quantity);
        const double price = num(line.price);
        const double total = num(line.totalPrice);
        const bool hasCodes = line.markingCodes && !line.markingCodes->empty();
        if (hasCodes) {
            // An absent quantity divides by 1. A quantity of 0 makes the quotient infinite or NaN,
            // which tiyin turns into a discount of 0.
            const double divisor = quantity ? q : 1;
            const double codes = static_cast<double>(line.markingCodes->size());
            for (const auto& code : *line.markingCodes) {
                EposItemEntity item = baseItem(line, nds);
                item.label = code;
                // Marked lines carry the price and discount of one unit. Price 5000, quantity 2,
                // total 9000 and two codes give two lines of price 500000, discount 50000 and
                // amount 1000.
                item.price = tiyin(price);
                item.discount = tiyin(price - total / divisor);
                item.amount = truncTwo(q / codes * 1000);
                marked.push_back(item);
            }
        } else {
            EposItemEntity item = baseItem(line, nds);
            // An unmarked line carries the whole line's money instead: the same goods without
            // codes give one line of price 1000000, discount 100000 and amount 2000.
            const double gross = price * q;
            item.price = tiyin(gross);
            item.discount = tiyin(gross - total);
            item.amount = truncTwo(q * 1000);
            unmarked.push_back(item);
        }
    }
    marked.insert(marked.end(), unmarked.begin(), unmarked.end());
    return marked;
}

std::vector<EposItemEntity> withEposDebtShare(const std::vector<EposItemEntity>& items, qint64 debt) {
    std::vector<qint64> nets;
    qint64 total = 0;
    for (const auto& item : items) {
        nets.push_back(std::max<qint64>(item.price - item.discount, 0));
        total += nets.back();
    }
    // The credit never exceeds what the lines are due, and a negative debt counts as 0.
    const qint64 credit = std::min(std::max<qint64>(debt, 0), total);
    std::vector<qint64> shares(items.size(), 0);
    qint64 given = 0;
    if (total > 0) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The product fits in 128 bits; receipts stay far below 2^63 / 2^31 anyway.
            shares[i] = static_cast<qint64>(static_cast<__int128>(credit) * nets[i] / total);
            given += shares[i];
        }
    }
    // Each share was cut down, so a few tiyin may be left over; they go to the first lines with
    // room. A debt of 100 over three lines of 100 gives 33 each, then 34, 33, 33.
    qint64 rest = credit - given;
    for (std::size_t i = 0; i < items.size() && rest > 0; ++i) {
        const qint64 more = std::min(nets[i] - shares[i], rest);
        if (more > 0) {
            shares[i] += more;
            rest -= more;
        }
    }
    std::vector<EposItemEntity> out = items;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].other = shares[i];
        // The price already contains the VAT, hence the division by 100 plus the percent: 11200
        // paid now at 12 percent holds 1200.
        out[i].vat = out[i].vatPercent * (out[i].price - out[i].discount - shares[i]) / (100 + out[i].vatPercent);
    }
    return out;
}

std::pair<qint64, qint64> eposReceivedSettledToItemsCashFirst(const std::vector<EposItemEntity>& items, qint64 card,
                                                              qint64 cash, qint64 limit) {
    qint64 due = 0;
    for (const auto& item : items) due += std::max<qint64>(item.price - item.discount - item.other.value_or(0), 0);
    const qint64 gap = due - card - cash;
    // A gap above the limit is no rounding difference, so both amounts go back untouched.
    if (gap == 0 || std::llabs(gap) > limit) return {card, cash};
    if (gap > 0) {
        if (cash > 0 || card == 0) cash += gap;
        else card += gap;
        return {card, cash};
    }
    qint64 excess = -gap;
    // Too much received comes off the cash first and then the card, and neither is taken below 0.
    const qint64 fromCash = std::min(excess, std::max<qint64>(cash, 0));
    cash -= fromCash;
    excess -= fromCash;
    const qint64 fromCard = std::min(excess, std::max<qint64>(card, 0));
    card -= fromCard;
    return {card, cash};
}

bool hasFiscalReceipt(const std::optional<EposInfoEntity>& info) {
    if (!info) return false;
    const auto given = [](const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); };
    return given(info->fiscalSign) || given(info->terminalId) || given(info->receiptSeq);
}

EposRefundInfoEntity refundInfoOf(const std::optional<EposInfoEntity>& info) {
    EposRefundInfoEntity out;
    if (!info) return out;
    out.terminalId = info->terminalId;
    out.receiptSeq = info->receiptSeq;
    out.fiscalSign = info->fiscalSign;
    if (info->dateTime && info->dateTime->contains(QLatin1Char('T'))) {
        // No time zone conversion takes place: "2024-05-01T10:20:30Z" becomes "2024-05-01
        // 10:20:30". A time that cannot be read is logged and left out, while the rest of the
        // reference is kept.
        QDateTime read = QDateTime::fromString(*info->dateTime, QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
        if (!read.isValid()) read = QDateTime::fromString(*info->dateTime, Qt::ISODate);
        if (read.isValid()) {
            out.dateTime = read.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        } else {
            Log::e(QStringLiteral("Error parsing date"), LogError(QStringLiteral("unreadable receipt time")));
        }
    } else {
        out.dateTime = info->dateTime;
    }
    return out;
}

}  // namespace marvo
