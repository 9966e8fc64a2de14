#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/presentation/task_scope.h"
#include "shared/domain/sale_product_entity.h"

namespace marvo {

class CustomButton;

// What the cashier chose for a barcode the catalogue does not know.
enum class UnknownBarcodeAction { create, link };

// The product registry's name for a barcode; none when the registry knows none or cannot be asked.
using RegistryNameLookup = std::function<QCoro::Task<std::optional<QString>>(QString barcode)>;

// Tells the cashier that a scanned barcode is not in the catalogue and offers to link it to an
// existing card ("LINK_BARCODE") or to create a card ("CREATE_PRODUCT"), each only when allowed.
// With a registry lookup the name row shows a loader until the registry answers, then its name
// ("—" when it has none), and creating waits for the answer. The close button gives no choice.
class UnknownBarcodeDialog : public QWidget {
public:
    struct Params {
        QString barcode;
        bool canCreate = false;
        bool canLink = false;
        RegistryNameLookup registryName;
    };
    UnknownBarcodeDialog(Params params, std::shared_ptr<std::optional<UnknownBarcodeAction>> result,
                         QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* createButton() const { return _create; }
    [[nodiscard]] CustomButton* linkButton() const { return _link; }
    [[nodiscard]] CustomButton* closeButton() const { return _close; }
    [[nodiscard]] bool lookingUp() const { return _lookingUp; }
    [[nodiscard]] QString productName() const;

private:
    QCoro::Task<> lookUp(RegistryNameLookup lookup, QString barcode);
    void showName(const std::optional<QString>& name);

    CustomButton* _create = nullptr;
    CustomButton* _link = nullptr;
    CustomButton* _close = nullptr;
    QLabel* _name = nullptr;
    QWidget* _loader = nullptr;
    bool _lookingUp = false;
    TaskScope _tasks;  // the registry's answer is not awaited past the dialog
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
