#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "shared/domain/order_item_entity.h"
#include "shared/domain/sale_product_entity.h"

class QWidget;

namespace marvo {

// The till's dialogs that every selling screen opens the same way (the classic sale, the quick
// sale, the product cards and the goods receipts): the marking codes of a marked product, the
// postponing of a sale, and a barcode the catalogue does not know.

// ---- Marking codes ----------------------------------------------------------------------------

// Whether a text is a marking code: fields of the allowed characters, a group separator between
// two of them, and for the lengths of the known code forms (31, 35, 37, 83, counted without
// separators) the product-number and serial-number identifiers. The sheet tests what a scan holds
// once the scanner's additions are taken off (`markingCodeOfScan`); that form is the one kept.
[[nodiscard]] bool isMarkingCode(const QString& text);

// What the marking-code sheet asks for: the codes of the units going into the cart (or, with
// `isReturn`, coming back in a return).
struct MarkingCodeParams {
    bool isEdit = false;
    QStringList seedCodes;
    SaleProductEntity product;
    // A return: codes must be among `soldCodes` when there are any, else carry the product's
    // barcode; never more than `maxCodes`.
    bool isReturn = false;
    QStringList soldCodes;
    QString productBarcode;
    int maxCodes = 0;  // 0: no cap (a sale)
};

// Shows the marking-code sheet from the top; the list of codes, or nothing when it was closed.
QCoro::Task<std::optional<QStringList>> askMarkingCodes(QWidget* context, MarkingCodeParams params);

// Collects the returned codes of every returned line that needs them; nothing when the cashier
// cancelled one. Each line keeps its own codes (several lines of one product add up).
QCoro::Task<std::optional<std::map<QString, std::vector<QString>>>> collectReturnMarkingCodes(
    QWidget* context, bool eposEnabled, std::vector<OrderItemEntity> lines);

// ---- Postponing -------------------------------------------------------------------------------

// The cashier's answer to the postpone sheet: a note, until when ("yyyy-MM-dd HH:mm:ss") and
// whether to print the receipt.
struct PostponeChoice {
    QString comment;
    QString time;
    bool print = true;
    bool operator==(const PostponeChoice&) const = default;
};

// The postpone sheet at the side of `context` (`now`: the clock its quick choices count from, the
// system's when none); none when it was dismissed.
QCoro::Task<std::optional<PostponeChoice>> askPostpone(QWidget* context, std::function<QDateTime()> now = {});

// The notice that a postponed order taken back into the sale cannot be edited.
QCoro::Task<> showEditDisabledPostpone(QWidget* context);

// ---- A barcode the catalogue does not know ------------------------------------------------------

// The product registry's name for a barcode; none when the registry knows none or cannot be asked.
using RegistryNameLookup = std::function<QCoro::Task<std::optional<QString>>(QString barcode)>;

// The product-card sheets the unknown-barcode flow hands over to: linking the barcode to an
// existing card, or creating a card for it. Each answers the resulting product, or nothing when
// the cashier gave up. A sheet this program does not have is left empty, and its choice is not
// offered.
struct ProductCardSheets {
    using Open = std::function<QCoro::Task<std::optional<SaleProductEntity>>(QWidget* context, QString barcode,
                                                                            QString shopId)>;
    Open link;
    Open create;
    // The registry's name for the barcode, shown in the dialog; empty: the dialog names nothing.
    RegistryNameLookup registryName;
};

struct UnknownBarcodeFlowArgs {
    QString barcode;
    bool canCreate = false;
    bool canLink = false;
    QString shopId;
    bool eposEnabled = false;  // marked goods need their codes first
    // Called at most once, with the linked or created product and its marking codes (none when
    // they were not asked for).
    std::function<void(SaleProductEntity, std::optional<QStringList>)> onProduct;
};

// Runs the unknown-barcode dialog over `context` until the cashier closes it or a product
// results; a sheet closed without a product shows the dialog again. Ends quietly once `context`
// is gone.
QCoro::Task<> showUnknownBarcodeFlow(QWidget* context, UnknownBarcodeFlowArgs args, ProductCardSheets sheets);

}  // namespace marvo
