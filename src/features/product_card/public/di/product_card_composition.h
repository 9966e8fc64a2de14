#pragma once

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "features/product_card/public/edit_product_outcome.h"
#include "features/till/public/till_dialogs.h"
#include "shared/domain/customer_entity.h"

class QWidget;

namespace marvo {

class ServiceLocator;

// The customer form over `context` (shop id, first name to start with): the registered customer,
// or nothing when the cashier left. Empty when the session lacks the database or the queue. The
// form's side sheet is `sheetWidth` wide (at most the window's width).
using CustomerFormOpener = std::function<QCoro::Task<std::optional<CustomerEntity>>(QWidget*, QString, QString)>;
[[nodiscard]] CustomerFormOpener customerFormOpener(ServiceLocator& locator, int sheetWidth = 1040);

// The sheets the unknown-barcode flow hands a barcode to: linking it to a card (while the device
// is online) and creating a card. A sheet the session cannot serve is left empty. The link sheet
// never offers a card whose product type is among `excludedFromLinking`.
[[nodiscard]] ProductCardSheets productCardSheets(ServiceLocator& locator, QSet<QString> excludedFromLinking = {});

// The correction page of a card made offline that the back office refused, over `context` (the
// card's id); done when the cashier saved, deleted or left. Empty when the session lacks the
// database, the queue or the back office. Correcting needs the signed-in user's "product-edit".
using ProductCorrection = std::function<QCoro::Task<>(QWidget*, QString)>;
[[nodiscard]] ProductCorrection productCorrection(ServiceLocator& locator);
// The same page for a screen that acts on what became of the card: saved, deleted, or nothing
// when the cashier left.
using ProductCorrectionFlow = std::function<QCoro::Task<std::optional<product_card::EditProductOutcome>>(QWidget*, QString)>;
[[nodiscard]] ProductCorrectionFlow productCorrectionFlow(ServiceLocator& locator);

// Asks the back office about every card creation and barcode link of the signed-in company still
// in doubt (one whose answer was lost, in this session or an earlier one), while the till is
// online: a session's start. Never throws; what cannot be settled stays in doubt.
QCoro::Task<> settleProductRequestsInDoubt(ServiceLocator& locator);

}  // namespace marvo
