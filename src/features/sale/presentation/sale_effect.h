#pragma once

// What the sale screen does once, beside drawing the state: the controller decides each of these
// and the page carries it out in onEffect (a notice, a dialog to open, a receipt to ask for).

#include <QString>

#include <optional>
#include <variant>
#include <vector>

#include "features/sale/presentation/sale_controller_records.h"
#include "shared/domain/sale_product_entity.h"

namespace marvo {

// A short notice over the screen; `width` widens it for long texts.
struct SaleNotice {
    QString text;
    bool error = true;
    std::optional<int> width;
    bool operator==(const SaleNotice&) const = default;
};

// A scanned marked product: the cashier gives its marking codes before it goes into the cart.
struct AskMarkingCodes {
    SaleProductEntity product;
};

// Several products carry the scanned code: the cashier picks one.
struct ChooseSameBarcodeProduct {
    std::vector<SaleProductEntity> products;
    bool wholesale = false;
};

// A code the catalogue does not know, and the cashier may make or link a card for it.
struct OfferProductCard {
    QString barcode;
    bool operator==(const OfferProductCard&) const = default;
};

// The order was parked; its receipt may be asked for now that it is stored.
struct PostponeCreated {
    QString orderId;
    QString orderNumber;
    bool operator==(const PostponeCreated&) const = default;
};

using SaleEffect = std::variant<SaleNotice, DiscountLimitNotice, ResumedPayment, AskMarkingCodes,
                                ChooseSameBarcodeProduct, OfferProductCard, PostponeCreated>;

}  // namespace marvo
