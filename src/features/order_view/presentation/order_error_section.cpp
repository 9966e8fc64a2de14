/*
 * Shows the error cards as widgets and hands the action of a tapped button to the owner's
 * callback. render copies the slice into an OrderState, gets the cards from errorCardsOf and
 * passes each to cardView, which lays out title, table and buttons. Two keys steer the look: the
 * card's kind selects column widths and accents, and a button's translated label selects its icon
 * and colours. The widgets call the stored callbacks through `this`, so they must not outlive the
 * section.
 */
#include "features/order_view/presentation/order_error_section.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTransform>

#include <map>

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/widgets/decorations.h"

namespace marvo::order_view {

// onAction has to be callable, because the buttons invoke it unchecked and an empty std::function
// throws. The links may be empty: render and cardView then leave out what depends on them.
ErrorsSection::ErrorsSection(std::function<void(const CardAction&)> onAction, ConflictCardLinks links, QWidget* parent)
    : Section(parent), _onAction(std::move(onAction)), _links(std::move(links)) {
    layout::Column{}.spacing(Space::l).into(_cards).attachTo(this);
}

void ErrorsSection::render(const ErrorsSlice& slice) {
    layout::clear(_cards);
    // errorCardsOf works on an OrderState, so one is filled with the six fields it and its helpers
    // read. If a card comes to need another field, that field has to be added to the slice and
    // copied here, or the card sees its default.
    OrderState state;
    state.order = slice.order;
    state.errorSellers = slice.errorSellers;
    state.customer = slice.customer;
    state.customerConflict = slice.customerConflict;
    state.productConflicts = slice.productConflicts;
    state.productConflictsChecked = slice.productConflictsChecked;
    // Opening a product and going to the catalogue each need both the slice's permission and a
    // link to call, so no control is offered that would lead nowhere.
    const ConflictCardOffers offers{slice.canDeleteSale, slice.canOpenProduct && bool(_links.openProduct),
                                    slice.canGoToProducts && bool(_links.goToProducts)};
    for (const auto& card : errorCardsOf(state, slice.currency, offers)) _cards->addWidget(cardView(card));
    _cards->addStretch(1);
}

namespace {

// The fixed widths of a card's columns, by card; a card not named here shares the line evenly.
std::vector<int> columnWidthsOf(const QString& kind) {
    // The keys must equal the kinds set by errorCardsOf, and each list should have one width per
    // column: a price card has four product columns and two price columns, hence six widths.
    static const std::map<QString, std::vector<int>> widths{
        {QStringLiteral("ArchivedItem"), {172, 128, 128, 154}},
        {QStringLiteral("PriceMissMatchItem"), {172, 128, 128, 154, 128, 160}},
        {QStringLiteral("NotEnoughProductItem"), {172, 128, 128, 154, 128, 160}},
        {QStringLiteral("ProductConflictItem"), {172, 128, 128}},
        {QStringLiteral("CustomerCreatedItem"), {256, 172, 256}},
        {QStringLiteral("CustomerDeletedItem"), {256, 172, 128}},
        {QStringLiteral("NoAccessItem"), {256, 172, 128}},
        {QStringLiteral("PaymentTypeDeletedItem"), {256, 172}},
        {QStringLiteral("SellerDeletedItem"), {256, 172, 256}},
    };
    const auto found = widths.find(kind);
    return found == widths.end() ? std::vector<int>{} : found->second;
}

enum class ButtonLook { primary, secondary, destructive };

struct ButtonFace {
    const char* icon;  // an svg asset, none for a label alone
    ButtonLook look;
};

// A card button's icon and look, by its label.
ButtonFace faceOf(const QString& label) {
    // The table holds translation keys and not texts, so the static data is not tied to the
    // language in use when it was first built.
    static const std::pair<const char*, ButtonFace> faces[] = {
        {"ORDER_ERROR_SKIP", {"check_mark.svg", ButtonLook::primary}},
        {"ORDER_REPLACE_CLIENT", {"exchange.svg", ButtonLook::primary}},
        {"ORDER_PRODUCT_CONFLICT_GO_TO_PRODUCTS", {"menu.svg", ButtonLook::primary}},
        {"ORDER_PRODUCT_CONFLICT_RETRY", {"undo.svg", ButtonLook::secondary}},
        {"ORDER_PRODUCT_CONFLICT_DELETE_SALE", {"ic_trash.svg", ButtonLook::destructive}},
        {"ORDER_ERROR_APPLY_WEB_CLIENT", {"check_mark.svg", ButtonLook::secondary}},
        {"ORDER_ERROR_UNLINK_CLIENT", {"close_icon.svg", ButtonLook::secondary}},
        {"ORDER_ERROR_DISCARD_OFFLINE_CHANGES", {"close_icon.svg", ButtonLook::secondary}},
    };
    // The label arrives already translated, so each key is translated for the comparison. If two
    // keys share a translation, the earlier entry wins.
    for (const auto& [key, face] : faces)
        if (label == l10n(key)) return face;
    // Labels outside the table, such as the choice between web and offline changes, get a
    // secondary button without an icon.
    return {nullptr, ButtonLook::secondary};
}

QWidget* divider(int height) {
    auto* line = new QWidget;
    line->setFixedHeight(height);
    line->setObjectName(QStringLiteral("errorCardDivider"));
    setFillColour(line, AppColors::borderGrey);
    return line;
}

}  // namespace

QWidget* ErrorsSection::cardButton(const QString& label, std::function<void()> onTap) {
    const ButtonFace face = faceOf(label);
    // One colour serves both the text and the icon, so they cannot drift apart.
    const QRgb fore = face.look == ButtonLook::primary     ? AppColors::white
                      : face.look == ButtonLook::secondary ? AppColors::primary
                                                           : AppColors::error;
    auto* text = styledText(label, TextStyle::bodySmall, Tone::strong);
    setTextColour(text, fore);
    QWidget* icon = nullptr;
    if (face.icon) {
        auto* mark = new PlainLabel;
        QPixmap picture = AppIcons::asset(QString::fromLatin1(face.icon), {16, 16}, QColor::fromRgba(fore));
        // Sending again turns clockwise: the undo arrow mirrored.
        if (qstrcmp(face.icon, "undo.svg") == 0) picture = picture.transformed(QTransform().scale(-1, 1));
        mark->setPixmap(picture);
        mark->setObjectName(QStringLiteral("errorCardButtonIcon"));
        icon = mark;
    }
    auto* content = layout::Row{layout::stretch, icon, text, layout::stretch}.spacing(Space::s).widget();
    WidgetButton::Params p;
    p.onTap = std::move(onTap);
    // Only the primary look has a coloured ground. Secondary and destructive share the light grey
    // and are told apart by the colour of text and icon.
    p.color = QColor::fromRgba(face.look == ButtonLook::primary ? AppColors::primary : AppColors::panelLightGrey);
    p.height = 48;
    auto* out = new WidgetButton(content, p);
    out->setObjectName(QStringLiteral("errorCardButton"));
    out->setProperty("label", label);
    out->setProperty("look", face.look == ButtonLook::primary     ? QStringLiteral("primary")
                             : face.look == ButtonLook::secondary ? QStringLiteral("secondary")
                                                                  : QStringLiteral("destructive"));
    return out;
}

QWidget* ErrorsSection::cardView(const ErrorCard& card) {
    // Product conflicts are toned as a warning: a smaller icon in the warning colour and dividers
    // 2 high. The other kinds use the error colour and a height of 1.
    const bool conflict = card.kind == QStringLiteral("ProductConflictItem");
    auto* warning = new PlainLabel;
    const int iconHeight = conflict ? 18 : 20;
    warning->setPixmap(AppIcons::asset(QStringLiteral("warning_triangular.svg"), {iconHeight, iconHeight},
                                       QColor::fromRgba(conflict ? AppColors::warning : AppColors::error)));
    warning->setObjectName(QStringLiteral("errorCardIcon"));
    auto* title = styledText(card.title, TextStyle::body, Tone::strong);
    title->setWordWrap(true);
    title->setObjectName(QStringLiteral("errorCardTitle"));
    QBoxLayout* body = nullptr;
    auto* view = layout::Column{layout::Row{warning, layout::Cell{title, 1}}.spacing(Space::s)}
                     .spacing(Space::m)
                     .margins(Space::l)
                     .into(body)
                     .widget();
    view->setObjectName(QStringLiteral("errorCard"));
    view->setProperty("cardKind", card.kind);
    setSurface(view, Surface::card);
    const std::vector<int> widths = columnWidthsOf(card.kind);
    // Columns of fixed widths spread over the line, the first at its start and the last at its
    // end; the payment types' two stand at the start. `product`: the row's name opens that product.
    const bool spread = card.kind != QStringLiteral("PaymentTypeDeletedItem");
    // Builds the heading and the data rows alike, so both get the same widths and their columns
    // line up. The line is returned so that the caller can rename or style it.
    auto addRow = [&](const QStringList& cells, Tone tone, const QString& product = {}) {
        QBoxLayout* row = nullptr;
        auto* line = layout::Row{}.spacing(Space::s).margins(Space::m, Space::none).into(row).widget();
        line->setObjectName(QStringLiteral("errorCardRow"));
        for (qsizetype i = 0; i < cells.size(); ++i) {
            QWidget* cell = nullptr;
            // Only the first cell can be a link, and only when the row has a product.
            if (i == 0 && !product.isEmpty()) {
                cell = productLink(cells[i], product);
            } else {
                auto* text = styledText(cells[i], TextStyle::bodySmall, tone);
                text->setWordWrap(true);
                cell = text;
            }
            // A product link has already named itself and keeps that name; a plain text cell has
            // none yet and gets the common one.
            cell->setObjectName(cell->objectName().isEmpty() ? QStringLiteral("errorCardCell") : cell->objectName());
            // Widths 172, 128 and 128 give cell, stretch, cell, stretch, cell: the spare width is
            // shared by the two gaps and none follows the last cell. A cell without a listed width
            // takes a share of the line instead.
            if (std::size_t(i) < widths.size()) {
                cell->setFixedWidth(widths[std::size_t(i)]);
                row->addWidget(cell, 0, Qt::AlignVCenter);
                if (spread && i + 1 < cells.size()) row->addStretch(1);
            } else {
                row->addWidget(cell, 1, Qt::AlignVCenter);
            }
        }
        // Without gaps between the cells, one stretch at the end holds them at the start of the
        // line.
        if (!spread) row->addStretch(1);
        body->addWidget(line);
        return line;
    };
    // Cards made by plain have no columns, so they show neither heading nor dividers.
    if (!card.columns.isEmpty()) {
        body->addWidget(divider(conflict ? 2 : 1));
        addRow(card.columns, Tone::hint)->setObjectName(QStringLiteral("errorCardColumns"));
        body->addWidget(divider(conflict ? 2 : 1));
    }
    for (std::size_t i = 0; i < card.rows.size(); ++i) {
        // rowProducts may be empty or shorter than rows; a row beyond its end gets an empty
        // product and so a plain name.
        auto* line = addRow(card.rows[i], Tone::strong, i < card.rowProducts.size() ? card.rowProducts[i] : QString());
        // Rows of 56 with rounded corners, light grey first, then white and grey in turn.
        line->setMinimumHeight(56);
        if (i % 2 == 0) setSurface(line, Surface::panel);
    }
    body->addWidget(new DottedLine);
    QBoxLayout* buttons = nullptr;
    auto* bar = layout::Row{}.spacing(Space::s).into(buttons).widget();
    // Added before the loop, so it stands first in the bar. Its tap calls the link directly and
    // involves no CardAction.
    if (card.goToProducts && _links.goToProducts)
        buttons->addWidget(cardButton(l10n("ORDER_PRODUCT_CONFLICT_GO_TO_PRODUCTS"), [this] { _links.goToProducts(); }), 1);
    for (const auto& b : card.buttons) {
        // Copied into the handler because the cards live only for the loop in render, while the
        // button is tapped later.
        const CardAction action = b.action;
        buttons->addWidget(cardButton(b.label, [this, action] { _onAction(action); }), 1);
    }
    body->addWidget(bar);
    return view;
}

QWidget* ErrorsSection::productLink(const QString& name, const QString& productId) {
    auto* text = styledText(name, TextStyle::bodySmall, Tone::primary);
    text->setWordWrap(true);
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2);  // at most two lines
    auto* arrow = new PlainLabel;
    arrow->setPixmap(AppIcons::get(QStringLiteral("circleRightArrow"), QColor::fromRgba(AppColors::primary)));
    auto* content = layout::Row{text, arrow, layout::stretch}.spacing(Space::xs).widget();
    WidgetButton::Params p;
    // The id is captured by value, since the handler outlives the card it came from.
    p.onTap = [this, productId] {
        if (_links.openProduct) _links.openProduct(productId);
    };
    // No ground, padding or rounding, so the link sits in the row like the text cells beside it.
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
