/*
 * Narrows the users to those who may be chosen as sellers. watch() passes the lists the users DAO
 * emits through filter(), which reads the settings list afresh each time, so a changed setting
 * shows at the next emission of users and not by itself.
 */
#include "features/till/data/sale_sellers.h"

#include <QSet>

#include <exception>

#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"

namespace marvo {

// With the ids a and c, the users a, b, c give a and c in their incoming order. A user without an
// id passes only while the list is absent.
std::vector<UserSnapshot> SaleSellers::filter(const std::vector<UserSnapshot>& users, const SellerIdsReader& readSellerIds) {
    try {
        const std::optional<QStringList> ids = readSellerIds();
        if (!ids) return users;
        const QSet<QString> allowed(ids->begin(), ids->end());
        std::vector<UserSnapshot> kept;
        for (const auto& u : users)
            if (u.id && allowed.contains(*u.id)) kept.push_back(u);
        return kept;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("filter seller users error"), e);
    }
    return {};
}

Stream<std::vector<UserSnapshot>> SaleSellers::watch(UserDao& users, const LocalStorage& storage) {
    // The stream's mapping keeps this pointer, so the storage must outlive the stream.
    const LocalStorage* settings = &storage;
    return users.watchAll().map([settings](const std::vector<UserSnapshot>& all) {
        return filter(all, [settings] { return settings->sellerUserIds(); });
    });
}

}  // namespace marvo
