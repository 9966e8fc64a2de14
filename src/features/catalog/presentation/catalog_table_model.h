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
    void setColumns(const std::vector<CatalogColumnType>& columns);
    void setCurrency(const CatalogCurrency& currency);
    [[nodiscard]] const CatalogProductEntity& at(int row) const { return _products.at(std::size_t(row)); }
    [[nodiscard]] const std::vector<CatalogColumnType>& columns() const { return _columns; }
    // The shown text of a cell.
    [[nodiscard]] static QString textOf(const CatalogProductEntity& product, CatalogColumnType column,
                                        const CatalogCurrency& currency = {});

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<CatalogProductEntity> _products;
    std::vector<CatalogColumnType> _columns;
    CatalogCurrency _currency;
};

}  // namespace marvo
