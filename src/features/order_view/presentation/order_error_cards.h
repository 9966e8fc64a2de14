#pragma once

#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

#include "features/order_view/presentation/order_bloc.h"

namespace marvo::order_view {

// What a card's button asks of the controller.
using CardAction = std::variant<RetrySync, SafeDelete, CancelDelete, AcceptLocalOrder, AcceptWebOrder, SaveOrder,
                                RemoveOrderCustomer, AcceptWebCustomer, RequestReplaceCustomer, RequestDelete>;

struct CardButton {
    QString label;  // translated
    CardAction action;
};

// One resolution card: why the back office refused the order, the order's data it concerns and
// the actions that settle it. Texts are translated.
struct ErrorCard {
    QString kind;  // the card's name, such as "PriceMissMatchItem"
    QString title;
    QStringList columns;
    std::vector<QStringList> rows;
    std::vector<CardButton> buttons;
    // Per row, the product a tap on the row's name opens; none: the names are plain text.
    std::vector<QString> rowProducts;
    // A first button that leaves for the catalogue of the products whose delivery failed.
    bool goToProducts = false;
};

// What the product conflict card offers besides sending again.
struct ConflictCardOffers {
    bool deleteSale = true;     // the page's own deletion of the sale (mayDeleteOrder)
    bool openProduct = false;   // a product's card from its name
    bool goToProducts = false;  // the catalogue of refused products
};

// The cards of what holds the order back: the customer's phone conflict, the product conflicts,
// then one card per refusal of the back office, in order. Without any of them, one technical card
// once the product conflicts were looked up. Every card's deletion of the sale asks for the page's
// deletion (RequestDelete) and is there only when `offers.deleteSale`. Error data of another
// shape never throws: the card then lists no rows and its skip sends an empty list.
[[nodiscard]] std::vector<ErrorCard> errorCardsOf(const OrderState& state, const QString& currency = QStringLiteral("UZS"),
                                                  ConflictCardOffers offers = {});

}  // namespace marvo::order_view
