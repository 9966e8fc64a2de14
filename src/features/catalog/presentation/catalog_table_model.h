#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "features/catalog/domain/catalog_columns.h"
#include "features/catalog/domain/catalog_entities.h"

namespace marvo {

// The page of products on screen (never the whole catalogue: the controller reads one page), in
// the columns the user chose.
class CatalogTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CatalogTableModel(QObject* parent = nullptr);
    void setProducts(const std::vector<CatalogProductEntity>& products);
    void setColumns(const std::vector<CatalogColumn>& columns);
    void setCurrency(const CatalogCurrency& currency);
    // The shops whose names title the per-shop columns.
    void setShops(const std::vector<CatalogShop>& shops);
    [[nodiscard]] const CatalogProductEntity& at(int row) const { return _products.at(std::size_t(row)); }
    [[nodiscard]] const std::vector<CatalogColumn>& columns() const { return _columns; }
    // The shown text of a cell.
    // A per-shop column's text is four lines: stock, supply, retail and wholesale price (the supply
    // price " - " without `supplyPrices`).
    [[nodiscard]] static QString textOf(const CatalogProductEntity& product, const CatalogColumn& column,
                                        const CatalogCurrency& currency = {}, bool supplyPrices = true);
    // A column's title: its name, or for a per-shop column the shop's name (with the supply
    // currency's code in the supply currency).
    [[nodiscard]] static QString titleOf(const CatalogColumn& column, const std::vector<CatalogShop>& shops,
                                         const CatalogCurrency& currency);
    // An amount as the catalogue shows it: the number, a blank and the currency's code.
    [[nodiscard]] static QString amountIn(double value, const QString& code);
    void setSupplyPrices(bool shown);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<CatalogProductEntity> _products;
    std::vector<CatalogColumn> _columns;
    CatalogCurrency _currency;
    std::vector<CatalogShop> _shops;
    bool _supplyPrices = true;
};

}  // namespace marvo
