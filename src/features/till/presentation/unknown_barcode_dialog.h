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
#include "features/till/public/till_dialogs.h"
#include "shared/domain/sale_product_entity.h"

namespace marvo {

class CustomButton;

// What the cashier chose for a barcode the catalogue does not know.
enum class UnknownBarcodeAction { create, link };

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

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> lookUp(RegistryNameLookup lookup, QString barcode);
    void showName(const std::optional<QString>& name);

    CustomButton* _create = nullptr;
    CustomButton* _link = nullptr;
    CustomButton* _close = nullptr;
    QLabel* _name = nullptr;
    QWidget* _loader = nullptr;
    bool _lookingUp = false;
    bool _mainChoiceWaits = false;  // shown before the registry answered: the keys go to it then
    TaskScope _tasks;  // the registry's answer is not awaited past the dialog
};

}  // namespace marvo
