#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>
#include <vector>

#include "core/constants/catalog_sync_status.h"

namespace marvo {

// What the main window hands to a sale page ("/newSale", "/grocerySale") when it opens one.
struct NewSalePageArgument {
    bool financeEnabled = false;
    bool shopHasWebKassa = false;  // the page is blocked: the shop sells through WebKassa
    bool getUserFromApi = false;   // reload the cashier from the server (shop changed, shift reconnected)
    bool isGrocerySale = false;
    bool operator==(const NewSalePageArgument&) const = default;
};

// What the main window hands to the sales history ("/allSales").
struct AllSalesPageArgument {
    QString userShopId;
    std::optional<int> tab;  // the tab the page opens on; none: the first
    std::optional<QString> search;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    bool operator==(const AllSalesPageArgument&) const = default;
};

// What opens the catalogue ("/catalog") on a delivery state: the products of any of the listed
// states; an empty list (and no argument at all) shows every product. The list is read-only.
class CatalogPageArgument {
public:
    CatalogPageArgument() = default;
    explicit CatalogPageArgument(std::vector<CatalogSyncStatus> syncStatuses) : _syncStatuses(std::move(syncStatuses)) {}
    [[nodiscard]] const std::vector<CatalogSyncStatus>& syncStatuses() const { return _syncStatuses; }
    bool operator==(const CatalogPageArgument&) const = default;

private:
    std::vector<CatalogSyncStatus> _syncStatuses;
};

// "NewSalePageArgument(financeEnabled: true, shopHasWebKassa: false, ...)"
[[nodiscard]] QString toString(const NewSalePageArgument& argument);
// "AllSalesPageArgument(userShopId: s-1, tab: null, search: null, startDate: null, endDate: null)"
[[nodiscard]] QString toString(const AllSalesPageArgument& argument);
// "CatalogPageArgument(syncStatuses: [CatalogSyncStatus.notSynced, CatalogSyncStatus.syncError])"
[[nodiscard]] QString toString(const CatalogPageArgument& argument);
[[nodiscard]] std::size_t qHash(const NewSalePageArgument& argument, std::size_t seed = 0);
[[nodiscard]] std::size_t qHash(const CatalogPageArgument& argument, std::size_t seed = 0);
[[nodiscard]] std::size_t qHash(const AllSalesPageArgument& argument, std::size_t seed = 0);

}  // namespace marvo

Q_DECLARE_METATYPE(marvo::NewSalePageArgument)
Q_DECLARE_METATYPE(marvo::AllSalesPageArgument)
Q_DECLARE_METATYPE(marvo::CatalogPageArgument)
