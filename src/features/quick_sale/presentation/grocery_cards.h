#pragma once

#include <QColor>
#include <QString>

#include <functional>

#include "features/quick_sale/presentation/grocery_state.h"

class QWidget;

namespace marvo {

// Markup of `text` with every case-insensitive occurrence of `query` drawn in `accent`, each piece
// escaped; the text's own case is kept.
[[nodiscard]] QString highlightedMarkup(const QString& text, const QString& query, QColor accent);

// A customer as a card: the name and first phone (with `query` highlighted) on the left, the
// balance on the right, and a remove button when `remove` is given. A tap elsewhere runs `tap`.
[[nodiscard]] QWidget* customerCard(const CustomerEntity& customer, const QString& query, const QString& currency,
                                    std::function<void()> tap, std::function<void()> remove = {});

// The cheque discount as a card: its share in percent and the money it takes off.
[[nodiscard]] QWidget* chequeDiscountCard(const QString& share, const QString& amount, std::function<void()> tap,
                                          std::function<void()> remove);

// The cheque's note as a card, at most three lines of it.
[[nodiscard]] QWidget* noteCard(const QString& note, std::function<void()> tap, std::function<void()> remove);

}  // namespace marvo
