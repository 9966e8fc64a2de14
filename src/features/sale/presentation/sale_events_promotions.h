/*
 * Declares the inputs for promo codes and gift cards, each paired with a Fields specialization
 * that supplies its name and members. Promo codes are told apart by their text, whereas gift cards
 * appear as a code, a whole entity or an id depending on the event.
 */
#pragma once

// Events of the sale controller: promo codes and gift cards.
// Included through sale_event.h (see there for what every event gives).

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "core/utils/num.h"
#include "features/till/public/discount_limit_policy.h"
#include "features/sale/presentation/sale_controller_records.h"
#include "shared/domain/cheque_entity.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/gift_card_entity.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/order_item_entity.h"
#include "shared/domain/permission_entity.h"
#include "shared/domain/record.h"
#include "shared/domain/sale_product_entity.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo {

// Has the same shape as DeletePromoCodeEvent, so equal codes do not make the two equal: the kind
// counts as well.
struct AddPromoCodeEvent {
    QString promoCode;
};
template <>
struct Fields<AddPromoCodeEvent> {
    using T = AddPromoCodeEvent;
    // For the code "X" the text form is SaleEvent.addPromoCode(promoCode: X).
    static constexpr auto name = "SaleEvent.addPromoCode";
    static constexpr auto fields = entries(
        field("promoCode", &T::promoCode)
    );
};

struct DeletePromoCodeEvent {
    QString promoCode;
};
template <>
struct Fields<DeletePromoCodeEvent> {
    using T = DeletePromoCodeEvent;
    static constexpr auto name = "SaleEvent.deletePromoCode";
    static constexpr auto fields = entries(
        field("promoCode", &T::promoCode)
    );
};

// Takes the card's code as text, since at this point the sender need not have a GiftCardEntity.
struct SearchGiftCardEvent {
    QString code;
};
template <>
struct Fields<SearchGiftCardEvent> {
    using T = SearchGiftCardEvent;
    static constexpr auto name = "SaleEvent.searchGiftCard";
    static constexpr auto fields = entries(
        field("code", &T::code)
    );
};

// Needs the full entity, unlike the search, so the sender must already hold the card.
struct AddGiftCardEvent {
    GiftCardEntity giftCard;
};
template <>
struct Fields<AddGiftCardEvent> {
    using T = AddGiftCardEvent;
    static constexpr auto name = "SaleEvent.addGiftCard";
    static constexpr auto fields = entries(
        field("giftCard", &T::giftCard)
    );
};

// Names no card, so whatever handles it has to take the card from elsewhere, such as the state.
struct SetGiftCardEvent {
};
template <>
struct Fields<SetGiftCardEvent> {
    static constexpr auto name = "SaleEvent.setGiftCard";
    static constexpr auto fields = entries();
};

// Identifies the card by id, not by the code a search uses; both are strings, so the compiler will
// not catch a mix-up.
struct RemoveGiftCardEvent {
    QString id;
};
template <>
struct Fields<RemoveGiftCardEvent> {
    using T = RemoveGiftCardEvent;
    static constexpr auto name = "SaleEvent.removeGiftCard";
    static constexpr auto fields = entries(
        field("id", &T::id)
    );
};

// Differs from RemoveGiftCardEvent in having no id, so it cannot single out one card by itself.
struct RemoveGiftCardItemEvent {
};
template <>
struct Fields<RemoveGiftCardItemEvent> {
    static constexpr auto name = "SaleEvent.removeGiftCardItem";
    static constexpr auto fields = entries();
};

}  // namespace marvo
