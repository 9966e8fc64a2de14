#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "features/catalog/data/catalog_products_db_client.h"
#include "features/catalog/domain/catalog_repository.h"

namespace marvo {

class MarvoSqliteDatabase;
class OutboundStatusSnapshots;
class ProductSearchDao;
class ShopDao;

// The catalogue product as a row shows it, from the store's snapshot.
[[nodiscard]] CatalogProductEntity toCatalogProduct(const ProductSnapshot& snapshot);

// The price a label scale shows for a weighed product: the retail price of the till's shop, else of
// the product's first shop price, else (no shop prices at all) the product's own; 0 when the chosen
// one has none.
[[nodiscard]] double scaleRetailPriceOf(const ProductSnapshot& snapshot, const std::optional<QString>& currentShopId);
[[nodiscard]] ScalableProductEntity toScalableProduct(const ProductSnapshot& snapshot,
                                                      const std::optional<QString>& currentShopId);

// The products of the asked delivery states in `statuses`' current picture; none when nothing is
// asked or the session has no outbound queue.
[[nodiscard]] std::optional<CatalogSyncSelection> syncSelectionOf(const std::vector<CatalogSyncStatus>& asked,
                                                                  const OutboundStatusSnapshots* statuses);

class CatalogRepositoryImpl final : public CatalogRepository {
public:
    // `currentShopId` reads the till's shop each time (absent or empty: none); `currencyCodes` the
    // retail and supply currency codes the settings keep ("UZS" and "USD" without it); `userId`
    // the signed-in user's id (none without it).
    CatalogRepositoryImpl(MarvoSqliteDatabase& db, ProductSearchDao& search, ShopDao& shops,
                          std::function<std::optional<QString>()> currentShopId,
                          const OutboundStatusSnapshots* statuses = nullptr,
                          std::function<std::pair<QString, QString>()> currencyCodes = {},
                          std::function<QString()> userId = {});

    QCoro::Task<CatalogPageResult> getProducts(CatalogSearchFilter filter) override;
    QCoro::Task<CatalogStatistics> getStatistics(CatalogSearchFilter filter) override;
    // The list of the matches' rows first (8 bytes a product), then each part read on the
    // database's second connection when it has one, so an export never holds up the till.
    QCoro::Task<CatalogExportReader> readForExport(CatalogSearchFilter filter, std::size_t part) override;
    QCoro::Task<std::optional<CatalogProductDetails>> getDetails(QString productId) override;
    QCoro::Task<std::optional<CatalogTableSettingsEntity>> getTableSettings(QString companyId, QString shopId) override;
    QCoro::Task<> saveTableSettings(CatalogTableSettingsEntity settings, QString companyId, QString shopId) override;
    QCoro::Task<CatalogFilterChoices> getFilterChoices() override;
    QCoro::Task<CatalogCurrency> getCurrency() override;
    [[nodiscard]] Stream<bool> watchProducts() override;
    [[nodiscard]] Stream<PermissionsBySlug> watchPermissions() override;
    [[nodiscard]] Stream<std::vector<QString>> watchUserShops() override;
    QCoro::Task<std::vector<ScalableProductEntity>> getScalableProducts() override;
    QCoro::Task<bool> isScalesInstalled() override;
    [[nodiscard]] Stream<bool> watchScalesIntegration() override;

private:
    [[nodiscard]] std::optional<QString> currentShop() const;
    QCoro::Task<CatalogDbRequest> requestOf(CatalogSearchFilter filter);
    MarvoSqliteDatabase& _db;
    CatalogProductsDbClient _client;
    ProductSearchDao& _search;
    ShopDao& _shops;
    std::function<std::optional<QString>()> _currentShopId;
    const OutboundStatusSnapshots* _statuses;
    std::function<std::pair<QString, QString>()> _currencyCodes;  // retail, supply
    std::function<QString()> _userId;
};

}  // namespace marvo
