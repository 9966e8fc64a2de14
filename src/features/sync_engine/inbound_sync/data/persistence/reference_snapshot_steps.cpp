// The whole-resource snapshots of the persistence coordinator: the server clock, the page sizes,
// the device, the users, the company and its reference lists, receipt templates with their logos,
// the catalogue's reference lists, price tags and the loyalty programme.

#include <QSet>
#include <QSysInfo>

#include <stdexcept>

#include "core/async/clock.h"
#include "core/async/id_generator.h"
#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/database_sqlite/daos/loyalty_program_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/sync_session_context.h"
#include "core/local_source/sync_settings_writer.h"
#include "core/network/clients/applications/applications_api_client.h"
#include "core/network/clients/cashbox/cashbox_api_client.h"
#include "core/network/clients/company/company_api_client.h"
#include "core/network/clients/loyalty/loyalty_api_client.h"
#include "core/network/clients/orders/orders_api_client.h"
#include "core/network/clients/price_tags/price_tag_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/network/clients/receipts/cheques_api_client.h"
#include "core/network/clients/shops/shops_api_client.h"
#include "core/network/clients/system/system_api_client.h"
#include "core/network/clients/users/users_api_client.h"
#include "core/network/http_service.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/core/listing_walk.h"
#include "features/sync_engine/inbound_sync/data/mappers/reference_snapshot_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_price_tag_rows.h"
#include "features/sync_engine/inbound_sync/data/persistence/inbound_sync_persistence_coordinator.h"
#include "features/sync_engine/inbound_sync/data/repositories/snapshot_persistence_rules.h"
#include "features/sync_engine/inbound_sync/data/repositories/sync_configuration_source.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_exceptions.h"
#include "features/sync_engine/inbound_sync/domain/repositories/sync_metadata_repository.h"
#include "shared/data/application_mappers.h"
#include "shared/data/company_dto_table_mappers.h"
#include "shared/data/product_settings_table_mapper.h"
#include "shared/data/user_dto_snapshot_mapper.h"
#include "shared/domain/application_entity.h"

namespace marvo {

namespace {

using Token = InboundSyncPersistenceCoordinator::Token;

// Turns an absent service into a std::logic_error that names it, for example "inbound sync: no
// shops client in this session". The steps call it inside coroutines, so the error surfaces when
// the step's task is awaited.
template <class T>
T& need(T* service, const char* what) {
    if (service == nullptr) throw std::logic_error(std::string("inbound sync: no ") + what + " in this session");
    return *service;
}

// One server request through the coordinator's guarded call.
template <class T, class F>
QCoro::Task<T> ask(Token token, F f, std::optional<SyncResource> pageOf = std::nullopt) {
    // The request is stored in this coroutine's frame and stays alive until the guarded call has
    // finished. The lambdas passed in capture ids and client pointers by value, so they do not
    // depend on references to the step's locals. Being held in a std::function, they must be
    // copyable.
    std::function<QCoro::Task<T>()> request = std::move(f);
    auto call = InboundSyncPersistenceCoordinator::_call<T>(token, request, pageOf);
    co_return co_await std::move(call);
}

// A null token means that the work cannot be cancelled, so the check then passes.
void checkCancelled(const Token& token) {
    if (token && token->isCancelled()) throw SyncCancelledException();
}

// A write whose any error becomes InboundSyncWriteException for the resource.
QCoro::Task<> converted(QCoro::Task<> write, SyncResource resource) {
    // The failure is only noted inside the handler and thrown after it. The original error goes to
    // the log, while the caller learns just which resource could not be written.
    bool failed = false;
    try {
        co_await std::move(write);
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("inbound sync: writing %1 failed").arg(QString::fromLatin1(enumName(resource))), e);
        failed = true;
    }
    if (failed) throw InboundSyncWriteException(resource);
}

}  // namespace

// Gives steps that cannot work without a company a precondition error of their own. Whichever step
// asked, the exception carries SyncResource::company, not the resource being synchronised.
QString InboundSyncPersistenceCoordinator::_requireCompanyId() const {
    const QString id = need(_s.session, "session").companyId();
    if (id.isEmpty()) throw InboundSyncPreconditionException(SyncResource::company, QStringLiteral("companyId is empty"));
    return id;
}

// The user id comes from the settings facts, whereas the company id above comes from the session;
// an empty one stops the step before any request is sent.
QString InboundSyncPersistenceCoordinator::_requireUserId() const {
    const QString id = need(_s.settingsFacts, "settings").userId();
    if (id.isEmpty()) throw InboundSyncPreconditionException(SyncResource::userPermissions, QStringLiteral("userId is empty"));
    return id;
}

QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::replaceSnapshot(SyncResource resource, Token token,
                                                                                      SyncLimits limits) {
    // QCoro tasks start running when they are created, so the chosen step already runs up to its
    // first suspension inside the switch. Its exceptions are still kept in the task and come out
    // at the co_await below.
    std::optional<QCoro::Task<qint64>> step;
    switch (resource) {
    case SyncResource::serverUtcTime: step.emplace(_syncServerUtcTime(token)); break;
    case SyncResource::configurations: step.emplace(_syncConfigurations(token)); break;
    case SyncResource::deviceId: step.emplace(_syncDeviceId()); break;
    case SyncResource::userSelf: step.emplace(_syncUserSelf(token)); break;
    case SyncResource::userPermissions: step.emplace(_syncUserPermissions(token)); break;
    case SyncResource::users: step.emplace(_syncUsers(token)); break;
    case SyncResource::company: step.emplace(_syncCompany(token)); break;
    case SyncResource::companyCurrencies: step.emplace(_syncCompanyCurrencies(token)); break;
    case SyncResource::shops: step.emplace(_syncShops(token)); break;
    case SyncResource::companyPaymentTypes: step.emplace(_syncCompanyPaymentTypes(token)); break;
    case SyncResource::cheques: step.emplace(_syncCheques(token)); break;
    case SyncResource::cashBoxes: step.emplace(_syncCashBoxes(token)); break;
    case SyncResource::orderPrefix: step.emplace(_syncOrderPrefix(token)); break;
    case SyncResource::applications: step.emplace(_syncApplications(token)); break;
    case SyncResource::productSettings: step.emplace(_syncProductSettings(token)); break;
    // The one step that uses the limits; the others are given the token at most.
    case SyncResource::categories: step.emplace(_syncCategories(token, limits)); break;
    case SyncResource::brands: step.emplace(_syncBrands(token)); break;
    case SyncResource::suppliers: step.emplace(_syncSuppliers(token)); break;
    case SyncResource::productCharacteristics: step.emplace(_syncProductCharacteristics(token)); break;
    case SyncResource::measurementUnits: step.emplace(_syncMeasurementUnits(token)); break;
    case SyncResource::priceTags: step.emplace(_syncPriceTags(token)); break;
    case SyncResource::loyaltyProgram: step.emplace(_syncLoyaltyProgram(token)); break;
    default:
        // A resource without a snapshot step is a caller's mistake. The throw happens inside the
        // coroutine, so it reaches the awaiting caller and not the place where the task was
        // created.
        throw std::invalid_argument(
            ("resource: is not a snapshot resource: " + QString::fromLatin1(enumName(resource))).toStdString());
    }
    const qint64 persisted = co_await std::move(*step);
    // The count is whatever the step reported, where 0 can also mean that nothing had to be done
    // or that the answer held no list. The second field is 0 for every snapshot.
    co_return SnapshotPersistResult{persisted, 0};
}

QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncServerUtcTime(Token token) {
    auto* client = &need(_s.system, "system client");
    // The server read its clock while the request was on its way: it is set against the middle of
    // the round trip, so a slow answer does not pass for a clock that is behind.
    const QDateTime asked = Clock::instance().nowUtc();
    auto t = ask<ServerUtcTimeResponse>(token, [client] { return client->getServerUtcTime(); });
    const ServerUtcTimeResponse answer = co_await std::move(t);
    const QDateTime answered = Clock::instance().nowUtc();
    // If the request left at 10:00:00 and the answer came at 10:00:04, the server's time is
    // compared with 10:00:02. Both readings must enclose only the request, since other work
    // between them would move the midpoint.
    const QDateTime midway = asked.addMSecs(asked.msecsTo(answered) / 2);
    const std::optional<qint64> offset = serverUtcOffsetSeconds(answer.currentUtcTime, midway);
    // Without a usable offset the step ends before either store is touched, so the values stored
    // earlier stay in force.
    if (!offset)
        throw InboundSyncBadAnswerException(SyncResource::serverUtcTime,
                                            QStringLiteral("the server answered without a usable current-utc-time"));
    // The offset goes to two stores, one after the other: the settings write starts only once the
    // metadata write has succeeded.
    auto stored = need(_s.metadata, "sync metadata").writeServerUtcOffsetSeconds(*offset);
    co_await std::move(stored);
    auto setting = need(_s.settings, "settings writer").writeServerUtcTimeDifference(*offset);
    co_await std::move(setting);
    co_return 1;
}

// The token is left unnamed because this step does not look at cancellation; the result is the
// number that the configuration source reports.
QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncConfigurations(Token) {
    // No page-size document configured: the sizes in force stay, as when it cannot be read.
    if (_s.configuration == nullptr) co_return 0;
    auto t = _s.configuration->syncConfigurations();
    const int read = co_await std::move(t);
    co_return read;
}

QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncDeviceId() {
    // An id already known to the session is kept and not read again, so a repeated run returns 0
    // and writes nothing.
    if (!need(_s.session, "session").deviceId().isEmpty()) co_return 0;
    auto t = need(_s.deviceIds, "device id reader").read();
    const QString id = co_await std::move(t);
    // SystemDeviceIdReader reports a failed read as an empty string, not as an exception, so this
    // check is what stops an empty id from being stored.
    if (id.isEmpty()) throw std::logic_error("the device id could not be read");
    auto write = need(_s.settings, "settings writer").writeDeviceId(id);
    co_await std::move(write);
    co_return 1;
}

QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncUserSelf(Token token) {
    auto* client = &need(_s.users, "users client");
    auto t = ask<users::UserDto>(token, [client] { return client->getUserSelf(); });
    const users::UserDto user = co_await std::move(t);
    // An absent shop or cash box is logged as the word null, which tells it apart from an id that
    // is present but empty.
    Log::i(QStringLiteral("[cashbox-gate] sync rewrote the local user: shopId=") + user.currentShopId.value_or(QStringLiteral("null")) +
           QStringLiteral(" cashboxId=\"") + user.currentCashboxId.value_or(QStringLiteral("null")) + u'"');
    auto write = need(_s.db, "database").dao<UserDao>().put(UserDtoSnapshotMapper::toSnapshot(user));
    // This DAO write yields a result, which is judged together with the resource by
    // _requireWritten. Writes whose task yields nothing can report failure only by throwing, and
    // some steps wrap those in converted().
    _requireWritten(co_await std::move(write), SyncResource::userSelf);
    co_return 1;
}

QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncUserPermissions(Token token) {
    // Checked before the client is looked up, so an empty user id never reaches the server.
    const QString userId = _requireUserId();
    auto* client = &need(_s.users, "users client");
    auto t = ask<users::UserPermissionsResponse>(token, [client, userId] { return client->getUserPermissions(userId); });
    const users::UserPermissionsResponse answer = co_await std::move(t);
    auto write = need(_s.db, "database").dao<UserPermissionsDao>().replace(UserPermissionsSnapshotMapper::toSnapshot(answer));
    _requireWritten(co_await std::move(write), SyncResource::userPermissions);
    co_return 1;
}

// Makes two requests, first all users and then the sellers. Only the first must succeed; the
// sellers' ids go to the settings and the users to the database, with the administrator flag
// updated on the way.
QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncUsers(Token token) {
    auto* client = &need(_s.users, "users client");
    auto t = ask<users::UsersResponse>(token, [client] { return client->getUsers(1000); });
    const users::UsersResponse answer = co_await std::move(t);

    // The sellers' list has its own failure: it never fails the users.
    bool cancelled = false;
    try {
        auto s = ask<users::UsersResponse>(token, [client] { return client->getUsers(1000, true); });
        const users::UsersResponse sellers = co_await std::move(s);
        // A missing list leaves the stored seller ids alone, while an empty one is written as an
        // empty list. Sellers without an id are dropped: "a", "" and a missing id give just "a".
        if (sellers.users) {
            QStringList ids;
            for (const auto& u : *sellers.users)
                if (u.id && !u.id->isEmpty()) ids.append(*u.id);
            auto write = need(_s.settings, "settings writer").writeSellerUserIds(ids);
            co_await std::move(write);
        }
    } catch (const SyncCancelledException&) {
        // Cancellation has its own handler so that it is not logged as a failed sellers' list and
        // then ignored; it is raised again below, before the users are written.
        cancelled = true;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("get seller users error"), e);
    }
    if (cancelled) throw SyncCancelledException();

    // No list at all leaves the user table untouched, but the seller ids may already have been
    // saved by now. An empty list is different: it goes on to replaceAll with no rows.
    if (!answer.users) co_return 0;
    auto& facts = need(_s.settingsFacts, "settings");
    const QString userId = facts.userId();
    std::vector<UserSnapshot> snapshots;
    for (const auto& user : *answer.users) {
        // The flag is updated only when the current user appears in the answer. With an empty
        // stored id, or with the user not listed, it keeps its earlier value.
        if (!userId.isEmpty() && user.id == userId) {
            auto admin = facts.setIsAdmin(SyncAdministratorRule::isAdministrator(user));
            co_await std::move(admin);
        }
        snapshots.push_back(UserDtoSnapshotMapper::toSnapshot(user));
    }
    // The count is taken before the vector is moved into the DAO, because a moved-from vector's
    // size cannot be relied on. The other list steps keep the same order.
    const auto count = static_cast<qint64>(snapshots.size());
    auto write = need(_s.db, "database").dao<UserDao>().replaceAll(std::move(snapshots), userId);
    _requireWritten(co_await std::move(write), SyncResource::users);
    co_return count;
}

QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncCompany(Token token) {
    auto* client = &need(_s.company, "company client");
    auto t = ask<company::CompanyResponse>(token, [client] { return client->getCompany(); });
    const company::CompanyResponse answer = co_await std::move(t);
    auto& db = need(_s.db, "database");
    std::optional<QCoro::Task<>> write;
    // Failures can come from two places. Mapping runs at once and is caught here, while an error
    // inside the write is held in its task and appears only when converted() awaits it; both end
    // as InboundSyncWriteException for the company.
    try {
        write.emplace(db.dao<CompanyDao>().replace(CompanyTableMapper::toTableData(answer)));
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("inbound sync: mapping the company failed"), e);
        throw InboundSyncWriteException(SyncResource::company);
    }
    auto guarded = converted(std::move(*write), SyncResource::company);
    co_await std::move(guarded);
    // Runs only after the company has been stored. A missing time zone is passed on as an empty
    // string and not skipped.
    auto zone = need(_s.settings, "settings writer").writeTimeZone(answer.timeZoneGmt.value_or(QString()));
    co_await std::move(zone);
    co_return 1;
}

QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncCompanyCurrencies(Token token) {
    auto* client = &need(_s.company, "company client");
    auto t = ask<company::CompanyCurrenciesResponse>(token, [client] { return client->getCompanyCurrencies(); });
    const company::CompanyCurrenciesResponse answer = co_await std::move(t);
    // The whole answer becomes one snapshot, so the step reports 1 however many currencies it
    // holds.
    auto write = need(_s.db, "database").dao<CompanyCurrencyDao>().replace(CompanyCurrencySnapshotMapper::toSnapshot(answer));
    _requireWritten(co_await std::move(write), SyncResource::companyCurrencies);
    co_return 1;
}

QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncShops(Token token) {
    auto* client = &need(_s.shops, "shops client");
    auto t = ask<shops::ShopsResponse>(token, [client] { return client->getShops(true, 1000); });
    const shops::ShopsResponse answer = co_await std::move(t);
    // An answer without the list changes nothing, while an empty list still goes through
    // replaceAll. The same distinction holds for users, payment types, cash boxes and
    // integrations.
    if (!answer.shops) co_return 0;
    const QString companyId = need(_s.session, "session").companyId();
    std::vector<ShopSnapshot> snapshots;
    // One shop that cannot be mapped fails the whole resource before replaceAll starts, so the
    // stored shops are not replaced by a partial set.
    try {
        for (const auto& shop : rowsWithIds(*answer.shops, QStringLiteral("shops")))
            snapshots.push_back(ShopDtoTableMapper::toSqliteSnapshot(shop, companyId));
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("inbound sync: mapping the shops failed"), e);
        throw InboundSyncWriteException(SyncResource::shops);
    }
    const auto count = static_cast<qint64>(snapshots.size());
    auto write = converted(need(_s.db, "database").dao<ShopDao>().replaceAll(std::move(snapshots)), SyncResource::shops);
    co_await std::move(write);
    co_return count;
}

QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncCompanyPaymentTypes(Token token) {
    // The request itself needs the company id, so an empty one ends the step before anything is
    // sent.
    const QString companyId = _requireCompanyId();
    auto* client = &need(_s.company, "company client");
    auto t = ask<company::CompanyPaymentTypeResponse>(token, [client, companyId] {
        return client->getCompanyPaymentTypes(companyId, 1000);
    });
    const company::CompanyPaymentTypeResponse answer = co_await std::move(t);
    if (!answer.companyPaymentTypes) co_return 0;
    std::vector<CompanyPaymentTypeSnapshot> snapshots;
    // The count below is taken from the mapped snapshots and not from the answer's list, so it
    // tells how many rows are handed to the DAO.
    for (const auto& type : numberedPaymentTypes(*answer.companyPaymentTypes))
        snapshots.push_back(CompanyPaymentTypeSnapshotMapper::toSnapshot(type));
    const auto count = static_cast<qint64>(snapshots.size());
    auto write = need(_s.db, "database").dao<CompanyPaymentTypeDao>().replaceAll(std::move(snapshots));
    _requireWritten(co_await std::move(write), SyncResource::companyPaymentTypes);
    co_return count;
}

// Downloads the logos first, then replaces the stored templates, and finally clears out images.
// The order matters because each stored row carries the name of its local logo.
QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncCheques(Token token) {
    const QString companyId = _requireCompanyId();
    auto* client = &need(_s.cheques, "receipt templates client");
    auto t = ask<receipts::ChequeResponse>(token, [client, companyId] { return client->getCheques(companyId, 1000); });
    const receipts::ChequeResponse answer = co_await std::move(t);
    // Here a missing list counts as an empty one, unlike in most other list steps: the stored
    // templates are then replaced by none and the image pruning receives an empty list.
    const std::vector<receipts::ChequesDto> templates = answer.cheques.value_or(std::vector<receipts::ChequesDto>{});
    // Uses the session's generator when there is one and the shared instance otherwise. The
    // pointer is captured by the naming callback, so the generator must live until the downloads
    // are done.
    IdGenerator* ids = _s.ids != nullptr ? _s.ids : &IdGenerator::instance();
    std::vector<ChequeSnapshot> records;
    QStringList inUse;
    for (const auto& cheque : templates) {
        std::optional<QString> local;
        // With a logo source the image is downloaded and the row refers to the saved file; without
        // one the template's own logoUrl, present or not, is kept as it is.
        if (const std::optional<QString> address = receipts::logoSource(cheque)) {
            const std::optional<QString> templateId = cheque.id;
            // A name that is not a plain file name (an id with path characters) is refused by
            // the image service: the template is then stored without a local logo.
            std::function<QString(const QByteArray&)> nameFor = [templateId, ids](const QByteArray& bytes) {
                return ChequeLogoFiles::fileName(bytes, templateId, *ids).value_or(QString());
            };
            auto download = need(_s.images, "image service").downloadImage(*address, nameFor);
            const std::optional<QString> saved = co_await std::move(download);
            // A download that saved nothing becomes an empty string, not an absent value, so the
            // template is still stored, only without a local logo.
            local = saved.value_or(QString());
            // The image service is not given the token, so cancellation during a download is
            // noticed here, before the next one starts.
            checkCancelled(token);
        } else {
            local = cheque.logoUrl;
        }
        // Adds one entry for each template, which is an empty string where there is no logo.
        inUse.append(local.value_or(QString()));
        records.push_back(ChequeSnapshotMapper::toSnapshot(cheque, local));
    }
    // The last chance to cancel before the stored templates are replaced; it also covers a list in
    // which no logo had to be downloaded.
    checkCancelled(token);
    const auto count = static_cast<qint64>(records.size());
    auto write = need(_s.db, "database").dao<ChequeDao>().replaceAll(std::move(records));
    _requireWritten(co_await std::move(write), SyncResource::cheques);
    // Pruning must wait until the new rows are stored. Done earlier, a failed write would leave
    // the old rows pointing at images that had already been removed.
    HttpService::pruneImages(inUse);
    co_return count;
}

QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncCashBoxes(Token token) {
    auto* client = &need(_s.cashboxes, "cash box client");
    auto t = ask<cashbox::CashBoxesResponse>(token, [client] { return client->getCashBoxes(); });
    const cashbox::CashBoxesResponse answer = co_await std::move(t);
    if (!answer.cashBoxes) co_return 0;
    const QString companyId = need(_s.session, "session").companyId();
    std::vector<CashboxSnapshot> snapshots;
    for (const auto& box : rowsWithIds(*answer.cashBoxes, QStringLiteral("cash boxes")))
        snapshots.push_back(CashboxDtoTableMapper::toSqliteSnapshot(box, companyId));
    const auto count = static_cast<qint64>(snapshots.size());
    auto write = need(_s.db, "database").dao<CashboxDao>().replaceAll(std::move(snapshots));
    // This write is neither wrapped in converted() nor checked by _requireWritten, so an error
    // reaches the caller just as the DAO threw it.
    co_await std::move(write);
    co_return count;
}

QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncOrderPrefix(Token token) {
    const auto& session = need(_s.session, "session");
    // A prefix that the session already holds is kept: the step returns 0 without a request and
    // leaves the order sequence alone too.
    if (!session.orderPrefix().isEmpty()) co_return 0;
    const QString deviceId = session.deviceId();
    // The server is asked for the prefix by device id, so the deviceId step has to have supplied
    // one before this step can run.
    if (deviceId.isEmpty())
        throw InboundSyncPreconditionException(SyncResource::orderPrefix, QStringLiteral("deviceId is not known yet"));
    auto* client = &need(_s.orders, "orders client");
    auto t = ask<orders::PrefixResponse>(token, [client, deviceId] { return client->getOrderPrefix(deviceId); });
    const orders::PrefixResponse answer = co_await std::move(t);
    auto& settings = need(_s.settings, "settings writer");
    auto prefix = settings.writeOrderPrefix(answer.prefix.value_or(QString()));
    co_await std::move(prefix);
    // The session's sequence is read after the answer has come and the prefix has been written, so
    // a change made while waiting is taken into account. When the rule returns no value, the
    // stored sequence is not written.
    if (const auto sequence = orderSequenceToStore(session.orderSequence(), answer.sequence)) {
        auto write = settings.writeOrderSequence(*sequence);
        co_await std::move(write);
    }
    co_return 1;
}

QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncApplications(Token token) {
    auto* client = &need(_s.applications, "applications client");
    auto t = ask<ApplicationsResponse>(token, [client] { return client->getApplications(); });
    const ApplicationsResponse answer = co_await std::move(t);
    if (!answer.applications) co_return 0;
    std::vector<ApplicationTableData> rows;
    // Each integration passes through the domain entity on its way from the server's form to the
    // table row, so both mappers must carry a field for it to be stored.
    for (const auto& app : rowsWithIds(*answer.applications, QStringLiteral("integrations")))
        rows.push_back(ApplicationEntityMapper::toTableData(ApplicationDtoMapper::toEntity(app)));
    const auto count = static_cast<qint64>(rows.size());
    auto write = need(_s.db, "database").dao<ApplicationDao>().replaceAll(std::move(rows));
    _requireWritten(co_await std::move(write), SyncResource::applications);
    co_return count;
}

// Stores the answer twice: four flags go one by one to the settings, then the whole answer goes to
// the database as a snapshot for the company. The flags come first, so they are already saved if
// the company id turns out to be empty.
QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncProductSettings(Token token) {
    auto* client = &need(_s.products, "products client");
    auto t = ask<products::ProductSettingResponse>(token, [client] { return client->getProductSetting(); });
    const products::ProductSettingResponse answer = co_await std::move(t);
    auto& settings = need(_s.settings, "settings writer");
    auto a = settings.writeAllowNegativeBalance(answer.allowNegativeBalance);
    co_await std::move(a);
    auto b = settings.writePermitNegativeMarginality(answer.permitNegativeMarginality);
    co_await std::move(b);
    auto c = settings.writeGs1Enabled(answer.gs1);
    co_await std::move(c);
    auto d = settings.writeMultipleBarcodesEnabled(answer.multipleBarcodes);
    co_await std::move(d);
    Log::i(QStringLiteral("product settings synced: multipleBarcodes=%1, gs1=%2")
               .arg(answer.multipleBarcodes ? QStringLiteral("true") : QStringLiteral("false"),
                    answer.gs1 ? QStringLiteral("true") : QStringLiteral("false")));
    const QString companyId = _requireCompanyId();
    std::optional<QCoro::Task<>> write;
    // The database lookup lies inside the try as well, so a missing database is also reported as a
    // failed write of the product settings. In the company step that lookup is outside and its
    // std::logic_error passes through.
    try {
        write.emplace(need(_s.db, "database").dao<ProductSettingsDao>().replace(ProductSettingsTableMapper::toSnapshot(answer, companyId)));
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("inbound sync: mapping the product settings failed"), e);
        throw InboundSyncWriteException(SyncResource::productSettings);
    }
    auto guarded = converted(std::move(*write), SyncResource::productSettings);
    co_await std::move(guarded);
    co_return 1;
}

// Reads the categories page by page and stores each page as it arrives, then marks as deleted what
// the full listing did not contain. An error on a later page leaves the earlier pages stored but
// skips the marking.
QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncCategories(Token token, SyncLimits limits) {
    const QString companyId = _requireCompanyId();
    auto* client = &need(_s.products, "products client");
    auto& store = need(_s.db, "database").dao<CatalogCategoryDao>();
    // A limit of zero or below falls back to the built-in page size: 50 gives pages of 50, while 0
    // gives categoryPageSize.
    const qint64 pageSize = limits.categories > 0 ? limits.categories : categoryPageSize;
    ListingWalk walk(categoryMaxPages);
    // Starts as nextPage so that page 1 is always requested; from then on the walk's verdict on
    // each page decides whether the loop goes on.
    ListingWalk::Next next = ListingWalk::Next::nextPage;
    for (qint64 page = 1; next == ListingWalk::Next::nextPage; ++page) {
        auto t = ask<products::CategoriesResponse>(token, [client, companyId, pageSize, page] {
            return client->getCategoryList(companyId, pageSize, page);
        }, SyncResource::categories);
        const products::CategoriesResponse answer = co_await std::move(t);
        // The walk gets every id of the page, repeats and empty ones included, while only new ids
        // become snapshots. If "a" was seen before, a page of a, b, b and an empty id passes four
        // ids to the walk and stores just b.
        std::vector<QString> ids;
        ids.reserve(answer.categories.size());
        QSet<QString> fresh;
        std::vector<CatalogCategorySnapshot> snapshots;
        for (const auto& c : answer.categories) {
            ids.push_back(c.id);
            // Each new id once, in page order.
            if (c.id.isEmpty() || walk.seen().contains(c.id) || fresh.contains(c.id)) continue;
            fresh.insert(c.id);
            snapshots.push_back(CatalogCategorySnapshotMapper::toSnapshot(c));
        }
        // Must follow the filter above: taking the page adds its ids to the seen set, and
        // filtering afterwards would treat the whole page as already known.
        next = walk.takePage(ids);
        // A page with nothing new skips the write but does not end the loop by itself; the loop
        // condition still follows the walk's verdict.
        if (snapshots.empty()) continue;
        auto write = store.putAll(std::move(snapshots));
        co_await std::move(write);
    }
    const auto seen = static_cast<qint64>(walk.idsSeen());
    // Anything but a complete walk stops here, before the marking. With a partial set of ids,
    // categories on unread pages would be marked as deleted.
    if (next != ListingWalk::Next::complete)
        throw InboundSyncPaginationCeilingException(SyncResource::categories, categoryMaxPages, seen);
    auto mark = store.markDeletedExcept(walk.seen(), Clock::instance().nowMs());
    co_await std::move(mark);
    // Reports the distinct ids met over all pages, so a category listed on two pages counts once.
    co_return seen;
}

QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncBrands(Token token) {
    auto* client = &need(_s.products, "products client");
    auto t = ask<products::BrandsResponse>(token, [client] { return client->getBrands(); });
    const products::BrandsResponse answer = co_await std::move(t);
    std::vector<BrandSnapshot> brands;
    // The fields are filled by position and must follow the order in BrandSnapshot. An empty logo
    // is stored as an absent value.
    for (const auto& b : answer.brands)
        brands.push_back(BrandSnapshot{b.id, b.name, b.companyId, b.logo.isEmpty() ? std::nullopt : std::optional(b.logo)});
    const auto count = static_cast<qint64>(brands.size());
    // An empty answer leaves the database alone and returns 0. Brands go through putAll, with
    // neither replaceAll nor the deletion marking used for categories, so this step does not ask
    // for missing brands to be removed.
    if (!brands.empty()) {
        auto write = need(_s.db, "database").dao<BrandDao>().putAll(std::move(brands));
        co_await std::move(write);
    }
    co_return count;
}

QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncSuppliers(Token token) {
    auto* client = &need(_s.products, "products client");
    auto t = ask<products::SuppliersResponse>(token, [client] { return client->getSuppliers(); });
    const products::SuppliersResponse answer = co_await std::move(t);
    std::vector<SupplierSnapshot> suppliers;
    for (const auto& s : answer.suppliers) suppliers.push_back(SupplierSnapshotMapper::toSnapshot(s));
    const auto count = static_cast<qint64>(suppliers.size());
    // Same rule as for brands: no rows means no write, and suppliers missing from the answer are
    // not marked as deleted.
    if (!suppliers.empty()) {
        auto write = need(_s.db, "database").dao<SupplierDao>().putAll(std::move(suppliers));
        co_await std::move(write);
    }
    co_return count;
}

QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncProductCharacteristics(Token token) {
    auto* client = &need(_s.products, "products client");
    auto t = ask<products::ProductCharacteristicsResponse>(token, [client] { return client->getProductCharacteristics(true); });
    const products::ProductCharacteristicsResponse answer = co_await std::move(t);
    std::vector<ProductCharacteristicSnapshot> characteristics;
    for (const auto& c : answer.productCharacteristics)
        characteristics.push_back(ProductCharacteristicSnapshotMapper::toSnapshot(c));
    const auto count = static_cast<qint64>(characteristics.size());
    // Characteristics are likewise handed to putAll, and only when there are some.
    if (!characteristics.empty()) {
        auto write = need(_s.db, "database").dao<ProductCharacteristicDao>().putAll(std::move(characteristics));
        co_await std::move(write);
    }
    co_return count;
}

QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncMeasurementUnits(Token token) {
    auto* client = &need(_s.products, "products client");
    auto t = ask<products::MeasurementUnitsResponse>(token, [client] { return client->getMeasurementUnits(); });
    const products::MeasurementUnitsResponse answer = co_await std::move(t);
    // These snapshots are also filled by position, so a field added to or moved within
    // MeasurementUnitSnapshot must be matched here.
    std::vector<MeasurementUnitSnapshot> units;
    for (const auto& u : answer.measurementUnits)
        units.push_back(MeasurementUnitSnapshot{u.id, u.name, u.companyId, u.shortName, u.precision, u.isEditable, u.isDefault});
    const auto count = static_cast<qint64>(units.size());
    if (!units.empty()) {
        auto write = need(_s.db, "database").dao<MeasurementUnitDao>().putAll(std::move(units));
        co_await std::move(write);
    }
    co_return count;
}

// Fetches the list first and then each layout with its own request, gathering all rows in memory.
// The stored templates are replaced only at the end, so cancelling halfway leaves them as they
// were.
QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncPriceTags(Token token) {
    auto* client = &need(_s.priceTags, "price tag client");
    auto t = ask<price_tags::PriceTagsResponse>(token, [client] { return client->getPriceTags(); });
    const price_tags::PriceTagsResponse answer = co_await std::move(t);
    // Taken once, after the list has arrived, so all rows built from a layout carry the same time
    // even when their downloads take a while.
    const QDateTime fetchedAt = Clock::instance().nowLocal();
    std::vector<PriceTagTemplateRow> rows;
    for (const auto& summary : priceTagsToFetch(answer.priceTags)) {
        // Each pass either adds exactly one row or throws, so the positions run from 0 without
        // gaps, also past a failed layout: the third tag gets position 2.
        const qint64 position = static_cast<qint64>(rows.size());
        const QString id = summary.id;
        // Stays empty when the layout cannot be downloaded. The tag is then stored from its
        // summary alone, so one failed layout does not cost the whole list.
        std::optional<price_tags::PriceTagDto> layout;
        bool cancelled = false;
        try {
            auto l = ask<price_tags::PriceTagDto>(token, [client, id] { return client->getPriceTag(id); });
            layout.emplace(co_await std::move(l));
        } catch (const SyncCancelledException&) {
            cancelled = true;
        } catch (const std::exception& e) {
            Log::e(QStringLiteral("inbound sync: the layout of price tag ") + id + QStringLiteral(" could not be downloaded"), e);
        }
        // Cancellation must not be mistaken for a missing layout, which would store a summary row
        // and go on to the next tag.
        if (cancelled) throw SyncCancelledException();
        rows.push_back(layout ? SyncPriceTagDtoX::toTemplateRow(*layout, fetchedAt, position, summary)
                              : SyncPriceTagSummaryDtoX::toTemplateRow(summary, position));
        // Notices a cancellation that came after the layout had arrived, before another request or
        // the final replacement begins.
        checkCancelled(token);
    }
    const auto count = static_cast<qint64>(rows.size());
    auto write = need(_s.db, "database").dao<PriceTagTemplateDao>().replaceAll(std::move(rows));
    _requireWritten(co_await std::move(write), SyncResource::priceTags);
    co_return count;
}

QCoro::Task<qint64> InboundSyncPersistenceCoordinator::_syncLoyaltyProgram(Token token) {
    auto* client = &need(_s.loyalty, "loyalty client");
    auto t = ask<loyalty::LoyaltyProgramResponse>(token, [client] { return client->getLoyaltyProgram(); });
    const loyalty::LoyaltyProgramResponse answer = co_await std::move(t);
    // The programme is a single record, so it is replaced as a whole and the step reports 1.
    auto write = need(_s.db, "database").dao<LoyaltyProgramDao>().replace(LoyaltyProgramSnapshotMapper::toSnapshot(answer));
    _requireWritten(co_await std::move(write), SyncResource::loyaltyProgram);
    co_return 1;
}

// Contains no co_await, so the task is already finished when it is returned. Qt gives an empty
// value when the machine id cannot be determined, and an exception is logged and ends the same
// way, so callers need to test only for an empty string.
QCoro::Task<QString> SystemDeviceIdReader::read() {
    QString id;
    try {
        id = QString::fromLatin1(QSysInfo::machineUniqueId());
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("DeviceIdReader: reading the device id failed"), e);
    }
    co_return id;
}

}  // namespace marvo
