#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/sale/domain/sale_order_entity.h"
#include "shared/domain/order_item_entity.h"
#include "shared/domain/sale_product_entity.h"
#include "shared/domain/user_entity.h"

class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;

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

// ---- Postponing -------------------------------------------------------------------------------

// The sheet that asks until when a sale is postponed, a note and whether to print. Closes with a
// map {"comment", "time" ("yyyy-MM-dd HH:mm:ss"), "print"}.
class PostponeSheet : public QWidget {
public:
    explicit PostponeSheet(std::function<QDateTime()> now = {}, QWidget* parent = nullptr);
    void choose(std::optional<QDateTime> moment);  // the date field's report
    void quick(qint64 seconds);
    [[nodiscard]] std::optional<QDateTime> moment() const { return _moment; }
    [[nodiscard]] CustomButton* applyButton() const { return _apply; }
    [[nodiscard]] QVariantMap result() const;

private:
    void refresh();
    std::function<QDateTime()> _now;
    std::optional<QDateTime> _moment;
    bool _print = true;
    QString _note;
    QLabel* _chosen;
    CustomButton* _apply;
};

// The notice that a postponed order taken back into the sale cannot be edited.
QCoro::Task<> showEditDisabledPostpone(QWidget* context);

// ---- Line discount ----------------------------------------------------------------------------

// The discount input shared by the line discount page and the receipt discount: a number, a
// percent/amount switch and quick chips. Reports (unit, value, userEntered).
class DiscountControls : public QWidget {
public:
    struct Params {
        std::function<void(QString, double, bool)> onChanged;
        std::vector<double> quickDiscounts;
        double value = 0;
        double baseAmount = 0;
        QString currency;
        QString initialDiscountType;
        std::function<void(QString)> onSubmitted;
        double maxAmount = 0;
        bool isTotalDiscount = false;
        bool hasAppliedDiscount = false;
    };
    explicit DiscountControls(Params params, QWidget* parent = nullptr);
    // Receipt mode: the owner's new value (re-synchronises the text when the value changed).
    void sync(double value, bool hasAppliedDiscount, qint64 token);
    // Receipt mode: the receipt's base sum, where the amount unit starts and its upper bound.
    void setBaseAmount(double base);
    void switchToggle();
    // Reports the typed value; false when it was refused (a discount below zero).
    bool commit();
    [[nodiscard]] QLineEdit* input() const { return _input; }
    [[nodiscard]] QString discountType() const { return _type; }
    [[nodiscard]] QStringList chipLabels() const;
    [[nodiscard]] static std::vector<double> chipAmounts(const std::vector<double>& quick, double base, bool currency);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildChips();
    void normalize();
    Params _p;
    QString _type;
    QLineEdit* _input;
    CustomSwitch* _switch;
    QWidget* _chips;
    bool _warned = false;
    qint64 _token = 0;
};

// The side sheet of one line's discount (or free price). Closes with a map {"discountUnit",
// "discountValue", "price" (only with a free price)}.
class LineDiscountPage : public QWidget {
public:
    LineDiscountPage(SaleOrderItemEntity item, std::vector<double> quickDiscounts, QString currency,
                     QWidget* parent = nullptr);
    void apply(std::optional<QString> price = std::nullopt);
    [[nodiscard]] DiscountControls* controls() const { return _controls; }
    [[nodiscard]] QLineEdit* freePriceInput() const { return _free; }
    [[nodiscard]] bool freeMode() const { return _freeMode; }
    // The base the discount starts from: the line's price, or for a free price the catalogue's.
    [[nodiscard]] static double discountBaseUnitPrice(const SaleOrderItemEntity& item);
    // The line's unit price: total over quantity, 0 when the quantity is 0 or absent.
    [[nodiscard]] static double unitPrice(const SaleOrderItemEntity& item);

private:
    void setMode(bool free);
    SaleOrderItemEntity _item;
    QString _unit;
    double _value = 0;
    bool _freeMode = false;
    DiscountControls* _controls = nullptr;
    QLineEdit* _free = nullptr;
    QWidget* _discountBox;
    QWidget* _freeBox;
    QLabel* _section;
};

// ---- Choosers ---------------------------------------------------------------------------------

// Picks a seller; the result map holds "seller" (index into `sellers`) and "colorIndex".
class SelectSellerDialog : public QWidget {
public:
    struct Choice {
        UserEntity seller;
        int colorIndex = 0;
    };
    SelectSellerDialog(std::vector<UserEntity> sellers, std::vector<UserEntity> onSale,
                       std::shared_ptr<std::optional<Choice>> result, QWidget* parent = nullptr);
    void filter(const QString& text);
    [[nodiscard]] std::vector<QString> shownIds() const;

private:
    std::vector<UserEntity> _sellers;
    std::vector<UserEntity> _onSale;
    std::shared_ptr<std::optional<Choice>> _result;
    QVBoxLayout* _list;
};

// Picks the seller who takes over the lines of a removed seller: the chosen user id.
class ChangeSellerDialog : public QWidget {
public:
    ChangeSellerDialog(std::vector<UserEntity> sellers, std::shared_ptr<std::optional<QString>> result,
                       QWidget* parent = nullptr);
};

// Picks one of the products that share a scanned barcode.
class SelectProductDialog : public QWidget {
public:
    SelectProductDialog(std::vector<SaleProductEntity> products, bool wholesale,
                        std::shared_ptr<std::optional<SaleProductEntity>> result, QWidget* parent = nullptr);
};

QCoro::Task<std::optional<SelectSellerDialog::Choice>> askSeller(QWidget* context, std::vector<UserEntity> sellers,
                                                                 std::vector<UserEntity> onSale);
QCoro::Task<std::optional<QString>> askNewSeller(QWidget* context, std::vector<UserEntity> sellers);
QCoro::Task<std::optional<SaleProductEntity>> askSameBarcodeProduct(QWidget* context,
                                                                   std::vector<SaleProductEntity> products,
                                                                   bool wholesale);

// The shared text field the sale screens type into: `hint` as its placeholder, its line edit
// named `editName` so the screens and their checks find it; `suffix` (owned by the field) sits at
// its right end.
CustomTextField* saleTextField(const QString& hint, const QString& editName, QWidget* suffix = nullptr);

// "First Last", a missing part empty, trimmed.
[[nodiscard]] QString personName(const std::optional<QString>& first, const std::optional<QString>& last);
// Closes the dialog (QDialog) that holds `content` with `code`.
void closeSaleDialog(QWidget* content, int code);

}  // namespace marvo
