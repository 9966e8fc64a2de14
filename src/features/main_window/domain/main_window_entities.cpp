/*
 * Keeps one table that ties a page to its name and route, and derives the window's menu, sync
 * shares and version text from plain input. The name, route and page list lookups read that same
 * table, so they agree with each other. The other functions answer from their arguments alone.
 */
#include "features/main_window/public/main_window_entities.h"

#include <QRegularExpression>
#include <QUrl>

#include <array>
#include <cmath>

namespace marvo {
namespace {

struct PageName {
    AppPagesEnum page;
    const char* name;
};
// The order here is the order allPages answers. A page left out would have an empty name, so its
// route would be a bare "/" that pageOfRoute does not recognise.
constexpr std::array<PageName, 10> pageNames{{
    {AppPagesEnum::dashboardPage, "dashboardPage"},
    {AppPagesEnum::catalog, "catalog"},
    {AppPagesEnum::productImport, "productImport"},
    {AppPagesEnum::newSale, "newSale"},
    {AppPagesEnum::grocerySale, "grocerySale"},
    {AppPagesEnum::allSales, "allSales"},
    {AppPagesEnum::clientsDebt, "clientsDebt"},
    {AppPagesEnum::profileSettings, "profileSettings"},
    {AppPagesEnum::equipmentSettings, "equipmentSettings"},
    {AppPagesEnum::applications, "applications"},
}};

}  // namespace

QString nameOf(AppPagesEnum page) {
    for (const auto& p : pageNames)
        if (p.page == page) return QString::fromLatin1(p.name);
    return {};
}

QString routeOf(AppPagesEnum page) { return QLatin1Char('/') + nameOf(page); }

// Matches the whole route exactly, case included: "/catalog" gives the catalog page, while
// "catalog" and "/catalog/" give none.
std::optional<AppPagesEnum> pageOfRoute(const QString& route) {
    for (const auto& p : pageNames)
        if (route == QLatin1Char('/') + QLatin1String(p.name)) return p.page;
    return std::nullopt;
}

const std::vector<AppPagesEnum>& allPages() {
    static const std::vector<AppPagesEnum> pages = [] {
        std::vector<AppPagesEnum> out;
        for (const auto& p : pageNames) out.push_back(p.page);
        return out;
    }();
    return pages;
}

// A slug that is present but inactive counts as not granted, the same as a missing one.
bool isGranted(const PermissionsBySlug& permissions, const QString& slug) {
    const auto it = permissions.find(slug);
    return it != permissions.end() && it->second.isActive;
}

std::vector<MenuItem> buildMenus(const PermissionsBySlug& permissions) {
    const auto granted = [&](const char* slug) { return isGranted(permissions, QString::fromLatin1(slug)); };
    std::vector<MenuItem> menus;
    if (granted("catalog-operations")) {
        menus.push_back({QStringLiteral("cart"), QStringLiteral("MENU_PRODUCTS"),
                         {{QStringLiteral("MENU_CATALOG"), AppPagesEnum::catalog},
                          {QStringLiteral("MENU_PRODUCT_IMPORT"), AppPagesEnum::productImport}}});
    }
    MenuItem sales{QStringLiteral("scan"), QStringLiteral("MENU_SALES"), {}};
    if (granted("order-new")) {
        sales.subItems.push_back({QStringLiteral("MENU_NEW_SALE"), AppPagesEnum::newSale});
        sales.subItems.push_back({QStringLiteral("MENU_QUICK_SALE"), AppPagesEnum::grocerySale});
    }
    static const char* const allSalesSlugs[] = {"all-sales", "report-print", "order-delete", "order-date",
                                                "orders-other-shops", "order-client", "order-seller", "payment-type",
                                                "orders"};
    bool anySales = false;
    for (const char* slug : allSalesSlugs) anySales = anySales || granted(slug);
    if (anySales) sales.subItems.push_back({QStringLiteral("MENU_ALL_SALES"), AppPagesEnum::allSales});
    // Added even when no sales permission is granted; the entry then has no sub-items.
    menus.push_back(std::move(sales));
    menus.push_back({QStringLiteral("client"), QStringLiteral("MENU_CLIENTS"),
                     {{QStringLiteral("MENU_CLIENT_DEBTS"), AppPagesEnum::clientsDebt}}});
    menus.push_back({QStringLiteral("setting"), QStringLiteral("SETTINGS"),
                     {{QStringLiteral("PROFILE"), AppPagesEnum::profileSettings},
                      {QStringLiteral("EQUIPMENT"), AppPagesEnum::equipmentSettings},
                      {QStringLiteral("MENU_APPLICATIONS"), AppPagesEnum::applications}}});
    return menus;
}

// With no offline orders their share is full; with an API product count of 0 the product share is
// empty. 3 of 4 orders, 50 of 100 products and a settings count of 10 give (0.75 + 0.5 + 1 + 1) /
// 4 = 0.8125. Orders and settings are not capped, so the overall share can pass 1.
SyncFractions syncFractions(const SyncFigures& f) {
    SyncFractions out;
    out.orders = f.offlineOrders == 0 ? 1.0 : double(f.successOrders) / double(f.offlineOrders);
    out.products = f.apiProductsCount == 0 ? 0.0 : std::min(1.0, double(f.dbProductsCount) / double(f.apiProductsCount));
    out.customers = 1.0;
    out.settings = double(f.settingsCount) / 10.0;
    out.overall = (out.orders + out.products + out.customers + out.settings) / 4.0;
    return out;
}

// Cuts instead of rounding, so 0.999 gives 99 and not 100. The small addend rescues values like
// 0.29, whose product is 28.999999999999996 and would give 28.
int percentOf(double fraction) { return static_cast<int>(std::trunc(fraction * 100.0 + 1e-9)); }

QString displayVersion(const QString& version) {
    // "1.4.0-build.12" becomes "1.4.0+12". A build number of 0 or with a leading zero does not
    // match, and the text stays as it is.
    static const QRegularExpression build(QStringLiteral("-build\\.([1-9][0-9]*)$"));
    QString out = version;
    const auto match = build.match(version);
    if (match.hasMatch()) out = version.left(match.capturedStart()) + QLatin1Char('+') + match.captured(1);
    return out;
}

}  // namespace marvo
