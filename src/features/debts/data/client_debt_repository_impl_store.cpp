/*
 * Reads the reference lists the debt screens choose from, and writes debts, order edits and
 * repayments still in doubt to the local store. Most methods are one DAO call with a mapping
 * around it, and the company of a written debt comes from local storage, not from the entity.
 * updateDebtTransaction is the exception: it changes the debt, its order and the outbound queue's
 * view of that order in one transaction. Repayments in doubt are stored as JSON text beside a few
 * plain columns, from which repaymentOf rebuilds a record whose text cannot be read.
 */
#include "features/debts/data/client_debt_repository_impl.h"

#include "core/async/clock.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/request_in_doubt_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/sql.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "features/debts/data/client_debt_mappers.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"
#include "shared/domain/payment_type_ids.h"

// The debt side's reference lists (shops, sellers, payment types, permissions) and its writes of
// the local store.

namespace marvo::debts {

namespace {

// Both the listing and noteOwnRepayment pass these kinds, so a new kind of repayment request has
// to be added here to be seen by either.
const QStringList repaymentKinds{QLatin1String(RequestInDoubtKind::debtRepayment), QLatin1String(RequestInDoubtKind::bulkRepayment)};

// A record that does not read still says that something went out unanswered: it is kept, and
// stays in doubt, with what can be told of it from its key.
RepaymentInDoubt repaymentOf(const RequestInDoubtTableData& row) {
    std::optional<RepaymentInDoubt> read = RepaymentInDoubt::fromJsonText(row.record);
    if (!read) {
        Log::w(QStringLiteral("ClientDebtRepository: unreadable repayment in doubt [key=%1]").arg(row.requestKey));
        read = RepaymentInDoubt{};
        // "customer:42" loses its nine-character prefix and gives customer "42". Any other key is
        // taken as a debt's and loses its first five characters, so these lengths must change
        // together with the key's format.
        if (row.requestKey.startsWith(QLatin1String("customer:"))) read->customerId = row.requestKey.mid(9);
        else read->debtId = row.requestKey.mid(5);
        read->userId = row.userId.value_or(QString());
    }
    // The row's company replaces whatever the record's text holds, for readable and rebuilt
    // records alike.
    read->companyId = row.companyId;
    return *read;
}

UserEntity userOf(const UserSnapshot& u, bool withShopName) {
    UserEntity e;
    e.id = u.id;
    // Trimming removes the joining space when one part is missing: "Ann" without a last name gives
    // "Ann". With neither part the name is set but empty.
    e.name = (u.firstName.value_or(QString()) + u' ' + u.lastName.value_or(QString())).trimmed();
    e.firstName = u.firstName;
    e.lastName = u.lastName;
    e.currentCashboxId = u.currentCashboxId.value_or(QString());
    e.currentShopId = u.currentShopId;
    e.companyId = u.companyId;
    e.imageUrl = u.imageUrl;
    if (withShopName) {
        for (const auto& link : u.shops) {
            // The first link to the current shop ends the search even if it carries no shop data.
            // The name then stays unset, which is the case getUser makes up for. A user without a
            // current shop matches no link.
            if (link.shopId && link.shopId == u.currentShopId) {
                if (link.shop) e.shopName = link.shop->name;
                break;
            }
        }
    }
    return e;
}

}  // namespace

// The three lists are read one after another and nothing is caught here, so one failing read fails
// the whole call instead of giving partial choices.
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
    // A missing permissions record gives the same empty set as a record with no active permission.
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
        // The hidden kinds are recognised by the underlying payment type's id, not by the
        // company's own id for it. An entry without a payment type gets an empty id here, and its
        // own flag can still hide it.
        const QString typeId = t.paymentType ? t.paymentType->id.value_or(QString()) : QString();
        if (typeId == QLatin1String(kHiddenSystemPaymentTypeA) || typeId == QLatin1String(kHiddenSystemPaymentTypeB) ||
            typeId == QLatin1String(kMarvoPayPaymentTypeId) || t.dontShowInMakePayment.value_or(false))
            continue;
        PaymentTypeEntity e;
        // The entity carries two ids: this one is the company's entry, while paymentTypeId names
        // the payment type behind it and stays unset when there is none.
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
    UserEntity user = userOf(*found, true);
    // The user's own shop list may not hold the current shop (or only its id): the shops stored
    // for the company name it then.
    if (user.shopName.value_or(QString()).isEmpty() && user.currentShopId && !user.currentShopId->isEmpty()) {
        auto looking = _p.db.dao<ShopDao>().get(user.currentShopId);
        // If the shop is not stored either, the user is returned all the same, with no shop name.
        if (const auto shop = co_await looking) user.shopName = shop->shop.name;
    }
    co_return user;
}

QCoro::Task<std::vector<UserEntity>> ClientDebtRepositoryImpl::getCompanyUsers() {
    auto reading = _p.db.dao<UserDao>().getAll();
    const auto users = co_await reading;
    std::vector<UserEntity> out;
    // Shop names are left out for the list, so a caller that needs one has to go through getUser.
    for (const auto& u : users) out.push_back(userOf(u, false));
    co_return out;
}

QString ClientDebtRepositoryImpl::currentUserId() const { return _p.storage.userId(); }

// Failures of mapping or writing are logged and turned into false, so a caller must check the
// result to know whether the debt was stored.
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

// An empty list counts as written without touching the store. A refused write comes back as false,
// but an exception from the store goes on to the caller, unlike in updateCurrentDebt.
QCoro::Task<bool> ClientDebtRepositoryImpl::updateLastDebtChanges(std::vector<ClientDebtEntity> debts) {
    if (debts.empty()) co_return true;
    std::vector<ClientDebtSnapshot> snapshots;
    for (const auto& d : debts) snapshots.push_back(ClientDebtMappers::toSnapshot(d, _p.storage.companyId()));
    auto writing = _p.db.dao<ClientDebtDao>().addBulk(std::move(snapshots));
    const bool written = co_await writing;
    if (!written) Log::e(QStringLiteral("update last debts error"), QStringLiteral("the debt store refused the write"));
    co_return written;
}

// Saves an edited debt together with the order it came from. False means the order is not stored
// and nothing was written; an order that is being sent raises DebtOrderBeingSentError.
QCoro::Task<bool> ClientDebtRepositoryImpl::updateDebtTransaction(ClientDebtEntity debt, QString orderId) {
    // Names the tables of everything the transaction touches: debts, orders and the outbound
    // queue. A step added to the transaction that writes elsewhere needs its tables added here
    // too.
    QStringList tables = ClientDebtDao::tables();
    tables << OrderDao::allTables() << OutboundOperationDao::queueTables();
    tables.removeDuplicates();
    const ClientDebtSnapshot snapshot = ClientDebtMappers::toSnapshot(debt, _p.storage.companyId());
    const QString sellerId = debt.createdBy ? debt.createdBy->id.value_or(QString()) : QString();
    // The callback runs on the database's worker, so it holds its own copies of the edited values.
    // Only the intent service is captured by reference, and it must outlive the write.
    auto writing = _p.db.write(TableNames(tables), [&intents = _p.intents, snapshot, orderId, sellerId,
                                                    comment = debt.comment, repaymentDate = debt.repaymentDate](Sql& sql) {
        return sql.transaction([&] {
            // Both checks come before the first write, so leaving at either one has changed
            // nothing.
            if (OrderDao::hydrateIds(sql, QStringList{orderId}).empty()) return false;
            // Checked inside the transaction that makes the edit, not ahead of it, so the answer
            // still holds when the rows are written.
            for (const auto& op : OutboundOperationDao::getByEntityId(sql, orderId))
                if (op.status == OutboundOperationStatus::running) throw DebtOrderBeingSentError();
            ClientDebtDao::putAll(sql, {snapshot});
            // The order carries its own copy of the debt's comment, date and creator. It is
            // rewritten along with the debt row so that the two do not disagree.
            OrderDao::rewrite(sql, orderId, [&](OrderSnapshot& order) {
                if (order.orderDetail) order.orderDetail->userId = sellerId;
                if (order.debt) {
                    order.debt->comment = comment;
                    order.debt->repaymentDate = repaymentDate;
                    if (order.debt->createdBy) order.debt->createdBy->id = sellerId;
                }
                // Each edit raises the revision by one, from 4 to 5 for example, so the changed
                // order can be told from the one stored before.
                order.localRevision += 1;
            });
            // Called after the rewrite and on the same connection, so the notice concerns the
            // order as edited and stands or falls with the edit.
            intents.orderChanged(sql, orderId);
            return true;
        });
    });
    const bool written = co_await writing;
    co_return written;
}

QString ClientDebtRepositoryImpl::currentCompanyId() const { return _p.storage.companyId(); }

QCoro::Task<std::optional<RepaymentInDoubt>> ClientDebtRepositoryImpl::repaymentInDoubt(QString companyId, QString key) {
    auto reading = _p.db.dao<RequestInDoubtDao>().find(companyId, key);
    const std::optional<RequestInDoubtTableData> row = co_await std::move(reading);
    if (!row) co_return std::nullopt;
    // An unreadable record still gives a value here, so an empty result means only that no row has
    // this key.
    co_return repaymentOf(*row);
}

QCoro::Task<std::vector<RepaymentInDoubt>> ClientDebtRepositoryImpl::repaymentsInDoubt(QString companyId) {
    auto reading = _p.db.dao<RequestInDoubtDao>().ofCompany(companyId, repaymentKinds);
    const std::vector<RequestInDoubtTableData> rows = co_await std::move(reading);
    std::vector<RepaymentInDoubt> out;
    for (const auto& row : rows) out.push_back(repaymentOf(row));
    co_return out;
}

// Company, key and user are stored as columns as well as in the text, because repaymentOf falls
// back on them when the text does not read.
QCoro::Task<> ClientDebtRepositoryImpl::keepRepaymentInDoubt(RepaymentInDoubt repayment) {
    RequestInDoubtTableData row;
    row.companyId = repayment.companyId;
    row.requestKey = repayment.key();
    row.kind = QLatin1String(repayment.isBulk() ? RequestInDoubtKind::bulkRepayment : RequestInDoubtKind::debtRepayment);
    // An empty user is stored as no value, which repaymentOf turns back into an empty text when it
    // rebuilds a record.
    if (!repayment.userId.isEmpty()) row.userId = repayment.userId;
    // The time is that of this call; nothing is taken from the repayment for it.
    row.sentAtMs = _p.clock.nowUtc().toMSecsSinceEpoch();
    row.record = repayment.toJsonText();
    co_await _p.db.dao<RequestInDoubtDao>().keep(std::move(row));
}

QCoro::Task<> ClientDebtRepositoryImpl::forgetRepaymentInDoubt(QString companyId, QString key) {
    co_await _p.db.dao<RequestInDoubtDao>().forget(std::move(companyId), std::move(key));
}

// Offers the note to the company's repayments in doubt, except the one under exceptKey, and saves
// those that take it.
QCoro::Task<> ClientDebtRepositoryImpl::noteOwnRepayment(QString companyId, QString exceptKey, OwnRepaymentNote note) {
    // Runs on the database's worker: only the record's text is touched there.
    RequestInDoubtDao::Amend change = [exceptKey, note](const RequestInDoubtTableData& row) -> std::optional<QString> {
        if (row.requestKey == exceptKey) return std::nullopt;
        std::optional<RepaymentInDoubt> read = RepaymentInDoubt::fromJsonText(row.record);
        // No value means no new text for the row. An unreadable record therefore keeps its text as
        // it was, and one that does not take the note is not rewritten.
        if (!read || !read->takeNote(note)) return std::nullopt;
        // takeNote changes only the parsed copy, so the note lasts only through the text returned
        // here.
        return read->toJsonText();
    };
    co_await _p.db.dao<RequestInDoubtDao>().amend(std::move(companyId), repaymentKinds, std::move(change));
}

}  // namespace marvo::debts
