#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "features/printing/documents/generated_pdf_file.h"
#include "shared/domain/cheque_entity.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/shop_entity.h"

namespace marvo {

// Everything one sale receipt shows, gathered from the local store before it is laid out.
struct ReceiptInput {
    OrderEntity order;
    std::optional<ShopEntity> shop;
    std::optional<ChequeEntity> cheque;  // the receipt template of the order's shop
    QString currency = QStringLiteral("UZS");
    std::optional<QByteArray> logo;      // image file bytes; none prints no logo
    int todayWeekDay = 1;                // Monday 1 ... Sunday 7, for the shop's hours of today
};

// The printable width of a roll: 48 mm on a 58 mm roll, 72 mm on an 80 mm one (and when no
// width is known); any other width as given. In whole points.
[[nodiscard]] qreal receiptRollWidthPt(int paperSizeMm);
// 5 mm above and below the content of every roll document.
inline constexpr qreal receiptRollMarginPt = 5 * 72 / 25.4;

// The figures of the prices section, worked out once so that the screen and the tests agree.
struct ReceiptTotals {
    double subtotal = 0;         // printed subtotal
    double discount = 0;         // D: the discount over all lines
    double discountPercent = 0;  // P: whole percent, rounded up
};
[[nodiscard]] ReceiptTotals receiptTotalsOf(const OrderEntity& order);

// The sale, return or exchange receipt of one order as a one-page PDF as tall as its content,
// which `pages` lays out again on pages of a given height. Throws when a part of the document
// cannot be made.
[[nodiscard]] GeneratedPdfFile renderReceipt(const ReceiptInput& input, int paperSizeMm);

}  // namespace marvo
