#pragma once

#include <QString>

namespace marvo {
class CommonAlertDialog;
}

namespace marvo::product_card {

// What the cashier is about to do with a barcode another product holds.
enum class BarcodeTakenAction { create, save };

// The question a card form asks before it gives a barcode another product holds to a card: it
// names the barcode and its holder, and closes with 1 when the cashier agrees, with no answer on
// Cancel. Creating a card and saving a corrected one ask it alike.
[[nodiscard]] CommonAlertDialog* barcodeTakenDialog(const QString& barcode, const QString& holderName, BarcodeTakenAction action);

}  // namespace marvo::product_card
