#include "features/debts/data/client_debt_repository_impl.h"

#include <QHash>

#include "core/async/attempt.h"
#include "core/async/clock.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/sql.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/network/http/http_types.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/services/logging/log.h"
#include "features/debts/data/client_debt_mappers.h"
#include "features/debts/domain/debt_figures.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"

namespace marvo::debts {

namespace {

constexpr auto hiddenSystemTypeA = "86eb2a13-0a4e-410f-8bfd-759427b11a80";
constexpr auto hiddenSystemTypeB = "5070b973-97a7-4400-8263-edf5f8b224e2";
constexpr auto qrPaymentType = "a2ed9cff-9576-432f-849b-7bbcc2fed645";

UserEntity userOf(const UserSnapshot& u, bool withShopName) {
    UserEntity e;
    e.id = u.id;
    e.name = (u.firstName.value_or(QString()) + u' ' + u.lastName.value_or(QString())).trimmed();
    e.firstName = u.firstName;
    e.lastName = u.lastName;
    e.currentCashboxId = u.currentCashboxId.value_or(QString());
    e.currentShopId = u.currentShopId;
    e.companyId = u.companyId;
    e.imageUrl = u.imageUrl;
    if (withShopName) {
        for (const auto& link : u.shops) {
            if (link.shopId && link.shopId == u.currentShopId) {
                if (link.shop) e.shopName = link.shop->name;
                break;
            }
        }
    }
    return e;
}

QString serverErrorText(const Json& error) {
    if (error.is_string()) return QString::fromStdString(error.get<std::string>());
    if (error.is_object()) {
        if (auto it = error.find("message"); it != error.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    return error.is_null() ? QString() : QString::fromStdString(error.dump());
}

// A request that went out and got no answer may have been taken; one refused (an answer came) or
// refused by a certificate check (it never left) was not.
[[noreturn]] void rethrowPaymentFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const RequestFailure& failure) {
        if (failure.kind() == RequestFailure::Kind::badResponse || failure.kind() == RequestFailure::Kind::badCertificate)
            throw;
        throw DebtPaymentOutcomeUnknown();
    }
}

// A sum as the debt figures add money: nothing added is the integer 0, else the real sum kept to
// four places.
Num moneySum(qint64 amounts, double total) { return amounts == 0 ? Num(0) : addMoney(Num(0.0), Num(total)); }

ClientDebtStatsEntity statisticsOf(const ClientDebtListFigures& figures) {
    ClientDebtStatsEntity s;
    s.totalDebtAmount = moneySum(figures.debtAmounts, figures.debtTotal);
    s.totalPaidAmount = moneySum(figures.paidAmounts, figures.paidTotal);
    s.totalUniqueClientCount = static_cast<int>(figures.customers);
    s.totalPaidDebts = static_cast<int>(figures.fullyPaid);
    s.notPaidDebtsAmount = static_cast<int>(figures.unpaidSales);
    s.totalOverdueClientsCount = static_cast<int>(figures.overdue);
    s.totalSystemRepaymentAmount = moneySum(figures.systemAmounts, figures.systemTotal);
    s.totalRepaymentAmount = moneySum(figures.namedAmounts, figures.namedTotal);
    for (const auto& type : figures.byType) s.totalRepaymentAmountByType.insert({type.name, moneySum(type.amounts, type.total)});
    return s;
}

std::optional<ClientDebtRepaidState> repaidStateOf(const std::optional<ClientDebtStatus>& status) {
    if (!status) return std::nullopt;
    switch (*status) {
    case ClientDebtStatus::notPaid: return ClientDebtRepaidState::notPaid;
    case ClientDebtStatus::partialPaid: return ClientDebtRepaidState::partlyPaid;
    case ClientDebtStatus::fullyPaid: return ClientDebtRepaidState::fullyPaid;
    case ClientDebtStatus::overdue: return ClientDebtRepaidState::overdue;
    case ClientDebtStatus::all: return std::nullopt;
    }
    return std::nullopt;
}

// The local day "dd.MM.yyyy" as milliseconds from its start to the next day's; a text that is not
// such a day matches no debt.
ClientDebtSearchFilter::Day repaymentDayOf(const QString& text) {
    const QDate day = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!day.isValid() || day.toString(QStringLiteral("dd.MM.yyyy")) != text) return {};
    return {day.toString(Qt::ISODate), day.startOfDay().toMSecsSinceEpoch(), day.addDays(1).startOfDay().toMSecsSinceEpoch()};
}

}  // namespace

Stream<QSet<QString>> ClientDebtRepositoryImpl::watchDebtChanges() { return _p.db.dao<ClientDebtDao>().watchChanges(); }

ClientDebtSearchFilter ClientDebtRepositoryImpl::searchOf(const ClientDebtsFilterEntity& filter, const std::optional<QDateTime>& start,
                                                           const std::optional<QDateTime>& end) const {
    ClientDebtSearchFilter query;
    query.companyId = _p.storage.companyId();
    if (filter.search && !filter.search->isEmpty()) query.searchText = filter.search->toLower();
    for (const auto& shop : filter.selectedShops) query.shopIds << shop.key;
    if (filter.selectedClient && !filter.selectedClient->key.isEmpty()) query.customerId = filter.selectedClient->key;
    if (filter.selectedSeller && !filter.selectedSeller->key.isEmpty()) query.createdById = filter.selectedSeller->key;
    if (filter.sumFrom) query.fromAmount = filter.sumFrom->toDouble();
    if (filter.sumTo) query.toAmount = filter.sumTo->toDouble();
    for (const auto& p : filter.selectedPayments) query.companyPaymentTypeIds << p.key;
    if (filter.redumptionDate) query.repaymentDay = repaymentDayOf(*filter.redumptionDate);
    // Both ends or no range; each end counts by its local calendar day, both days included.
    if (start && end)
        query.createdWithinMs = {start->toLocalTime().date().startOfDay().toMSecsSinceEpoch(),
                                 end->toLocalTime().date().addDays(1).startOfDay().toMSecsSinceEpoch()};
    query.state = repaidStateOf(filter.status);
    const QDateTime now = _p.clock.nowUtc();
    query.nowMs = now.toMSecsSinceEpoch();
    query.today = now.toLocalTime().date().toString(Qt::ISODate);
    return query;
}

QCoro::Task<ClientDebtPage> ClientDebtRepositoryImpl::getClientDebts(ClientDebtsFilterEntity filter,
                                                                     std::optional<QDateTime> start,
                                                                     std::optional<QDateTime> end, int page, int limit,
                                                                     bool withRepayments) {
    try {
        // The worker filters, sorts, counts and pages; the user-interface thread maps the page.
        const int offset = (page < 1 || limit < 1) ? -1 : (page - 1) * limit;
        auto finding = _p.db.read([query = searchOf(filter, start, end), withRepayments, offset, limit](Sql& sql) {
            if (withRepayments) return ClientDebtDao::searchPage(sql, query, 0, -1);
            if (offset < 0) return ClientDebtDao::searchPage(sql, query, 0, 0);
            return ClientDebtDao::searchPage(sql, query, offset, limit);
        });
        const ClientDebtSearchPage found = co_await std::move(finding);
        ClientDebtPage out;
        out.maxCount = found.count;
        const QStringList& ids = found.ids;
        if (withRepayments) {
            auto reading = _p.db.dao<ClientDebtDao>().getWithRepayments(ids);
            const auto debts = co_await reading;
            for (const auto& d : debts) out.debts.push_back(ClientDebtMappers::fromSnapshot(d));
            co_return out;
        }
        if (ids.isEmpty()) co_return out;
        auto reading = _p.db.dao<ClientDebtDao>().getAll(ids);
        auto debts = co_await reading;
        auto joining = withSales(std::move(debts));
        out.debts = co_await joining;
        co_return out;
    } catch (...) {
        Log::e(QStringLiteral("get all debts error"), std::current_exception());
        throw;
    }
}

QCoro::Task<ClientDebtStatsEntity> ClientDebtRepositoryImpl::getClientDebtStats(ClientDebtsFilterEntity filter,
                                                                               std::optional<QDateTime> start,
                                                                               std::optional<QDateTime> end) {
    // Summed in SQL on the database's worker; no debt is loaded. The user-interface thread gets the
    // figures only.
    auto counting = _p.db.read([query = searchOf(filter, start, end)](Sql& sql) { return ClientDebtDao::listFigures(sql, query); });
    try {
        const ClientDebtListFigures figures = co_await std::move(counting);
        co_return statisticsOf(figures);
    } catch (...) {
        Log::e(QStringLiteral("debt statistics error"), std::current_exception());
        throw;
    }
}

QCoro::Task<std::vector<ClientDebtEntity>> ClientDebtRepositoryImpl::withSales(std::vector<ClientDebtSnapshot> snapshots) {
    if (snapshots.empty()) co_return std::vector<ClientDebtEntity>{};
    QStringList orderIds;
    for (const auto& s : snapshots) orderIds << s.orderId.value_or(QString());
    auto looking = _p.db.dao<OrderDao>().getOriginsOf(orderIds);
    const auto origins = co_await looking;
    QHash<QString, OrderOrigin> byOrder;
    for (const auto& o : origins)
        if (o.orderId) byOrder.insert(*o.orderId, o);
    std::vector<ClientDebtEntity> out;
    out.reserve(snapshots.size());
    for (const auto& s : snapshots) {
        const auto found = byOrder.constFind(s.orderId.value_or(QString()));
        out.push_back(ClientDebtMappers::fromSnapshot(
            s, found == byOrder.cend() ? std::nullopt : std::optional<OrderOrigin>(*found)));
    }
    co_return out;
}

QCoro::Task<std::vector<ClientDebtEntity>> ClientDebtRepositoryImpl::getDebtsByIds(QStringList ids) {
    if (ids.isEmpty()) co_return std::vector<ClientDebtEntity>{};
    auto reading = _p.db.dao<ClientDebtDao>().getAll(ids);
    auto debts = co_await reading;
    auto joining = withSales(std::move(debts));
    auto joined = co_await joining;
    co_return joined;
}

QCoro::Task<std::optional<ClientDebtEntity>> ClientDebtRepositoryImpl::getDebtById(QString id) {
    try {
        auto reading = _p.db.dao<ClientDebtDao>().find(id);
        auto found = co_await reading;
        if (!found) co_return std::nullopt;
        std::vector<ClientDebtSnapshot> one{std::move(*found)};
        auto joining = withSales(std::move(one));
        auto debts = co_await joining;
        co_return debts.front();
    } catch (...) {
        Log::e(QStringLiteral("get debt by id error"), std::current_exception());
        co_return std::nullopt;
    }
}

QCoro::Task<DebtFilterChoices> ClientDebtRepositoryImpl::getFilterChoices() {
    DebtFilterChoices out;
    auto readingShops = _p.db.dao<ShopDao>().getAll();
    for (const auto& s : co_await readingShops) out.shops.push_back({s.shop.id, s.shop.name.value_or(QString()), std::nullopt});
    auto readingUsers = getCompanyUsers();
    for (const auto& u : co_await readingUsers) out.sellers.push_back({u.id.value_or(QString()), u.name.value_or(QString()), std::nullopt});
    auto readingTypes = _p.db.dao<CompanyPaymentTypeDao>().getAll();
    for (const auto& t : co_await readingTypes)
        out.paymentTypes.push_back({t.id.value_or(QString()), t.name.value_or(QString()), std::nullopt});
    co_return out;
}

QCoro::Task<QSet<QString>> ClientDebtRepositoryImpl::getPermissions() {
    auto reading = _p.db.dao<UserPermissionsDao>().get();
    const auto stored = co_await reading;
    QSet<QString> out;
    if (!stored) co_return out;
    for (const auto& [slug, permission] : UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(*stored, true))
        if (permission.isActive) out.insert(slug);
    co_return out;
}

QCoro::Task<std::vector<PaymentTypeEntity>> ClientDebtRepositoryImpl::getRepaymentTypes() {
    auto reading = _p.db.dao<CompanyPaymentTypeDao>().getAll();
    const auto types = co_await reading;
    std::vector<PaymentTypeEntity> out;
    for (const auto& t : types) {
        const QString typeId = t.paymentType ? t.paymentType->id.value_or(QString()) : QString();
        if (typeId == QLatin1String(hiddenSystemTypeA) || typeId == QLatin1String(hiddenSystemTypeB) ||
            typeId == QLatin1String(qrPaymentType) || t.dontShowInMakePayment.value_or(false))
            continue;
        PaymentTypeEntity e;
        e.id = t.id;
        e.companyId = t.companyId;
        if (t.paymentType) e.paymentTypeId = t.paymentType->id;
        e.token = t.token;
        e.name = t.name;
        e.isCashPaymentType = t.isCashPaymentType;
        e.dontShowInMakePayment = t.dontShowInMakePayment;
        out.push_back(std::move(e));
    }
    co_return out;
}

QCoro::Task<std::optional<UserEntity>> ClientDebtRepositoryImpl::getUser(QString id) {
    if (id.isEmpty()) co_return std::nullopt;
    auto reading = _p.db.dao<UserDao>().find(id);
    const auto found = co_await reading;
    if (!found) co_return std::nullopt;
    co_return userOf(*found, true);
}

QCoro::Task<std::vector<UserEntity>> ClientDebtRepositoryImpl::getCompanyUsers() {
    auto reading = _p.db.dao<UserDao>().getAll();
    const auto users = co_await reading;
    std::vector<UserEntity> out;
    for (const auto& u : users) out.push_back(userOf(u, false));
    co_return out;
}

QString ClientDebtRepositoryImpl::currentUserId() const { return _p.storage.userId(); }

QCoro::Task<bool> ClientDebtRepositoryImpl::updateCurrentDebt(ClientDebtEntity debt) {
    try {
        auto writing = _p.db.dao<ClientDebtDao>().put(ClientDebtMappers::toSnapshot(debt, _p.storage.companyId()));
        co_await writing;
        co_return true;
    } catch (...) {
        Log::e(QStringLiteral("update current debt error"), std::current_exception());
        co_return false;
    }
}

QCoro::Task<bool> ClientDebtRepositoryImpl::updateLastDebtChanges(std::vector<ClientDebtEntity> debts) {
    if (debts.empty()) co_return true;
    std::vector<ClientDebtSnapshot> snapshots;
    for (const auto& d : debts) snapshots.push_back(ClientDebtMappers::toSnapshot(d, _p.storage.companyId()));
    auto writing = _p.db.dao<ClientDebtDao>().addBulk(std::move(snapshots));
    const bool written = co_await writing;
    if (!written) Log::e(QStringLiteral("update last debts error"), QStringLiteral("the debt store refused the write"));
    co_return written;
}

QCoro::Task<bool> ClientDebtRepositoryImpl::updateDebtTransaction(ClientDebtEntity debt, QString orderId) {
    QStringList tables = ClientDebtDao::tables();
    tables << OrderDao::allTables() << OutboundOperationDao::queueTables();
    tables.removeDuplicates();
    const ClientDebtSnapshot snapshot = ClientDebtMappers::toSnapshot(debt, _p.storage.companyId());
    const QString sellerId = debt.createdBy ? debt.createdBy->id.value_or(QString()) : QString();
    auto writing = _p.db.write(TableNames(tables), [&intents = _p.intents, snapshot, orderId, sellerId,
                                                    comment = debt.comment, repaymentDate = debt.repaymentDate](Sql& sql) {
        return sql.transaction([&] {
            if (OrderDao::hydrateIds(sql, QStringList{orderId}).empty()) return false;
            for (const auto& op : OutboundOperationDao::getByEntityId(sql, orderId))
                if (op.status == OutboundOperationStatus::running) throw DebtOrderBeingSentError();
            ClientDebtDao::putAll(sql, {snapshot});
            OrderDao::rewrite(sql, orderId, [&](OrderSnapshot& order) {
                if (order.orderDetail) order.orderDetail->userId = sellerId;
                if (order.debt) {
                    order.debt->comment = comment;
                    order.debt->repaymentDate = repaymentDate;
                    if (order.debt->createdBy) order.debt->createdBy->id = sellerId;
                }
                order.localRevision += 1;
            });
            intents.orderChanged(sql, orderId);
            return true;
        });
    });
    const bool written = co_await writing;
    co_return written;
}

QCoro::Task<ClientDebtEntity> ClientDebtRepositoryImpl::getOnlineDebtDetails(QString id) {
    auto asking = _p.api.getDebtDetails(id);
    const auto answer = co_await asking;
    co_return ClientDebtMappers::fromDto(answer);
}

QCoro::Task<std::vector<ClientDebtEntity>> ClientDebtRepositoryImpl::getLastDebts() {
    auto asking = _p.api.getDebts(100, 1, true);
    const auto answer = co_await asking;
    std::vector<ClientDebtEntity> out;
    for (const auto& d : answer.data) out.push_back(ClientDebtMappers::fromDto(d));
    co_return out;
}

QCoro::Task<DebtOperationEntity> ClientDebtRepositoryImpl::makePaymentForDebt(QString id, PaymentForDebtEntity payment) {
    auto sending = attempt(_p.api.makePaymentForDebt(id, ClientDebtMappers::toDto(payment)));
    const Attempt<BaseResponse> answer = co_await std::move(sending);
    if (answer.failure) rethrowPaymentFailure(answer.failure);
    co_return DebtOperationEntity{answer.value->message};
}

QCoro::Task<DebtOperationEntity> ClientDebtRepositoryImpl::bulkRepayDebts(BulkRepaymentEntity payment) {
    auto sending = attempt(_p.api.bulkRepayDebts(ClientDebtMappers::toDto(payment)));
    const Attempt<BaseResponse> answer = co_await std::move(sending);
    if (answer.failure) rethrowPaymentFailure(answer.failure);
    co_return DebtOperationEntity{answer.value->message};
}

QCoro::Task<DebtOperationEntity> ClientDebtRepositoryImpl::updateDebt(QString id, UpdateClientDebtEntity update) {
    auto asking = _p.api.updateDebt(id, ClientDebtMappers::toDto(update));
    const BaseResponse answer = co_await asking;
    co_return DebtOperationEntity{answer.message};
}

QCoro::Task<DebtUpdateAnswer> ClientDebtRepositoryImpl::awaitDebtUpdate(QString correlationId, std::chrono::milliseconds limit) {
    if (!_p.rpc || correlationId.isEmpty()) co_return DebtUpdateAnswer{};
    try {
        auto waiting = _p.rpc->awaitResponse(correlationId, QStringLiteral("debtUpdated"), limit);
        const WsRpcResponse answer = co_await waiting;
        if (answer.isSuccess()) co_return DebtUpdateAnswer{DebtUpdateVerdict::confirmed, {}};
        co_return DebtUpdateAnswer{DebtUpdateVerdict::refused, serverErrorText(answer.data.error)};
    } catch (const WsRpcTimeoutException&) {
        co_return DebtUpdateAnswer{};
    } catch (const WsRpcDisposedException&) {
        co_return DebtUpdateAnswer{};
    }
}

QCoro::Task<CustomerDebtStatisticsEntity> ClientDebtRepositoryImpl::getCustomerDebtStatus(QString customerId) {
    auto asking = _p.api.getCustomerDebtStatus(customerId);
    const auto answer = co_await asking;
    co_return ClientDebtMappers::fromDto(answer);
}

QCoro::Task<CustomersWithDebtPage> ClientDebtRepositoryImpl::getCustomersWithDebtList(int page, QString search) {
    auto asking = _p.api.getCustomersWithDebtList(true, 10, page, search);
    const auto answer = co_await asking;
    CustomersWithDebtPage out;
    out.count = answer.count ? static_cast<int>(answer.count->toInt()) : 0;
    for (const auto& c : answer.customers) out.customers.push_back(ClientDebtMappers::fromDto(c));
    co_return out;
}

}  // namespace marvo::debts
