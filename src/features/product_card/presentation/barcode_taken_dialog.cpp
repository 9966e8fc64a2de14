/*
 * Builds the question shown when a barcode already belongs to another product. The action picks
 * the wording, the confirm label and the object name, while the confirm and cancel wiring stays
 * the same for both.
 */
#include "features/product_card/presentation/barcode_taken_dialog.h"

#include "core/services/localization/localization.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"

namespace marvo::product_card {

// The caller receives an unshown dialog without a parent, and has to show it to get the answer.
CommonAlertDialog* barcodeTakenDialog(const QString& barcode, const QString& holderName, BarcodeTakenAction action) {
    const bool creating = action == BarcodeTakenAction::create;
    auto* dialog = new CommonAlertDialog(
        {.title = l10n("PRODUCT_BARCODE_TAKEN_TITLE"),
         .text = Localization::text(creating ? QStringLiteral("PRODUCT_BARCODE_TAKEN_TEXT") : QStringLiteral("PRODUCT_BARCODE_TAKEN_SAVE_TEXT"),
                                    {{QStringLiteral("barcode"), barcode},
                                     {QStringLiteral("name"), holderName.isEmpty() ? QStringLiteral("—") : holderName}}),
         .cancelText = l10n("CANCEL"),
         .confirmText = l10n(creating ? "PRODUCT_BARCODE_TAKEN_CONFIRM" : "PRODUCT_BARCODE_TAKEN_SAVE_CONFIRM"),
         .onConfirm = [](QWidget* d) { closeDialogOf(d, 1); }});
    // The two names let the create and the save question be told apart by object name.
    dialog->setObjectName(creating ? QStringLiteral("createProductBarcodeTaken") : QStringLiteral("editProductBarcodeTaken"));
    return dialog;
}

}  // namespace marvo::product_card
