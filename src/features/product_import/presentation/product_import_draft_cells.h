#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/utils/extensions/parse_extensions.h"
#include "shared/domain/shop_entity.h"

class QLabel;

namespace marvo {

class CustomButton;
class FormattedLineEdit;
class SearchOption;

// The look of an editable cell: filled for a product being received, a dashed frame for one that
// is offered (no receiving line yet), flat inside the quantity stepper and for a markup that
// cannot be edited.
enum class ProductImportCellSkin { flat, filled, offered };

// Paints a cell's skin behind its content.
class ProductImportCellFrame : public QWidget {
public:
    explicit ProductImportCellFrame(QWidget* parent = nullptr) : QWidget(parent) {}
    void setSkin(ProductImportCellSkin skin);
    [[nodiscard]] ProductImportCellSkin skin() const { return _skin; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProductImportCellSkin _skin = ProductImportCellSkin::flat;
};

// The blue "APPLY_TO_ALL" box a focused editor shows just below itself. It acts when the pointer
// goes down, before the editor loses the focus, and never takes the focus itself.
class ProductImportApplyToAllButton : public QWidget {
public:
    explicit ProductImportApplyToAllButton(std::function<void()> onPress, QWidget* parent = nullptr);
    // Shows the box under `anchor` (in the anchor's window) or hides it.
    void showUnder(QWidget* anchor, bool shown);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> _onPress;
};

// A number editor of one table cell: commits on focus loss or Enter (an unchanged value sends
// nothing, a blank text sends nothing-as-value, an unreadable text puts the last value back) and,
// while focused with a usable number, offers apply-to-all.
class ProductImportNumberCell : public ProductImportCellFrame {
public:
    struct Params {
        std::optional<double> value;
        ProductImportCellSkin skin = ProductImportCellSkin::offered;
        bool readOnly = false;
        std::function<void(std::optional<double>)> onCommit;
        QString hint;
        QString suffix;
        bool money = false;  // money of `suffix`'s currency, else a plain number
        Qt::Alignment align = Qt::AlignLeft;
        int height = 48;
        std::function<void(std::optional<double>)> onApplyToAll;  // none: not offered
    };
    explicit ProductImportNumberCell(Params params, QWidget* parent = nullptr);
    ~ProductImportNumberCell() override;
    // New input from the table: a changed value follows into the text unless the user is editing.
    void setInput(Params params);

    [[nodiscard]] FormattedLineEdit* edit() const { return _edit; }
    [[nodiscard]] bool applyToAllShown() const;
    [[nodiscard]] ProductImportApplyToAllButton* applyToAll() const { return _apply; }
    [[nodiscard]] std::optional<double> committed() const { return _committed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] QString textOf(std::optional<double> value) const;
    [[nodiscard]] FieldNumber reading() const;
    [[nodiscard]] std::optional<double> typed() const;
    void commit();
    void applyTyped();
    void syncApplyToAll();

    Params _p;
    std::optional<double> _committed;
    FormattedLineEdit* _edit;
    QLabel* _suffix;
    QPointer<ProductImportApplyToAllButton> _apply;
};

// The quantity of a row: a single "+" while nothing is received, else a stepper around a number
// field. A step to 0 or less reports nothing (the line goes).
class ProductImportQuantityCell : public QWidget {
public:
    ProductImportQuantityCell(std::optional<double> quantity, std::function<void(std::optional<double>)> onChanged,
                              QWidget* parent = nullptr);
    void setInput(std::optional<double> quantity);
    [[nodiscard]] QWidget* plusButton() const { return _plus; }
    [[nodiscard]] QWidget* minusButton() const { return _minus; }
    [[nodiscard]] ProductImportNumberCell* stepper() const { return _number; }

private:
    void showQuantity();
    void step(double by);

    std::optional<double> _quantity;
    std::function<void(std::optional<double>)> _onChanged;
    QWidget* _plus;
    QWidget* _minus;
    QWidget* _add;  // the lone "+"
    QWidget* _stepperBox;
    ProductImportNumberCell* _number;
};

// The supplier of a row: a searchable picker over the suppliers with a remove mark; a choice
// shows at once, before the data comes back.
class ProductImportSupplierCell : public ProductImportCellFrame {
public:
    struct Params {
        std::optional<QString> supplierId;
        std::optional<QString> fallbackName;
        std::vector<SupplierEntity> suppliers;
        ProductImportCellSkin skin = ProductImportCellSkin::offered;
        std::function<void(std::optional<QString>)> onChanged;
        std::function<void(std::optional<QString>)> onApplyToAll;
    };
    explicit ProductImportSupplierCell(Params params, QWidget* parent = nullptr);
    ~ProductImportSupplierCell() override;
    void setInput(Params params);
    [[nodiscard]] SearchOption* picker() const { return _picker; }
    [[nodiscard]] std::optional<QString> current() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void syncApplyToAll();

    Params _p;
    std::optional<std::optional<QString>> _local;  // the user's choice until the data follows
    SearchOption* _picker;
    QPointer<ProductImportApplyToAllButton> _apply;
};

// The name a supplier id stands for: the list's name, else the fallback, else the id.
[[nodiscard]] std::optional<QString> productImportSupplierName(const std::optional<QString>& id,
                                                               const std::optional<QString>& fallback,
                                                               const std::vector<SupplierEntity>& suppliers);

}  // namespace marvo
