#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "core/presentation/page.h"
#include "features/payment/domain/entities/marvo_pay_availability.h"
#include "shared/domain/payment_type_entity.h"

class QGridLayout;

namespace marvo {

// One payment type of the grid: icon, name, F-key label and a plus sign, 48 high.
class PaymentTypeTile : public QWidget {
public:
    struct Args {
        QString name, id, paymentTypeId;
        std::function<void()> onTap;  // none: disabled
        int index = 0;
        bool showShortcut = true;
        double balance = 0;
        bool isDisabled = false;
        int width = 160;
        QString currency;
        QString tooltip;
    };
    explicit PaymentTypeTile(Args args, QWidget* parent = nullptr);
    [[nodiscard]] const Args& args() const { return _a; }
    [[nodiscard]] QString shortcutLabel() const;  // "F<index+1>", empty when not drawn

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Args _a;
};

// The payment types to choose from, three to a row. A chosen type, a QR type while the service is
// not available, and every type once the total is covered are disabled.
struct PaymentTypesData {
    std::vector<PaymentTypeEntity> paymentTypes;
    bool isAllCovered = false;
    bool showShortcuts = true;
    PaymentTypeMap<double> selectedPaymentTypes;
    MarvoPayAvailability marvoPayAvailability = MarvoPayAvailability::available;
    QString currency = QStringLiteral("UZS");
    bool locked = false;  // a payment runs: no type can be chosen
    bool operator==(const PaymentTypesData& other) const;
};

// The payment screen's section of the types to choose from: it redraws only when its slice changed.
class PaymentTypesWidget : public Section<PaymentTypesData> {
public:
    using Data = PaymentTypesData;
    explicit PaymentTypesWidget(std::function<void(const PaymentTypeEntity&)> onSelect, QWidget* parent = nullptr);
    void setData(Data data);
    [[nodiscard]] QList<PaymentTypeTile*> tiles() const;

protected:
    void render(const Data& data) override { setData(data); }
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    std::function<void(const PaymentTypeEntity&)> _onSelect;
    Data _data;
    QGridLayout* _grid = nullptr;
    int _builtWidth = -1;
};

}  // namespace marvo
