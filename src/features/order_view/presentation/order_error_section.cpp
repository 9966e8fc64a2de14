#include "features/order_view/presentation/order_error_section.h"

#include <QBoxLayout>
#include <QLabel>

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/button.h"

namespace marvo::order_view {

ErrorsSection::ErrorsSection(std::function<void(const CardAction&)> onAction, QWidget* parent)
    : Section(parent), _onAction(std::move(onAction)) {
    layout::Column{}.spacing(Space::l).into(_cards).attachTo(this);
}

void ErrorsSection::render(const ErrorsSlice& slice) {
    layout::clear(_cards);
    OrderState state;
    state.order = slice.order;
    state.errorSellers = slice.errorSellers;
    state.customer = slice.customer;
    state.customerConflict = slice.customerConflict;
    state.productConflicts = slice.productConflicts;
    state.productConflictsChecked = slice.productConflictsChecked;
    for (const auto& card : errorCardsOf(state, slice.currency, slice.canDeleteSale)) _cards->addWidget(cardView(card));
    _cards->addStretch(1);
}

QWidget* ErrorsSection::cardView(const ErrorCard& card) {
    auto* title = styledText(card.title, TextStyle::body, Tone::strong);
    title->setWordWrap(true);
    title->setObjectName(QStringLiteral("errorCardTitle"));
    QBoxLayout* body = nullptr;
    auto* view = layout::Column{title}.spacing(Space::m).margins(Space::l).into(body).widget();
    view->setObjectName(QStringLiteral("errorCard"));
    view->setProperty("cardKind", card.kind);
    setSurface(view, Surface::card);
    auto addRow = [&](const QStringList& cells, Tone tone) {
        QBoxLayout* row = nullptr;
        auto* line = layout::Row{}.spacing(Space::s).into(row).widget();
        line->setObjectName(QStringLiteral("errorCardRow"));
        for (const auto& text : cells) {
            auto* cell = styledText(text, TextStyle::bodySmall, tone);
            cell->setWordWrap(true);
            row->addWidget(cell, 1);
        }
        body->addWidget(line);
        return line;
    };
    if (!card.columns.isEmpty()) addRow(card.columns, Tone::hint)->setObjectName(QStringLiteral("errorCardColumns"));
    for (const auto& r : card.rows) addRow(r, Tone::strong);
    QBoxLayout* buttons = nullptr;
    auto* bar = layout::Row{}.spacing(Space::s).into(buttons).widget();
    for (const auto& b : card.buttons) {
        const CardAction action = b.action;
        auto* pressed = button(b.label, buttons->count() == 0 ? ButtonKind::primary : ButtonKind::secondary,
                               [this, action] { _onAction(action); }, {.height = 48});
        pressed->setObjectName(QStringLiteral("errorCardButton"));
        buttons->addWidget(pressed, 1);
    }
    body->addWidget(bar);
    return view;
}

}  // namespace marvo::order_view
