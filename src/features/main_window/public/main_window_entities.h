#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

#include "shared/data/user_permissions_snapshot_entity_mapper.h"

namespace marvo {

// The pages of the main window; the route of a page is "/" + its name.
enum class AppPagesEnum {
    dashboardPage,
    catalog,
    productImport,
    newSale,
    grocerySale,
    allSales,
    clientsDebt,
    profileSettings,
    equipmentSettings,
    applications,
};
[[nodiscard]] QString nameOf(AppPagesEnum page);
[[nodiscard]] QString routeOf(AppPagesEnum page);
[[nodiscard]] std::optional<AppPagesEnum> pageOfRoute(const QString& route);
[[nodiscard]] const std::vector<AppPagesEnum>& allPages();

// The company as the main window shows it (the sale keeps its own CompanyEntity).
struct MainCompanyEntity {
    std::optional<QString> inn;
    std::optional<QString> name;
    bool financesEnabled = false;
    bool operator==(const MainCompanyEntity&) const = default;
};

// The company's exchange rate as the screens read it; the empty rate has all three absent.
struct CurrencyRatesEntity {
    std::optional<double> rate;
    std::optional<QString> sourceCurrency;
    std::optional<QString> targetCurrency;
    bool operator==(const CurrencyRatesEntity&) const = default;
};

// The company's currencies: retail prices (code and decimal places), supply prices, the first rate.
struct CompanyCurrenciesEntity {
    std::optional<QString> retailCurrency;
    std::optional<qint64> retailPrecision;
    std::optional<QString> supplyCurrency;
    CurrencyRatesEntity currencyRates;
    bool operator==(const CompanyCurrenciesEntity&) const = default;
};

// Whether the current shop sells through WebKassa (its first cashbox says so).
struct ShopIntegrations {
    bool webKassa = false;
    bool operator==(const ShopIntegrations&) const = default;
};

// One sub-entry of the side menu: a page. Titles are message keys, translated when drawn.
struct SubMenuItem {
    QString titleKey;
    AppPagesEnum page;
    bool operator==(const SubMenuItem&) const = default;
};
// One entry of the side menu: an icon and a group of pages.
struct MenuItem {
    QString icon;
    QString titleKey;
    std::vector<SubMenuItem> subItems;
    bool operator==(const MenuItem&) const = default;
};

// A slug counts as granted when the map holds it and that permission is active.
[[nodiscard]] bool isGranted(const PermissionsBySlug& permissions, const QString& slug);
// The side menu the user's permissions allow, in menu order.
[[nodiscard]] std::vector<MenuItem> buildMenus(const PermissionsBySlug& permissions);

// What a piece of unsent work is, as the cashier made it: a sale (with its changes, deletion and
// fiscal log), a customer card, a product card or a goods receipt.
enum class UnsentWorkKind { sales, customers, products, goodsReceipts };

// The unsent outbound work a logout would lose.
struct UnsentWorkSummary {
    int count = 0;               // unresolved operations (and a legacy backlog, when counted)
    bool countKnown = true;      // false when the backlog could not be counted
    bool needsUser = false;      // some operation failed for good and needs the user
    // The count by kind, where the kind is known (a legacy backlog is in the count alone).
    std::map<UnsentWorkKind, int> byKind;
    // Repayments of the signed-in company whose answer was lost and that the server has not
    // settled yet. A logout keeps them; the warning names them all the same.
    int repaymentsInDoubt = 0;
    // Sales not finished on this computer, none of them queued for the server, which the logout
    // deletes with the local data: the quick sale's open cheques that hold lines, and the drafts
    // and postponed sales.
    int openCheques = 0;
    int drafts = 0;
    // Work queued for the server (or a backlog that could not be counted) that the logout's wipe
    // discards: only this asks for the confirmation that unsent data will be lost.
    [[nodiscard]] bool losesUnsentWork() const { return count != 0 || !countKnown; }
    [[nodiscard]] bool blocksLogout() const {
        return count != 0 || !countKnown || repaymentsInDoubt != 0 || openCheques != 0 || drafts != 0;
    }
    bool operator==(const UnsentWorkSummary&) const = default;
};

// Figures of the sync progress control.
struct SyncFigures {
    qint64 offlineOrders = 0;
    qint64 successOrders = 0;
    qint64 apiProductsCount = 0;
    qint64 dbProductsCount = 0;
    qint64 settingsCount = 0;
    bool operator==(const SyncFigures&) const = default;
};
struct SyncFractions {
    double orders = 0, products = 0, customers = 1, settings = 0, overall = 0;
};
[[nodiscard]] SyncFractions syncFractions(const SyncFigures& figures);
// A fraction as a whole percentage, truncated ("95", "106").
[[nodiscard]] int percentOf(double fraction);

// The version text as shown: "2.5.0-build.12" -> "2.5.0+12".
[[nodiscard]] QString displayVersion(const QString& version);

}  // namespace marvo
