#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "features/product_card/domain/entities/product_card_entities.h"

class QBoxLayout;

namespace marvo {
class CustomTextField;
}

namespace marvo::product_card {

class CardNumberField;

// One column of the stock table, shop by shop (texts as typed).
using StockColumn = std::vector<QString>;
// Whether some shop of the column holds a text (trimmed) other than `value`.
[[nodiscard]] bool differsSomewhere(const StockColumn& column, const QString& value);

// The stock of the new card in every shop of the company: the quantity and the level under which
// it counts as running low. A cell that holds a value other shops lack offers, while it has the
// focus, to put that value into every shop of its column.
class ShopStockTable : public QWidget {
public:
    explicit ShopStockTable(QWidget* parent = nullptr);

    void setShops(std::vector<ShopItemEntity> shops);
    void setUnit(const QString& shortName);
    // The shops' stock as typed (the language's decimal separator); an empty cell is 0.
    [[nodiscard]] std::vector<ShopStockEntity> stocks() const;
    // The same, as each cell reads (a cell may read as no number).
    [[nodiscard]] std::vector<ShopStockReading> readings() const;

    enum class Column { quantity, minimum };
    [[nodiscard]] CustomTextField* cell(const QString& shopId, Column column) const;
    [[nodiscard]] CardNumberField* input(const QString& shopId, Column column) const;
    // The apply-to-all button, shown under (or, in the last row, over) the cell in focus.
    [[nodiscard]] QWidget* applyButton() const { return _apply; }
    void applyToAll(Column column, const QString& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncButton();
    [[nodiscard]] StockColumn columnOf(Column column) const;

    struct Row {
        QString shopId;
        CardNumberField* quantity = nullptr;
        CardNumberField* minimum = nullptr;
        [[nodiscard]] CustomTextField* cell(Column column) const;
    };
    std::vector<ShopItemEntity> _shops;
    std::vector<Row> _rows;
    QBoxLayout* _body = nullptr;
    QWidget* _apply = nullptr;
    CustomTextField* _focused = nullptr;
};

}  // namespace marvo::product_card
