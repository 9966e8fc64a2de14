/*
 * Reads, writes, merges and searches customers, whose phone numbers and cards live in two child
 * tables. A write flattens a snapshot with `rowOf` and rewrites its child rows in putAll; a read
 * selects customer rows and lets `hydrate` attach the children through `snapshotOf`. The task
 * forms hand lambdas to the database object, and the static forms work on a Sql the caller already
 * holds. Server data goes through addBulk, which loads the stored versions, asks the
 * pending-changes hook about them, merges and then calls putAll. Multi-statement work is wrapped
 * in a transaction so that a customer and its children are seen and changed together.
 */
#include "core/database_sqlite/daos/distinct_texts.h"
#include "core/database_sqlite/daos/customer_dao.h"

#include <QHash>

#include <set>

#include "core/async/clock.h"
#include "core/database_sqlite/daos/keep_first_per_key.h"
#include "core/database_sqlite/daos/sql_chunks.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/logged_write.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/table.h"
#include "core/database_sqlite/tables/customer_card_table.h"
#include "core/database_sqlite/tables/customer_phone_number_table.h"
#include "core/database_sqlite/tables/customer_table.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

// Each write in this file passes this one list, and `tables()` hands it to callers that run the
// static forms in a write of their own.
const QStringList customerTables = schemaRegistry().withCascades(tablesOf<CustomerTableData>());

std::vector<QString> distinctNonEmpty(const QStringList& ids) { return distinctTexts(ids, EmptyTexts::drop); }
std::vector<QString> distinct(const QStringList& values) { return distinctTexts(values); }

// Keeps the order of the values, since they are bound to the `?` marks by position.
SqlValues bindAll(const std::vector<QString>& values) {
    SqlValues out;
    out.reserve(values.size());
    for (const auto& v : values) out.emplace_back(v);
    return out;
}

QString searchTextOf(const CustomerSnapshot& c) {
    // Lowercased here and not in SQL, because SQLite's built-in lower() changes only ASCII letters
    // by default. The search lowercases its query with the same Qt call, so both sides must stay
    // alike. "Anna" and "Lee" give "anna lee", which a query of "a l" also finds; the middle name
    // takes no part.
    return (c.firstName.value_or(QString()) + u' ' + c.lastName.value_or(QString())).toLower();
}

// Needs a customer with an id, which putAll ensures by filtering first. Optional lists and nested
// objects become a `has…` flag beside their columns, so that "not given" and "given but empty"
// remain different after a round trip. A new customer field has to be added both here and in
// `snapshotOf`, or it is lost on the way.
CustomerTableData rowOf(const CustomerSnapshot& c) {
    CustomerTableData r;
    r.id = *c.id;
    r.serverConfirmedAtMs = c.serverConfirmedAtMs;
    r.localRevision = c.localRevision;
    r.externalId = c.externalId;
    r.companyId = c.companyId;
    r.firstName = c.firstName;
    r.lastName = c.lastName;
    r.middleName = c.middleName;
    r.searchTextLower = searchTextOf(c);
    r.language = c.language;
    r.dateOfBirth = c.dateOfBirth;
    r.gender = c.gender;
    r.hasPhoneNumbers = c.phoneNumbers.has_value();
    r.maritalStatus = c.maritalStatus;
    r.hasRegisteredShop = c.registeredShop.has_value();
    if (c.registeredShop) {
        r.registeredShopId = c.registeredShop->id;
        r.registeredShopName = c.registeredShop->name;
    }
    r.lastPurchaseDate = c.lastPurchaseDate;
    r.hasChannel = c.channel.has_value();
    if (c.channel) {
        r.channelId = c.channel->id;
        r.channelCompanyId = c.channel->companyId;
        r.channelName = c.channel->name;
    }
    r.smsNotification = c.smsNotification;
    r.phoneNotification = c.phoneNotification;
    r.socialNetworkNotification = c.socialNetworkNotification;
    r.purchaseAmount = c.purchaseAmount;
    r.debtAmount = c.debtAmount;
    r.emailNotification = c.emailNotification;
    r.createdAt = c.createdAt;
    r.loyaltyProgramId = c.loyaltyProgramId;
    r.loyaltyProgramLevelId = c.loyaltyProgramLevelId;
    r.lastUpdateDate = c.lastUpdateDate;
    r.balance = c.balance;
    r.companyName = c.companyName;
    r.chatId = c.chatId;
    r.firstPurchaseDate = c.firstPurchaseDate;
    r.sourceId = c.sourceId;
    r.deletedAt = c.deletedAt;
    r.hasCards = c.cards.has_value();
    return r;
}

// The inverse of `rowOf`. A null `phones` or `cards` pointer means that no child rows were found;
// the row's flag then decides between an empty list and no list.
CustomerSnapshot snapshotOf(const CustomerTableData& r, const QStringList* phones,
                            const std::vector<CustomerCardRecord>* cards) {
    CustomerSnapshot c;
    c.id = r.id;
    c.serverConfirmedAtMs = r.serverConfirmedAtMs;
    c.localRevision = r.localRevision;
    c.externalId = r.externalId;
    c.companyId = r.companyId;
    c.firstName = r.firstName;
    c.lastName = r.lastName;
    c.middleName = r.middleName;
    c.language = r.language;
    c.dateOfBirth = r.dateOfBirth;
    c.gender = r.gender;
    // With the flag set and no child rows the result is an empty list. With the flag clear the
    // field stays unset, even if child rows were passed in.
    if (r.hasPhoneNumbers) c.phoneNumbers = phones ? *phones : QStringList();
    c.maritalStatus = r.maritalStatus;
    if (r.hasRegisteredShop) c.registeredShop = CustomerRegisteredShopRecord{r.registeredShopId, r.registeredShopName};
    c.lastPurchaseDate = r.lastPurchaseDate;
    if (r.hasChannel) c.channel = CustomerChannelRecord{r.channelId, r.channelCompanyId, r.channelName};
    c.smsNotification = r.smsNotification;
    c.phoneNotification = r.phoneNotification;
    c.socialNetworkNotification = r.socialNetworkNotification;
    c.purchaseAmount = r.purchaseAmount;
    c.debtAmount = r.debtAmount;
    c.emailNotification = r.emailNotification;
    c.createdAt = r.createdAt;
    c.loyaltyProgramId = r.loyaltyProgramId;
    c.loyaltyProgramLevelId = r.loyaltyProgramLevelId;
    c.lastUpdateDate = r.lastUpdateDate;
    c.balance = r.balance;
    c.companyName = r.companyName;
    c.chatId = r.chatId;
    c.firstPurchaseDate = r.firstPurchaseDate;
    c.sourceId = r.sourceId;
    c.deletedAt = r.deletedAt;
    if (r.hasCards) c.cards = cards ? *cards : std::vector<CustomerCardRecord>();
    return c;
}

// Takes ids that already fit one statement, so callers split them first. Both deletes use the same
// IN text and the same bound values.
void deleteChildren(Sql& sql, const std::vector<QString>& chunk) {
    const InList ids = InList::of(chunk);
    const QString in = QStringLiteral(" WHERE customer_id IN ") + ids.sql();
    sql.exec(QStringLiteral("DELETE FROM customer_phone_numbers") + in, ids.values());
    sql.exec(QStringLiteral("DELETE FROM customer_cards") + in, ids.values());
}

// Two child queries per chunk of customers, never one per customer.
std::vector<CustomerSnapshot> hydrate(Sql& sql, const std::vector<CustomerTableData>& rows) {
    // Leaves early so that an empty result costs no child queries.
    if (rows.empty()) return {};
    QStringList ids;
    for (const auto& r : rows) ids << r.id;
    QHash<QString, QStringList> phones;
    QHash<QString, std::vector<CustomerCardRecord>> cards;
    for (const auto& chunk : splitIntoSqlChunks(distinct(ids))) {
        const InList in = InList::of(chunk);
        // Sorting by rowid returns phones and cards in the order in which putAll inserted them.
        const QString where = QStringLiteral("WHERE customer_id IN ") + in.sql() + QStringLiteral(" ORDER BY rowid");
        for (const auto& p : selectRows<CustomerPhoneNumberTableData>(sql, where, in.values()))
            phones[p.customerId] << p.phoneNumber;
        for (const auto& k : selectRows<CustomerCardTableData>(sql, where, in.values()))
            cards[k.customerId].push_back(CustomerCardRecord{k.cardId, k.name, k.code, k.isActive});
    }
    std::vector<CustomerSnapshot> out;
    out.reserve(rows.size());
    // Walks the rows and not the hashes, so the output has one snapshot per row in the caller's
    // order, customers without children included.
    for (const auto& r : rows) {
        const auto p = phones.constFind(r.id);
        const auto k = cards.constFind(r.id);
        out.push_back(snapshotOf(r, p == phones.cend() ? nullptr : &*p, k == cards.cend() ? nullptr : &*k));
    }
    return out;
}

// Has no transaction of its own; callers open one so that a failure between chunks cannot leave
// half of the customers deleted. Within a chunk the child rows go before the customers they belong
// to.
void deleteByIdsIn(Sql& sql, const std::vector<QString>& ids) {
    for (const auto& chunk : splitIntoSqlChunks(ids)) {
        deleteChildren(sql, chunk);
        const InList in = InList::of(chunk);
        sql.exec(QStringLiteral("DELETE FROM customers WHERE id IN ") + in.sql(), in.values());
    }
}

// Empties the child tables before the parent table, and relies on the caller's transaction to make
// the three deletes one step.
void clearAll(Sql& sql) {
    deleteAll<CustomerPhoneNumberTableData>(sql);
    deleteAll<CustomerCardTableData>(sql);
    deleteAll<CustomerTableData>(sql);
}

QSet<QString> allIds(Sql& sql) {
    QSet<QString> ids;
    Query q = sql.query(QStringLiteral("SELECT id FROM customers"));
    while (q.next()) ids.insert(sqlValueText(q.value(0)));
    return ids;
}

// A literal substring test: unlike LIKE, no character of the bound value is a wildcard.
QString containsLiterally(const QString& column) {
    // instr gives the 1-based position of the first match and 0 for none; a NULL column gives
    // NULL, which does not match either. The column name becomes part of the SQL text, so pass
    // only fixed names here. Each use adds one `?` that needs a bound value.
    return QStringLiteral("instr(") + column + QStringLiteral(", ?) > 0");
}

}  // namespace

CustomerDao::CustomerDao(MarvoSqliteDatabase& db) : _db(db) {}

void CustomerDao::setPendingMutationsAmong(PendingCustomerMutations hook) {
    // An empty hook is swapped for the default, because calling an empty std::function throws and
    // addBulk calls the hook without testing it.
    _pendingMutationsAmong = hook ? std::move(hook) : PendingCustomerMutations(&CustomerDao::nothingPending);
}

std::optional<CustomerSnapshot> CustomerDao::find(Sql& sql, const QString& id) {
    // The transaction makes the customer row and its child rows come from one state of the
    // database.
    return sql.transaction([&]() -> std::optional<CustomerSnapshot> {
        auto row = selectOne<CustomerTableData>(sql, QStringLiteral("WHERE id = ?"), {id});
        if (!row) return std::nullopt;
        // One row went in, so `hydrate` returns exactly one snapshot and front() is valid.
        return hydrate(sql, {*row}).front();
    });
}

std::vector<CustomerSnapshot> CustomerDao::getAll(Sql& sql, const QStringList& ids) {
    // Repeated ids would otherwise return a customer twice when the copies fall into different
    // chunks. Empty ids are dropped, and a list with nothing else returns before any query.
    const auto wanted = distinctNonEmpty(ids);
    if (wanted.empty()) return {};
    return sql.transaction([&] {
        std::vector<CustomerTableData> rows;
        for (const InList& in : InList::chunks(wanted)) {
            auto part = selectRows<CustomerTableData>(sql, QStringLiteral("WHERE id IN ") + in.sql(), in.values());
            rows.insert(rows.end(), part.begin(), part.end());
        }
        return hydrate(sql, rows);
    });
}

// Replaces each customer as a whole: fields and child rows missing from the snapshot do not
// survive from the stored version. Entries without an id are skipped silently, and a list with
// none left writes nothing. Merging with stored data has to happen before this call, as addBulk
// does.
void CustomerDao::putAll(Sql& sql, const std::vector<CustomerSnapshot>& customers) {
    std::vector<CustomerSnapshot> withId;
    for (const auto& c : customers)
        if (c.id && !c.id->isEmpty()) withId.push_back(c);
    // Each id must be written once. Child rows are deleted once up front, so a second entry for
    // the same customer would add its phones and cards to those of the first.
    const auto kept = keepFirstPerKey(withId, [](const CustomerSnapshot& c) { return c.id; });
    if (kept.empty()) return;
    std::vector<QString> ids;
    for (const auto& c : kept) ids.push_back(*c.id);
    sql.transaction([&] {
        // Old child rows of all kept customers go first, so that numbers and cards absent from the
        // new snapshot disappear.
        for (const auto& chunk : splitIntoSqlChunks(ids)) deleteChildren(sql, chunk);
        // Insert-or-replace is safe here: the children were just deleted and are rewritten below.
        for (const auto& c : kept) insert(sql, rowOf(c), OnConflict::replace);
        for (const auto& c : kept) {
            // An unset list writes no rows, and `rowOf` has stored a false flag for it. An empty
            // list also writes no rows but keeps a true flag, so the two read back differently.
            if (!c.phoneNumbers) continue;
            for (const auto& number : distinct(*c.phoneNumbers))
                insert(sql, CustomerPhoneNumberTableData{*c.id, number}, OnConflict::replace);
        }
        for (const auto& c : kept) {
            if (!c.cards) continue;
            for (const auto& card : keepFirstPerKey(*c.cards, [](const CustomerCardRecord& k) { return k.id; }))
                insert(sql, CustomerCardTableData{*c.id, card.id, card.name, card.code, card.isActive}, OnConflict::replace);
        }
    });
}

// Finds customers by SQLite GLOB patterns, where `*`, `?` and `[...]` are wildcards. It first
// gathers the matching customer ids and then loads the full customers through getAll, all in one
// transaction.
std::vector<CustomerSnapshot> CustomerDao::searchByPhonePatterns(Sql& sql, const QStringList& globPatterns) {
    const auto patterns = distinct(globPatterns);
    if (patterns.empty()) return {};
    return sql.transaction([&] {
        QStringList found;
        QSet<QString> seen;
        for (const auto& chunk : splitIntoSqlChunks(patterns)) {
            QStringList terms;
            // One term per pattern in the chunk, joined with "or": three patterns give three `glob
            // ?` terms and three bound values.
            for (std::size_t i = 0; i < chunk.size(); ++i) terms << QStringLiteral("phone_number glob ?");
            Query q = sql.query(QStringLiteral("select distinct customer_id from customer_phone_numbers where ") +
                                    terms.join(QStringLiteral(" or ")),
                                bindAll(chunk));
            while (q.next()) {
                const QString id = sqlValueText(q.value(0));
                // DISTINCT works only within one statement, so an id matched by patterns in two
                // chunks is filtered here.
                if (!seen.contains(id)) {
                    seen.insert(id);
                    found << id;
                }
            }
        }
        return getAll(sql, found);
    });
}

void CustomerDao::stampServerConfirmation(Sql& sql, const QString& id, qint64 confirmedAtMs) {
    // The IS NULL test keeps the first confirmation: a second call for the same customer changes
    // nothing, and neither does an unknown id. Only this column is touched, so fields and child
    // rows stay as they are.
    sql.exec(QStringLiteral("UPDATE customers SET server_confirmed_at_ms = ? WHERE id = ? AND server_confirmed_at_ms IS NULL"),
             {confirmedAtMs, id});
}

// Pure computation without database access. Without pending changes, or without a stored version,
// the incoming customer wins as a whole; the confirmation time and the local revision are then
// settled separately.
CustomerSnapshot CustomerDao::mergeFromServer(bool hasPendingChanges, const std::optional<CustomerSnapshot>& stored,
                                              const CustomerSnapshot& incoming, qint64 nowMs) {
    // An earlier confirmation outranks a later one. With 500 stored, 700 incoming and `nowMs` 900
    // the result is 500; without the stored time it is 700, and without both it is 900.
    qint64 confirmedAt = nowMs;
    if (stored && stored->serverConfirmedAtMs) {
        confirmedAt = *stored->serverConfirmedAtMs;
    } else if (incoming.serverConfirmedAtMs) {
        confirmedAt = *incoming.serverConfirmedAtMs;
    }
    CustomerSnapshot base = incoming;
    if (hasPendingChanges && stored) {
        // The local version still awaits its creation on the server: keep it, but follow the
        // server's cards, which only the server issues.
        base = *stored;
        // An incoming customer without a card list says nothing about cards, so the stored ones
        // remain. An empty list does replace them.
        if (incoming.cards) base.cards = incoming.cards;
    }
    base.serverConfirmedAtMs = confirmedAt;
    // The revision is local bookkeeping: the stored value is carried over, a new customer starts
    // at 0, and the incoming value is ignored.
    base.localRevision = stored ? stored->localRevision : 0;
    return base;
}

CustomerSnapshot CustomerDao::mergeFromServer(bool hasPendingChanges, const std::optional<CustomerSnapshot>& stored,
                                              const CustomerSnapshot& incoming) {
    return mergeFromServer(hasPendingChanges, stored, incoming, Clock::instance().nowMs());
}

QCoro::Task<std::optional<CustomerSnapshot>> CustomerDao::get(std::optional<QString> id) {
    if (!id || id->isEmpty()) co_return std::nullopt;
    // A failed read is logged and ends in the same empty answer as an unknown id. Callers that
    // must tell the two apart use `find`, which lets the exception through.
    try {
        auto found = co_await find(*id);
        co_return found;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("get customer error"), e);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<CustomerSnapshot>> CustomerDao::find(QString id) {
    // The id is copied into the lambda, which may run after this function has returned. The Sql
    // argument selects the static overload.
    return _db.read([id](Sql& sql) { return find(sql, id); });
}

QCoro::Task<std::vector<CustomerSnapshot>> CustomerDao::getAll(QStringList ids) {
    return _db.read([ids](Sql& sql) { return getAll(sql, ids); });
}

QCoro::Task<> CustomerDao::put(CustomerSnapshot customer) {
    return _db.write(customerTables, [customer](Sql& sql) { putAll(sql, {customer}); });
}

QCoro::Task<bool> CustomerDao::addBulk(std::vector<CustomerSnapshot> customers) {
    // Read once before the write, so all customers first confirmed by this batch get the same
    // time.
    const qint64 now = Clock::instance().nowMs();
    // The hook is copied so that the lambda does not reach back into this object while it runs.
    auto pendingAmong = _pendingMutationsAmong;
    return loggedWrite(
        _db, customerTables,
        [customers, now, pendingAmong](Sql& sql) {
            QStringList ids;
            // Customers without an id add an empty string, which getAll drops.
            for (const auto& c : customers) ids << c.id.value_or(QString());
            QHash<QString, CustomerSnapshot> stored;
            for (auto& s : getAll(sql, ids)) stored.insert(*s.id, s);
            QSet<QString> pending;
            // Only stored customers can have local changes to protect, so the hook is asked about
            // those ids alone and is skipped when the whole batch is new.
            if (!stored.isEmpty()) {
                QSet<QString> storedIds;
                for (auto it = stored.cbegin(); it != stored.cend(); ++it) storedIds.insert(it.key());
                pending = pendingAmong(sql, storedIds);
            }
            std::vector<CustomerSnapshot> merged;
            merged.reserve(customers.size());
            // Each entry is merged with the version stored before the batch, not with an earlier
            // entry of the same id. For such duplicates putAll then keeps one, and it also drops
            // entries without an id.
            for (const auto& c : customers) {
                const QString id = c.id.value_or(QString());
                std::optional<CustomerSnapshot> previous;
                if (auto it = stored.constFind(id); it != stored.cend()) previous = *it;
                merged.push_back(mergeFromServer(pending.contains(id), previous, c, now));
            }
            putAll(sql, merged);
        },
        QStringLiteral("add customer error"));
}

// Stores the customers exactly as given. Unlike addBulk it neither merges nor asks about pending
// changes, so stored revisions, confirmation times and unsent local edits are overwritten. An
// empty list counts as success without a write.
QCoro::Task<bool> CustomerDao::importAll(std::vector<CustomerSnapshot> customers) {
    if (customers.empty()) co_return true;
    auto write = loggedWrite(_db, customerTables, [customers](Sql& sql) { putAll(sql, customers); },
                             QStringLiteral("import customer error"));
    const bool written = co_await write;
    co_return written;
}

QCoro::Task<> CustomerDao::deleteById(QString id) {
    return deleteByIds(QStringList{id});
}

QCoro::Task<> CustomerDao::deleteByIds(QStringList ids) {
    const auto distinctIds = distinct(ids);
    // Nothing to delete means no write is started.
    if (distinctIds.empty()) co_return;
    auto write = _db.write(customerTables, [distinctIds](Sql& sql) {
        sql.transaction([&] { deleteByIdsIn(sql, distinctIds); });
    });
    co_await write;
}

QCoro::Task<> CustomerDao::clear() {
    return _db.write(customerTables, [](Sql& sql) { sql.transaction([&] { clearAll(sql); }); });
}

QCoro::Task<> CustomerDao::clearExcept(QSet<QString> keep) {
    return _db.write(customerTables, [keep](Sql& sql) {
        sql.transaction([&] {
            // An empty keep set takes the short way and empties the three tables without reading
            // ids.
            if (keep.isEmpty()) {
                clearAll(sql);
                return;
            }
            std::vector<QString> drop;
            // The ids to drop are computed in memory, because NOT IN split over chunks would
            // delete ids kept by another chunk. With A, B, C stored and B, D to keep, A and C are
            // dropped and the unknown D is ignored.
            for (const auto& id : allIds(sql))
                if (!keep.contains(id)) drop.push_back(id);
            deleteByIdsIn(sql, drop);
        });
    });
}

QCoro::Task<QSet<QString>> CustomerDao::getIds() {
    return _db.read([](Sql& sql) { return allIds(sql); });
}

QSet<QString> CustomerDao::getIds(Sql& sql) { return allIds(sql); }

QCoro::Task<int> CustomerDao::count() {
    return _db.read([](Sql& sql) {
        const auto n = sql.scalar(QStringLiteral("SELECT COUNT(*) FROM customers"));
        // std::get throws when the variant holds another type, so a missing or NULL result is
        // turned into 0 first.
        if (!n || isNull(*n)) return 0;
        return static_cast<int>(std::get<qint64>(*n));
    });
}

// Turns a failed search into zero matches and an empty page. It adds no log entry, since
// fullTextSearchOrThrow logs before it rethrows.
QCoro::Task<std::pair<int, std::vector<CustomerSnapshot>>> CustomerDao::fullTextSearch(QString query, int page) {
    try {
        auto search = fullTextSearchOrThrow(std::move(query), page);
        auto result = co_await search;
        co_return result;
    } catch (const std::exception&) {
        // Logged by the search itself.
    }
    co_return std::pair<int, std::vector<CustomerSnapshot>>{0, {}};
}

QCoro::Task<std::pair<int, std::vector<CustomerSnapshot>>> CustomerDao::fullTextSearchOrThrow(QString query, int page) {
    auto search = _db.read([query, page](Sql& sql) {
        // The condition is a bare chain of ORs that follows WHERE directly; put it in brackets
        // before joining it with an AND. Its three `?` marks stand for name, phone and card code,
        // in that order.
        const QString condition = containsLiterally(QStringLiteral("search_text_lower")) +
                                  QStringLiteral(" OR id IN (SELECT customer_id FROM customer_phone_numbers WHERE ") +
                                  containsLiterally(QStringLiteral("phone_number")) +
                                  QStringLiteral(") OR id IN (SELECT customer_id FROM customer_cards WHERE ") +
                                  containsLiterally(QStringLiteral("code")) + u')';
        // Only the name is compared with the lowercased query. Phone numbers and card codes are
        // matched as typed, so letter case counts for codes.
        const SqlValues values{query.toLower(), query, query};
        // Counting and paging share a transaction, so the total and the page describe the same
        // data.
        return sql.transaction([&] {
            const auto n = sql.scalar(QStringLiteral("SELECT COUNT(id) FROM customers WHERE ") + condition, values);
            const int total = (!n || isNull(*n)) ? 0 : static_cast<int>(std::get<qint64>(*n));
            // Every page is applied, also when all matches fit on one: page 2 of 10 matches is empty.
            const qint64 offset = std::max<qint64>(0, (static_cast<qint64>(page) - 1) * pageSize);
            // LIMIT and OFFSET come last in the statement, so their values go after the three
            // search values. The ORDER BY id keeps customers from moving between pages.
            SqlValues paged = values;
            paged.emplace_back(static_cast<qint64>(pageSize));
            paged.emplace_back(offset);
            auto rows = selectRows<CustomerTableData>(
                sql, QStringLiteral("WHERE ") + condition + QStringLiteral(" ORDER BY id LIMIT ? OFFSET ?"), paged);
            return std::pair<int, std::vector<CustomerSnapshot>>{total, hydrate(sql, rows)};
        });
    });
    try {
        auto result = co_await search;
        co_return result;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("fullTextSearch customer error"), e);
        throw;
    }
}

// Matches whole numbers only, unlike the substring match of fullTextSearch, and returns each
// customer once, however many of the numbers belong to them.
QCoro::Task<std::vector<CustomerSnapshot>> CustomerDao::searchByPhoneNumber(QStringList numbers) {
    const auto distinctNumbers = distinct(numbers);
    if (distinctNumbers.empty()) co_return std::vector<CustomerSnapshot>{};
    auto search = _db.read([distinctNumbers](Sql& sql) {
        return sql.transaction([&] {
            std::vector<CustomerTableData> rows;
            std::set<QString> seen;
            for (const auto& chunk : splitIntoSqlChunks(distinctNumbers)) {
                for (auto& r : selectRows<CustomerTableData>(
                         sql,
                         QStringLiteral("WHERE id IN (SELECT customer_id FROM customer_phone_numbers WHERE phone_number IN ") +
                             InList::of(chunk).sql() + u')',
                         InList::of(chunk).values()))
                    if (seen.insert(r.id).second) rows.push_back(std::move(r));
            }
            return hydrate(sql, rows);
        });
    });
    auto found = co_await search;
    co_return found;
}

QCoro::Task<std::vector<CustomerSnapshot>> CustomerDao::searchByPhonePatterns(QStringList globPatterns) {
    return _db.read([globPatterns](Sql& sql) { return searchByPhonePatterns(sql, globPatterns); });
}

void CustomerDao::deleteByIds(Sql& sql, const QStringList& ids) {
    const auto distinctIds = distinct(ids);
    if (distinctIds.empty()) return;
    // Children and customers go in one transaction here too, so a direct caller gets the same
    // all-or-nothing result as with the task form.
    sql.transaction([&] { deleteByIdsIn(sql, distinctIds); });
}

const QStringList& CustomerDao::tables() { return customerTables; }

}  // namespace marvo
