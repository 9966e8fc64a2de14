#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "core/presentation/page.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/presentation/text_fields/number_field_notice.h"

class QGridLayout;
class QLabel;
class QTimer;

namespace marvo {

class AppFlashBar;
class FormattedLineEdit;

// One chosen payment with its editable amount. A non-cash payment (and every payment on a refund
// screen) can never exceed the amount it got when chosen; cash on a sale may (the excess is the
// change), up to the largest amount a field takes. A text that is no such amount (a letter, a
// minus, too many digits) stays as typed, says why and counts for nothing. Coming to the field
// selects the amount whole: the first digit typed replaces it.
class SelectedPaymentTypeTile : public QWidget {
public:
    struct Args {
        PaymentTypeEntity type;
        double amount = 0;
        bool isRefund = false;
        bool isLast = false;
        bool isCash = false;
        QString currency = QStringLiteral("UZS");
        std::function<void(double)> onDelete;
        std::function<void(double)> onUpdate;
        std::function<void()> onEditDebt;  // none: no edit mark
    };
    explicit SelectedPaymentTypeTile(Args args, QWidget* parent = nullptr);
    ~SelectedPaymentTypeTile() override;

    // New inputs from the screen: a positive amount that differs from the text replaces it.
    void update(Args args);
    [[nodiscard]] FormattedLineEdit* field() const { return _field; }
    [[nodiscard]] QString fieldId() const { return _fieldId; }
    [[nodiscard]] double lastAmount() const { return _lastAmount; }
    [[nodiscard]] double initialAmount() const { return _a.type.initialAmount.toDouble(); }
    // The amount the text stands for (see the class comment for the rules): 0 for a refused text.
    [[nodiscard]] double resolveAmount() const;
    void commitValue();
    // Focus on the amount, selected whole: the next digit typed replaces it.
    void takeFocusForRetyping();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTextChanged();
    void positionCursorAtEnd();
    void selectAmount();
    void setUpAmountField();
    [[nodiscard]] bool isEditable() const { return _a.type.isEditable.value_or(true); }
    [[nodiscard]] bool isRemovable() const { return _a.type.isRemovable.value_or(true); }

    Args _a;
    QString _fieldId;
    FormattedLineEdit* _field;
    QLabel* _name;
    double _lastAmount = 0;
    bool _rewriting = false;
    QTimer* _commitTimer;
    NumberFieldNotice _notice;
    QPointer<AppFlashBar> _limitNotice;  // the cut to the limit, said while it stands
};

// The chosen payments as amount tiles, in the order chosen, three to a row, followed by empty
// placeholders up to the number of offered types. Tiles are kept by payment type id, so a tile
// keeps its text and focus while others come and go.
struct ChosenPaymentsData {
    std::vector<PaymentTypeEntity> paymentTypes;
    PaymentTypeMap<double> selectedPaymentTypes;
    bool isRefund = false;
    bool canEditDebt = false;
    QString currency = QStringLiteral("UZS");
    bool locked = false;  // a payment runs: the amounts cannot change
    bool operator==(const ChosenPaymentsData& other) const;
};

class SelectedPaymentTypesWidget : public Section<ChosenPaymentsData> {
public:
    using Data = ChosenPaymentsData;
    struct Callbacks {
        std::function<void(const PaymentTypeEntity&, double)> onDelete;
        std::function<void(const PaymentTypeEntity&, double)> onUpdate;
        std::function<void(const PaymentTypeEntity&)> onEditDebt;
    };
    explicit SelectedPaymentTypesWidget(Callbacks callbacks, QWidget* parent = nullptr);
    void setData(Data data);
    [[nodiscard]] SelectedPaymentTypeTile* tile(const QString& typeId) const { return _tiles.value(typeId); }
    [[nodiscard]] int placeholders() const { return _placeholders; }

protected:
    void render(const Data& data) override { setData(data); }

private:
    void relayout();
    Callbacks _cb;
    Data _data;
    QGridLayout* _grid = nullptr;
    QMap<QString, QPointer<SelectedPaymentTypeTile>> _tiles;
    QList<QWidget*> _placeholderWidgets;
    int _placeholders = 0;
};

}  // namespace marvo
