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
};

// The cards of what holds the order back: the customer's phone conflict, the product conflicts,
// then one card per refusal of the back office, in order. Without any of them, one technical card
// once the product conflicts were looked up. Error data of another shape never throws: the card
// then lists no rows and its skip sends an empty list. `canDeleteSale`: the product conflict card
// offers the page's deletion.
[[nodiscard]] std::vector<ErrorCard> errorCardsOf(const OrderState& state, const QString& currency = QStringLiteral("UZS"),
                                                  bool canDeleteSale = true);

}  // namespace marvo::order_view
