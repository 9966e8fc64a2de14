#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "features/payment/domain/entities/epos_transaction_entity.h"
#include "features/till/public/sale_order_entity.h"
#include "shared/domain/order_entity.h"

namespace marvo {

// The money rules of a fiscal receipt: amounts in tiyin (hundredths), quantities in thousandths.

// x × 100, rounded half away from zero to two decimals, cut toward zero; absent or not finite: 0.
[[nodiscard]] qint64 tiyin(std::optional<double> value);

// The receipt lines of the cart: one line per marking code first, then one per unmarked line.
// `refund` takes the returned quantity; `nds` is the VAT percent.
[[nodiscard]] std::vector<EposItemEntity> eposItemsOf(const std::vector<SaleOrderItemEntity>& lines, bool refund,
                                                      std::optional<double> nds);

// Shares the credit (tiyin) over the lines in proportion to what each is due, fills `other` and the
// VAT contained in what is paid now.
[[nodiscard]] std::vector<EposItemEntity> withEposDebtShare(const std::vector<EposItemEntity>& items, qint64 debt);

// Settles a gap within `limit` between the money received and the receipt's due, cash first:
// (card, cash).
[[nodiscard]] std::pair<qint64, qint64> eposReceivedSettledToItemsCashFirst(const std::vector<EposItemEntity>& items,
                                                                           qint64 card, qint64 cash, qint64 limit);

// The refunded receipt's reference; "yyyy-MM-ddTHH:mm:ssZ" times are written "yyyy-MM-dd HH:mm:ss".
[[nodiscard]] EposRefundInfoEntity refundInfoOf(const std::optional<EposInfoEntity>& info);

// Whether a sale went through the fiscal module: its stored fiscal block names a receipt (a sign,
// a terminal or a receipt number). A sale paid without one keeps an empty block.
[[nodiscard]] bool hasFiscalReceipt(const std::optional<EposInfoEntity>& info);

}  // namespace marvo
