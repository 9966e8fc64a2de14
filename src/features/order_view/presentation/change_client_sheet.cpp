/*
 * Builds the sheet where a cashier picks a replacement for an order's deleted customer, and the
 * dialog that asks to confirm it. The sheet works out the deleted customer once, from the order,
 * and keeps the current choice in one optional that also decides whether Apply is enabled. Neither
 * widget writes the order: the sheet hands both customers to a callback, and the dialog only
 * closes with a code. Both draw a customer with the same box.
 */
#include "features/order_view/presentation/change_client_sheet.h"

#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/widgets/decorations.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::order_view {

namespace {

QLabel* iconLabel(const QString& name, int size) {
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::get(name, QColor::fromRgba(AppColors::primary), size));
    return icon;
}

// A customer as the cashier recognises one: the name (two lines at most) and the phones.
QWidget* personBox(const CustomerEntity& customer) {
    auto* name = styledText(displayNameOf(customer), TextStyle::body, Tone::strong);
    name->setWordWrap(true);
    // The confirmation dialog holds two of these boxes, so a lookup by this name there matches two
    // labels; search within one box to tell them apart.
    name->setObjectName(QStringLiteral("clientName"));
    QStringList phones;
    // Missing phones count as an empty list and leave the label blank. The temporary made by
    // value_or lives until the loop ends.
    for (const auto& p : customer.phoneNumbers.value_or(std::vector<QString>{})) phones << p;
    auto* phone = styledText(phones.join(QStringLiteral(", ")), TextStyle::bodySmall, Tone::normal);
    phone->setWordWrap(true);
    return layout::Row{iconLabel(QStringLiteral("profile"), 24), layout::Cell{layout::Column{name, phone}.spacing(Space::xxs).widget(), 1}}
        .spacing(Space::m)
        .margins(Space::l)
        .widget();
}

// `key` is a localization key, not the text to show.
QWidget* captioned(const char* key, QWidget* box) {
    return layout::Column{styledText(l10n(key), TextStyle::bodySmall, Tone::normal), box}.spacing(Space::s).widget();
}

}  // namespace

// Each level of the order may be absent, and a missing part becomes an empty value instead of an
// error: an order without a detail gives an empty id, name and phone list. The last name stays
// unset, since the stored name is already the full one.
CustomerEntity deletedCustomerOf(const OrderEntity& order) {
    CustomerEntity out;
    const auto& detail = order.orderDetail;
    out.id = detail && detail->customerId ? *detail->customerId : QString();
    // Points into `order` and is used only within this function; the values are copied out.
    const auto* stored = detail && detail->customer ? &*detail->customer : nullptr;
    out.firstName = stored && stored->name ? *stored->name : QString();
    out.phoneNumbers = stored && stored->phoneNumbers ? *stored->phoneNumbers : std::vector<QString>{};
    return out;
}

QString displayNameOf(const CustomerEntity& customer) {
    // Trimming removes the blank left by a missing part: "Anna" without a last name gives "Anna "
    // and then "Anna", and two missing parts give an empty string.
    return (customer.firstName.value_or(QString()) + u' ' + customer.lastName.value_or(QString())).trimmed();
}

// `_deleted` is computed from `_p.order`, because `params` has been moved from by then. This
// relies on `_p` being declared before `_deleted` in the class.
ChangeClientSheet::ChangeClientSheet(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)), _deleted(deletedCustomerOf(_p.order)) {
    setObjectName(QStringLiteral("ChangeClientSheet"));
    CircularButton::Params closing;
    closing.icon = AppIcons::close();
    closing.onTap = [this] {
        if (_p.onClose) _p.onClose();
    };
    auto* title = styledText(l10n("ORDER_REPLACE_CLIENT"), TextStyle::sectionTitle, Tone::strong);
    title->setWordWrap(true);
    // Selecting and clearing both go through choose(), so the choice and the button cannot drift
    // apart.
    _search = new CustomerSearch({.hint = l10n("ORDER_EDIT_CLIENT_HINT"),
                                  .label = l10n("ORDER_NEW_CLIENT"),
                                  .search = _p.search,
                                  .onSelect = [this](const CustomerEntity& c) { choose(c); },
                                  .onCleared = [this] { choose(std::nullopt); }});
    _apply = button(l10n("APPLY"), ButtonKind::primary, [this] {
        // The choice is checked again before it is dereferenced, so a tap without one does
        // nothing. The sheet does not close itself here; that is left to the callback.
        if (_chosen && _p.onApply) _p.onApply(*_chosen, _deleted);
    }, {.height = 56});
    _apply->setObjectName(QStringLiteral("changeClientApply"));
    layout::Column{
        layout::Row{new CircularButton(closing), layout::Cell{title, 1}}.spacing(Space::m),
        _search,
        new DottedLine,
        captioned("ORDER_DELETED_CLIENT", new DashedBorder(personBox(_deleted))),
        new TipWidget(l10n("ORDER_REPLACE_CLIENT_WHY_TITLE"), l10n("ORDER_REPLACE_CLIENT_WHY_DESCRIPTION")),
        layout::stretch,
        _apply,
    }.margins(Space::xxl).spacing(Space::l).attachTo(this);
    // Starts with nothing chosen and Apply disabled. It has to come after the button is created,
    // as choose() uses `_apply`.
    choose(std::nullopt);
}

void ChangeClientSheet::choose(std::optional<CustomerEntity> customer) {
    _chosen = std::move(customer);
    // Works on a copy of the button's current parameters, so its label, height and tap handler
    // survive when only the disabled flag changes.
    auto params = _apply->params();
    params.isDisabled = !_chosen;
    _apply->setParams(params);
}

// The customers, the amount and the currency are read only during construction; the dialog keeps
// just its two buttons.
ChangingClientAlertDialog::ChangingClientAlertDialog(const CustomerEntity& customer, const CustomerEntity& deletedCustomer,
                                                     double debtAmount, const QString& currency, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ChangingClientAlertDialog"));
    setFixedWidth(768);
    auto* title = styledText(l10n("ORDER_REPLACE_CLIENT_CONFIRM_TITLE"), TextStyle::sectionTitle, Tone::strong);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    auto* amount = styledText(FormatNumber::formatWithCurrency(debtAmount, currency), TextStyle::body, Tone::accent);
    amount->setObjectName(QStringLiteral("changeClientDebt"));
    auto* fresh = personBox(customer);
    // The new customer gets a filled panel and the deleted one a dashed border, which sets them
    // apart side by side.
    setSurface(fresh, Surface::panel);
    _cancel = button(l10n("EXIT_CASHBOX_CANCEL"), ButtonKind::secondary, [this] { closeDialogOf(this, 0); }, {.height = 56});
    _confirm = button(l10n("ORDER_REPLACE_CLIENT_CONFIRM"), ButtonKind::primary, [this] { closeDialogOf(this, 1); },
                      {.height = 56});
    _confirm->setObjectName(QStringLiteral("changeClientConfirm"));
    // The debt sentence is one row of three labels, with the amount between a head and a tail
    // text, so a translation has to be split around the amount.
    layout::Column{
        layout::Row{layout::stretch, iconLabel(QStringLiteral("question"), 48), layout::stretch},
        title,
        layout::Row{layout::stretch, styledText(l10n("ORDER_REPLACE_CLIENT_DEBT_HEAD"), TextStyle::body, Tone::normal), amount,
                    styledText(l10n("ORDER_REPLACE_CLIENT_DEBT_TAIL"), TextStyle::body, Tone::normal), layout::stretch}
            .spacing(Space::xs),
        layout::Row{layout::Cell{captioned("ORDER_DELETED_CLIENT", new DashedBorder(personBox(deletedCustomer))), 1},
                    layout::Cell{captioned("ORDER_NEW_CLIENT", fresh), 1}}
            .spacing(Space::l),
        layout::Row{layout::Cell{_cancel, 1}, layout::Cell{_confirm, 1}}.spacing(Space::m),
    }.margins(Space::xxl).spacing(Space::xl).attachTo(this);
}

}  // namespace marvo::order_view
