#pragma once

#include <QString>

#include <optional>

#include "core/utils/num.h"
#include "shared/domain/record.h"

namespace marvo {

struct OrderEntity;
struct ShopEntity;

// Whether a receipt is a fiscal one.
enum class ReceiptEpos { fiscal, nonFiscal, unknown };
template <>
struct EnumDescription<ReceiptEpos> {
    static constexpr const char* name = "ReceiptEpos";
    static constexpr std::array values{
        std::pair{ReceiptEpos::fiscal, "fiscal"},
        std::pair{ReceiptEpos::nonFiscal, "nonFiscal"},
        std::pair{ReceiptEpos::unknown, "unknown"},
    };
};

// The VAT rate a shop's VAT text stands for. 99 is the "no VAT" marker, not a rate.
std::optional<Num> receiptVatRate(const std::optional<QString>& vatText);

// The rate to print: never on a receipt known to be non-fiscal.
std::optional<Num> receiptVatRateFor(const std::optional<QString>& vatText, ReceiptEpos epos);

ReceiptEpos shopReceiptEpos(const std::optional<ShopEntity>& shop);

// An order's own fiscal data decides first; only then the shop's cashboxes.
ReceiptEpos orderReceiptEpos(const std::optional<ShopEntity>& shop, const OrderEntity& order);

}  // namespace marvo
