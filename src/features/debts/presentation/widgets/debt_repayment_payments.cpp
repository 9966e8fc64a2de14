/*
 * Shows the repayments of a debt as foldable cards in which payment amounts can be changed and
 * payment types added. Each render throws the cards away and builds them anew from the given
 * slice; the section itself keeps only the last slice and the ids of the open cards, so folding
 * survives a redraw. Edits are not applied here: they leave through the callbacks, and the new
 * amounts appear with the next slice the owner renders. Widgets are found again by object name and
 * by the properties set when they were built.
 */
#include "features/debts/presentation/widgets/debt_repayment_payments.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTransform>

#include <algorithm>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/input_formatter/sum_text_input_formatter.h"
#include "features/debts/domain/debt_figures.h"
#include "features/debts/domain/repayment_payments.h"
#include "features/debts/presentation/widgets/debt_cards.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/widgets/decorations.h"

namespace marvo::debts {

namespace {

// Besides being the line's title, this text is stored as the field's typeName property, so
// amountField must be asked for exactly this name, fallback included.
QString typeNameOf(const ClientDebtPaymentEntity& p) {
    const QString name = p.paymentType ? p.paymentType->name.value_or(QString()) : QString();
    return name.isEmpty() ? l10n("DEBT_SYSTEM_PAYMENT") : name;
}

// Types are matched by id, not by name. A payment without a type, or whose type has no id, matches
// nothing, so it does not keep a type from being offered.
bool holdsType(const ClientDebtTransactionEntity& t, const PaymentTypeEntity& type) {
    return std::any_of(t.payments.begin(), t.payments.end(), [&](const ClientDebtPaymentEntity& p) {
        return p.paymentType && p.paymentType->id && *p.paymentType->id == type.id.value_or(QString());
    });
}

}  // namespace

// Of a payment type only id and name count, so a change in its other fields alone leaves two
// slices equal. The order matters: the same types in another sequence are unequal. Sizes are
// compared first, which keeps the index below within both lists.
bool DebtRepaymentPaymentsSlice::operator==(const DebtRepaymentPaymentsSlice& o) const {
    if (loaded != o.loaded || repayments != o.repayments || paymentTypes.size() != o.paymentTypes.size()) return false;
    for (std::size_t i = 0; i < paymentTypes.size(); ++i)
        if (paymentTypes[i].id != o.paymentTypes[i].id || paymentTypes[i].name != o.paymentTypes[i].name) return false;
    return true;
}

DebtRepaymentPayments::DebtRepaymentPayments(Callbacks callbacks, QString currency, QWidget* parent)
    : Section(parent), _cb(std::move(callbacks)), _currency(std::move(currency)) {
    setObjectName(QStringLiteral("debtEditPayments"));
    // into() sets _cards, the layout that render clears and fills, so this must run before the
    // first render.
    layout::Column{}.spacing(Space::l).into(_cards).attachTo(this);
}

// Fields exist only on open cards, so a folded repayment gives null. When two payments of a
// repayment share a type name, the first one found is returned.
FormattedLineEdit* DebtRepaymentPayments::amountField(const QString& repaymentId, const QString& typeName) const {
    for (auto* f : findChildren<CustomTextField*>(QStringLiteral("debtEditPaymentAmount")))
        if (f->property("repaymentId").toString() == repaymentId && f->property("typeName").toString() == typeName) return f->lineEdit();
    return nullptr;
}

// The tile is matched by its shown text. The result is null on a folded card and for a type the
// repayment already holds; a disabled tile is still found.
CustomButton* DebtRepaymentPayments::addTile(const QString& repaymentId, const QString& typeName) const {
    for (auto* b : findChildren<CustomButton*>(QStringLiteral("debtEditAddPaymentType")))
        if (b->property("repaymentId").toString() == repaymentId && b->params().text == typeName) return b;
    return nullptr;
}

// Unlike the fields and tiles, the head is there whether the card is folded or open.
WidgetButton* DebtRepaymentPayments::cardHead(const QString& repaymentId) const {
    for (auto* h : findChildren<WidgetButton*>(QStringLiteral("debtEditRepaymentHead")))
        if (h->property("repaymentId").toString() == repaymentId) return h;
    return nullptr;
}

void DebtRepaymentPayments::toggle(const QString& repaymentId) {
    // remove() tells whether the id was in the set, so one test flips the state: an open card is
    // closed, any other is opened.
    if (!_open.remove(repaymentId)) _open.insert(repaymentId);
    // Before the first render there is nothing to draw; the choice is only remembered and takes
    // effect later.
    if (_slice) render(*_slice);
}

void DebtRepaymentPayments::render(const DebtRepaymentPaymentsSlice& slice) {
    // When toggle calls, slice is the very object held in _slice, and this copies it onto itself.
    // Emptying _slice beforehand would also empty the slice being drawn.
    _slice = slice;
    layout::clear(_cards);
    // While loading, the section stays blank; the message for an empty history is kept for a list
    // that has really been loaded.
    if (!slice.loaded) return;
    if (slice.repayments.empty()) {
        auto* empty = layout::Column{styledText(l10n("DEBT_HISTORY_EMPTY"), TextStyle::body, Tone::strong),
                                     styledText(l10n("DEBT_HISTORY_EMPTY_SUBTITLE"), TextStyle::body, Tone::hint)}
                          .spacing(Space::xs)
                          .margins(Space::xl)
                          .widget();
        setSurface(empty, Surface::panel);
        _cards->addWidget(empty);
        return;
    }
    for (const auto& repayment : slice.repayments) _cards->addWidget(card(repayment, slice.paymentTypes));
}

WidgetButton* DebtRepaymentPayments::head(const ClientDebtTransactionEntity& t) {
    const QString id = t.id.value_or(QString());
    auto* sum = styledText(moneyText(t.amount, _currency), TextStyle::body, Tone::strong);
    sum->setAlignment(Qt::AlignRight);
    auto* by = styledText(t.createdBy ? t.createdBy->name.value_or(QString()) : QString(), TextStyle::caption, Tone::hint);
    by->setAlignment(Qt::AlignRight);
    // The chevron points down on a folded card and up on an open one.
    auto* chevron = new PlainLabel;
    // The open state is read only while the head is being built. The arrow never turns on its own,
    // which is why toggle draws everything again.
    QPixmap arrow = AppIcons::get(QStringLiteral("arrowDownIcon"), AppColors::color(AppColors::textGrey));
    if (_open.contains(id)) arrow = arrow.transformed(QTransform().rotate(180));
    chevron->setPixmap(arrow);
    auto* content = layout::Row{layout::Column{styledText(momentTextOf(t.createdAt), TextStyle::bodySmall, Tone::strong),
                                               styledText(t.shop ? t.shop->name.value_or(QString()) : QString(), TextStyle::caption, Tone::hint)}
                                    .spacing(Space::xxxs),
                                layout::stretch, layout::Column{sum, by}.spacing(Space::xxxs), chevron}
                        .spacing(Space::m)
                        .widget();
    WidgetButton::Params p;
    p.color = AppColors::color(AppColors::panelLightGrey);
    p.padding = QMargins();
    // The id is captured by value, since t belongs to a slice that the next render replaces.
    p.onTap = [this, id] { toggle(id); };
    auto* out = new WidgetButton(content, p);
    out->setObjectName(QStringLiteral("debtEditRepaymentHead"));
    out->setProperty("repaymentId", id);
    return out;
}

QWidget* DebtRepaymentPayments::card(const ClientDebtTransactionEntity& t, const std::vector<PaymentTypeEntity>& types) {
    QBoxLayout* lines = nullptr;
    auto* out = layout::Column{head(t)}.margins(Space::l).spacing(Space::m).into(lines).widget();
    // A folded card gets no payment widgets at all. Those of an open one are appended to the same
    // column, below the head and the dotted line.
    if (_open.contains(t.id.value_or(QString()))) {
        lines->addWidget(new DottedLine);
        addPayments(lines, t, types);
    }
    setSurface(out, Surface::panel);
    out->setObjectName(QStringLiteral("debtEditRepaymentCard"));
    return out;
}

// Adds one line per payment, then a row of tiles for the types still to be had.
void DebtRepaymentPayments::addPayments(QBoxLayout* lines, const ClientDebtTransactionEntity& t, const std::vector<PaymentTypeEntity>& types) {
    const QString id = t.id.value_or(QString());
    // The position in t.payments is what onAmount later reports, so the lines must follow the
    // order of the list without skipping any.
    for (std::size_t i = 0; i < t.payments.size(); ++i) lines->addWidget(paymentLine(id, int(i), t.payments[i]));
    // The types the repayment does not hold yet; they take what is left, so none while it is covered.
    const bool mayAdd = mayAddPaymentType(t);
    // The row is made before it is known whether a type will be offered; offered counts the tiles
    // to settle that.
    QBoxLayout* tiles = nullptr;
    auto* addRow = layout::Row{}.spacing(Space::s).into(tiles).widget();
    int offered = 0;
    for (const auto& type : types) {
        if (holdsType(t, type)) continue;
        // Keeps its own copies of id and type, because the click comes after the slice's
        // references have ended.
        auto* tile = button(type.name.value_or(QString()), ButtonKind::secondary, [this, id, type] { if (_cb.onAddType) _cb.onAddType(id, type); },
                            {.height = 48});
        tile->setObjectName(QStringLiteral("debtEditAddPaymentType"));
        tile->setProperty("repaymentId", id);
        auto p = tile->params();
        p.isDisabled = !mayAdd;
        tile->setParams(p);
        tiles->addWidget(tile, 1);
        ++offered;
    }
    if (offered > 0) {
        // Fills the row up to three shares: one tile beside a stretch of 2 takes about a third of
        // the width, two tiles beside a stretch of 1 a third each. From three tiles on the stretch
        // is 0 and the tiles share the whole row.
        tiles->addStretch(std::max(0, 3 - offered));
        lines->addWidget(styledText(l10n("DEBT_PAYMENT_TYPE_HINT"), TextStyle::caption, Tone::hint));
        lines->addWidget(addRow);
    } else {
        // The row was never put into the card's layout, so no parent would delete it.
        delete addRow;
    }
}

QWidget* DebtRepaymentPayments::paymentLine(const QString& repaymentId, int index, const ClientDebtPaymentEntity& payment) {
    CustomTextField::Params p;
    p.inputFormatters = {std::make_shared<SumTextInputFormatter>(false)};  // no minus
    p.hintText = l10n("DEBT_AMOUNT_HINT");
    p.initialValue = ParseExtensions::fieldNumberText(moneyOf(payment.amount).toDouble());
    auto* field = new CustomTextField(p);
    field->setObjectName(QStringLiteral("debtEditPaymentAmount"));
    field->setProperty("repaymentId", repaymentId);
    field->setProperty("typeName", typeNameOf(payment));
    // Becomes null once the field is destroyed, which a redraw can cause, so the handler tests it
    // before touching the field.
    QPointer<CustomTextField> weak(field);
    const Num committed = moneyOf(payment.amount);
    // editingFinished comes on Return and on loss of focus, not with each key, so a half-typed
    // amount is not reported.
    QObject::connect(field->lineEdit(), &QLineEdit::editingFinished, field, [this, weak, repaymentId, index, committed] {
        if (!weak) return;
        // The lower limit here is 0. Refused text is replaced by the held amount with a message,
        // and the owner hears nothing of it.
        const FieldNumber typed = ParseExtensions::readFieldNumber(weak->text(), 0);
        if (typed.refused()) {
            weak->setText(ParseExtensions::fieldNumberText(committed.toDouble()));
            AppFlashBar::show(weak->window(), l10n(typed.refusalKey()), FlashBarType::error);
            return;
        }
        const Num value = Num(typed.value);
        // Finishing without a real change, such as just leaving the field, ends here without a
        // callback.
        if (value == committed) return;
        // The held amount until the owner answers: a cut amount that equals it redraws nothing.
        weak->setText(ParseExtensions::fieldNumberText(committed.toDouble()));
        // Comes last, since the owner may redraw at once and replace this field. With 300 held and
        // 250 typed, the field goes back to 300, the owner gets 250, and the next slice brings the
        // amount to show.
        if (_cb.onAmount) _cb.onAmount(repaymentId, index, value);
    });
    // Equal stretch gives the type name and the field half of the line each.
    return layout::Row{layout::Cell{styledText(typeNameOf(payment), TextStyle::body, Tone::normal), 1}, layout::Cell{field, 1}}
        .spacing(Space::l)
        .widget();
}

}  // namespace marvo::debts
