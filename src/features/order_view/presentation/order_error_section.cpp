#include "features/order_view/presentation/order_error_section.h"

#include <QBoxLayout>
#include <QLabel>

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/widget_button.h"

namespace marvo::order_view {

ErrorsSection::ErrorsSection(std::function<void(const CardAction&)> onAction, ConflictCardLinks links, QWidget* parent)
    : Section(parent), _onAction(std::move(onAction)), _links(std::move(links)) {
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
    const ConflictCardOffers offers{slice.canDeleteSale, slice.canOpenProduct && bool(_links.openProduct),
                                    slice.canGoToProducts && bool(_links.goToProducts)};
    for (const auto& card : errorCardsOf(state, slice.currency, offers)) _cards->addWidget(cardView(card));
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
    // `product`: the row's name opens that product's card.
    auto addRow = [&](const QStringList& cells, Tone tone, const QString& product = {}) {
        QBoxLayout* row = nullptr;
        auto* line = layout::Row{}.spacing(Space::s).into(row).widget();
        line->setObjectName(QStringLiteral("errorCardRow"));
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i == 0 && !product.isEmpty()) {
                row->addWidget(productLink(cells[i], product), 1);
                continue;
            }
            auto* cell = styledText(cells[i], TextStyle::bodySmall, tone);
            cell->setWordWrap(true);
            row->addWidget(cell, 1);
        }
        body->addWidget(line);
        return line;
    };
    if (!card.columns.isEmpty()) addRow(card.columns, Tone::hint)->setObjectName(QStringLiteral("errorCardColumns"));
    for (std::size_t i = 0; i < card.rows.size(); ++i)
        addRow(card.rows[i], Tone::strong, i < card.rowProducts.size() ? card.rowProducts[i] : QString());
    QBoxLayout* buttons = nullptr;
    auto* bar = layout::Row{}.spacing(Space::s).into(buttons).widget();
    if (card.goToProducts && _links.goToProducts) {
        auto* leave = button(l10n("ORDER_PRODUCT_CONFLICT_GO_TO_PRODUCTS"), ButtonKind::primary, [this] { _links.goToProducts(); },
                             {.height = 48});
        leave->setObjectName(QStringLiteral("errorCardButton"));
        buttons->addWidget(leave, 1);
    }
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

QWidget* ErrorsSection::productLink(const QString& name, const QString& productId) {
    auto* text = styledText(name, TextStyle::bodySmall, Tone::primary);
    text->setWordWrap(true);
    auto* arrow = new PlainLabel;
    arrow->setPixmap(AppIcons::get(QStringLiteral("circleRightArrow"), QColor::fromRgba(AppColors::primary)));
    auto* content = layout::Row{text, arrow, layout::stretch}.spacing(Space::xs).widget();
    WidgetButton::Params p;
    p.onTap = [this, productId] {
        if (_links.openProduct) _links.openProduct(productId);
    };
    p.color = QColor::fromRgba(AppColors::transparent);
    p.padding = QMargins(0, 0, 0, 0);
    p.borderRadius = 0;
    auto* link = new WidgetButton(content, p);
    link->setObjectName(QStringLiteral("errorCardProductLink"));
    link->setProperty("productId", productId);
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

}  // namespace marvo::order_view
