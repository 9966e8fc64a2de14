#include "core/database_sqlite/daos/distinct_texts.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/client_debt_kept_columns.h"

#include <QHash>

#include <algorithm>
#include <map>

#include "core/database_sqlite/daos/keep_first_per_key.h"
#include "core/database_sqlite/daos/sql_chunks.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/logged_write.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/client_debt_contact_phone_table.h"
#include "core/database_sqlite/tables/client_debt_payment_id_table.h"
#include "core/database_sqlite/tables/client_debt_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_customer_phone_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_payment_table.h"
#include "core/database_sqlite/tables/client_debt_transaction_table.h"
#include "core/database_sqlite/tables/order_table.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/parse_extensions.h"

namespace marvo {

namespace {

const QStringList debtTables = schemaRegistry().withCascades(tablesOf<ClientDebtTableData>());

// Children before parents, so that no delete relies on the cascade.
const QStringList childTables = tablesOf<ClientDebtTransactionCustomerPhoneTableData,
                                         ClientDebtTransactionPaymentTableData, ClientDebtTransactionTableData,
                                         ClientDebtContactPhoneTableData, ClientDebtPaymentIdTableData>();

enum class Depth { full, transactionsOnly };

std::optional<QString> lowerOf(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return text->toLower();
}

std::vector<QString> distinctIds(const QStringList& ids) { return distinctTexts(ids, EmptyTexts::drop); }

// A due date without a time counts by its day; one with a time by its moment.
bool isDateOnly(const QString& text) {
    const QString t = text.trimmed();
    return !t.contains(QLatin1Char('T')) && !t.contains(QLatin1Char(':'));
}

struct ReadTimes {
    std::optional<qint64> createdAtMs;
    std::optional<qint64> repaymentAtMs;
    std::optional<QString> repaymentDay;
};

// A text without a zone is read in local time.
ReadTimes readTimesOf(const std::optional<QString>& createdAt, const std::optional<QString>& repaymentDate) {
    ReadTimes out;
    if (const auto created = StringDateFormat::parseDateTime(createdAt)) out.createdAtMs = created->toMSecsSinceEpoch();
    if (const auto due = StringDateFormat::parseDateTime(repaymentDate)) {
        if (isDateOnly(*repaymentDate)) out.repaymentDay = due->date().toString(Qt::ISODate);
        else out.repaymentAtMs = due->toMSecsSinceEpoch();
    }
    return out;
}

ClientDebtTableData rowOf(const ClientDebtSnapshot& d) {
    ClientDebtTableData r;
    r.id = *d.id;
    r.companyId = d.companyId;
    r.orderId = d.orderId;
    r.orderNumber = d.orderNumber;
    r.orderNumberLower = lowerOf(d.orderNumber);
    r.externalId = d.externalId;
    r.amount = d.amount;
    r.paidAmount = d.paidAmount;
    r.comment = d.comment;
    r.repaymentDate = d.repaymentDate;
    r.createdAt = d.createdAt;
    r.createdAtTz = d.createdAtTz;
    r.repaymentAtTz = d.repaymentAtTz;
    r.updatedAt = d.updatedAt;
    r.status = d.status;
    const ReadTimes times = readTimesOf(d.createdAt, d.repaymentDate);
    r.createdAtMs = times.createdAtMs;
    r.repaymentAtMs = times.repaymentAtMs;
    r.repaymentDay = times.repaymentDay;
    if (d.customer) {
        r.customerId = d.customer->id;
        r.customerName = d.customer->name;
        r.customerNameLower = lowerOf(d.customer->name);
        r.customerFirstName = d.customer->firstName;
        r.customerLastName = d.customer->lastName;
    }
    if (d.shop) {
        r.shopId = d.shop->id;
        r.shopName = d.shop->name;
        r.shopNameLower = lowerOf(d.shop->name);
    }
    if (d.createdBy) {
        r.createdById = d.createdBy->id;
        r.createdByName = d.createdBy->name;
        r.createdByFirstName = d.createdBy->firstName;
        r.createdByLastName = d.createdBy->lastName;
    }
    r.searchTextLower = r.orderNumberLower.value_or(QString()) + u'\n' + r.shopNameLower.value_or(QString()) + u'\n' +
                        r.customerNameLower.value_or(QString());
    return r;
}

ClientDebtTransactionTableData transactionRowOf(const QString& debtId, const ClientDebtTransactionRecord& t) {
    ClientDebtTransactionTableData r;
    r.debtId = debtId;
    r.transactionId = t.id;
    r.transactionDebtId = t.debtId;
    r.externalId = t.externalId;
    r.comment = t.comment;
    r.createdAt = t.createdAt;
    r.amount = t.amount;
    r.sourceType = t.sourceType;
    r.sourceId = t.sourceId;
    r.cashboxId = t.cashboxId;
    if (t.shop) {
        r.shopId = t.shop->id;
        r.shopName = t.shop->name;
    }
    if (t.createdBy) {
        r.createdById = t.createdBy->id;
        r.createdByName = t.createdBy->name;
        r.createdByFirstName = t.createdBy->firstName;
        r.createdByLastName = t.createdBy->lastName;
    }
    if (t.customer) {
        r.customerId = t.customer->id;
        r.customerName = t.customer->name;
        r.customerType = t.customer->customerType;
        r.customerFirstName = t.customer->firstName;
        r.customerLastName = t.customer->lastName;
    }
    return r;
}

template <typename... T>
bool allNull(const std::optional<T>&... values) {
    return (!values.has_value() && ...);
}

std::optional<ClientDebtShopRecord> shopOf(const std::optional<QString>& id, const std::optional<QString>& name) {
    if (allNull(id, name)) return std::nullopt;
    return ClientDebtShopRecord{id, name};
}

std::optional<ClientDebtCreatedByRecord> createdByOf(const std::optional<QString>& id, const std::optional<QString>& name,
                                                     const std::optional<QString>& first,
                                                     const std::optional<QString>& last) {
    if (allNull(id, name, first, last)) return std::nullopt;
    return ClientDebtCreatedByRecord{id, name, first, last};
}

void deleteChildren(Sql& sql, const std::vector<QString>& ids) {
    const InList in = InList::of(ids);
    for (const auto& table : childTables)
        sql.exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE debt_id IN ") + in.sql(), in.values());
}

void deleteAllOf(Sql& sql, const std::vector<QString>& ids) {
    for (const auto& chunk : splitIntoSqlChunks(ids)) {
        deleteChildren(sql, chunk);
        const InList in = InList::of(chunk);
        sql.exec(QStringLiteral("DELETE FROM client_debts WHERE id IN ") + in.sql(), in.values());
    }
}

// The debts are read where they stand: a bulk write holds many, each with its transactions.
void writeWholeDebts(Sql& sql, const std::vector<const ClientDebtSnapshot*>& kept) {
    std::vector<QString> ids;
    QStringList batch;
    for (const auto* d : kept) {
        ids.push_back(*d->id);
        batch << *d->id;
    }
    ClientDebtDao::beginKeptBatch(sql, batch);
    for (const auto& chunk : splitIntoSqlChunks(ids)) deleteChildren(sql, chunk);

    std::vector<std::pair<const QString*, const ClientDebtTransactionRecord*>> pairs;
    for (const auto* d : kept) {
        std::vector<const ClientDebtTransactionRecord*> transactions;
        for (const auto& t : d->transactions) transactions.push_back(&t);
        for (const auto* t : keepFirstPerKeyOrMissing(transactions, [](const ClientDebtTransactionRecord* t) { return t->id; }))
            pairs.emplace_back(&*d->id, t);
    }

    // Debt rows first: replacing a debt row cascades to whatever children it still had.
    for (const auto* d : kept) insert(sql, rowOf(*d), OnConflict::replace);
    for (const auto* d : kept)
        for (const auto& p : distinctTexts(d->payments))
            insert(sql, ClientDebtPaymentIdTableData{*d->id, p}, OnConflict::replace);
    for (const auto* d : kept)
        for (const auto& p : distinctTexts(d->contactPhones))
            insert(sql, ClientDebtContactPhoneTableData{*d->id, p}, OnConflict::replace);
    for (const auto& [debtId, t] : pairs) insert(sql, transactionRowOf(*debtId, *t), OnConflict::replace);
    for (const auto& [debtId, t] : pairs)
        for (const auto& p : keepFirstPerKey(t->payments, [](const ClientDebtPaymentRecord& p) { return p.id; })) {
            ClientDebtTransactionPaymentTableData row{*debtId, t->id, p.id, p.amount, {}, {}, {}};
            if (p.paymentType) {
                row.companyPaymentTypeId = p.paymentType->id;
                row.companyPaymentTypeName = p.paymentType->name;
                row.paymentTypeId = p.paymentType->paymentTypeId;
            }
            insert(sql, row, OnConflict::replace);
        }
    for (const auto& [debtId, t] : pairs) {
        if (!t->customer) continue;
        for (const auto& phone : distinctTexts(t->customer->phoneNumbers))
            insert(sql, ClientDebtTransactionCustomerPhoneTableData{*debtId, t->id, phone}, OnConflict::replace);
    }
    ClientDebtDao::endKeptBatch(sql);
}

void writeDebts(Sql& sql, const std::vector<ClientDebtSnapshot>& debts) {
    std::vector<const ClientDebtSnapshot*> withId;
    for (const auto& d : debts)
        if (d.id && !d.id->isEmpty()) withId.push_back(&d);
    const auto kept = keepFirstPerKey(withId, [](const ClientDebtSnapshot* d) { return d->id; });
    if (kept.empty()) return;
    ClientDebtDao::ensureListTables(sql);
    sql.transaction([&] { writeWholeDebts(sql, kept); });
}

template <typename Row>
std::vector<Row> childRows(Sql& sql, const std::vector<QString>& ids) {
    const InList in = InList::of(ids);
    return selectRows<Row>(sql, QStringLiteral("WHERE debt_id IN ") + in.sql() + QStringLiteral(" ORDER BY rowid"), in.values());
}

using TransactionKey = std::pair<QString, std::optional<QString>>;

std::vector<ClientDebtSnapshot> hydrate(Sql& sql, const std::vector<ClientDebtTableData>& rows, Depth depth) {
    if (rows.empty()) return {};
    std::vector<QString> ids;
    for (const auto& r : rows) ids.push_back(r.id);

    std::map<QString, std::vector<ClientDebtTransactionTableData>> transactions;
    for (auto& t : childRows<ClientDebtTransactionTableData>(sql, ids)) transactions[t.debtId].push_back(std::move(t));
    std::map<TransactionKey, std::vector<ClientDebtPaymentRecord>> payments;
    for (const auto& p : childRows<ClientDebtTransactionPaymentTableData>(sql, ids)) {
        std::optional<ClientDebtPaymentTypeRecord> type;
        if (!allNull(p.companyPaymentTypeId, p.companyPaymentTypeName, p.paymentTypeId))
            type = ClientDebtPaymentTypeRecord{p.companyPaymentTypeId, p.companyPaymentTypeName, p.paymentTypeId};
        payments[{p.debtId, p.transactionId}].push_back(ClientDebtPaymentRecord{p.paymentId, p.amount, type});
    }
    std::map<QString, QStringList> paymentIds;
    std::map<QString, QStringList> contactPhones;
    std::map<TransactionKey, QStringList> customerPhones;
    if (depth == Depth::full) {
        for (const auto& p : childRows<ClientDebtPaymentIdTableData>(sql, ids)) paymentIds[p.debtId] << p.paymentId;
        for (const auto& p : childRows<ClientDebtContactPhoneTableData>(sql, ids)) contactPhones[p.debtId] << p.phoneNumber;
        for (const auto& p : childRows<ClientDebtTransactionCustomerPhoneTableData>(sql, ids))
            customerPhones[{p.debtId, p.transactionId}] << p.phoneNumber;
    }

    std::vector<ClientDebtSnapshot> out;
    for (const auto& r : rows) {
        ClientDebtSnapshot d;
        d.id = r.id;
        d.companyId = r.companyId;
        d.orderId = r.orderId;
        d.orderNumber = r.orderNumber;
        d.externalId = r.externalId;
        d.amount = r.amount;
        d.paidAmount = r.paidAmount;
        d.comment = r.comment;
        d.repaymentDate = r.repaymentDate;
        d.createdAt = r.createdAt;
        d.status = r.status;
        d.updatedAt = r.updatedAt;
        d.createdAtTz = r.createdAtTz;
        d.repaymentAtTz = r.repaymentAtTz;
        if (!allNull(r.customerId, r.customerName, r.customerFirstName, r.customerLastName))
            d.customer = ClientDebtCustomerRecord{r.customerId, r.customerName, r.customerFirstName, r.customerLastName};
        d.shop = shopOf(r.shopId, r.shopName);
        d.createdBy = createdByOf(r.createdById, r.createdByName, r.createdByFirstName, r.createdByLastName);
        if (auto it = paymentIds.find(r.id); it != paymentIds.end()) d.payments = it->second;
        if (auto it = contactPhones.find(r.id); it != contactPhones.end()) d.contactPhones = it->second;
        if (auto it = transactions.find(r.id); it != transactions.end()) {
            for (const auto& t : it->second) {
                const TransactionKey key{r.id, t.transactionId};
                ClientDebtTransactionRecord x;
                x.id = t.transactionId;
                x.externalId = t.externalId;
                x.debtId = t.transactionDebtId;
                x.comment = t.comment;
                x.shop = shopOf(t.shopId, t.shopName);
                x.createdBy = createdByOf(t.createdById, t.createdByName, t.createdByFirstName, t.createdByLastName);
                x.createdAt = t.createdAt;
                x.amount = t.amount;
                const auto phones = customerPhones.find(key);
                const bool hasPhones = phones != customerPhones.end() && !phones->second.isEmpty();
                if (hasPhones ||
                    !allNull(t.customerId, t.customerName, t.customerType, t.customerFirstName, t.customerLastName))
                    x.customer = ClientDebtTransactionCustomerRecord{t.customerId,        t.customerName,
                                                                     t.customerType,      t.customerFirstName,
                                                                     t.customerLastName,  hasPhones ? phones->second : QStringList()};
                x.sourceType = t.sourceType;
                x.sourceId = t.sourceId;
                x.cashboxId = t.cashboxId;
                if (auto p = payments.find(key); p != payments.end()) x.payments = p->second;
                d.transactions.push_back(std::move(x));
            }
        }
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<ClientDebtSnapshot> readDebts(Sql& sql, const QStringList& ids, Depth depth) {
    std::vector<ClientDebtSnapshot> out;
    for (const auto& chunk : splitIntoSqlChunks(distinctIds(ids))) {
        auto part = sql.readTransaction([&] {
            const InList in = InList::of(chunk);
            auto found = selectRows<ClientDebtTableData>(sql, QStringLiteral("WHERE id IN ") + in.sql(), in.values());
            QHash<QString, ClientDebtTableData> byId;
            for (auto& r : found) byId.insert(r.id, std::move(r));
            std::vector<ClientDebtTableData> ordered;
            for (const auto& id : chunk)
                if (auto it = byId.constFind(id); it != byId.cend()) ordered.push_back(*it);
            return hydrate(sql, ordered, depth);
        });
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace

// ---- synchronous forms ----

const QStringList& ClientDebtDao::tables() { return debtTables; }

void ClientDebtDao::putAll(Sql& sql, const std::vector<ClientDebtSnapshot>& debts) {
    sql.transaction([&] { writeDebts(sql, debts); });
}

void ClientDebtDao::deleteByIds(Sql& sql, const QStringList& ids) {
    const auto distinct = distinctIds(ids);
    if (distinct.empty()) return;
    sql.transaction([&] { deleteAllOf(sql, distinct); });
}

QStringList ClientDebtDao::deleteByOrderId(Sql& sql, const QString& orderId) {
    return sql.transaction([&] {
        QStringList ids;
        std::vector<QString> list;
        Query q = sql.query(QStringLiteral("SELECT id FROM client_debts WHERE order_id = ?"), {orderId});
        while (q.next()) {
            ids << sqlValueText(q.value(0));
            list.push_back(ids.back());
        }
        deleteAllOf(sql, list);
        return ids;
    });
}

bool ClientDebtDao::changeId(Sql& sql, const QString& storedId, const QString& newId,
                             const std::optional<ClientDebtCustomerRecord>& customer) {
    if (storedId.isEmpty() || newId.isEmpty()) return false;
    return sql.transaction([&] {
        auto found = readDebts(sql, QStringList{storedId}, Depth::full);
        if (found.empty()) return false;
        if (newId != storedId && sql.scalar(QStringLiteral("SELECT 1 FROM client_debts WHERE id = ?"), {newId}).has_value())
            throw DbException(QStringLiteral("changeId"),
                              QStringLiteral("client debt %1 already exists; it is not replaced").arg(newId));
        ClientDebtSnapshot moved = found.front();
        moved.id = newId;
        moved.customer = customer;
        deleteAllOf(sql, {storedId});
        writeDebts(sql, {moved});
        return true;
    });
}

void ClientDebtDao::reassignCustomer(Sql& sql, const QString& oldCustomerId, const ClientDebtCustomerRecord& customer) {
    ClientDebtTableCompanion c;
    c.set(&ClientDebtTableData::customerId, customer.id);
    c.set(&ClientDebtTableData::customerName, customer.name);
    c.set(&ClientDebtTableData::customerNameLower, lowerOf(customer.name));
    c.set(&ClientDebtTableData::customerFirstName, customer.firstName);
    c.set(&ClientDebtTableData::customerLastName, customer.lastName);
    QStringList sets;
    SqlValues values;
    for (const auto& [column, value] : columnValues(c)) {
        sets << quoted(column.toLatin1().constData()) + QStringLiteral(" = ?");
        values.push_back(value);
    }
    values.emplace_back(oldCustomerId);
    sql.exec(QStringLiteral("UPDATE client_debts SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE customer_id = ?"),
             values);
}

void ClientDebtDao::clear(Sql& sql) {
    sql.transaction([&] {
        for (const auto& table : childTables) sql.exec(QStringLiteral("DELETE FROM ") + table);
        sql.exec(QStringLiteral("DELETE FROM client_debts"));
    });
}

std::vector<ClientDebtSnapshot> ClientDebtDao::getAll(Sql& sql, const QStringList& ids) {
    return readDebts(sql, ids, Depth::full);
}

std::optional<ClientDebtSnapshot> ClientDebtDao::find(Sql& sql, const QString& id) {
    auto found = readDebts(sql, QStringList{id}, Depth::full);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

// ---- on the event loop ----

QCoro::Task<> ClientDebtDao::put(ClientDebtSnapshot debt) {
    return _db.write(debtTables, [debt](Sql& sql) { putAll(sql, {debt}); });
}

QCoro::Task<bool> ClientDebtDao::addBulk(std::vector<ClientDebtSnapshot> debts) {
    return writeAll(std::move(debts), QStringLiteral("add client debts error"));
}

QCoro::Task<bool> ClientDebtDao::writeAll(std::vector<ClientDebtSnapshot> debts, QString logMessage) {
    if (debts.empty()) co_return true;
    auto write = loggedWrite(_db, debtTables, [debts](Sql& sql) { writeDebts(sql, debts); }, logMessage);
    const bool ok = co_await write;
    co_return ok;
}

QCoro::Task<bool> ClientDebtDao::applyDeltaPage(std::vector<ClientDebtSnapshot> debts, QStringList deletedIds) {
    return loggedWrite(
        _db, debtTables,
        [debts, deletedIds](Sql& sql) {
            deleteAllOf(sql, distinctIds(deletedIds));
            writeDebts(sql, debts);
        },
        QStringLiteral("apply client debts page error"));
}

QCoro::Task<bool> ClientDebtDao::changeId(QString storedId, QString newId, std::optional<ClientDebtCustomerRecord> customer) {
    if (storedId.isEmpty() || newId.isEmpty()) co_return false;
    auto write = _db.write(debtTables, [storedId, newId, customer](Sql& sql) { return changeId(sql, storedId, newId, customer); });
    const bool changed = co_await write;
    co_return changed;
}

QCoro::Task<> ClientDebtDao::reassignCustomer(QString oldCustomerId, ClientDebtCustomerRecord customer) {
    return _db.write(tablesOf<ClientDebtTableData>(),
                     [oldCustomerId, customer](Sql& sql) { reassignCustomer(sql, oldCustomerId, customer); });
}

QCoro::Task<> ClientDebtDao::deleteByIds(QStringList ids) {
    if (distinctIds(ids).empty()) co_return;
    auto write = _db.write(debtTables, [ids](Sql& sql) { deleteByIds(sql, ids); });
    co_await write;
}

QCoro::Task<QStringList> ClientDebtDao::deleteByOrderId(QString orderId) {
    return _db.write(debtTables, [orderId](Sql& sql) { return deleteByOrderId(sql, orderId); });
}

QCoro::Task<> ClientDebtDao::clear() {
    return _db.write(debtTables, [](Sql& sql) { clear(sql); });
}

QCoro::Task<std::optional<ClientDebtSnapshot>> ClientDebtDao::find(QString id) {
    auto read = getAll(QStringList{id});
    auto found = co_await read;
    if (found.empty()) co_return std::nullopt;
    co_return found.front();
}

QCoro::Task<std::vector<ClientDebtSnapshot>> ClientDebtDao::getAll(QStringList ids) {
    return _db.read([ids](Sql& sql) { return getAll(sql, ids); });
}

QCoro::Task<std::vector<ClientDebtSnapshot>> ClientDebtDao::getWithRepayments(QStringList ids) {
    return _db.read([ids](Sql& sql) { return getWithRepayments(sql, ids); });
}

std::vector<ClientDebtSnapshot> ClientDebtDao::getWithRepayments(Sql& sql, const QStringList& ids) {
    return readDebts(sql, ids, Depth::transactionsOnly);
}

QCoro::Task<QSet<QString>> ClientDebtDao::getIds() {
    return _db.read([](Sql& sql) { return getIds(sql); });
}

QSet<QString> ClientDebtDao::getIds(Sql& sql) {
    QSet<QString> ids;
    Query q = sql.query(QStringLiteral("SELECT id FROM client_debts"));
    while (q.next()) ids.insert(sqlValueText(q.value(0)));
    return ids;
}

QCoro::Task<int> ClientDebtDao::count(QString companyId) {
    return _db.read([companyId](Sql& sql) {
        const auto n = sql.scalar(QStringLiteral("SELECT COUNT(*) FROM client_debts WHERE company_id = ?"), {companyId});
        return (!n || isNull(*n)) ? 0 : static_cast<int>(std::get<qint64>(*n));
    });
}

namespace {

struct SearchQuery {
    QString where;  // from FROM on
    SqlValues values;
    QString from;
    // The same split in two: the company's listed debts, and what the filters ask of them.
    QString listed;
    SqlValues listedValues;
    QString match;
    SqlValues matchValues;
};

// Newest first; debts whose creation time does not read (no milliseconds) sort last.
constexpr auto listOrder = " ORDER BY created_at_ms DESC, created_at ASC, id ASC";

// Whether a query may go through the company's index. Walking it costs a lookup of the debt row
// per entry, in creation order rather than in the table's: that pays for a page of a list whose
// matches are frequent (it stops after the page) and for a count it covers, and is several times a
// plain pass over the table for anything that reads the rows of every match. A short typed text
// alone is looked for in the index of the company's texts, without reading the debts. A pass over
// every listed debt that reads only the columns of the company's figures index (a paid state, an
// amount range, a due day) reads that index, a third the size of the table, instead of the rows.
enum class CompanyIndex { use, skip, texts, figures };

bool onlyCompanyAndIds(const ClientDebtSearchFilter& f) {
    return !f.searchText && !f.fromAmount && !f.toAmount && f.companyPaymentTypeIds.isEmpty() && !f.repaymentDay &&
           !f.createdWithinMs && !f.state;
}

// Whether a typed text is looked for in the debt's texts taken as one: unless it holds the line
// break that parts them, a match there is a match in one of them.
bool searchesOneText(const QString& text) { return !text.contains(u'\n'); }

// A typed text too short for the text index, and no other filter: its matches are found in the
// index of the texts alone.
bool onlyAShortText(const ClientDebtSearchFilter& f) {
    return f.searchText && ClientDebtDao::textMatchOf(*f.searchText).isEmpty() && searchesOneText(*f.searchText) &&
           !f.shopId && f.shopIds.isEmpty() && !f.customerId && !f.createdById && !f.fromAmount && !f.toAmount &&
           f.companyPaymentTypeIds.isEmpty() && !f.repaymentDay && !f.createdWithinMs && !f.state;
}

// The unary plus keeps SQLite from using that column's index, so that at most one of the three
// single-column indexes is used: customer before creator before shop.
SearchQuery buildSearch(const ClientDebtSearchFilter& f, CompanyIndex company = CompanyIndex::use) {
    const QString listed =
        (company == CompanyIndex::skip ? QStringLiteral("+company_id = ?") : QStringLiteral("company_id = ?")) + QStringLiteral(" AND amount IS NOT NULL");
    QStringList terms;
    SqlValues values;
    if (f.searchText) {
        // The text index gives the debts that may match; the texts themselves decide.
        if (const QString match = ClientDebtDao::textMatchOf(*f.searchText); !match.isEmpty()) {
            terms << QStringLiteral("rowid IN (SELECT rowid FROM client_debt_search_text WHERE client_debt_search_text MATCH ?)");
            values.emplace_back(match);
        }
        if (searchesOneText(*f.searchText)) {
            terms << QStringLiteral("instr(search_text_lower, ?) > 0");
            values.emplace_back(*f.searchText);
        } else {
            terms << QStringLiteral("(instr(order_number_lower, ?) > 0 OR instr(shop_name_lower, ?) > 0 OR "
                                    "instr(customer_name_lower, ?) > 0)");
            values.insert(values.end(), {*f.searchText, *f.searchText, *f.searchText});
        }
    }
    QStringList shops = f.shopIds;
    if (f.shopId) shops << *f.shopId;
    shops.removeDuplicates();
    if (shops.size() == 1) {
        terms << ((f.customerId || f.createdById) ? QStringLiteral("+shop_id = ?") : QStringLiteral("shop_id = ?"));
        values.emplace_back(shops.front());
    } else if (shops.size() > 1) {
        const InList in = InList::of(shops);
        terms << ((f.customerId || f.createdById) ? QStringLiteral("+shop_id IN ") : QStringLiteral("shop_id IN ")) + in.sql();
        values.insert(values.end(), in.values().begin(), in.values().end());
    }
    if (f.customerId) {
        terms << QStringLiteral("customer_id = ?");
        values.emplace_back(*f.customerId);
    }
    if (f.createdById) {
        terms << (f.customerId ? QStringLiteral("+created_by_id = ?") : QStringLiteral("created_by_id = ?"));
        values.emplace_back(*f.createdById);
    }
    if (f.fromAmount) {
        terms << QStringLiteral("amount >= ?");
        values.emplace_back(*f.fromAmount);
    }
    if (f.toAmount) {
        terms << QStringLiteral("amount <= ?");
        values.emplace_back(*f.toAmount);
    }
    if (!f.companyPaymentTypeIds.isEmpty()) {
        const InList in = InList::of(f.companyPaymentTypeIds);
        terms << QStringLiteral("id IN (SELECT debt_id FROM client_debt_transaction_payments WHERE "
                                "company_payment_type_id IN ") +
                     in.sql() + u')';
        values.insert(values.end(), in.values().begin(), in.values().end());
    }
    if (f.repaymentDay) {
        terms << QStringLiteral("(repayment_day = ? OR (repayment_at_ms >= ? AND repayment_at_ms < ?))");
        values.insert(values.end(), {f.repaymentDay->day, f.repaymentDay->fromMs, f.repaymentDay->untilMs});
    }
    if (f.createdWithinMs) {
        terms << QStringLiteral("created_at_ms >= ? AND created_at_ms < ?");
        values.insert(values.end(), {f.createdWithinMs->first, f.createdWithinMs->second});
    }
    if (f.state) {
        switch (*f.state) {
        case ClientDebtRepaidState::notPaid: terms << QStringLiteral("paid_amount = 0"); break;
        case ClientDebtRepaidState::partlyPaid:
            terms << QStringLiteral("(paid_amount IS NULL OR paid_amount <> 0) AND coalesce(paid_amount, 0) < amount");
            break;
        case ClientDebtRepaidState::fullyPaid: terms << QStringLiteral("coalesce(paid_amount, 0) >= amount"); break;
        case ClientDebtRepaidState::overdue:
            terms << QStringLiteral("coalesce(paid_amount, 0) < amount AND (repayment_at_ms < ? OR repayment_day < ?)");
            values.insert(values.end(), {f.nowMs, f.today});
            break;
        }
    }
    SearchQuery out;
    out.listed = listed;
    out.listedValues = {f.companyId};
    out.match = terms.join(QStringLiteral(" AND "));
    out.matchValues = values;
    out.from = company == CompanyIndex::texts     ? QStringLiteral(" FROM client_debts INDEXED BY client_debt_company_search_text")
               : company == CompanyIndex::figures ? QStringLiteral(" FROM client_debts INDEXED BY client_debt_company_created_figures")
                                                  : QStringLiteral(" FROM client_debts");
    out.where = out.from + QStringLiteral(" WHERE ") + listed;
    if (!terms.isEmpty()) out.where += QStringLiteral(" AND ") + out.match;
    out.values = out.listedValues;
    out.values.insert(out.values.end(), values.begin(), values.end());
    return out;
}

// A typed text long enough for the text index, which then gives the debts that may match.
bool narrowedByText(const ClientDebtSearchFilter& f) { return f.searchText && !ClientDebtDao::textMatchOf(*f.searchText).isEmpty(); }

// A filter that reads no column but those of the company's figures index, and that no narrower
// index serves: a paid state other than overdue (whose indexes of the debts still owed read less),
// an amount range, a due day. A creation range keeps the planner's choice.
bool onlyFiguresColumns(const ClientDebtSearchFilter& f) {
    const bool asked = (f.state && *f.state != ClientDebtRepaidState::overdue) || f.fromAmount || f.toAmount || f.repaymentDay;
    return asked && !f.searchText && !f.shopId && f.shopIds.isEmpty() && !f.customerId && !f.createdById &&
           f.companyPaymentTypeIds.isEmpty() && !f.createdWithinMs && !(f.state && *f.state == ClientDebtRepaidState::overdue);
}

// A count reads the company's index alone when nothing else but the identifier indexes narrows,
// and a range of it for a creation range (unless a typed text, through its own index, narrows).
CompanyIndex countIndex(const ClientDebtSearchFilter& f) {
    if (onlyAShortText(f)) return CompanyIndex::texts;
    if (onlyFiguresColumns(f)) return CompanyIndex::figures;
    return (onlyCompanyAndIds(f) || (f.createdWithinMs && !f.searchText)) ? CompanyIndex::use : CompanyIndex::skip;
}

SearchQuery countSearch(const ClientDebtSearchFilter& f) { return buildSearch(f, countIndex(f)); }

// The number of the company's listed debts, as kept.
qint64 listedDebts(Sql& sql, const QString& companyId) {
    const auto n = sql.scalar(QStringLiteral("SELECT debts FROM client_debt_kept_figures WHERE company_id = ?"), {companyId});
    return (n && std::holds_alternative<qint64>(*n)) ? std::get<qint64>(*n) : 0;
}

// The search that reads matches in the list's order, knowing how many there are. A page walks the
// company's index in that order and stops after the page, unless a typed text matches too few
// debts for that: a walk would then look up most debts, where one pass over them and a sort of the
// matches costs less.
SearchQuery orderedSearch(Sql& sql, const ClientDebtSearchFilter& f, qint64 matches) {
    const bool rare = f.searchText && (narrowedByText(f) || matches * 10 < listedDebts(sql, f.companyId));
    if (!rare) return buildSearch(f, CompanyIndex::use);
    return buildSearch(f, onlyAShortText(f) ? CompanyIndex::texts : CompanyIndex::skip);
}

int countOf(Sql& sql, const SearchQuery& search) {
    const auto n = sql.scalar(QStringLiteral("SELECT count(*)") + search.where, search.values);
    return (!n || isNull(*n)) ? 0 : static_cast<int>(std::get<qint64>(*n));
}

qint64 integerOf(const std::optional<SqlValue>& v) { return (v && std::holds_alternative<qint64>(*v)) ? std::get<qint64>(*v) : 0; }

// For the partly paid tab alone, the number of listed debts nothing was paid of, as kept, when
// every one of them has a sale (then the kept unpaid sales find them through the sale index).
std::optional<qint64> unpaidDebtsOfTheTab(Sql& sql, const ClientDebtSearchFilter& f) {
    if (f.state != ClientDebtRepaidState::partlyPaid || !onlyFiguresColumns(f) || f.fromAmount || f.toAmount || f.repaymentDay)
        return std::nullopt;
    const auto withoutSale = integerOf(sql.scalar(QStringLiteral("SELECT 1 FROM client_debt_kept_unpaid_sales "
                                                                 "WHERE company_id = ? AND order_key = ''"),
                                                  {f.companyId}));
    if (withoutSale != 0) return std::nullopt;
    return integerOf(sql.scalar(QStringLiteral("SELECT sum(debts) FROM client_debt_kept_unpaid_sales WHERE company_id = ?"), {f.companyId}));
}

// The count of the partly paid tab alone, without a pass over its debts: those still owed (counted
// in the index of the debts still owed) less the owed ones nothing was paid of, found through the
// kept unpaid sales. Only while those are at most a quarter of the list and all have a sale; the
// count is then read over the matches.
std::optional<int> partlyPaidCount(Sql& sql, const ClientDebtSearchFilter& f) {
    const auto unpaid = unpaidDebtsOfTheTab(sql, f);
    if (!unpaid || *unpaid > listedDebts(sql, f.companyId) / 4) return std::nullopt;
    const qint64 owed = integerOf(sql.scalar(QStringLiteral("SELECT count(*) FROM client_debts INDEXED BY client_debt_owed_due_at "
                                                            "WHERE company_id = ? AND (coalesce(paid_amount, 0) < amount) = 1"),
                                             {f.companyId}));
    const qint64 owedUnpaid =
        *unpaid == 0 ? 0
                    : integerOf(sql.scalar(QStringLiteral("SELECT count(*) FROM client_debt_kept_unpaid_sales k "
                                                          "JOIN client_debts d INDEXED BY client_debt_order_id ON d.order_id = k.order_key "
                                                          "WHERE k.company_id = ?1 AND d.company_id = ?1 AND d.paid_amount = 0 AND 0 < d.amount"),
                                           {f.companyId}));
    return static_cast<int>(owed - owedUnpaid);
}

void logUndated(int n) {
    if (n > 0) Log::w(QStringLiteral("debt search: %1 debt(s) without a readable creation time left out of the date range").arg(n));
}

// Debts a creation range leaves out because their creation time does not read are told once a search.
void logUnreadableCreationTimes(Sql& sql, const ClientDebtSearchFilter& filter) {
    if (!filter.createdWithinMs) return;
    auto undated = filter;
    undated.createdWithinMs.reset();
    // The company's index holds the debts without a creation time together.
    auto search = buildSearch(undated, undated.searchText ? CompanyIndex::skip : CompanyIndex::use);
    search.where += QStringLiteral(" AND created_at_ms IS NULL");
    logUndated(countOf(sql, search));
}

// The copy of the debts when it answers the filter, brought up to the store's view.
ClientDebtKeptColumns* followed(Sql& sql, ClientDebtKeptColumns* copy, const ClientDebtSearchFilter& filter) {
    return copy && ClientDebtKeptColumns::answers(filter) && copy->follow(sql) ? copy : nullptr;
}

// The ids of `limit` matches from `offset` in the list's order (every one from there when negative).
QStringList idsInOrder(Sql& sql, const SearchQuery& search, int offset, int limit) {
    SqlValues values = search.values;
    values.emplace_back(qint64{limit});
    values.emplace_back(qint64{std::max(0, offset)});
    Query q = sql.query(QStringLiteral("SELECT id") + search.where + QLatin1String(listOrder) + QStringLiteral(" LIMIT ? OFFSET ?"), values);
    QStringList ids;
    while (q.next()) ids << readColumn<QString>(q, 0, "id");
    return ids;
}

}  // namespace

QString ClientDebtDao::searchSql(const ClientDebtSearchFilter& filter) {
    return QStringLiteral("SELECT id") + buildSearch(filter, CompanyIndex::skip).where + QLatin1String(listOrder);
}

QCoro::Task<std::vector<ClientDebtSearchRow>> ClientDebtDao::searchRows(ClientDebtSearchFilter filter) {
    return _db.read([filter](Sql& sql) { return searchRows(sql, filter); });
}

std::vector<ClientDebtSearchRow> ClientDebtDao::searchRows(Sql& sql, const ClientDebtSearchFilter& filter) {
    ensureListTables(sql);
    const auto search = buildSearch(filter, CompanyIndex::skip);
    Query q = sql.query(QStringLiteral("SELECT id, created_at, repayment_date, amount, paid_amount, customer_id, order_id") +
                            search.where + QLatin1String(listOrder),
                        search.values);
    std::vector<ClientDebtSearchRow> rows;
    while (q.next()) {
        rows.push_back(ClientDebtSearchRow{
            readMember<QString>(q.value(0), "id"),
            readMember<std::optional<QString>>(q.value(1), "created_at"),
            readMember<std::optional<QString>>(q.value(2), "repayment_date"),
            readMember<std::optional<double>>(q.value(3), "amount"),
            readMember<std::optional<double>>(q.value(4), "paid_amount"),
            readColumn<std::optional<QString>>(q, 5, "customer_id"),
            readColumn<std::optional<QString>>(q, 6, "order_id"),
        });
    }
    return rows;
}

ClientDebtSearchPage ClientDebtDao::searchPage(Sql& sql, const ClientDebtSearchFilter& filter, int offset, int limit,
                                               ClientDebtKeptColumns* copy) {
    ensureListTables(sql);
    return sql.readTransaction([&] {
        ClientDebtSearchPage out;
        if (auto* kept = followed(sql, copy, filter)) {
            auto found = kept->search(filter, offset, limit, false);
            if (filter.createdWithinMs) logUndated(found.undatedLeftOut);
            out.count = found.count;
            out.ids = std::move(found.ids);
            return out;
        }
        logUnreadableCreationTimes(sql, filter);
        if (narrowedByText(filter) && limit != 0) {
            // A text the text index narrows: the page and the count come from one pass over the
            // debts it gives (a page past the end has no row to carry the count, so it is counted apart).
            const auto search = buildSearch(filter, CompanyIndex::skip);
            SqlValues values = search.values;
            values.emplace_back(qint64{limit});
            values.emplace_back(qint64{std::max(0, offset)});
            Query q = sql.query(QStringLiteral("SELECT id, count(*) OVER ()") + search.where + QLatin1String(listOrder) +
                                    QStringLiteral(" LIMIT ? OFFSET ?"),
                                values);
            while (q.next()) {
                out.ids << readColumn<QString>(q, 0, "id");
                out.count = static_cast<int>(readColumn<qint64>(q, 1, "count"));
            }
            if (out.ids.isEmpty()) out.count = countOf(sql, countSearch(filter));
            return out;
        }
        out.count = partlyPaidCount(sql, filter).value_or(-1);
        if (out.count < 0) out.count = countOf(sql, countSearch(filter));
        if (limit == 0 || offset >= out.count) return out;
        out.ids = idsInOrder(sql, orderedSearch(sql, filter, out.count), offset, limit);
        return out;
    });
}

namespace {

// The figures of every match in one pass over the matching debts and one over their payments;
// the names of `byType` come in no particular order.
ClientDebtListFigures matchedFigures(Sql& sql, const ClientDebtSearchFilter& filter) {
    ClientDebtListFigures out;
    const auto search = buildSearch(filter, countIndex(filter));
    {
        SqlValues values{filter.nowMs, filter.today};
        values.insert(values.end(), search.values.begin(), search.values.end());
        Query q = sql.query(QStringLiteral("SELECT count(*), count(amount), total(amount), count(paid_amount), total(paid_amount), "
                                           "count(DISTINCT coalesce(customer_id, '')), "
                                           "total(coalesce(paid_amount, 0) >= amount), "
                                           "count(DISTINCT CASE WHEN paid_amount = 0 THEN coalesce(order_id, '') END), "
                                           "total(coalesce(paid_amount, 0) < amount AND (repayment_at_ms < ? OR repayment_day < ?))") +
                                search.where,
                            values);
        if (q.next()) {
            out.debts = readColumn<qint64>(q, 0, "debts");
            out.debtAmounts = readColumn<qint64>(q, 1, "amounts");
            out.debtTotal = readColumn<double>(q, 2, "amount");
            out.paidAmounts = readColumn<qint64>(q, 3, "paid amounts");
            out.paidTotal = readColumn<double>(q, 4, "paid amount");
            out.customers = readColumn<qint64>(q, 5, "customers");
            out.fullyPaid = static_cast<qint64>(readColumn<double>(q, 6, "fully paid"));
            out.unpaidSales = readColumn<qint64>(q, 7, "unpaid sales");
            out.overdue = static_cast<qint64>(readColumn<double>(q, 8, "overdue"));
        }
    }
    if (out.debts == 0) return out;
    // Summed by name and by whether they carry a payment type id, from each debt's kept sums.
    Query q = sql.query(QStringLiteral("SELECT name, system, sum(amounts), total(total) FROM client_debt_kept_debt_payments "
                                       "WHERE debt_id IN (SELECT id") +
                            search.where + QStringLiteral(") GROUP BY 1, 2"),
                        search.values);
    while (q.next()) {
        const QString name = readColumn<QString>(q, 0, "name");
        const bool system = readColumn<qint64>(q, 1, "system") != 0;
        const qint64 amounts = readColumn<qint64>(q, 2, "amounts");
        const double total = readColumn<double>(q, 3, "total");
        out.addPayments(name, system, amounts, total);
    }
    return out;
}

// Whether an index narrows the search to its matches (a text long enough for the text index, an
// identifier, a payment type, a creation range): then the matches are summed themselves. Other
// filters are checked on every listed debt anyway.
bool narrowedByAnIndex(const ClientDebtSearchFilter& f) {
    return narrowedByText(f) || f.shopId || !f.shopIds.isEmpty() || f.customerId || f.createdById || !f.companyPaymentTypeIds.isEmpty() ||
           f.createdWithinMs;
}

// The columns of a left-out debt, as `readLeftOut` reads them (the present's two values come first).
constexpr auto leftOutColumns =
    "id, amount, paid_amount, coalesce(customer_id, ''), paid_amount = 0, coalesce(order_id, ''), coalesce(paid_amount, 0) >= amount, "
    "coalesce(paid_amount, 0) < amount AND (repayment_at_ms < ?1 OR repayment_day < ?2)";

// The left-out debts `q` gives, unless they are more than `most`.
std::optional<ClientDebtLeftOut> readLeftOut(Query& q, qint64 most) {
    ClientDebtLeftOut out;
    while (q.next()) {
        if (out.debts == most) return std::nullopt;
        ++out.debts;
        out.ids << readColumn<QString>(q, 0, "id");
        out.debtTotal += readColumn<double>(q, 1, "amount");
        if (const auto paid = readColumn<std::optional<double>>(q, 2, "paid amount")) {
            ++out.paidAmounts;
            out.paidTotal += *paid;
        }
        ++out.customers[readColumn<QString>(q, 3, "customer")];
        if (readColumn<std::optional<qint64>>(q, 4, "unpaid").value_or(0) != 0) ++out.unpaidSales[readColumn<QString>(q, 5, "sale")];
        out.fullyPaid += readColumn<std::optional<qint64>>(q, 6, "fully paid").value_or(0);
        out.overdue += readColumn<std::optional<qint64>>(q, 7, "overdue").value_or(0);
    }
    return out;
}

// Whether the partly paid tab alone can find the debts it leaves out through indexes: every unpaid
// debt has a sale, and those and the ones nothing is owed of are at most `most`.
bool partlyPaidLeavesOutFew(Sql& sql, const ClientDebtSearchFilter& f, qint64 most) {
    const auto unpaid = unpaidDebtsOfTheTab(sql, f);
    if (!unpaid) return false;
    const auto fullyPaid = integerOf(sql.scalar(QStringLiteral("SELECT fully_paid FROM client_debt_kept_figures WHERE company_id = ?"),
                                                {f.companyId}));
    return *unpaid + fullyPaid <= most;
}

// The listed debts the search leaves out, when they are at most `most`: then the figures of the
// matches are those kept for the whole list less theirs, which saves counting the distinct
// customers and sales of most debts and summing their payments. Past `most` the pass stops. The
// partly paid tab alone leaves out the debts nothing is owed of (in the index of the debts still
// owed) and the owed ones nothing was paid of (through the kept unpaid sales): no pass at all.
std::optional<ClientDebtLeftOut> leftOutOf(Sql& sql, const ClientDebtSearchFilter& filter, qint64 most) {
    if (partlyPaidLeavesOutFew(sql, filter, most)) {
        Query q = sql.query(QStringLiteral("SELECT ") + QLatin1String(leftOutColumns) +
                                QStringLiteral(" FROM client_debts INDEXED BY client_debt_owed_due_at WHERE company_id = ?3 AND "
                                               "(coalesce(paid_amount, 0) < amount) = 0 AND amount IS NOT NULL UNION ALL SELECT ") +
                                QLatin1String(leftOutColumns) +
                                QStringLiteral(" FROM client_debt_kept_unpaid_sales k JOIN client_debts d INDEXED BY client_debt_order_id "
                                               "ON d.order_id = k.order_key WHERE k.company_id = ?3 AND d.company_id = ?3 AND "
                                               "d.paid_amount = 0 AND 0 < d.amount"),
                            {filter.nowMs, filter.today, filter.companyId});
        return readLeftOut(q, most);
    }
    const auto search = buildSearch(filter, countIndex(filter));
    if (search.match.isEmpty()) return ClientDebtLeftOut{};
    SqlValues values{filter.nowMs, filter.today};
    values.insert(values.end(), search.listedValues.begin(), search.listedValues.end());
    values.insert(values.end(), search.matchValues.begin(), search.matchValues.end());
    values.emplace_back(most + 1);
    Query q = sql.query(QStringLiteral("SELECT ") + QLatin1String(leftOutColumns) + search.from + QStringLiteral(" WHERE ") + search.listed +
                            QStringLiteral(" AND NOT coalesce((") + search.match + QStringLiteral("), 0) LIMIT ?"),
                        values);
    return readLeftOut(q, most);
}

// Nothing narrows the list but the company: its figures are kept.
bool onlyTheCompany(const ClientDebtSearchFilter& f) {
    return onlyCompanyAndIds(f) && !f.shopId && f.shopIds.isEmpty() && !f.customerId && !f.createdById;
}

}  // namespace

ClientDebtListFigures ClientDebtDao::listFigures(Sql& sql, const ClientDebtSearchFilter& filter, ClientDebtKeptColumns* copy) {
    ensureListTables(sql);
    return sql.readTransaction([&] {
        if (auto* kept = followed(sql, copy, filter)) return kept->search(filter, 0, 0, true).figures;
        std::optional<ClientDebtLeftOut> leftOut;
        if (onlyTheCompany(filter)) leftOut.emplace();
        // The left-out debts are read one by one: worth it while they are at most a quarter.
        else if (!narrowedByAnIndex(filter)) leftOut = leftOutOf(sql, filter, listedDebts(sql, filter.companyId) / 4);
        ClientDebtListFigures out =
            leftOut ? keptFigures(sql, filter.companyId, filter.nowMs, filter.today, *leftOut) : matchedFigures(sql, filter);
        if (out.debts == 0) return ClientDebtListFigures{};
        std::vector<ClientDebtListFigures::ByType> named;
        named.swap(out.byType);
        // The order of first use, down the list a slice at a time (the newest debts usually show
        // every name): a debt's payments in the order they are stored, transaction by transaction.
        if (named.size() <= 1) {
            out.byType = named;  // a single name has no order to find
            return out;
        }
        constexpr int slice = 500;
        const SearchQuery ordered = orderedSearch(sql, filter, out.debts);
        QSet<QString> seen;
        for (int from = 0; from < out.debts && out.byType.size() < named.size(); from += slice) {
            const QStringList part = idsInOrder(sql, ordered, from, slice);
            if (part.isEmpty()) break;
            Query q = sql.query(QStringLiteral("select p.company_payment_type_name from json_each(?1) k "
                                               "join client_debt_transaction_payments p on p.debt_id = k.value "
                                               "where coalesce(p.company_payment_type_name, '') <> '' order by k.key, p.rowid"),
                                {jsonArrayOf(part)});
            while (q.next() && out.byType.size() < named.size()) {
                const QString name = readColumn<QString>(q, 0, "name");
                if (seen.contains(name)) continue;
                seen.insert(name);
                const auto found = std::find_if(named.begin(), named.end(), [&](const auto& t) { return t.name == name; });
                if (found != named.end()) out.byType.push_back(*found);
            }
        }
        return out;
    });
}

void ClientDebtDao::fillReadTimes(Sql& sql) {
    struct Row {
        QString id;
        ReadTimes times;
    };
    std::vector<Row> rows;
    {
        Query q = sql.query(QStringLiteral("SELECT id, created_at, repayment_date FROM client_debts "
                                           "WHERE created_at IS NOT NULL OR repayment_date IS NOT NULL"));
        while (q.next())
            rows.push_back({readColumn<QString>(q, 0, "id"), readTimesOf(readColumn<std::optional<QString>>(q, 1, "created_at"),
                                                                         readColumn<std::optional<QString>>(q, 2, "repayment_date"))});
    }
    const auto value = [](const auto& v) { return v ? SqlValue(*v) : SqlValue(); };
    for (const auto& r : rows)
        sql.exec(QStringLiteral("UPDATE client_debts SET created_at_ms = ?, repayment_at_ms = ?, repayment_day = ? WHERE id = ?"),
                 {value(r.times.createdAtMs), value(r.times.repaymentAtMs), value(r.times.repaymentDay), r.id});
}

QCoro::Task<ClientDebtSummary> ClientDebtDao::getCustomerSummary(QString customerId, QString companyId) {
    return _db.read([customerId, companyId](Sql& sql) {
        return sql.readTransaction([&] {
            struct Debt {
                QString id;
                std::optional<QDateTime> time;
                std::optional<double> amount;
                std::optional<double> paid;
            };
            std::vector<Debt> debts;
            Query q = sql.query(QStringLiteral("SELECT id, created_at, amount, paid_amount FROM client_debts "
                                               "WHERE customer_id = ? AND company_id = ? ORDER BY id ASC"),
                                {customerId, companyId});
            while (q.next()) {
                debts.push_back(Debt{readMember<QString>(q.value(0), "id"),
                                     StringDateFormat::parseDateTimeUtc(readMember<std::optional<QString>>(q.value(1), "created_at")),
                                     readMember<std::optional<double>>(q.value(2), "amount"),
                                     readMember<std::optional<double>>(q.value(3), "paid_amount")});
            }
            // A strict weak order: newest first, and debts without a readable time after all
            // dated ones; the stable sort keeps the id order among equals.
            std::stable_sort(debts.begin(), debts.end(), [](const Debt& a, const Debt& b) {
                if (a.time && b.time) return *a.time > *b.time;
                return a.time.has_value() && !b.time.has_value();
            });
            ClientDebtSummary summary;
            for (const auto& d : debts) summary.totalActiveDebtAmount += d.amount.value_or(0) - d.paid.value_or(0);
            if (!debts.empty()) summary.lastDebtAmount = debts.front().amount.value_or(0);
            const auto paid = std::find_if(debts.begin(), debts.end(), [](const Debt& d) { return d.paid.value_or(0) > 0; });
            if (paid != debts.end()) {
                const auto first = sql.scalar(QStringLiteral("SELECT created_at FROM client_debt_transactions "
                                                             "WHERE debt_id = ? ORDER BY rowid ASC LIMIT 1"),
                                              {paid->id});
                if (first && !isNull(*first)) summary.lastRepaymentDate = sqlValueText(*first);
            }
            return summary;
        });
    });
}

Stream<QSet<QString>> ClientDebtDao::watchChanges() const {
    static const QSet<QString> watched = [] {
        QSet<QString> s(debtTables.begin(), debtTables.end());
        s.insert(tableName<OrderTableData>());
        return s;
    }();
    Stream<QSet<QString>> out;
    auto source = _db.tableChanges();
    auto upstream = std::make_shared<Subscription>();
    auto weak = out.weakRef();
    out.setOnFirstListen([source, upstream, weak] {
        *upstream = source.listen([weak](const QSet<QString>& changed) {
            if (!changed.intersects(watched)) return;
            if (auto s = weak.lock()) s->add(changed);
        });
    });
    out.setOnLastCancel([upstream] { upstream->cancel(); });
    return out;
}

}  // namespace marvo
