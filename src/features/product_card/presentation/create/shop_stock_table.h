#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "core/utils/input_formatter/text_input_formatter.h"
#include "features/product_card/domain/entities/product_card_entities.h"

class QBoxLayout;

namespace marvo {
class CustomTextField;
}

namespace marvo::product_card {

// A stock amount as typed: digits and one decimal point, a comma standing for the point. An edit
// that brings anything else (a letter, a sign, a second point) is refused whole.
[[nodiscard]] std::shared_ptr<TextInputFormatter> stockAmountFormatter();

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
    // The shops' stock as typed; a comma is the decimal point, an empty cell is 0.
    [[nodiscard]] std::vector<ShopStockEntity> stocks() const;

    enum class Column { quantity, minimum };
    [[nodiscard]] CustomTextField* cell(const QString& shopId, Column column) const;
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
        CustomTextField* quantity = nullptr;
        CustomTextField* minimum = nullptr;
    };
    std::vector<ShopItemEntity> _shops;
    std::vector<Row> _rows;
    QBoxLayout* _body = nullptr;
    QWidget* _apply = nullptr;
    CustomTextField* _focused = nullptr;
};

}  // namespace marvo::product_card
