#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "shared/domain/sale_product_entity.h"

namespace marvo {

class CustomButton;

// Picks one of the products that share a scanned code, from the keyboard first: the first row is
// chosen when it opens, Up and Down move the choice, Enter takes it, Escape closes without one.
// A tap on a row takes that row. Each row shows the product's name and the price it sells at
// (the wholesale price when wholesale prices are on and it has one).
class SameBarcodeChooser : public QWidget {
    Q_OBJECT
public:
    SameBarcodeChooser(std::vector<SaleProductEntity> products, bool wholesale,
                       std::shared_ptr<std::optional<SaleProductEntity>> result, QWidget* parent = nullptr);

    [[nodiscard]] int chosenRow() const { return _chosen; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void choose(int row);
    void take(int row);

    std::vector<SaleProductEntity> _products;
    std::shared_ptr<std::optional<SaleProductEntity>> _result;
    std::vector<CustomButton*> _rows;
    QWidget* _list = nullptr;
    int _chosen = 0;
};

// The chooser over `over`; the product taken, or none when it was closed.
QCoro::Task<std::optional<SaleProductEntity>> chooseSameBarcodeProduct(QWidget* over, std::vector<SaleProductEntity> products,
                                                                   bool wholesale);

}  // namespace marvo
