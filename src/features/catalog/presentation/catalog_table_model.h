#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "features/catalog/domain/catalog_entities.h"

namespace marvo {

// The columns of the product grid, in order, with the sort each header asks for.
struct CatalogGridColumn {
    const char* headerKey;
    CatalogSortColumn sort;
};
[[nodiscard]] const std::vector<CatalogGridColumn>& catalogGridColumns();

// The page of products on screen (never the whole catalogue: the controller reads one page).
class CatalogTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CatalogTableModel(QObject* parent = nullptr);
    void setProducts(const std::vector<CatalogProductEntity>& products);
    [[nodiscard]] const CatalogProductEntity& at(int row) const { return _products.at(std::size_t(row)); }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<CatalogProductEntity> _products;
};

}  // namespace marvo
