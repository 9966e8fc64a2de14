/*
 * Builds the receipt discount controls and, under them, the note, which is either an "add" button
 * or an open box with a field. What the cashier does leaves through _actions. Slices from render
 * reach only the discount; whether the note is open is kept by the widgets themselves, which their
 * own click handlers show and hide.
 */
#include "features/sale/presentation/pages/sections/sale_receipt_section.h"

#include <QLabel>
#include <QLineEdit>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/functions/app_streams.h"
#include "features/sale/presentation/pages/sections/sale_section_parts.h"
#include "features/sale/presentation/widgets/discount_controls.h"
#include "shared/presentation/dialogs/till_dialog_controls.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

SaleReceiptSection::SaleReceiptSection(Actions actions, const QString& currency, QWidget* parent)
    : Section(parent), _actions(std::move(actions)) {
    _discountBlock = new QWidget;
    DiscountControls::Params dp;
    dp.isTotalDiscount = true;
    dp.quickDiscounts = {15, 30, 50, 75};
    dp.currency = currency;
    dp.onChanged = [this](QString unit, double value, bool byHand) { _actions.discountChanged(std::move(unit), value, byHand); };
    // Enter gives the typed discount, Escape keeps the one in force; the keys go back to the sale.
    dp.onDone = [] { AppStreams::requestMainFocus(); };
    // Copied here, so this needs _actions filled already, which the initialiser list has done.
    dp.onScanned = _actions.scanned;
    _discount = new DiscountControls(dp);
    _discount->input()->setProperty("saleTextField", true);
    layout::Column{layout::Row{styledText(l10n(msgKey("SALE_RECEIPT_DISCOUNT")), TextStyle::body, Tone::strong),
                               saleKeyCap(QStringLiteral("K")), layout::stretch}
                       .spacing(Space::s),
                   _discount}
        .spacing(Space::l)
        .attachTo(_discountBlock);
    // Must come before the column below: buildNote also creates _noteOpen, which that column
    // places.
    auto* note = buildNote();
    layout::Column{_discountBlock, layout::Gap{Space::xxl}, _noteOpen, note}.spacing(Space::s).attachTo(this);
}

// Creates both faces of the note and returns the box, which starts hidden. Exactly one of
// _noteOpen and _noteBox is meant to show, so each click handler hides one and shows the other.
QWidget* SaleReceiptSection::buildNote() {
    _noteOpen = saleButton(QStringLiteral("+  ") + l10n(msgKey("NEW_SALE_ADD_NOTE")), [this] {
        _noteOpen->hide();
        _noteBox->show();
        _note->setFocus();
    }, AppColors::panelGrey, AppColors::primary, 56);
    _noteOpen->setObjectName(QStringLiteral("noteOpen"));
    _noteBox = new QWidget;
    auto* noteField = saleTextField(l10n(msgKey("NEW_SALE_ENTER_NOTE_HINT")), QStringLiteral("noteField"));
    _note = noteField->lineEdit();
    _note->setProperty("saleTextField", true);
    connect(_note, &QLineEdit::textEdited, this, [this](const QString& t) { _actions.noteEdited(t); });
    _noteDelete = saleButton(l10n(msgKey("DELETE")), [this] {
        // Deleting the note removes it from the order too, not only from the screen.
        _actions.noteDeleted();
        // clear() sends no textEdited, so the deletion is not followed by a noteEdited with an
        // empty text.
        _note->clear();
        _noteBox->hide();
        _noteOpen->show();
    }, AppColors::white, AppColors::error, 40);
    _noteDelete->setObjectName(QStringLiteral("noteDelete"));
    layout::Column{layout::Row{styledText(l10n(msgKey("NEW_SALE_NOTE")), TextStyle::body, Tone::strong), layout::stretch, _noteDelete},
                   noteField}
        .spacing(Space::s)
        .attachTo(_noteBox);
    _noteBox->hide();
    return _noteBox;
}

// isVisible is true only when the parents are visible as well, so this is false while the whole
// section is hidden, even if the last slice showed the discount.
bool SaleReceiptSection::discountShown() const { return _discountBlock->isVisible(); }

void SaleReceiptSection::render(const SaleReceiptSlice& s) {
    _discountBlock->setVisible(s.discountShown);
    // Without the base an amount of 0 (the switch to amounts, any amount typed) was the whole
    // receipt given away.
    _discount->setBaseAmount(s.discountBase);
    // A new syncToken makes two slices unequal even when the discount in them reads the same.
    _discount->sync(s.discount, s.discountApplied, s.syncToken);
}

}  // namespace marvo
