/*
 * Declares the settings object that the application reads and writes, and five small adapters that
 * show parts of it through narrower interfaces. LocalStorage works over two stores it does not
 * own, and keeps only the session tokens in memory. Each adapter holds just a reference to a
 * LocalStorage and forwards to it, so they all see the same values. The stores must outlive the
 * LocalStorage, and the LocalStorage must outlive its adapters.
 */
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/async/stream.h"
#include "core/config/server_environment.h"
#include "core/network/network_credentials.h"
#include "core/network/server_config.h"
#include "core/local_source/legacy_sync_state.h"
#include "core/local_source/sync_session_context.h"
#include "core/local_source/sync_settings_writer.h"

namespace marvo {

class KeyValueStore;
class SecureStore;

// The typed face of the settings store: one getter (with its default) and one setter per key.
// The two session tokens live in the secure store, never in the key-value table.
class LocalStorage {
public:
    // Both names serve as the entry in the secure store and as the old key in the table. Renaming
    // one would leave tokens that are already stored out of reach.
    static constexpr const char* accessTokenKey = "marvoAccessToken";
    static constexpr const char* refreshTokenKey = "marvoRefreshToken";

    // Loads the tokens; tokens that earlier releases kept in the key-value table move to the
    // secure store (unless it already holds that entry) and leave the table.
    static QCoro::Task<std::unique_ptr<LocalStorage>> create(KeyValueStore& store, SecureStore& secure);
    // Leaves both tokens empty; only create loads them. It has to be public because create builds
    // the object with std::make_unique.
    LocalStorage(KeyValueStore& store, SecureStore& secure) : _store(store), _secure(secure) {}

    // The setting getters read the store on each call, so they see a change as soon as the store
    // does. The setters return the task of the write; a failure reaches only a caller that awaits
    // it.
    [[nodiscard]] QString companyId() const;
    QCoro::Task<> setCompanyId(QString value);
    [[nodiscard]] QString companyName() const;
    QCoro::Task<> setCompanyName(QString value);
    [[nodiscard]] QString userId() const;
    QCoro::Task<> setUserId(QString value);
    [[nodiscard]] QString subDomain() const;
    QCoro::Task<> setSubDomain(QString value);
    [[nodiscard]] QString serverType() const;
    QCoro::Task<> setServerType(QString value);
    [[nodiscard]] qint64 deviceIdBack() const;
    QCoro::Task<> setDeviceIdBack(qint64 value);
    [[nodiscard]] bool cashboxReconnectRequired() const;
    QCoro::Task<> setCashboxReconnectRequired(bool value);
    [[nodiscard]] bool isAdmin() const;
    QCoro::Task<> setIsAdmin(bool value);
    [[nodiscard]] QString country() const;
    QCoro::Task<> setCountry(QString value);
    [[nodiscard]] QString timeZone() const;
    QCoro::Task<> setTimeZone(QString value);
    // In seconds, as in LegacyCursorSnapshot; nullopt when nothing is stored.
    [[nodiscard]] std::optional<qint64> serverUtcTimeDifference() const;
    QCoro::Task<> setServerUtcTimeDifference(qint64 value);
    [[nodiscard]] QString deviceID() const;
    QCoro::Task<> setDeviceID(QString value);
    // This and osVersion have no typed setter; setKeys can write them by key name.
    [[nodiscard]] QString computerName() const;
    [[nodiscard]] QString osVersion() const;
    [[nodiscard]] bool internetConnection() const;
    QCoro::Task<> setInternetConnection(bool value);
    [[nodiscard]] QString lastDateTimeOnline() const;
    QCoro::Task<> setLastDateTimeOnline(QString value);
    [[nodiscard]] std::optional<QString> currentShopId() const;
    QCoro::Task<> setCurrentShopId(QString value);
    [[nodiscard]] std::optional<QString> currentShopName() const;
    QCoro::Task<> setCurrentShopName(QString value);
    // Set through setHistoryId, which keeps previousHistoryId in step.
    [[nodiscard]] std::optional<QString> historyId() const;
    [[nodiscard]] std::optional<QString> previousHistoryId() const;
    // Holds a value from setClosingRequestedHistoryId until clearClosingRequestedHistoryId or
    // clear removes it.
    [[nodiscard]] std::optional<QString> closingRequestedHistoryId() const;
    QCoro::Task<> setClosingRequestedHistoryId(QString value);
    [[nodiscard]] QString orderPrefix() const;
    QCoro::Task<> setOrderPrefix(QString value);
    // Survives clear, unlike orderPrefix.
    [[nodiscard]] qint64 orderSequence() const;
    QCoro::Task<> setOrderSequence(qint64 value);
    [[nodiscard]] QString retailCurrency() const;
    QCoro::Task<> setRetailCurrency(QString value);
    [[nodiscard]] QString supplyCurrency() const;
    QCoro::Task<> setSupplyCurrency(QString value);
    [[nodiscard]] qint64 retailPrecision() const;
    QCoro::Task<> setRetailPrecision(qint64 value);
    [[nodiscard]] QString defaultCurrency() const;
    [[nodiscard]] bool multipleBarcodesEnabled() const;
    QCoro::Task<> setMultipleBarcodesEnabled(bool value);
    [[nodiscard]] bool gs1Enabled() const;
    QCoro::Task<> setGs1Enabled(bool value);
    [[nodiscard]] bool permitNegativeMarginality() const;
    QCoro::Task<> setPermitNegativeMarginality(bool value);
    [[nodiscard]] bool allowNegativeBalance() const;
    QCoro::Task<> setAllowNegativeBalance(bool value);
    [[nodiscard]] QString discountUnit() const;
    QCoro::Task<> setDiscountUnit(QString value);
    [[nodiscard]] bool wholesale() const;
    QCoro::Task<> setWholesale(bool value);
    [[nodiscard]] bool showScreenKeyboard() const;
    QCoro::Task<> setShowScreenKeyboard(bool value);
    [[nodiscard]] QString keyboardType() const;
    QCoro::Task<> setKeyboardType(QString value);
    [[nodiscard]] bool menuExpansion() const;
    QCoro::Task<> setMenuExpansion(bool value);
    [[nodiscard]] bool showRequests() const;
    QCoro::Task<> setShowRequests(bool value);
    [[nodiscard]] bool catalogTableByShopFilter() const;
    [[nodiscard]] std::optional<QString> printer() const;
    QCoro::Task<> setPrinter(QString value);
    [[nodiscard]] std::optional<QString> priceTagPrinter() const;
    QCoro::Task<> setPriceTagPrinter(QString value);
    // nullopt when no position is stored. Of the cursors, only this one has a reset method.
    [[nodiscard]] std::optional<QString> lastUpdateDateProduct() const;
    [[nodiscard]] std::optional<QString> lastUpdateDateOrder() const;
    [[nodiscard]] std::optional<QString> lastUpdateDateCustomer() const;
    [[nodiscard]] bool initialDownload() const;
    [[nodiscard]] qint64 dbVersion() const;
    QCoro::Task<> setDbVersion(qint64 value);

    [[nodiscard]] std::optional<QStringList> sellerUserIds() const;  // empty items dropped
    QCoro::Task<> setSellerUserIds(QStringList value);
    QCoro::Task<> setEposCheckBox(bool value);
    [[nodiscard]] std::optional<QString> lastUpdateClientDebt() const;
    [[nodiscard]] qint64 paperSize() const;  // old texts: "58 mm" -> 58, anything else -> 80
    // paperSize() alone cannot show whether its 80 was stored or is the default.
    [[nodiscard]] bool hasPaperSize() const;
    QCoro::Task<> setPaperSize(qint64 value);
    // The raw items, each read as "orderId:count".
    [[nodiscard]] QStringList orderSyncAttempts() const;
    // 0 when the order has no item or its count is not a number.
    [[nodiscard]] qint64 getOrderSyncAttempts(const QString& orderId) const;

    // Returns a reference to the member, whose text changes with the setter and with clear. Code
    // that needs the same token across a co_await should take a copy.
    [[nodiscard]] const QString& marvoAccessToken() const { return _accessToken; }
    [[nodiscard]] const QString& marvoRefreshToken() const { return _refreshToken; }
    // The secure store first, then the in-memory copy; a failure keeps the old token.
    QCoro::Task<> setMarvoAccessToken(QString token);
    QCoro::Task<> setRefreshToken(QString token);

    // Saves both tokens and the identity of the login, one after another. Mind the argument order:
    // the refresh token stands between the company name and the subdomain.
    QCoro::Task<> setProfile(QString accessToken, QString companyId, QString companyName, QString refreshToken,
                             QString subDomain, QString userId);
    // Also moves the id being replaced to previousHistoryId, unless that id is empty or equal to
    // the new one.
    QCoro::Task<> setHistoryId(QString historyId);
    QCoro::Task<> clearClosingRequestedHistoryId();
    QCoro::Task<> resetLastUpdateDateProduct();

    // Empty without a company and a user. Although const, it may start a background write that
    // copies the shared list to the user's own key.
    [[nodiscard]] QStringList bookmarkProducts() const;
    // True when either the user's own flag or the company-wide one is set; the setter writes only
    // the user's.
    [[nodiscard]] bool bookmarksMigratedToBackend() const;
    QCoro::Task<> setBookmarksMigratedToBackend();

    // The streams give the setting as a bool, with an absent key as false, which matches the
    // getters.
    [[nodiscard]] Stream<bool> watchMultipleBarcodesEnabled();
    [[nodiscard]] Stream<bool> watchGs1Enabled();
    [[nodiscard]] Stream<bool> watchAllowNegativeBalance();
    // The stored connectivity flag, now and at every change (absent counts as online).
    [[nodiscard]] Stream<bool> watchInternetConnection();

    // One-time flags share the key space of the settings: the flag name is used as the key
    // unchanged.
    [[nodiscard]] bool isMarked(const QString& flag) const;
    QCoro::Task<> mark(QString flag);

    // Writes text, integers, reals, booleans and text lists; entries of any other kind are skipped.
    QCoro::Task<> setKeys(QMap<QString, QVariant> entries);

    // Logout: removes every key of the login, keeps the device's, and always deletes the tokens,
    // also when a removal failed (that error is raised afterwards).
    QCoro::Task<> clear();

private:
    // For switches that are off when absent; one that is on by default needs its own mapping, as
    // watchInternetConnection has.
    Stream<bool> watchFlag(const char* key);
    // Not owned. Being references, they also let const getters call non-const methods of the
    // store, which bookmarkProducts relies on.
    KeyValueStore& _store;
    SecureStore& _secure;
    // Copies of the secure store's entries, so that the token getters need not await. Empty means
    // no token. The setters change them only after a successful write, while clear empties them
    // even when a deletion failed.
    QString _accessToken;
    QString _refreshToken;
};

// ServerConfig over the settings: the environment of `serverType` and the company subdomain.
class LocalStorageServerConfig : public ServerConfig {
public:
    // Keeps a reference only. The settings are read at each call, so the adapter can be created
    // before the values it reports are stored.
    explicit LocalStorageServerConfig(LocalStorage& storage) : _storage(storage) {}
    // An unknown stored type is logged and read as production, never as a test installation.
    [[nodiscard]] ServerEnvironment environment() const override;
    [[nodiscard]] QString subDomain() const override;

private:
    LocalStorage& _storage;
};

// SyncSessionContext over the settings.
class LocalStorageSyncSessionContext : public SyncSessionContext {
public:
    explicit LocalStorageSyncSessionContext(LocalStorage& storage) : _storage(storage) {}
    [[nodiscard]] QString companyId() const override { return _storage.companyId(); }
    // The text deviceID, not the number deviceIdBack.
    [[nodiscard]] QString deviceId() const override { return _storage.deviceID(); }
    [[nodiscard]] bool isAdmin() const override { return _storage.isAdmin(); }
    // Empty when no time has been stored, so a reader must handle that before parsing it.
    [[nodiscard]] QString lastDateTimeOnline() const override { return _storage.lastDateTimeOnline(); }
    [[nodiscard]] QString orderPrefix() const override { return _storage.orderPrefix(); }
    [[nodiscard]] qint64 orderSequence() const override { return _storage.orderSequence(); }

private:
    LocalStorage& _storage;
};

// LegacySyncState over the settings.
class LocalStorageLegacySyncState : public LegacySyncState {
public:
    explicit LocalStorageLegacySyncState(LocalStorage& storage) : _storage(storage) {}
    [[nodiscard]] LegacyCursorSnapshot readCursors() const override;
    // Reads the list kept under the settings key orderSyncAttempts; this interface offers no way
    // to change a count.
    [[nodiscard]] qint64 orderSyncAttemptsOf(const QString& orderId) const override {
        return _storage.getOrderSyncAttempts(orderId);
    }
    [[nodiscard]] bool isMarked(const QString& flag) const override { return _storage.isMarked(flag); }
    // Once the returned task has completed, isMarked gives true for the same flag until the key is
    // removed, for instance by clear.
    QCoro::Task<> mark(QString flag) override { return _storage.mark(std::move(flag)); }

private:
    LocalStorage& _storage;
};

// SyncSettingsWriter over the settings.
class LocalStorageSyncSettingsWriter : public SyncSettingsWriter {
public:
    explicit LocalStorageSyncSettingsWriter(LocalStorage& storage) : _storage(storage) {}
    // nullopt is written as false; it does not mean "leave unchanged". With true stored, a call
    // with nullopt turns the setting off. The other three optional switches below behave the same
    // way.
    QCoro::Task<> writeMultipleBarcodesEnabled(std::optional<bool> value) override {
        return _storage.setMultipleBarcodesEnabled(value.value_or(false));
    }
    QCoro::Task<> writeGs1Enabled(std::optional<bool> value) override {
        return _storage.setGs1Enabled(value.value_or(false));
    }
    QCoro::Task<> writePermitNegativeMarginality(std::optional<bool> value) override {
        return _storage.setPermitNegativeMarginality(value.value_or(false));
    }
    QCoro::Task<> writeAllowNegativeBalance(std::optional<bool> value) override {
        return _storage.setAllowNegativeBalance(value.value_or(false));
    }
    QCoro::Task<> writeOrderSequence(qint64 value) override { return _storage.setOrderSequence(value); }
    QCoro::Task<> writeOrderPrefix(QString value) override { return _storage.setOrderPrefix(std::move(value)); }
    QCoro::Task<> writeTimeZone(QString value) override { return _storage.setTimeZone(std::move(value)); }
    // Blank ids are stored too; sellerUserIds() drops them when it reads the list.
    QCoro::Task<> writeSellerUserIds(QStringList value) override {
        return _storage.setSellerUserIds(std::move(value));
    }
    // Sets the same text key that LocalStorageSyncSessionContext::deviceId reads.
    QCoro::Task<> writeDeviceId(QString value) override { return _storage.setDeviceID(std::move(value)); }
    QCoro::Task<> writeServerUtcTimeDifference(qint64 seconds) override {
        return _storage.setServerUtcTimeDifference(seconds);
    }

private:
    LocalStorage& _storage;
};

// NetworkCredentials over the settings' tokens.
class LocalStorageNetworkCredentials : public NetworkCredentials {
public:
    explicit LocalStorageNetworkCredentials(LocalStorage& storage) : _storage(storage) {}
    // Both token reads answer from memory and do not touch the secure store.
    QCoro::Task<QString> accessToken() override;
    QCoro::Task<QString> refreshToken() override;
    // The new token is visible to accessToken() only after the secure store has accepted it; if
    // that fails, the old one stays in use.
    QCoro::Task<> saveAccessToken(QString token) override;
    QCoro::Task<> saveRefreshToken(QString token) override;

private:
    LocalStorage& _storage;
};

}  // namespace marvo
