#pragma once

#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

#include "features/order_view/presentation/order_bloc.h"

namespace marvo::order_view {

// What a card's button asks of the controller.
using CardAction = std::variant<RetrySync, SafeDelete, CancelDelete, AcceptLocalOrder, AcceptWebOrder, SaveOrder,
                                RemoveOrderCustomer>;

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

// The cards of the order's refusals, one per error, in order; without errors, one technical card
// once the conflicts were looked up. Error data of another shape never throws: the card then
// lists no rows and its skip sends an empty list.
[[nodiscard]] std::vector<ErrorCard> errorCardsOf(const OrderState& state, bool conflictsChecked = true);

}  // namespace marvo::order_view
