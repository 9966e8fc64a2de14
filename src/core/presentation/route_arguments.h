#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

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

// "NewSalePageArgument(financeEnabled: true, shopHasWebKassa: false, ...)"
[[nodiscard]] QString toString(const NewSalePageArgument& argument);
// "AllSalesPageArgument(userShopId: s-1, tab: null, search: null, startDate: null, endDate: null)"
[[nodiscard]] QString toString(const AllSalesPageArgument& argument);
[[nodiscard]] std::size_t qHash(const NewSalePageArgument& argument, std::size_t seed = 0);
[[nodiscard]] std::size_t qHash(const AllSalesPageArgument& argument, std::size_t seed = 0);

}  // namespace marvo

Q_DECLARE_METATYPE(marvo::NewSalePageArgument)
Q_DECLARE_METATYPE(marvo::AllSalesPageArgument)
