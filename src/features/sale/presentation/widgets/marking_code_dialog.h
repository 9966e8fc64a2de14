#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "shared/domain/order_item_entity.h"
#include "shared/domain/sale_product_entity.h"

class QLabel;
class QLineEdit;
class QTimer;

namespace marvo {

class CustomButton;
class CustomSwitch;
class CustomTextField;
class TouchCheckBox;

// ---- Marking codes ----------------------------------------------------------------------------

// Whether a scanned text can be a marking code: only the allowed characters, and for the lengths
// of the known code forms (31, 35, 37, 83) the product-number and serial-number identifiers.
[[nodiscard]] bool isMarkingCode(const QString& text);

// The sheet in which the cashier scans the marking codes of the units going into the cart (or,
// with `isReturn`, coming back in a return). Closes with the list of codes (QStringList).
class MarkingCodeDialog : public QWidget {
public:
    struct Params {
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
    explicit MarkingCodeDialog(Params params, QWidget* parent = nullptr);
    [[nodiscard]] const QStringList& codes() const { return _codes; }
    [[nodiscard]] QString status() const { return _status; }
    [[nodiscard]] QLineEdit* input() const { return _input; }
    [[nodiscard]] CustomButton* confirmButton() const { return _confirm; }
    void submit(const QString& text);

private:
    void refresh();
    Params _p;
    QStringList _codes;
    QString _status;
    QLineEdit* _input;
    QLabel* _statusLabel;
    QLabel* _count;
    CustomButton* _confirm;
    QTimer* _reset;
};

// Shows the marking-code sheet from the top; the list of codes, or nothing when it was closed.
QCoro::Task<std::optional<QStringList>> askMarkingCodes(QWidget* context, MarkingCodeDialog::Params params);

// Collects the returned codes of every returned line that needs them; nothing when the cashier
// cancelled one. Each line keeps its own codes (several lines of one product add up).
QCoro::Task<std::optional<std::map<QString, std::vector<QString>>>> collectReturnMarkingCodes(
    QWidget* context, bool eposEnabled, std::vector<OrderItemEntity> lines);

}  // namespace marvo
