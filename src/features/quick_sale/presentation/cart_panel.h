#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QPixmap>

#include <functional>
#include <vector>

#include "core/presentation/page.h"
#include "core/presentation/record_list_model.h"
#include "features/quick_sale/presentation/drawn_pictures.h"
#include "features/quick_sale/presentation/grocery_helpers.h"
#include "features/quick_sale/presentation/grocery_state.h"
#include "features/quick_sale/presentation/weight_scale_cubit.h"

class QBoxLayout;
class QLabel;

namespace marvo {

class CustomButton;
namespace layout {
class NamedStack;
}

// One card of the cart: an ordinary line or a line being returned.
struct CartLineView {
    QString lineId;
    QString name;
    QString quantity;  // with the unit
    QString price;     // unit price with the currency
    QString total;
    QString discount;  // "-10%" or the target price; empty without a discount
    QString undiscounted;  // the total before the discount, struck through; empty without one
    QString image;     // the product's picture; empty: the placeholder
    QRgb totalRole = 0;
    bool selected = false;
    bool returned = false;
    bool quantityError = false;
    // The scale button beside a weighed line while the till reads weights from the scale.
    enum class Scale { none, idle, loading, success };
    Scale scale = Scale::none;
    bool operator==(const CartLineView&) const = default;
};

// What the cards need of the checkout scale: whether the till reads weights from it, and the
// reader's state now.
struct CartScale {
    bool reads = false;
    WeightScaleState reader;
};

// What the cart shows of the quick sale's state.
struct CartPanelSlice {
    bool loading = true;  // no cheque yet
    QString title;
    bool showClear = false;
    bool showTabs = false;
    QStringList tabs;
    int activeTab = 0;
    QString returnTitle;  // a return cheque's titles; empty otherwise
    QString issueTitle;
    std::vector<CartLineView> returnLines;
    std::vector<CartLineView> lines;
    QString note;
    QString chequeDiscount;
    QString discountShare;   // the cheque discount's card: the share off in percent
    QString discountAmount;  // and the money it takes off
    QString customer;
    std::optional<CustomerEntity> client;  // the customer's card, while the cheque has one
    bool clientRemovable = false;          // only a sale's customer can be taken off its cheque
    QString currency;
    bool empty = true;
    QString total;
    QString subtotal;  // before discounts; empty when there is none
    QStringList paymentTypes;
    std::vector<grocery_helpers::PaymentTypeIcon> paymentIcons;
    int selectedPayment = 0;
    // The switch ends with the mixed payment: the payment screen with nothing chosen, where the
    // cheque is split over types, debt, QR and loyalty balance.
    bool mixedPayment = false;
    bool canPay = false;
    QString payLabel;  // a return cheque says whether it gives goods in exchange or money back
    // Shown where the cheque's own lines go while it has none: a return cheque invites goods in
    // exchange.
    QString emptyTitle;
    QString emptySubtitle;
    bool operator==(const CartPanelSlice&) const = default;
};
[[nodiscard]] CartPanelSlice cartPanelOf(const GroceryState& state, const QString& currency, const CartScale& scale = {});
// What the cheque charges (line totals less the returned sum).
[[nodiscard]] double chequeAmountToPay(const GroceryChequeEntity& cheque);

// Paints one card of the cart: the product's picture (read once it is first painted), the name,
// the quantity and price, the total and its discount.
class CartLineDelegate : public RecordDelegate<CartLineView> {
public:
    explicit CartLineDelegate(const RecordListModel<CartLineView>& model, QObject* parent = nullptr);
    // The picture's box in a card's row.
    [[nodiscard]] static QRect imageRect(const QRect& row);
    // The scale button's box in a card's row.
    [[nodiscard]] static QRect scaleRect(const QRect& row);
    // A tap on a line's picture, in place of opening the line; none: the line opens.
    std::function<void(const QString& image)> imageTapped;
    // A tap on a line's scale button, in place of opening the line.
    std::function<void(const QString& lineId)> scaleTapped;
    // Whether the tap at `index` just went to its picture (the view still reports a click of the
    // line); answered once.
    [[nodiscard]] bool tookTap(const QModelIndex& index);
    [[nodiscard]] const DrawnPictures& pictures() const { return *_pictures; }

protected:
    void paintRecord(QPainter* painter, const QStyleOptionViewItem& option, const CartLineView& line) const override;
    [[nodiscard]] QSize recordSize(const QStyleOptionViewItem& option, const CartLineView&) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    DrawnPictures* _pictures;
    QPixmap _placeholder;  // a line without a picture
    QPersistentModelIndex _pictureTap;
};

// The right half of the quick sale: the active cheque with its tabs, lines, summary and payment.
class CartPanel : public Section<CartPanelSlice> {
public:
    struct Actions {
        std::function<void(int)> showSection;  // left-panel page
        std::function<void()> clearCheque;
        std::function<void()> newCheque;
        std::function<void(int)> switchCheque;
        std::function<void(const QString& lineId)> lineTapped;
        std::function<void(const QString& lineId)> returnLineTapped;
        std::function<void(int)> paymentTypeChosen;
        std::function<void()> pay;
        std::function<void()> payMixed;
        std::function<void()> removeNote;
        std::function<void()> removeDiscount;
        std::function<void()> removeCustomer;
        // A line's picture tapped: its address.
        std::function<void(const QString&)> imageTapped;
        // A line's scale button pressed: the line and whether it is being returned.
        std::function<void(const QString& lineId, bool returned)> scaleTapped;
    };
    explicit CartPanel(Actions actions, QWidget* parent = nullptr);

    [[nodiscard]] const RecordListModel<CartLineView>& lines() const { return *_lines; }
    [[nodiscard]] QListView* lineList() const { return _lineList; }
    [[nodiscard]] QListView* returnList() const { return _returnList; }
    [[nodiscard]] CartLineDelegate* lineDelegate() const { return _lineDelegate; }
    [[nodiscard]] CartLineDelegate* returnDelegate() const { return _returnDelegate; }
    [[nodiscard]] CustomButton* payButton() const { return _pay; }
    [[nodiscard]] CustomButton* clearButton() const { return _clear; }
    [[nodiscard]] QList<CustomButton*> tabButtons() const { return _tabButtons; }
    [[nodiscard]] QList<QWidget*> paymentButtons() const { return _paymentButtons; }
    // The switch's mixed-payment option; none while the switch is not shown.
    [[nodiscard]] QWidget* mixedPaymentButton() const { return _mixed; }
    [[nodiscard]] QLabel* totalLabel() const { return _total; }

protected:
    void render(const CartPanelSlice& slice) override;

private:
    void renderTabs(const CartPanelSlice& slice);
    void renderSummary(const CartPanelSlice& slice);
    void renderPayments(const CartPanelSlice& slice);
    QWidget* buildHeader();
    Actions _a;
    layout::NamedStack* _views;
    QLabel* _title;
    CustomButton* _clear;
    QWidget* _tabsRow;
    QBoxLayout* _tabs = nullptr;
    QList<CustomButton*> _tabButtons;
    QLabel* _returnTitle;
    QLabel* _issueTitle;
    RecordListModel<CartLineView>* _returnLines;
    QListView* _returnList;
    RecordListModel<CartLineView>* _lines;
    QListView* _lineList;
    CartLineDelegate* _lineDelegate = nullptr;
    CartLineDelegate* _returnDelegate = nullptr;
    QWidget* _emptyText;  // the empty cheque's title and subtitle
    QLabel* _emptyTitle;
    QLabel* _emptySubtitle;
    QBoxLayout* _summary = nullptr;
    QLabel* _total;
    QLabel* _subtotal;
    QBoxLayout* _payments = nullptr;
    QList<QWidget*> _paymentButtons;
    QWidget* _mixed = nullptr;
    CustomButton* _pay;
};

}  // namespace marvo
