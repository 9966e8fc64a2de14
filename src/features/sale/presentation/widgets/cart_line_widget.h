#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

#include "features/till/public/sale_order_entity.h"
#include "shared/presentation/text_fields/number_field_notice.h"

class QLabel;
class QLineEdit;
class QTimer;

namespace marvo {

class CustomButton;

// The quantity of a cart line: typed (a number of the unit's precision, at most kMaxQuantity, reported
// 500 ms after typing pauses or at once on Enter; a text that is no quantity stays as typed, is
// said and never sent) or stepped by one. A quantity that marking codes drive is read-only.
class QuantityField : public QFrame {
public:
    struct Params {
        QString precision;
        QString unitShortName;
        double value = 0;
        double availableAmount = 0;
        std::function<void(double)> onChanged;
        std::function<void()> onTap;
        std::function<void()> onPostponedEdit;  // shows the "cannot edit" notice
        bool isOrderPostpone = false;
        bool isMarkingDriven = false;
        bool allowNegativeBalance = false;
    };
    static constexpr int kDebounceMs = 500;
    // The largest quantity a line takes: the cart's totals and the pay button show its sum whole.
    static constexpr double kMaxQuantity = 99999;

    explicit QuantityField(Params params, QWidget* parent = nullptr);
    // A rebuild from the controller's state: its quantity wins over the text.
    void update(Params params);
    void stepUp();
    void stepDown();
    // Reports an edit still waiting for its debounce now; true when there was one.
    bool flush();
    [[nodiscard]] QLineEdit* edit() const { return _edit; }
    [[nodiscard]] QString text() const;
    // The quantity reported for an emptied or zero text.
    [[nodiscard]] double fallbackQuantity() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A quantity past the largest was refused: the cashier is told the largest.
    void tellLargest();
    void onEdited(const QString& text);
    void report(const QString& text);
    void setTextQuietly(const QString& text);
    Params _p;
    QLineEdit* _edit;
    QLabel* _unit;
    QWidget* _steps;
    QLabel* _pencil;
    QTimer* _debounce;
    QString _pending;
    bool _quiet = false;
    NumberFieldNotice _notice;
};

// One line of the cart (or of the return list): quantity, name, article and barcode, the line
// discount, the unit price that opens the line discount page, the seller and a delete button.
class CartLineWidget : public QFrame {
public:
    struct Params {
        SaleOrderItemEntity item;
        double quantity = 0;
        bool isSelected = false;
        bool isVisible = true;
        std::optional<QColor> sellerColor;
        bool isOrderPostpone = false;
        bool allowNegativeBalance = false;
        bool eposEnabled = false;
        bool priceEditable = true;
        QString currency;
        std::function<void(double)> onQuantityChanged;
        std::function<void()> onDelete;
        std::function<void()> onPriceTap;
        std::function<void()> onQuantityTap;
        std::function<void()> onPostponedEdit;
    };
    explicit CartLineWidget(Params params, QWidget* parent = nullptr);
    void update(Params params);

    // A marking-driven quantity equals the number of scanned codes and is never typed or stepped.
    [[nodiscard]] static bool isMarkingDriven(const SaleOrderItemEntity& item, bool eposEnabled);
    [[nodiscard]] bool markingDriven() const { return isMarkingDriven(_p.item, _p.eposEnabled); }
    [[nodiscard]] const Params& params() const { return _p; }
    [[nodiscard]] QuantityField* quantityField() const { return _quantity; }
    [[nodiscard]] CustomButton* priceButton() const { return _price; }
    [[nodiscard]] QWidget* deleteButton() const { return _delete; }
    [[nodiscard]] QLabel* nameLabel() const { return _name; }
    [[nodiscard]] QLabel* discountBadge() const { return _badge; }

private:
    QuantityField::Params quantityParams() const;
    Params _p;
    QuantityField* _quantity = nullptr;
    QLabel* _name;
    QLabel* _sku;
    QLabel* _badge;
    QLabel* _seller;
    QLabel* _oldPrice;
    CustomButton* _price;
    QWidget* _delete;
};

}  // namespace marvo
