#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QImage>
#include <QSet>

#include <vector>

#include "core/presentation/task_scope.h"
#include "features/catalog/domain/catalog_cells.h"
#include "features/catalog/domain/catalog_columns.h"
#include "features/catalog/domain/catalog_entities.h"
#include "shared/domain/outbound_status.h"

namespace marvo {

// What the grid's cells depend on besides the product: the currencies, whose stock and prices add
// up, and whether supply prices may be shown.
struct CatalogGridContext {
    CatalogCurrency currency;
    CatalogCounting counting;
    bool supplyPrices = true;
    bool operator==(const CatalogGridContext&) const = default;
};

// The page of products on screen (never the whole catalogue: the controller reads one page), in
// the columns the user chose. The pictures of the page are fetched through the image cache and
// shown as they come.
class CatalogTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // The picture's address (the photo column) and the number of further barcodes (the barcode
    // column).
    static constexpr int imageUrlRole = Qt::UserRole + 1;
    static constexpr int additionalBarcodesRole = Qt::UserRole + 2;

    explicit CatalogTableModel(QObject* parent = nullptr);
    void setProducts(const std::vector<CatalogProductEntity>& products);
    void setColumns(const std::vector<CatalogColumn>& columns);
    void setContext(const CatalogGridContext& context);
    // The shops whose names title the per-shop columns.
    void setShops(const std::vector<CatalogShop>& shops);
    // The outbound queue's picture: the name cell marks a card made here with its delivery state.
    void setStatuses(const OutboundStatusSnapshot& statuses);
    [[nodiscard]] const CatalogProductEntity& at(int row) const { return _products.at(std::size_t(row)); }
    [[nodiscard]] const std::vector<CatalogColumn>& columns() const { return _columns; }
    [[nodiscard]] const CatalogGridContext& context() const { return _context; }
    // The column of `type` (the first of a per-shop type); -1 when it is not shown.
    [[nodiscard]] int columnOf(CatalogColumnType type) const;
    // The shown text of a cell.
    // A per-shop column's text is four lines: stock, supply, retail and wholesale price (the supply
    // price " - " without supply prices).
    [[nodiscard]] static QString textOf(const CatalogProductEntity& product, const CatalogColumn& column,
                                        const CatalogGridContext& context = {});
    // A column's title: its name, or for a per-shop column the shop's name (with the supply
    // currency's code in the supply currency).
    [[nodiscard]] static QString titleOf(const CatalogColumn& column, const std::vector<CatalogShop>& shops,
                                         const CatalogCurrency& currency);
    // An amount as the catalogue shows it: the number, a blank and the currency's code.
    [[nodiscard]] static QString amountIn(double value, const QString& code);
    // The delivery state a card's name is marked with (not queued: none).
    [[nodiscard]] OutboundEntityStatus statusOf(const CatalogProductEntity& product) const;
    // The picture fetched for `url` (null while it loads or when it cannot be had).
    [[nodiscard]] QImage imageOf(const QString& url) const { return _images.value(url); }
    [[nodiscard]] bool hasImageSettled(const QString& url) const { return _images.contains(url); }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    // A picture of the page came in (or turned out not to be had).
    void imageSettled(const QString& url);

private:
    void fetchImages();
    QCoro::Task<> fetch(QString url);
    [[nodiscard]] QVariant decorationOf(const CatalogProductEntity& product, const CatalogColumn& column) const;
    [[nodiscard]] const QString& cachedText(int row, int column) const;

    std::vector<CatalogProductEntity> _products;
    std::vector<CatalogColumn> _columns;
    CatalogGridContext _context;
    std::vector<CatalogShop> _shops;
    mutable std::vector<std::optional<QString>> _texts;  // row by row, made as first shown
    OutboundStatusSnapshot _statuses;
    QHash<QString, QImage> _images;  // by address, once fetched (null: none to be had)
    QSet<QString> _fetching;
    TaskScope _tasks;  // the fetches end with the model
};

}  // namespace marvo
