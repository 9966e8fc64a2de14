/*
 * Maps typed settings onto string-keyed entries of a KeyValueStore, and keeps the two session
 * tokens in a SecureStore with an in-memory copy beside it. Reads are synchronous and supply a
 * default, or nullopt, when a key is absent; writes hand back a task that the caller awaits.
 * Tokens enter memory through create and the two token setters, and leave it through clear, which
 * also strips the login's keys from the table. The adapter methods at the end hold no data of
 * their own and forward to one LocalStorage, so a value written through one adapter is what the
 * others read next.
 */
#include "core/local_source/local_storage.h"

#include <exception>

#include "core/async/detached.h"
#include "core/database_sqlite/sql_value_types.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/secure_store.h"

namespace marvo {

// An empty text stands for "no company". The bookmark methods below test for exactly that before
// they build a key from the company and user ids.
QString LocalStorage::companyId() const { return _store.get(QStringLiteral("companyId")).value_or(QStringLiteral("")); }
QCoro::Task<> LocalStorage::setCompanyId(QString value) { return _store.put(QStringLiteral("companyId"), std::move(value)); }
QString LocalStorage::companyName() const { return _store.get(QStringLiteral("companyName")).value_or(QStringLiteral("")); }
QCoro::Task<> LocalStorage::setCompanyName(QString value) { return _store.put(QStringLiteral("companyName"), std::move(value)); }
QString LocalStorage::userId() const { return _store.get(QStringLiteral("userId")).value_or(QStringLiteral("")); }
QCoro::Task<> LocalStorage::setUserId(QString value) { return _store.put(QStringLiteral("userId"), std::move(value)); }
QString LocalStorage::subDomain() const { return _store.get(QStringLiteral("subDomain")).value_or(QStringLiteral("")); }
QCoro::Task<> LocalStorage::setSubDomain(QString value) { return _store.put(QStringLiteral("subDomain"), std::move(value)); }
// With nothing stored this gives "PROD", which LocalStorageServerConfig::environment passes to
// serverEnvironmentOf just like a stored value.
QString LocalStorage::serverType() const { return _store.get(QStringLiteral("serverType")).value_or(QStringLiteral("PROD")); }
QCoro::Task<> LocalStorage::setServerType(QString value) { return _store.put(QStringLiteral("serverType"), std::move(value)); }
// A number stored apart from the text deviceID below. 0 means absent, and clear removes this key
// while it keeps deviceID.
qint64 LocalStorage::deviceIdBack() const { return _store.getInt(QStringLiteral("deviceIdBack")).value_or(0); }
QCoro::Task<> LocalStorage::setDeviceIdBack(qint64 value) { return _store.setInt(QStringLiteral("deviceIdBack"), value); }
bool LocalStorage::cashboxReconnectRequired() const { return _store.getBool(QStringLiteral("cashboxReconnectRequired")).value_or(false); }
QCoro::Task<> LocalStorage::setCashboxReconnectRequired(bool value) { return _store.setBool(QStringLiteral("cashboxReconnectRequired"), value); }
bool LocalStorage::isAdmin() const { return _store.getBool(QStringLiteral("isAdmin")).value_or(false); }
QCoro::Task<> LocalStorage::setIsAdmin(bool value) { return _store.setBool(QStringLiteral("isAdmin"), value); }
QString LocalStorage::country() const { return _store.get(QStringLiteral("country")).value_or(QStringLiteral("UZ")); }
QCoro::Task<> LocalStorage::setCountry(QString value) { return _store.put(QStringLiteral("country"), std::move(value)); }
QString LocalStorage::timeZone() const { return _store.get(QStringLiteral("timeZone")).value_or(QStringLiteral("")); }
QCoro::Task<> LocalStorage::setTimeZone(QString value) { return _store.put(QStringLiteral("timeZone"), std::move(value)); }
// No default here: nullopt (nothing stored) stays distinct from a stored difference of 0.
std::optional<qint64> LocalStorage::serverUtcTimeDifference() const { return _store.getInt(QStringLiteral("serverUtcTimeDifference")); }
QCoro::Task<> LocalStorage::setServerUtcTimeDifference(qint64 value) { return _store.setInt(QStringLiteral("serverUtcTimeDifference"), value); }
// This key is on the keep list of clear, so the device has the same id after the next login.
QString LocalStorage::deviceID() const { return _store.get(QStringLiteral("deviceID")).value_or(QStringLiteral("")); }
QCoro::Task<> LocalStorage::setDeviceID(QString value) { return _store.put(QStringLiteral("deviceID"), std::move(value)); }
QString LocalStorage::computerName() const { return _store.get(QStringLiteral("computerName")).value_or(QStringLiteral("")); }
QString LocalStorage::osVersion() const { return _store.get(QStringLiteral("osVersion")).value_or(QStringLiteral("")); }
// Absent reads as true. watchInternetConnection must agree with this default, or the getter and
// the stream would contradict each other on a fresh store.
bool LocalStorage::internetConnection() const { return _store.getBool(QStringLiteral("internetConnection")).value_or(true); }
QCoro::Task<> LocalStorage::setInternetConnection(bool value) { return _store.setBool(QStringLiteral("internetConnection"), value); }
QString LocalStorage::lastDateTimeOnline() const { return _store.get(QStringLiteral("lastDateTimeOnline")).value_or(QStringLiteral("")); }
QCoro::Task<> LocalStorage::setLastDateTimeOnline(QString value) { return _store.put(QStringLiteral("lastDateTimeOnline"), std::move(value)); }
// nullopt means that no shop has been stored. The shop id and name both survive clear.
std::optional<QString> LocalStorage::currentShopId() const { return _store.get(QStringLiteral("currentShopId")); }
QCoro::Task<> LocalStorage::setCurrentShopId(QString value) { return _store.put(QStringLiteral("currentShopId"), std::move(value)); }
std::optional<QString> LocalStorage::currentShopName() const { return _store.get(QStringLiteral("currentShopName")); }
QCoro::Task<> LocalStorage::setCurrentShopName(QString value) { return _store.put(QStringLiteral("currentShopName"), std::move(value)); }
// Written by setHistoryId further down, which also moves the replaced id to previousHistoryId.
std::optional<QString> LocalStorage::historyId() const { return _store.get(QStringLiteral("historyId")); }
std::optional<QString> LocalStorage::previousHistoryId() const { return _store.get(QStringLiteral("previousHistoryId")); }
std::optional<QString> LocalStorage::closingRequestedHistoryId() const { return _store.get(QStringLiteral("closingRequestedHistoryId")); }
QCoro::Task<> LocalStorage::setClosingRequestedHistoryId(QString value) { return _store.put(QStringLiteral("closingRequestedHistoryId"), std::move(value)); }
QString LocalStorage::orderPrefix() const { return _store.get(QStringLiteral("orderPrefix")).value_or(QStringLiteral("")); }
QCoro::Task<> LocalStorage::setOrderPrefix(QString value) { return _store.put(QStringLiteral("orderPrefix"), std::move(value)); }
// Starts at 0 on a fresh store. clear keeps the sequence but removes orderPrefix, so after a
// logout the prefix reads as empty while the count goes on.
qint64 LocalStorage::orderSequence() const { return _store.getInt(QStringLiteral("orderSequence")).value_or(0); }
QCoro::Task<> LocalStorage::setOrderSequence(qint64 value) { return _store.setInt(QStringLiteral("orderSequence"), value); }
// The fallback currencies differ by use: with nothing stored, retail prices read as UZS and supply
// prices as USD.
QString LocalStorage::retailCurrency() const { return _store.get(QStringLiteral("retailCurrency")).value_or(QStringLiteral("UZS")); }
QCoro::Task<> LocalStorage::setRetailCurrency(QString value) { return _store.put(QStringLiteral("retailCurrency"), std::move(value)); }
QString LocalStorage::supplyCurrency() const { return _store.get(QStringLiteral("supplyCurrency")).value_or(QStringLiteral("USD")); }
QCoro::Task<> LocalStorage::setSupplyCurrency(QString value) { return _store.put(QStringLiteral("supplyCurrency"), std::move(value)); }
qint64 LocalStorage::retailPrecision() const { return _store.getInt(QStringLiteral("retailPrecision")).value_or(0); }
QCoro::Task<> LocalStorage::setRetailPrecision(qint64 value) { return _store.setInt(QStringLiteral("retailPrecision"), value); }
QString LocalStorage::defaultCurrency() const { return _store.get(QStringLiteral("defaultCurrency")).value_or(QStringLiteral("UZS")); }
// The false default matches watchFlag, which also maps an absent key to false. The same holds for
// gs1Enabled and allowNegativeBalance, which have streams too.
bool LocalStorage::multipleBarcodesEnabled() const { return _store.getBool(QStringLiteral("multipleBarcodesEnabled")).value_or(false); }
QCoro::Task<> LocalStorage::setMultipleBarcodesEnabled(bool value) { return _store.setBool(QStringLiteral("multipleBarcodesEnabled"), value); }
bool LocalStorage::gs1Enabled() const { return _store.getBool(QStringLiteral("gs1Enabled")).value_or(false); }
QCoro::Task<> LocalStorage::setGs1Enabled(bool value) { return _store.setBool(QStringLiteral("gs1Enabled"), value); }
bool LocalStorage::permitNegativeMarginality() const { return _store.getBool(QStringLiteral("permitNegativeMarginality")).value_or(false); }
QCoro::Task<> LocalStorage::setPermitNegativeMarginality(bool value) { return _store.setBool(QStringLiteral("permitNegativeMarginality"), value); }
bool LocalStorage::allowNegativeBalance() const { return _store.getBool(QStringLiteral("allowNegativeBalance")).value_or(false); }
QCoro::Task<> LocalStorage::setAllowNegativeBalance(bool value) { return _store.setBool(QStringLiteral("allowNegativeBalance"), value); }
QString LocalStorage::discountUnit() const { return _store.get(QStringLiteral("discountUnit")).value_or(QStringLiteral("PERCENTAGE")); }
QCoro::Task<> LocalStorage::setDiscountUnit(QString value) { return _store.put(QStringLiteral("discountUnit"), std::move(value)); }
bool LocalStorage::wholesale() const { return _store.getBool(QStringLiteral("wholesale")).value_or(false); }
QCoro::Task<> LocalStorage::setWholesale(bool value) { return _store.setBool(QStringLiteral("wholesale"), value); }
bool LocalStorage::showScreenKeyboard() const { return _store.getBool(QStringLiteral("showScreenKeyboard")).value_or(false); }
QCoro::Task<> LocalStorage::setShowScreenKeyboard(bool value) { return _store.setBool(QStringLiteral("showScreenKeyboard"), value); }
QString LocalStorage::keyboardType() const { return _store.get(QStringLiteral("keyboardType")).value_or(QStringLiteral("cyrillic")); }
QCoro::Task<> LocalStorage::setKeyboardType(QString value) { return _store.put(QStringLiteral("keyboardType"), std::move(value)); }
// Unlike most of the switches around it, this one is on when absent. It is not on the keep list of
// clear, so it reads as true again after a logout.
bool LocalStorage::menuExpansion() const { return _store.getBool(QStringLiteral("menuExpansion")).value_or(true); }
QCoro::Task<> LocalStorage::setMenuExpansion(bool value) { return _store.setBool(QStringLiteral("menuExpansion"), value); }
bool LocalStorage::showRequests() const { return _store.getBool(QStringLiteral("showRequests")).value_or(false); }
QCoro::Task<> LocalStorage::setShowRequests(bool value) { return _store.setBool(QStringLiteral("showRequests"), value); }
bool LocalStorage::catalogTableByShopFilter() const { return _store.getBool(QStringLiteral("catalogTableByShopFilter")).value_or(false); }
std::optional<QString> LocalStorage::printer() const { return _store.get(QStringLiteral("printer")); }
QCoro::Task<> LocalStorage::setPrinter(QString value) { return _store.put(QStringLiteral("printer"), std::move(value)); }
std::optional<QString> LocalStorage::priceTagPrinter() const { return _store.get(QStringLiteral("priceTagPrinter")); }
QCoro::Task<> LocalStorage::setPriceTagPrinter(QString value) { return _store.put(QStringLiteral("priceTagPrinter"), std::move(value)); }
// The cursors have getters but no typed setters here. nullopt means that no position is stored,
// which is also the state resetLastUpdateDateProduct brings back.
std::optional<QString> LocalStorage::lastUpdateDateProduct() const { return _store.get(QStringLiteral("lastUpdateDateProduct")); }
std::optional<QString> LocalStorage::lastUpdateDateOrder() const { return _store.get(QStringLiteral("lastUpdateDateOrder")); }
std::optional<QString> LocalStorage::lastUpdateDateCustomer() const { return _store.get(QStringLiteral("lastUpdateDateCustomer")); }
bool LocalStorage::initialDownload() const { return _store.getBool(QStringLiteral("initialDownload")).value_or(false); }
// A store without this key reads as version 1, not 0.
qint64 LocalStorage::dbVersion() const { return _store.getInt(QStringLiteral("dbVersion")).value_or(1); }
QCoro::Task<> LocalStorage::setDbVersion(qint64 value) { return _store.setInt(QStringLiteral("dbVersion"), value); }

// Keeps two cases apart: nullopt when no list was ever stored, and an empty list when one was
// stored but holds no usable id.
std::optional<QStringList> LocalStorage::sellerUserIds() const {
    auto ids = _store.getStringList(QStringLiteral("sellerUserIds"));
    // QString() compares equal to any empty string, so this drops every blank item: {"7", "", "9"}
    // becomes {"7", "9"}, and {""} becomes an empty list rather than nullopt.
    if (ids) ids->removeAll(QString());
    return ids;
}
// The list is stored as given; blanks are filtered on reading only.
QCoro::Task<> LocalStorage::setSellerUserIds(QStringList value) {
    return _store.setStringList(QStringLiteral("sellerUserIds"), std::move(value));
}
QCoro::Task<> LocalStorage::setEposCheckBox(bool value) { return _store.setBool(QStringLiteral("eposCheckBox"), value); }
// The key ends in "Debts" although the method name is singular. The key must stay as it is, or
// values already stored would no longer be found.
std::optional<QString> LocalStorage::lastUpdateClientDebt() const {
    return _store.get(QStringLiteral("lastUpdateClientDebts"));
}

// Reads both forms the key can hold: the number written by setPaperSize and the older text. A
// stored 58 comes back from getInt; "58 mm" falls through to the comparison and gives 58; any
// other text without a number, such as "80 mm", gives 80.
qint64 LocalStorage::paperSize() const {
    const auto text = _store.get(QStringLiteral("paperSize"));
    // Checked first so that an absent key gets the default width without going through the text
    // comparison.
    if (!text) return 80;
    if (const auto n = _store.getInt(QStringLiteral("paperSize"))) return *n;
    return *text == QLatin1String("58 mm") ? 58 : 80;
}
// Lets a caller tell a stored width from the 80 that paperSize returns when nothing is stored.
bool LocalStorage::hasPaperSize() const { return _store.get(QStringLiteral("paperSize")).has_value(); }
QCoro::Task<> LocalStorage::setPaperSize(qint64 value) { return _store.setInt(QStringLiteral("paperSize"), value); }

// Each item is read as "orderId:count"; getOrderSyncAttempts takes it apart. The key survives
// clear, so the counts outlast a logout.
QStringList LocalStorage::orderSyncAttempts() const {
    return _store.getStringList(QStringLiteral("orderSyncAttempts")).value_or(QStringList());
}

// Searches the list from the front on each call, and the first item with the order's prefix
// decides. With {"12:3", "123:5"}, order "12" gives 3 and order "7" gives 0.
qint64 LocalStorage::getOrderSyncAttempts(const QString& orderId) const {
    // The colon belongs to the prefix so that order "12" does not match the item "123:5".
    const QString prefix = orderId + u':';
    for (const auto& item : orderSyncAttempts()) {
        if (!item.startsWith(prefix)) continue;
        bool ok = false;
        const qint64 n = item.mid(prefix.size()).toLongLong(&ok);
        // A count that is not a number gives 0 at once; later items for the same order are not
        // looked at.
        return ok ? n : 0;
    }
    return 0;
}

// Builds the object and fills its token copies before handing it out, so the synchronous token
// getters work from the start. Both stores are taken by reference and used across suspensions:
// they must outlive this task and then the returned object. An exception from either store leaves
// the coroutine, and the caller gets no object.
QCoro::Task<std::unique_ptr<LocalStorage>> LocalStorage::create(KeyValueStore& store, SecureStore& secure) {
    auto storage = std::make_unique<LocalStorage>(store, secure);
    // The same steps run for each token on its own, so one may come from the secure store while
    // the other is still being moved out of the table.
    for (const char* key : {accessTokenKey, refreshTokenKey}) {
        const QString name = QLatin1String(key);
        auto kept = co_await secure.read(name);
        // Read even when the secure store has the token, because a leftover copy in the table has
        // to be removed in that case too.
        const auto legacy = store.get(name);
        if (legacy) {
            // Earlier releases kept the tokens in the plain table: move them out of it.
            if (!kept) {
                // The write comes before the removal below. If it throws, the table still holds
                // the token and the next start can try the move again; the other order could lose
                // the only copy.
                co_await secure.write(name, *legacy);
                kept = legacy;
            }
            // Reached whether or not the token was copied: when both places hold one, the secure
            // entry wins and the table's is dropped.
            co_await store.remove(name);
        }
        (key == accessTokenKey ? storage->_accessToken : storage->_refreshToken) = kept.value_or(QString());
    }
    // A token found in neither place has become an empty string in memory.
    co_return storage;
}

// The token is taken by value so that the coroutine owns it while it is suspended. Until the write
// completes, marvoAccessToken() still returns the previous token.
QCoro::Task<> LocalStorage::setMarvoAccessToken(QString token) {
    co_await _secure.write(QLatin1String(accessTokenKey), token);
    // Runs only if the write did not throw, so memory never gets ahead of the secure store.
    _accessToken = token;
}

// Same order as for the access token. The two are saved independently, so replacing both takes two
// awaited calls, as in setProfile.
QCoro::Task<> LocalStorage::setRefreshToken(QString token) {
    co_await _secure.write(QLatin1String(refreshTokenKey), token);
    _refreshToken = token;
}

// Stores the result of a login one value after another, not as a single transaction: if a step
// throws, the earlier ones stay written and the later ones do not run. All six parameters are
// QString, in alphabetical order, so the compiler cannot catch two swapped arguments.
QCoro::Task<> LocalStorage::setProfile(QString accessToken, QString companyId, QString companyName,
                                       QString refreshToken, QString subDomain, QString userId) {
    co_await setMarvoAccessToken(accessToken);
    co_await setRefreshToken(refreshToken);
    co_await setCompanyId(companyId);
    co_await setCompanyName(companyName);
    co_await setUserId(userId);
    co_await setSubDomain(subDomain);
}

// Replaces the current id and remembers the one it displaces. From "A", setting "B" stores
// previous "A" and current "B"; setting "B" again changes neither.
QCoro::Task<> LocalStorage::setHistoryId(QString id) {
    // Must be read before the writes below, since the last of them overwrites it.
    const auto previous = historyId();
    // An empty current id is not worth remembering: after "B", then "", then "C", the previous id
    // is still "B". The comparison with the new id keeps a repeated call from making the previous
    // id equal to the current one.
    if (previous && !previous->isEmpty() && *previous != id)
        co_await _store.put(QStringLiteral("previousHistoryId"), *previous);
    // Written last: if saving the previous id throws, the current id is still the old one and the
    // call can be repeated.
    co_await _store.put(QStringLiteral("historyId"), id);
}

// Removes the key instead of storing an empty text, so that closingRequestedHistoryId() returns
// nullopt again.
QCoro::Task<> LocalStorage::clearClosingRequestedHistoryId() {
    return _store.remove(QStringLiteral("closingRequestedHistoryId"));
}
// After this the product cursor reads as nullopt; the order, customer and debt cursors keep their
// values.
QCoro::Task<> LocalStorage::resetLastUpdateDateProduct() { return _store.remove(QStringLiteral("lastUpdateDateProduct")); }

// Favourites belong to one user of one company: company "c1" and user "u2" use the key
// "bookmarkProducts_c1_u2". When that key is missing, the shared list under the plain key is
// returned and copied to the user's own key.
QStringList LocalStorage::bookmarkProducts() const {
    const QString company = companyId();
    const QString user = userId();
    // Without both ids there is no owner, and a key built from blanks would be common to different
    // logins.
    if (company.isEmpty() || user.isEmpty()) return {};
    const QString perUser = QStringLiteral("bookmarkProducts_") + company + u'_' + user;
    // A stored list wins even when it is empty, so a user who removed every favourite does not get
    // the shared ones back.
    if (const auto own = _store.getStringList(perUser)) return *own;
    const auto shared = _store.getStringList(QStringLiteral("bookmarkProducts"));
    if (shared && !shared->isEmpty()) {
        // This getter is synchronous and cannot await, so the copy runs detached and the shared
        // list is returned right away. Until the copy is stored, further calls take this same path
        // and give the same result.
        startDetached(_store.setStringList(perUser, *shared), QStringLiteral("LocalStorage: copy favourites"));
        return *shared;
    }
    return {};
}

// Looks at two flags: the one for this user, then the one for the company as a whole. Either of
// them being true is enough.
bool LocalStorage::bookmarksMigratedToBackend() const {
    const QString company = companyId();
    const QString user = userId();
    if (company.isEmpty() || user.isEmpty()) return false;
    // Comparing the optional with true makes an absent flag and a stored false behave alike: both
    // go on to the company flag.
    if (_store.getBool(QStringLiteral("bookmarksMigratedToBackend_") + company + u'_' + user) == true) return true;
    return _store.getBool(QStringLiteral("bookmarksMigratedToBackend_") + company).value_or(false);
}

// Sets only the per-user flag, so other users of the same company are not marked. The key must be
// spelled as in bookmarksMigratedToBackend, or the mark would not be found.
QCoro::Task<> LocalStorage::setBookmarksMigratedToBackend() {
    const QString company = companyId();
    const QString user = userId();
    // With no login to attach the flag to, the call finishes without writing or raising an error.
    if (company.isEmpty() || user.isEmpty()) co_return;
    co_await _store.setBool(QStringLiteral("bookmarksMigratedToBackend_") + company + u'_' + user, true);
}

// Maps the raw stored text to a bool: only the exact text "true" gives true, while an absent key
// or any other text gives false. It therefore suits only settings whose getter defaults to false.
Stream<bool> LocalStorage::watchFlag(const char* key) {
    return _store.watch(QLatin1String(key)).map([](const std::optional<QString>& v) { return v == QLatin1String("true"); });
}
Stream<bool> LocalStorage::watchMultipleBarcodesEnabled() { return watchFlag("multipleBarcodesEnabled"); }
Stream<bool> LocalStorage::watchGs1Enabled() { return watchFlag("gs1Enabled"); }
Stream<bool> LocalStorage::watchAllowNegativeBalance() { return watchFlag("allowNegativeBalance"); }
// Does not use watchFlag because the default is the opposite: only the text "false" gives false,
// so an absent key gives true as in internetConnection().
Stream<bool> LocalStorage::watchInternetConnection() {
    return _store.watch(QStringLiteral("internetConnection")).map([](const std::optional<QString>& v) { return v != QLatin1String("false"); });
}

// The flag name is itself the key, in the same table as the settings, so it must not equal the key
// of a setting. Flags are removed by clear unless their name is on its keep list.
bool LocalStorage::isMarked(const QString& flag) const { return _store.getBool(flag).value_or(false); }
QCoro::Task<> LocalStorage::mark(QString flag) { return _store.setBool(std::move(flag), true); }

// Writes the entries one by one in key order. An exception stops the loop with the earlier entries
// already stored. The values go straight to their keys, past the typed setters: a "historyId"
// written here does not update previousHistoryId.
QCoro::Task<> LocalStorage::setKeys(QMap<QString, QVariant> entries) {
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QVariant& v = it.value();
        // The branch follows the type the variant holds, not what it could convert to, so the text
        // "5" is stored as text and not as a number.
        const auto type = v.metaType().id();
        if (type == QMetaType::QString) {
            co_await _store.put(it.key(), v.toString());
        } else if (type == QMetaType::Bool) {
            co_await _store.setBool(it.key(), v.toBool());
        } else if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt) {
            // The narrower integer types are widened to 64 bits, so setInt is the one path for all
            // of them.
            co_await _store.setInt(it.key(), v.toLongLong());
        } else if (type == QMetaType::Double) {
            // Reals have no setter of their own on this path and are stored as text.
            co_await _store.put(it.key(), shortestDoubleText(v.toDouble()));
        } else if (type == QMetaType::QStringList) {
            co_await _store.setStringList(it.key(), v.toStringList());
        }
    }
}

// Works by exclusion: whatever is not kept is removed. A new setting is therefore wiped at logout
// unless its key is added to this list; isAdmin, for example, is absent from it and reads as false
// afterwards.
QCoro::Task<> LocalStorage::clear() {
    static const QStringList keep{
        QStringLiteral("bookmarkProducts"), QStringLiteral("subDomain"),       QStringLiteral("deviceID"),
        QStringLiteral("computerName"),     QStringLiteral("osVersion"),       QStringLiteral("currentShopId"),
        QStringLiteral("currentShopName"),  QStringLiteral("showScreenKeyboard"), QStringLiteral("wholesale"),
        QStringLiteral("paperSize"),        QStringLiteral("printer"),         QStringLiteral("receiptPrintMode"),
        QStringLiteral("priceTagPrinter"),  QStringLiteral("keyboardType"),    QStringLiteral("orderSyncAttempts"),
        // The till's last cheque number: a session's end wipes the cheques it delivered, and a
        // sequence drawn again from 0 would give the next cheques the numbers of the day's first.
        QStringLiteral("orderSequence")};
    // Holds the first failure while the remaining steps run; later failures are dropped.
    std::exception_ptr firstError;
    for (const auto& key : _store.getKeys()) {
        // The two prefixes cover keys whose endings vary with company and user and so cannot be
        // listed. Each user's favourites and migration flags are still there at the next login.
        if (key.startsWith(QLatin1String("bookmarkProducts_")) ||
            key.startsWith(QLatin1String("bookmarksMigratedToBackend_")) || keep.contains(key))
            continue;
        try {
            // One try per key, so a key that cannot be removed does not stop the others.
            co_await _store.remove(key);
        } catch (...) {
            // Go on: the tokens below must go whatever happens, or the session survives logout.
            if (!firstError) firstError = std::current_exception();
        }
    }
    // Each token has its own try block, so a failure to delete the access token does not skip the
    // refresh token.
    try {
        co_await _secure.remove(QLatin1String(accessTokenKey));
    } catch (...) {
        if (!firstError) firstError = std::current_exception();
    }
    try {
        co_await _secure.remove(QLatin1String(refreshTokenKey));
    } catch (...) {
        if (!firstError) firstError = std::current_exception();
    }
    // The copies in memory are emptied whatever happened above, so the token getters return empty
    // strings from here on.
    _accessToken.clear();
    _refreshToken.clear();
    // Raised only after every step has been attempted. A caller that sees this exception can still
    // count on the in-memory tokens being gone.
    if (firstError) std::rethrow_exception(firstError);
}

// Reads the setting on each call, so a changed server type takes effect at the next call, and an
// unknown one is logged each time.
ServerEnvironment LocalStorageServerConfig::environment() const {
    const QString type = _storage.serverType();
    if (const auto env = serverEnvironmentOf(type)) return *env;
    Log::w(QStringLiteral("LocalStorageServerConfig: unknown server type, using production: ") + type);
    return ServerEnvironment::production;
}

QString LocalStorageServerConfig::subDomain() const { return _storage.subDomain(); }

// Gathers six separate reads into one value; absent texts and an absent time difference stay
// nullopt. The initialisers must follow the order of the struct's fields, as C++ requires of
// designated initialisers.
LegacyCursorSnapshot LocalStorageLegacySyncState::readCursors() const {
    return LegacyCursorSnapshot{
        .lastUpdateDateProduct = _storage.lastUpdateDateProduct(),
        .lastUpdateDateOrder = _storage.lastUpdateDateOrder(),
        .lastUpdateDateCustomer = _storage.lastUpdateDateCustomer(),
        .lastUpdateClientDebts = _storage.lastUpdateClientDebt(),
        .initialDownload = _storage.initialDownload(),
        .serverUtcTimeDifference = _storage.serverUtcTimeDifference(),
    };
}

// A coroutine only because the interface returns a task: it awaits nothing and gives a copy of the
// token in memory, which is empty when there is none.
QCoro::Task<QString> LocalStorageNetworkCredentials::accessToken() { co_return _storage.marvoAccessToken(); }
QCoro::Task<QString> LocalStorageNetworkCredentials::refreshToken() { co_return _storage.marvoRefreshToken(); }
// Goes through the LocalStorage setter so that the secure store and the copy in memory change
// together; writing to the secure store alone would leave accessToken() returning the old token.
QCoro::Task<> LocalStorageNetworkCredentials::saveAccessToken(QString token) {
    return _storage.setMarvoAccessToken(std::move(token));
}
QCoro::Task<> LocalStorageNetworkCredentials::saveRefreshToken(QString token) {
    return _storage.setRefreshToken(std::move(token));
}

}  // namespace marvo
