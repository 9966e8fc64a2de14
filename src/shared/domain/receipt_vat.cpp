#include "shared/domain/receipt_vat.h"

#include <cmath>

#include "shared/domain/order_entity.h"
#include "shared/domain/shop_entity.h"

namespace marvo {

std::optional<Num> receiptVatRate(const std::optional<QString>& vatText) {
    if (!vatText) return std::nullopt;
    const QString text = vatText->trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const qint64 asInt = text.toLongLong(&ok);
    Num rate;
    if (ok) {
        rate = Num(asInt);
    } else {
        const double asReal = text.toDouble(&ok);
        if (!ok || !std::isfinite(asReal)) return std::nullopt;
        rate = Num(asReal);
    }
    if (rate == Num(99)) return std::nullopt;
    return rate;
}

std::optional<Num> receiptVatRateFor(const std::optional<QString>& vatText, ReceiptEpos epos) {
    auto rate = receiptVatRate(vatText);
    if (!rate || epos == ReceiptEpos::nonFiscal) return std::nullopt;
    return rate;
}

ReceiptEpos shopReceiptEpos(const std::optional<ShopEntity>& shop) {
    if (!shop || !shop->cashBoxes || shop->cashBoxes->empty()) return ReceiptEpos::unknown;
    for (const auto& cashBox : *shop->cashBoxes) {
        if (cashBox.ePos == Status::active || cashBox.webKassa == Status::active) return ReceiptEpos::fiscal;
    }
    return ReceiptEpos::nonFiscal;
}

ReceiptEpos orderReceiptEpos(const std::optional<ShopEntity>& shop, const OrderEntity& order) {
    if (order.eposInfo && order.eposInfo->qrCodeUrl && !order.eposInfo->qrCodeUrl->isEmpty()) {
        return ReceiptEpos::fiscal;
    }
    if (order.eposLogQty.value_or(0) > 0) return ReceiptEpos::fiscal;
    if (order.webkassaLogQty.value_or(0) > 0) return ReceiptEpos::fiscal;
    return shopReceiptEpos(shop);
}

}  // namespace marvo
