/*
 * Serves the main window's user, permissions, shops, company and currencies from the local
 * database, and changes the current shop or cashbox on the server. A change is sent over HTTP and
 * confirmed over the websocket by its correlation id; when the HTTP answer is lost, the user is
 * read back instead. Only after one of the two has succeeded is the local user record rewritten,
 * so a refused change leaves it alone. The last part sums up the outbound operations that are
 * still unsent.
 */
#include "features/main_window/data/main_repository.h"

#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/cashbox/cashbox_api_client.h"
#include "core/network/clients/users/users_api_client.h"
#include "core/network/errors/answer_lost.h"
#include "core/network/errors/server_error.h"
#include "core/network/http/http_types.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/services/logging/log.h"
#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "shared/data/lost_answer_guard.h"
#include "shared/data/settle_by_looking.h"
#include "shared/data/shop_table_mapper.h"

namespace marvo {
namespace {

// A missing cashbox id becomes an empty string here, while the current shop id is passed on as it
// is. The current shop's name is picked out of the user's shop list and stays empty when that shop
// is not in it.
UserEntity toUserEntity(const UserSnapshot& s) {
    UserEntity u;
    u.id = s.id;
    u.firstName = s.firstName;
    u.lastName = s.lastName;
    u.currentCashboxId = s.currentCashboxId.value_or(QString());
    u.currentShopId = s.currentShopId;
    u.companyId = s.companyId;
    u.imageUrl = s.imageUrl;
    QString shopName;
    for (const UserShopSnapshot& entry : s.shops) {
        ShopEntity shop;
        shop.id = entry.shopId;
        if (entry.shop) shop.name = entry.shop->name;
        // The first test is needed because two empty optionals compare equal: without it an entry
        // with no id would match a user with no current shop.
        if (entry.shopId && entry.shopId == s.currentShopId)
            shopName = entry.shop && entry.shop->name ? *entry.shop->name : QString();
        u.shops.push_back(std::move(shop));
    }
    u.shopName = shopName;
    return u;
}

std::vector<ShopEntity> toShops(const std::vector<ShopSnapshot>& rows) {
    std::vector<ShopEntity> out;
    out.reserve(rows.size());
    for (const auto& row : rows) out.push_back(ShopTableMapper::toEntity(row));
    return out;
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// True when the failure of a change may have been carried out all the same (its answer was lost);
// any other failure is rethrown, a transport failure as a ServerException.
bool lostOrRethrow(const std::exception_ptr& error, const QString& what) {
    try {
        throwIfAnswerLost(error, what);
    } catch (const AnswerLost&) {
        return true;
    }
    // Reached when the answer was not lost. The rethrow always leaves the function, either as the
    // converted server exception or, for other types, unchanged, so no path ends without a value.
    // The error passed in must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const RequestFailure& failure) {
        throw ServerError(failure).toServerException();
    }
}

// What the back office holds for the signed-in user: its current shop or cashbox.
QCoro::Task<bool> userHas(HttpClient* http, QString baseUrl, QString shopId, QString cashboxId) {
    UsersApiClient users(*http, baseUrl);
    auto reading = users.getUserSelf();
    const users::UserDto user = co_await std::move(reading);
    // A shop id takes precedence; the cashbox is compared only when the shop id is empty. Callers
    // therefore fill in one and leave the other empty. A value the server does not give counts as
    // empty and so does not match.
    if (!shopId.isEmpty()) co_return user.currentShopId.value_or(QString()) == shopId;
    co_return user.currentCashboxId.value_or(QString()) == cashboxId;
}

// After a shop or cashbox change whose answer was lost: one look at the user on the back office.
// Both requests set one value of the user, so a new press that sends one again is harmless; one
// look settles it. Returns when the change is there; throws NotCarriedOut or OutcomeUnknown.
QCoro::Task<> settleUserChange(HttpClient* http, QString baseUrl, QString shopId, QString cashboxId, QString what,
                               const char* notDoneKey, const char* unknownKey) {
    // The lambda holds its own copies, so the look does not depend on the arguments of this call.
    auto looking = settleByLooking([http, baseUrl, shopId, cashboxId] { return userHas(http, baseUrl, shopId, cashboxId); },
                                   what, TimerSource::instance(), std::chrono::milliseconds(0),
                                   std::chrono::milliseconds(0));
    const Settlement settled = co_await std::move(looking);
    // The two outcomes stay apart for the user: the change is known not to be there, or nobody can
    // tell. Both carry a message key, not a finished text.
    if (settled == Settlement::notLanded) throw NotCarriedOut(QString::fromLatin1(notDoneKey));
    if (settled == Settlement::unknown) throw OutcomeUnknown(QString::fromLatin1(unknownKey));
}

}  // namespace

// The database, storage, HTTP client and RPC client are held by reference and have to outlive the
// repository. The wait is the limit for a confirmation over the websocket.
MainRepositoryImpl::MainRepositoryImpl(MarvoSqliteDatabase& db, LocalStorage& storage, HttpClient& http, QString baseUrl,
                                       WsRpcClient& rpc, std::chrono::milliseconds wait)
    : _db(db), _storage(storage), _http(http), _baseUrl(std::move(baseUrl)), _rpc(rpc), _wait(wait) {}

// The user id is read once, at the call, so the stream stays with that user; after another sign-in
// it has to be requested anew.
Stream<UserEntity> MainRepositoryImpl::watchUserSelf() {
    return _db.dao<UserDao>().watch(_storage.userId()).map(&toUserEntity);
}

Stream<PermissionsBySlug> MainRepositoryImpl::getUserPermissions() {
    return _db.dao<UserPermissionsDao>().watch().map(
        [](const UserPermissionsSnapshot& s) { return UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(s, true); });
}

Stream<std::vector<ShopEntity>> MainRepositoryImpl::watchShops() { return _db.dao<ShopDao>().watchAll().map(&toShops); }

// A company that is not in the database gives an empty optional, not an error. An unset finances
// flag is read as false.
Stream<std::optional<MainCompanyEntity>> MainRepositoryImpl::getCompany(QString companyId) {
    return _db.dao<CompanyDao>().watchCompany(companyId).map([](const std::optional<CompanyTableData>& row) {
        std::optional<MainCompanyEntity> out;
        if (row) out = MainCompanyEntity{row->inn, row->name, row->financesEnabled.value_or(false)};
        return out;
    });
}

// Of several supply currencies or rates only the first is taken. Whatever the snapshot lacks keeps
// the default of the entity.
CompanyCurrenciesEntity companyCurrenciesOf(const CompanyCurrencySnapshot& snapshot) {
    CompanyCurrenciesEntity out;
    if (snapshot.retailCurrency) {
        out.retailCurrency = snapshot.retailCurrency->code;
        out.retailPrecision = snapshot.retailCurrency->precision;
    }
    if (!snapshot.supplyCurrencies.empty()) out.supplyCurrency = snapshot.supplyCurrencies.front().code;
    if (!snapshot.currencyRates.empty()) {
        const CurrencyRateSnapshot& rate = snapshot.currencyRates.front();
        out.currencyRates = CurrencyRatesEntity{rate.rate, rate.sourceCurrency, rate.targetCurrency};
    }
    return out;
}

// An empty optional means there is no snapshot at all; a snapshot without currencies still gives
// an entity.
Stream<std::optional<CompanyCurrenciesEntity>> MainRepositoryImpl::getCompanyCurrencies() {
    return _db.dao<CompanyCurrencyDao>().watch().map([](const std::optional<CompanyCurrencySnapshot>& snapshot) {
        std::optional<CompanyCurrenciesEntity> out;
        if (snapshot) out = companyCurrenciesOf(*snapshot);
        return out;
    });
}

// Lets a failed read reach the caller, unlike the method of the same name in MainRepositoryImpl.
QCoro::Task<std::vector<ShopEntity>> ShopRepositoryImpl::getShops() {
    auto read = _db.dao<ShopDao>().getAll();
    const std::vector<ShopSnapshot> rows = co_await read;
    co_return toShops(rows);
}

// A failed read is logged and answered with an empty list, so callers cannot tell it from a
// company without shops.
QCoro::Task<std::vector<ShopEntity>> MainRepositoryImpl::getShops() {
    try {
        const std::vector<ShopSnapshot> rows = co_await _db.dao<ShopDao>().getAll();
        co_return toShops(rows);
    } catch (...) {
        Log::e(QStringLiteral("get shops error"), std::current_exception());
    }
    co_return std::vector<ShopEntity>{};
}

// Waits for the server's word on a change and returns the shop id it names, or an empty string
// when it names none. A missing id, a timeout, a closed session and a refusal all end as
// ChangeNotConfirmed, so callers have one type to handle.
QCoro::Task<QString> MainRepositoryImpl::awaitConfirmation(QString correlationId, QString slug) {
    // Without an id there is nothing to wait for: the change cannot be confirmed.
    if (correlationId.isEmpty()) throw ChangeNotConfirmed("the server gave no correlation id");
    // Declared outside the try block because it is still needed after it, when the answer is
    // checked.
    WsRpcResponse answer;
    try {
        WsRpcResponse got = co_await _rpc.awaitResponse(correlationId, slug, _wait);
        answer = std::move(got);
    } catch (const WsRpcTimeoutException&) {
        throw ChangeNotConfirmed("no answer from the server in time");
    } catch (const WsRpcDisposedException&) {
        throw ChangeNotConfirmed("the session ended before the answer");
    }
    if (!answer.isSuccess()) throw ChangeNotConfirmed("the server refused the change");
    QString shopId;
    // The shape is checked step by step, because the payload may be something other than an
    // object. A shop_id that is not a string, say the number 7, is ignored and the result stays
    // empty.
    if (answer.data.data.is_object()) {
        const auto it = answer.data.data.find("shop_id");
        if (it != answer.data.data.end() && it->is_string()) shopId = QString::fromStdString(it->get<std::string>());
    }
    co_return shopId;
}

// The order matters: the server changes first, then the local user record, then the storage. Each
// failure throws and skips what follows, so nothing local names the new shop before the server has
// taken it.
QCoro::Task<> MainRepositoryImpl::changeShop(QString shopId, QString shopName) {
    Log::i(QStringLiteral("[cashbox-gate] shop change requested: from=") + _storage.currentShopId().value_or(QString()) +
           QStringLiteral(" to=") + shopId);
    UsersApiClient users(_http, _baseUrl);
    QString correlationId;
    bool lost = false;
    try {
        const BaseResponse answer = co_await users.setCurrentShop(shopId);
        correlationId = answer.message.value_or(QString());
    } catch (...) {
        // A definite failure leaves the method here. Only a lost answer goes on, and then there is
        // no correlation id to wait for.
        lost = lostOrRethrow(std::current_exception(), QStringLiteral("[cashbox-gate] shop change"));
    }
    QString confirmed;
    // After a lost answer the user is read back from the server; this path leaves confirmed empty,
    // so the requested shop is used below.
    if (lost) {
        auto settling = settleUserChange(&_http, _baseUrl, shopId, QString(), QStringLiteral("[cashbox-gate] shop change"),
                                         "CHANGE_SHOP_NOT_DONE", "CHANGE_SHOP_UNKNOWN");
        co_await std::move(settling);
    } else {
        auto confirming = awaitConfirmation(correlationId, QStringLiteral("changeUserShop"));
        confirmed = co_await std::move(confirming);
    }
    // The answer names the shop the server settled on; without one, the requested shop.
    const QString newShop = confirmed.isEmpty() ? shopId : confirmed;
    Log::i(QStringLiteral("[cashbox-gate] shop change confirmed: shopId=") + newShop);
    co_await _storage.clearClosingRequestedHistoryId();
    const QString userId = _storage.userId();
    QString oldShop, cashbox;
    // Works on a copy of the stored record and changes the shop alone; the cashbox id stays. The
    // two references fill in the old values for the log line and stay valid, because the update is
    // awaited before this method goes on.
    std::function<UserSnapshot(const UserSnapshot&)> change = [&oldShop, &cashbox, newShop](const UserSnapshot& stored) {
        UserSnapshot next = stored;
        oldShop = stored.currentShopId.value_or(QString());
        cashbox = stored.currentCashboxId.value_or(QString());
        next.currentShopId = newShop;
        return next;
    };
    const bool written = co_await _db.dao<UserDao>().updateUser(userId, change);
    // Throwing here keeps the two storage writes below from running, so the storage does not name
    // a shop that the user record lacks.
    if (!written) throw ChangeNotConfirmed("the local user record could not take the new shop");
    Log::i(QStringLiteral("[cashbox-gate] local user shop rewritten: shopId=") + oldShop + QStringLiteral(" -> ") + newShop +
           QStringLiteral(", cashboxId kept as ") + quoted(cashbox));
    co_await _storage.setCurrentShopId(newShop);
    // The given name belongs to the requested shop. If A was asked for and the server settled on
    // B, A's name would be wrong for it, so an empty one is stored.
    co_await _storage.setCurrentShopName(newShop == shopId ? shopName : QString());
}

QCoro::Task<> MainRepositoryImpl::bindCurrentCashbox(QString cashboxId) {
    // No cashbox means nothing to bind; the server is not asked and no error is raised.
    if (cashboxId.isEmpty()) co_return;
    CashboxApiClient cashboxes(_http, _baseUrl);
    QString correlationId;
    bool lost = false;
    try {
        const BaseResponse answer = co_await cashboxes.changeCashBox(cashboxId);
        correlationId = answer.message.value_or(QString());
    } catch (...) {
        // Logged before the failure is sorted, so the log shows it both when it is rethrown and
        // when only the answer was lost.
        Log::w(QStringLiteral("[cashbox-gate] backend rebind of the current cashbox failed"), std::current_exception());
        lost = lostOrRethrow(std::current_exception(), QStringLiteral("[cashbox-gate] cashbox rebind"));
    }
    if (lost) {
        // The empty shop id is what makes the look compare the cashbox.
        auto settling = settleUserChange(&_http, _baseUrl, QString(), cashboxId, QStringLiteral("[cashbox-gate] cashbox rebind"),
                                         "CASHBOX_CHANGE_NOT_DONE", "CASHBOX_CHANGE_UNKNOWN");
        co_await std::move(settling);
    } else {
        auto confirming = awaitConfirmation(correlationId, QStringLiteral("changeCashbox"));
        // The shop id that the confirmation may carry is of no use here; only its success counts.
        co_await std::move(confirming);
    }
    Log::i(QStringLiteral("[cashbox-gate] current cashbox rebound on the backend: cashboxId=") + quoted(cashboxId));
    // Changes the cashbox id alone, leaving the shop in the record as it is.
    std::function<UserSnapshot(const UserSnapshot&)> change = [cashboxId](const UserSnapshot& stored) {
        UserSnapshot next = stored;
        next.currentCashboxId = cashboxId;
        return next;
    };
    const bool written = co_await _db.dao<UserDao>().updateUser(_storage.userId(), change);
    if (!written) throw ChangeNotConfirmed("the local user record could not take the cashbox");
    Log::i(QStringLiteral("[cashbox-gate] current cashbox saved to the local user record: cashboxId=") + quoted(cashboxId));
}

// Sorts a queued operation into the group shown to the user. Order operations and the upload of
// the EPOS log have no group of their own and fall through to sales.
UnsentWorkKind unsentWorkKindOf(OutboundOperationKind kind) {
    switch (kind) {
    case OutboundOperationKind::customerCreate: return UnsentWorkKind::customers;
    case OutboundOperationKind::productCreate: return UnsentWorkKind::products;
    case OutboundOperationKind::productImportAccept: return UnsentWorkKind::goodsReceipts;
    case OutboundOperationKind::orderCreate:
    case OutboundOperationKind::orderEdit:
    case OutboundOperationKind::orderDelete:
    case OutboundOperationKind::eposLogUpload: break;
    }
    return UnsentWorkKind::sales;
}

// Counts the open operations of every company, not just the current one. Two order creations and
// one customer creation that failed for good give a count of 3, with 2 sales, 1 customer and
// needsUser set.
QCoro::Task<UnsentWorkSummary> OutboundUnsentWorkSource::exitSummary() {
    UnsentWorkSummary summary;
    try {
        const auto open = co_await _queue.getByStatusesInEveryCompany();
        summary.count = static_cast<int>(open.size());
        for (const auto& operation : open) {
            // Once set the flag stays set, so a single permanently failed operation is enough.
            summary.needsUser = summary.needsUser || operation.status == OutboundOperationStatus::failedPermanent;
            summary.byKind[unsentWorkKindOf(operation.kind)] += 1;
        }
    } catch (...) {
        Log::e(QStringLiteral("MainPage: the unsent work could not be counted"), std::current_exception());
        // A failure is not passed on but marked in the summary, so countKnown has to be read
        // before the count: without it, no known work would look like no work.
        summary.countKnown = false;
    }
    co_return summary;
}

}  // namespace marvo
