#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "shared/domain/sale_product_entity.h"

namespace marvo {

class CustomButton;

// What the cashier chose for a barcode the catalogue does not know.
enum class UnknownBarcodeAction { create, link };

// Tells the cashier that a scanned barcode is not in the catalogue and offers to link it to an
// existing card ("LINK_BARCODE") or to create a card ("CREATE_PRODUCT"), each only when allowed.
// The close button gives no choice.
class UnknownBarcodeDialog : public QWidget {
public:
    struct Params {
        QString barcode;
        bool canCreate = false;
        bool canLink = false;
    };
    UnknownBarcodeDialog(Params params, std::shared_ptr<std::optional<UnknownBarcodeAction>> result,
                         QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* createButton() const { return _create; }
    [[nodiscard]] CustomButton* linkButton() const { return _link; }
    [[nodiscard]] CustomButton* closeButton() const { return _close; }

private:
    CustomButton* _create = nullptr;
    CustomButton* _link = nullptr;
    CustomButton* _close = nullptr;
};

// The product-card sheets the unknown-barcode flow hands over to: linking the barcode to an
// existing card, or creating a card for it. Each answers the resulting product, or nothing when
// the cashier gave up. A sheet this program does not have is left empty, and its choice is not
// offered.
struct ProductCardSheets {
    using Open = std::function<QCoro::Task<std::optional<SaleProductEntity>>(QWidget* context, QString barcode,
                                                                            QString shopId)>;
    Open link;
    Open create;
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
