#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "shared/domain/order_item_entity.h"

class QLabel;
class QPainter;
class QVBoxLayout;

namespace marvo {

class CustomButton;
class CustomTextField;
class TouchCheckBox;
class WidgetButton;

// The line's discount in whole percent (halves away from zero), 0 when absent.
[[nodiscard]] int lineDiscountPercent(const OrderItemEntity& line);
// The amount a line row shows for `quantity` (sold, remaining, or minus the returned part).
[[nodiscard]] double lineAmountShown(const OrderItemEntity& line, bool isReturned, double quantity);
// The marking codes a row lists: every code in a return; in a sale, the returned row lists the
// codes a return took and the sold row the others.
[[nodiscard]] QStringList markingCodesShown(const OrderItemEntity& line, const QString& orderType, double quantity);

// The small price tag drawn before a line's discount text.
struct IconTagPainter {
    QColor color;
    void paint(QPainter& painter, QSizeF size) const;
};

// One order line on the order, postponed-sale and return pages.
class ProductItem : public QWidget {
public:
    struct Params {
        OrderItemEntity line;
        bool isReturned = false;
        bool isSelected = false;
        std::function<void(bool)> onSelected;  // no selection box without it
        std::function<void()> onTap;
        bool selectionEnabled = true;
        QString orderType;
        double quantity = 0;
        QString currency = QStringLiteral("UZS");
    };
    explicit ProductItem(Params params, QWidget* parent = nullptr);
    [[nodiscard]] QWidget* markingCodesButton() const { return _codesButton; }

private:
    TouchCheckBox* selectionBox();
    WidgetButton* markingCodesButton(const QString& productName, const QStringList& codes);

    Params _p;
    QWidget* _codesButton = nullptr;
};

// The paged list of one line's marking codes.
class MarkingCodesDialog : public QWidget {
public:
    MarkingCodesDialog(QString productName, QStringList codes, QWidget* parent = nullptr);
    void choosePage(int page);
    void choosePageSize(int size);
    [[nodiscard]] int page() const { return _page; }
    [[nodiscard]] int pageSize() const { return _pageSize; }
    [[nodiscard]] int pageCount() const;
    [[nodiscard]] const QStringList& shownCodes() const { return _shown; }

private:
    void refresh();
    QStringList _codes;
    int _page = 1;
    int _pageSize = 10;
    QStringList _shown;
    QVBoxLayout* _list;
    QWidget* _bar;
};

// The gift-card entry of the payment screen: a code field and an add button.
class AddGiftCard : public QWidget {
public:
    AddGiftCard(bool isLoading, std::function<void(const QString&)> onAdd, QWidget* parent = nullptr);
    void setLoading(bool isLoading);
    [[nodiscard]] CustomTextField* field() const { return _field; }
    [[nodiscard]] CustomButton* addButton() const { return _add; }

private:
    void submit();
    void refreshButton();
    bool _loading;
    std::function<void(const QString&)> _onAdd;
    QString _code;
    CustomTextField* _field;
    CustomButton* _add;
};

}  // namespace marvo
