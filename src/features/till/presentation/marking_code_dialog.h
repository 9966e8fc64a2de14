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

#include "features/till/public/till_dialogs.h"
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

// The sheet in which the cashier scans the marking codes of the units going into the cart (or,
// with `isReturn`, coming back in a return). Closes with the list of codes (QStringList).
class MarkingCodeDialog : public QWidget {
public:
    using Params = MarkingCodeParams;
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

}  // namespace marvo
