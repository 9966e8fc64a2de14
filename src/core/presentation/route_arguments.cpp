/*
 * Turns page arguments into readable text and into hash values. The text side writes absent
 * optionals as null; the hash side threads one seed through the members, so each step builds on
 * the one before. Equal arguments must hash alike, so a hash may draw only on what operator==
 * compares.
 */
#include "core/presentation/route_arguments.h"

#include <QHashFunctions>
#include <QStringList>

namespace marvo {
namespace {

QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

template <typename T>
QString text(const std::optional<T>& value) {
    if (!value) return QStringLiteral("null");
    if constexpr (std::is_same_v<T, QDateTime>) {
        return value->toString(Qt::ISODateWithMs);
    } else if constexpr (std::is_same_v<T, QString>) {
        return *value;
    } else {
        return QString::number(*value);
    }
}

template <typename T>
std::size_t hashOf(const std::optional<T>& value, std::size_t seed) {
    // An absent value leaves no trace in the seed, so the caller has to hash has_value() itself.
    if (!value) return seed;
    if constexpr (std::is_same_v<T, QDateTime>) {
        // QDateTime equality compares instants: 12:00 UTC equals 14:00 at UTC+2, and both give the
        // same epoch milliseconds.
        return qHashMulti(seed, value->toMSecsSinceEpoch());
    } else {
        return qHashMulti(seed, *value);
    }
}

}  // namespace

QString toString(const NewSalePageArgument& a) {
    return QStringLiteral("NewSalePageArgument(financeEnabled: ") + text(a.financeEnabled) +
           QStringLiteral(", shopHasWebKassa: ") + text(a.shopHasWebKassa) + QStringLiteral(", getUserFromApi: ") +
           text(a.getUserFromApi) + QStringLiteral(", isGrocerySale: ") + text(a.isGrocerySale) + u')';
}

QString toString(const AllSalesPageArgument& a) {
    return QStringLiteral("AllSalesPageArgument(userShopId: ") + a.userShopId + QStringLiteral(", tab: ") + text(a.tab) +
           QStringLiteral(", search: ") + text(a.search) + QStringLiteral(", startDate: ") + text(a.startDate) +
           QStringLiteral(", endDate: ") + text(a.endDate) + u')';
}

QString toString(const CatalogPageArgument& a) {
    QStringList statuses;
    for (CatalogSyncStatus status : a.syncStatuses()) statuses << toText(status);
    return QStringLiteral("CatalogPageArgument(syncStatuses: [") + statuses.join(QStringLiteral(", ")) + QStringLiteral("])");
}

std::size_t qHash(const CatalogPageArgument& a, std::size_t seed) {
    seed = qHashMulti(seed, a.syncStatuses().size());
    // Order counts, as it does when the vectors are compared.
    for (CatalogSyncStatus status : a.syncStatuses()) seed = qHashMulti(seed, int(status));
    return seed;
}

std::size_t qHash(const NewSalePageArgument& a, std::size_t seed) {
    return qHashMulti(seed, a.financeEnabled, a.shopHasWebKassa, a.getUserFromApi, a.isGrocerySale);
}

std::size_t qHash(const AllSalesPageArgument& a, std::size_t seed) {
    // The flags tell a lone startDate from a lone endDate of the same instant: they end in (true,
    // false) against (false, true), while hashOf would mix in the same number.
    seed = qHashMulti(seed, a.userShopId, a.tab.has_value(), a.search.has_value(), a.startDate.has_value(), a.endDate.has_value());
    seed = hashOf(a.tab, seed);
    seed = hashOf(a.search, seed);
    seed = hashOf(a.startDate, seed);
    return hashOf(a.endDate, seed);
}

}  // namespace marvo
