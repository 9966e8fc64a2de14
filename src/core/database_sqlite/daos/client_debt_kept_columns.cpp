/*
 * Answers debt list searches from memory, out of a per-connection copy of the debts and their
 * payments. Temp triggers note the id of a debt that this connection writes, and follow() uses
 * those notes and the file's data version to choose between keeping the copy, reading the noted
 * debts again and reading everything. search() is const and refreshes nothing, so follow() has to
 * return true first, and answers() has to accept the filter. Repeated strings are held once and
 * numbered, so that most conditions compare integers. _order lists the live slots in list order,
 * and the packed search text follows it place by place, so a change to one requires the other to
 * be rebuilt.
 */
#include "core/database_sqlite/daos/client_debt_kept_columns.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include <sqlite3.h>

#include "core/database_sqlite/connection_copies.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/raw_rows.h"
#include "core/database_sqlite/sql.h"

namespace marvo {

namespace {

// The triggers that note the debts this connection writes, each a statement of its body with X
// for the noted id; all of this connection only (other connections and the file never see them).
struct Noting {
    const char* name;
    // The words between the trigger's name and BEGIN; start() pastes them in as they stand.
    const char* when;
    std::vector<const char*> ids;
};
// start(), dropScript() and follow() all work from this one list, so a trigger added here is also
// created, counted and dropped.
const std::vector<Noting>& notings() {
    static const std::vector<Noting> all{
        // An insert may replace a row by its rowid as well as by its id.
        {"client_debt_kept_columns_debt_replaced", "BEFORE INSERT ON main.client_debts",
         {"(SELECT id FROM client_debts WHERE rowid = NEW.rowid)"}},
        {"client_debt_kept_columns_debt_inserted", "AFTER INSERT ON main.client_debts", {"NEW.id"}},
        {"client_debt_kept_columns_debt_updated", "AFTER UPDATE ON main.client_debts", {"OLD.id", "NEW.id"}},
        {"client_debt_kept_columns_debt_deleted", "AFTER DELETE ON main.client_debts", {"OLD.id"}},
        {"client_debt_kept_columns_payment_replaced", "BEFORE INSERT ON main.client_debt_transaction_payments",
         {"(SELECT debt_id FROM client_debt_transaction_payments WHERE rowid = NEW.rowid)"}},
        {"client_debt_kept_columns_payment_inserted", "AFTER INSERT ON main.client_debt_transaction_payments", {"NEW.debt_id"}},
        {"client_debt_kept_columns_payment_updated", "AFTER UPDATE ON main.client_debt_transaction_payments",
         {"OLD.debt_id", "NEW.debt_id"}},
        {"client_debt_kept_columns_payment_deleted", "AFTER DELETE ON main.client_debt_transaction_payments", {"OLD.debt_id"}},
    };
    return all;
}

// The noted ids. A trigger's statements take the conflict rule of the statement that fires them,
// so the note relies on none of its own.
QString noteOf(const char* id) {
    // Both tests guard the insert. A lookup by rowid that finds no row gives NULL, which is not
    // noted, and an id already noted is passed over instead of breaking the primary key. An update
    // that keeps id 'a' runs the note for OLD.id and NEW.id and leaves one row.
    return QStringLiteral("INSERT INTO client_debt_kept_columns_changed (id) SELECT %1 AS x WHERE x IS NOT NULL AND NOT EXISTS "
                          "(SELECT 1 FROM client_debt_kept_columns_changed WHERE id = x);")
        .arg(QLatin1String(id));
}

// readRows() reads these by position, 0 for id up to 12 for search_text_lower, so a column added
// or moved here has to be changed there too.
constexpr auto debtColumns =
    "SELECT id, company_id, amount, paid_amount, customer_id, order_id, shop_id, created_by_id, created_at_ms, created_at, "
    "repayment_at_ms, repayment_day, search_text_lower FROM client_debts";
// Read by position in readPayments(), 0 to 3.
constexpr auto paymentColumns =
    "SELECT debt_id, company_payment_type_id, company_payment_type_name, amount FROM client_debt_transaction_payments";
// The ids travel as one JSON array in one bound value, so the SQL stays the same however many
// there are.
constexpr auto noted = " IN (SELECT value FROM json_each(?))";

bool isNullAt(sqlite3_stmt* stmt, int column) { return sqlite3_column_type(stmt, column) == SQLITE_NULL; }

std::optional<QByteArray> textAt(sqlite3_stmt* stmt, int column) {
    if (isNullAt(stmt, column)) return std::nullopt;
    // The text is asked for before its length: the call may convert the value, and
    // sqlite3_column_bytes() then gives the length of the converted form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return QByteArray(text, sqlite3_column_bytes(stmt, column));
}

// The text of a column without a copy, valid until the statement steps on; none for NULL.
std::optional<std::string_view> viewAt(sqlite3_stmt* stmt, int column) {
    if (isNullAt(stmt, column)) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return std::string_view(text ? text : "", std::size_t(sqlite3_column_bytes(stmt, column)));
}

// The view borrows the array's bytes and is good only while that array keeps them. The maps here
// use such views as keys.
std::string_view viewOf(const QByteArray& text) { return {text.constData(), std::size_t(text.size())}; }

std::optional<qint64> integerAt(sqlite3_stmt* stmt, int column) {
    if (isNullAt(stmt, column)) return std::nullopt;
    return sqlite3_column_int64(stmt, column);
}

ConnectionCopies<ClientDebtKeptColumns>& copies() {
    static ConnectionCopies<ClientDebtKeptColumns> held;
    return held;
}

// The triggers go before the table they write to; a trigger left without it would make writes to
// the debt tables fail. IF EXISTS lets the script run where some or all of them are already gone.
QString dropScript() {
    QString script;
    for (const auto& n : notings()) script += QStringLiteral("DROP TRIGGER IF EXISTS temp.") + QLatin1String(n.name) + u';';
    return script + QStringLiteral("DROP TABLE IF EXISTS temp.client_debt_kept_columns_changed;");
}

}  // namespace

// Gives a text its number, the next free one if it is new: "a", "b", "a" get 0, 1, 0. Rows that
// follow one another often repeat a value, so the last number given is tried before the map.
int ClientDebtKeptColumns::Texts::of(std::string_view text) {
    if (last >= 0 && viewOf(texts[std::size_t(last)]) == text) return last;
    const auto found = numbers.find(text);
    if (found != numbers.end()) return last = found->second;
    const int n = int(texts.size());
    texts.emplace_back(text.data(), qsizetype(text.size()));
    // The key views the stored bytes and not the argument, which often points into a row that is
    // gone after the next step.
    numbers.emplace(viewOf(texts.back()), n);
    return last = n;
}

std::shared_ptr<ClientDebtKeptColumns> ClientDebtKeptColumns::of(Sql& sql) { return copies().of(sql.handle()); }

// Once the triggers are dropped, writes on this connection note nothing. A later follow() finds
// them missing and reads everything again, so no change is lost.
void ClientDebtKeptColumns::releaseUnheld(Sql& sql) {
    if (!copies().disarmUnheld(sql.handle())) return;
    sql.execScript(dropScript());
}

// To be asked before follow(), which throws for any other connection.
bool ClientDebtKeptColumns::readsOn(const Sql& sql) const { return sql.handle() == _connection; }

// pack() ends each debt's text with a newline, so a search text holding one could match across two
// debts: "ab" and "cd" are packed as "ab\ncd\n", where "b\nc" would be found though neither debt
// has it.
bool ClientDebtKeptColumns::answers(const ClientDebtSearchFilter& filter) {
    return !filter.searchText || !filter.searchText->contains(u'\n');
}

// Drops the copy and its numbering together. The numbers start again from 0, so a debt kept from
// before would point at the wrong texts.
void ClientDebtKeptColumns::forget() {
    _read = false;
    _debts = {};
    _free = {};
    _slots = {};
    _order = {};
    for (Texts* t : {&_companies, &_customers, &_orders, &_shops, &_creators, &_days, &_types, &_names, &_created}) *t = {};
    // The key of a debt without a customer or a sale, and the name of a payment without one.
    _customers.of(std::string_view());
    _orders.of(std::string_view());
    _names.of(std::string_view());
    _dataVersion = -1;
}

// Makes whatever is missing of the note table and triggers, and empties the notes. Dropping old
// notes is right only because follow() reads everything straight afterwards.
void ClientDebtKeptColumns::start(Sql& sql) {
    QString script = QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS client_debt_kept_columns_changed (id PRIMARY KEY);"
        " DELETE FROM temp.client_debt_kept_columns_changed;");
    for (const auto& n : notings()) {
        script += QStringLiteral(" CREATE TEMP TRIGGER IF NOT EXISTS %1 %2 BEGIN ").arg(QLatin1String(n.name), QLatin1String(n.when));
        for (const char* id : n.ids) script += noteOf(id);
        script += QStringLiteral(" END;");
    }
    sql.execScript(script);
    // Told after the script has returned, so the triggers are in place by the time the connection
    // counts as armed.
    copies().armed(sql.handle());
}

// Adds the rows that the condition selects; an empty condition with no bound value reads the whole
// table. It does not look for a debt already held, so the caller must have removed it first, and
// readPayments() has to follow to fill in the payments.
void ClientDebtKeptColumns::readRows(Sql& sql, const QString& where, const QString* bound) {
    forEachRawRow(sql, QLatin1String(debtColumns) + where, bound, [&](sqlite3_stmt* stmt) {
        auto id = textAt(stmt, 0);
        if (!id) return;  // (the store writes none; a list read could not name it)
        Debt d;
        d.live = true;
        d.id = std::move(*id);
        if (const auto company = viewAt(stmt, 1)) d.company = _companies.of(*company);
        // NULL is kept apart from 0: search() leaves out a debt without an amount but lists one of
        // 0.
        d.hasAmount = !isNullAt(stmt, 2);
        d.amount = d.hasAmount ? sqlite3_column_double(stmt, 2) : 0;
        d.hasPaid = !isNullAt(stmt, 3);
        d.paid = d.hasPaid ? sqlite3_column_double(stmt, 3) : 0;
        if (const auto v = viewAt(stmt, 4)) d.customer = _customers.of(*v);
        // The sale is kept only for a debt with a stored paid amount of 0, since search() counts
        // sales for those alone.
        if (d.hasPaid && d.paid == 0)
            if (const auto v = viewAt(stmt, 5)) d.order = _orders.of(*v);
        if (const auto v = viewAt(stmt, 6)) d.shop = _shops.of(*v);
        if (const auto v = viewAt(stmt, 7)) d.creator = _creators.of(*v);
        d.createdAtMs = integerAt(stmt, 8);
        if (const auto v = viewAt(stmt, 9)) d.createdAt = _created.of(*v);
        d.dueAtMs = integerAt(stmt, 10);
        if (const auto v = viewAt(stmt, 11)) d.day = _days.of(*v);
        d.text = textAt(stmt, 12);
        int slot = 0;
        if (_free.empty()) {
            slot = int(_debts.size());
            _debts.push_back(std::move(d));
        } else {
            // Taken from the back, because readAgain() works out which slots were filled from how
            // far _free has shrunk.
            slot = _free.back();
            _free.pop_back();
            _debts[std::size_t(slot)] = std::move(d);
        }
        // The key views the id inside the slot. It stays good when _debts grows, since a moved
        // QByteArray keeps its bytes where they are, but the entry must be erased before the slot
        // is overwritten.
        _slots.emplace(viewOf(_debts[std::size_t(slot)].id), slot);
    });
}

// Sums up each debt's payments by type name and kind. The debts must be read first, as a payment
// whose debt has no slot is skipped.
void ClientDebtKeptColumns::readPayments(Sql& sql, const QString& where, const QString* bound) {
    // A debt's payments mostly come one after another: the last debt found is tried first.
    int last = -1;
    // Rowid order settles the order in which amounts are added and type names first appear, and
    // both show in the figures.
    forEachRawRow(sql, QLatin1String(paymentColumns) + where + QStringLiteral(" ORDER BY rowid"), bound, [&](sqlite3_stmt* stmt) {
        const auto debtId = viewAt(stmt, 0);
        if (!debtId) return;
        // (and then the debt read after it, as the writer of whole debts stores them in turn).
        const auto isAt = [&](int slot) {
            // last + 1 can lie past the end, hence the bounds. A freed slot has an empty id, so
            // without the live test a payment with an empty debt id would match it.
            return slot >= 0 && std::size_t(slot) < _debts.size() && _debts[std::size_t(slot)].live &&
                   viewOf(_debts[std::size_t(slot)].id) == *debtId;
        };
        if (!isAt(last)) {
            if (isAt(last + 1)) {
                ++last;
            } else {
                const auto slot = _slots.find(*debtId);
                if (slot == _slots.end()) return;  // a payment of no stored debt is in no list
                last = slot->second;
            }
        }
        Debt& d = _debts[std::size_t(last)];
        const auto typeId = viewAt(stmt, 1);
        const auto typeName = viewAt(stmt, 2);
        // A payment with a NULL name and one with an empty name share the number of the empty
        // text.
        const int name = _names.of(typeName.value_or(std::string_view()));
        // A missing type id and an empty one both count as the system kind, so one name can have
        // two groups in a debt.
        const bool system = !typeId || typeId->empty();
        auto sums = std::find_if(d.payments.begin(), d.payments.end(),
                                 [&](const Payments& p) { return p.name == name && p.system == system; });
        if (sums == d.payments.end()) sums = d.payments.insert(d.payments.end(), Payments{name, system, 0, 0, 0});
        // count takes in every payment of the group, amounts only those with an amount: 10, 5 and
        // NULL under one name and kind give count 3, amounts 2, total 15.
        ++sums->count;
        if (!isNullAt(stmt, 3)) {
            ++sums->amounts;
            sums->total += sqlite3_column_double(stmt, 3);
        }
        if (typeId) {
            // An empty type id is recorded too, although the payment counts as the system kind;
            // only NULL is left out.
            const int type = _types.of(*typeId);
            if (std::find(d.types.begin(), d.types.end(), type) == d.types.end()) d.types.push_back(type);
        }
        if (typeName && !typeName->empty() && std::find(d.names.begin(), d.names.end(), name) == d.names.end()) d.names.push_back(name);
    });
}

// The id settles what the dates leave equal, so two different debts have one fixed order.
// sortOrder() and the merge in readAgain() both depend on it to arrive at the same list.
bool ClientDebtKeptColumns::before(int a, int b) const {
    // created_at_ms DESC (none last), created_at ASC (none first), id ASC: the list's ORDER BY.
    const Debt& x = _debts[std::size_t(a)];
    const Debt& y = _debts[std::size_t(b)];
    if (x.createdAtMs.has_value() != y.createdAtMs.has_value()) return x.createdAtMs.has_value();
    if (x.createdAtMs && *x.createdAtMs != *y.createdAtMs) return *x.createdAtMs > *y.createdAtMs;
    // Equal numbers mean equal texts, but unequal ones only tell which was read first, so the
    // order comes from the texts themselves.
    if (x.createdAt != y.createdAt) {
        if (x.createdAt < 0 || y.createdAt < 0) return x.createdAt < 0;
        return _created.texts[std::size_t(x.createdAt)] < _created.texts[std::size_t(y.createdAt)];
    }
    return x.id < y.id;
}

// Builds _order anew from the live slots; freed slots do not enter it.
void ClientDebtKeptColumns::sortOrder() {
    // The creation moments side by side, so that most comparisons read no debt (a debt without one
    // as the smallest: last).
    struct Keyed {
        qint64 moment;
        int slot;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(_slots.size());
    for (std::size_t s = 0; s < _debts.size(); ++s)
        if (_debts[s].live) keyed.push_back({_debts[s].createdAtMs.value_or(std::numeric_limits<qint64>::min()), int(s)});
    std::sort(keyed.begin(), keyed.end(), [this](const Keyed& a, const Keyed& b) {
        if (a.moment != b.moment) return a.moment > b.moment;
        // Reached when moments are equal, which includes two undated debts, or an undated one
        // beside a debt whose moment is the smallest qint64. before() tells these apart.
        return before(a.slot, b.slot);
    });
    _order.clear();
    _order.reserve(keyed.size());
    for (const Keyed& k : keyed) _order.push_back(k.slot);
}

// Joins the search texts in list order so that one scan covers them all. "ab", NULL and "c" become
// "ab\n\nc\n" with starts 0, 3, 4, 6 and null marks 0, 1, 0. The indexes are places in _order, not
// slots, so this has to run again after _order changes.
void ClientDebtKeptColumns::pack() {
    _packed.clear();
    // One start more than there are debts: the last closes the final text, and holding() reads the
    // start after the current place.
    _packedStart.assign(_order.size() + 1, 0);
    _packedNull.assign(_order.size(), 0);
    std::size_t size = 0;
    for (const int slot : _order)
        if (const auto& text = _debts[std::size_t(slot)].text) size += std::size_t(text->size()) + 1;
    // At least as much as is needed, so the buffer does not grow while it is filled.
    _packed.reserve(qsizetype(size + _order.size()));
    for (std::size_t i = 0; i < _order.size(); ++i) {
        _packedStart[i] = std::size_t(_packed.size());
        if (const auto& text = _debts[std::size_t(_order[i])].text) _packed += *text;
        else _packedNull[i] = 1;
        _packed += '\n';
    }
    _packedStart[_order.size()] = std::size_t(_packed.size());
}

// Gives a mark for each place in _order whose text contains the bytes sought. They are compared as
// they are, with no change of case.
std::vector<char> ClientDebtKeptColumns::holding(const QByteArray& text) const {
    std::vector<char> hit(_order.size(), 0);
    if (text.isEmpty()) {
        // instr() finds the empty text in every text, and in no NULL.
        for (std::size_t i = 0; i < hit.size(); ++i) hit[i] = _packedNull[i] ? 0 : 1;
        return hit;
    }
    const char* base = _packed.constData();
    const std::size_t size = std::size_t(_packed.size());
    std::size_t from = 0, row = 0;
    while (from < size) {
        const void* found = memmem(base + from, size - from, text.constData(), std::size_t(text.size()));
        if (!found) break;
        // The match is turned into a place by moving row forward, which works because matches come
        // in rising order. In "ab\n\nc\n" the text "c" is found at 4; starts 3 and 4 are passed, 6
        // is not, so the place is 2.
        const std::size_t at = std::size_t(static_cast<const char*>(found) - base);
        while (_packedStart[row + 1] <= at) ++row;
        hit[row] = 1;
        from = _packedStart[row + 1];  // the rest of this debt's text is not looked at
    }
    return hit;
}

// Expects an emptied copy, as forget() leaves it. The steps build on one another: payments look up
// the debts' slots, sorting needs the debts, and packing needs the order.
void ClientDebtKeptColumns::readWhole(Sql& sql) {
    ++_wholeReads;
    const auto stored = sql.scalar(QStringLiteral("SELECT max(rowid) FROM client_debts"));
    const qint64 most = stored && std::holds_alternative<qint64>(*stored) ? std::get<qint64>(*stored) : 0;
    // The highest rowid is only a hint for the room to reserve. Rows 1, 2 and 5000 reserve 5000
    // places for three debts, so a value of 16777216 or more is ignored; an empty table gives
    // NULL, taken as 0.
    if (most > 0 && most < (qint64(1) << 24)) {
        _debts.reserve(std::size_t(most));
        _slots.reserve(std::size_t(most));
    }
    readRows(sql, {}, nullptr);
    readPayments(sql, {}, nullptr);
    sortOrder();
    pack();
    // Set last: if a read throws, the copy stays marked unread and the next follow() starts over.
    _read = true;
}

// Removes each named debt and reads back those still stored. A deleted debt thus stays out, a new
// one comes in, and a changed payment has its debt's sums built again from nothing.
void ClientDebtKeptColumns::readAgain(Sql& sql, const QStringList& ids) {
    std::vector<char> touched(_debts.size(), 0);
    for (const QString& id : ids) {
        const QByteArray utf8 = id.toUtf8();
        const auto slot = _slots.find(viewOf(utf8));
        if (slot == _slots.end()) continue;
        const int at = slot->second;
        _slots.erase(slot);  // (before its key's bytes go with the debt)
        touched[std::size_t(at)] = 1;
        _debts[std::size_t(at)] = Debt{};
        _free.push_back(at);
    }
    // Has to come before the reading. A freed slot may be used again at once, and its old place in
    // _order would then show the new debt where it does not belong.
    std::erase_if(_order, [&](int s) { return touched[std::size_t(s)] != 0; });
    const QString list = jsonArrayOf(ids);
    // This count hides the method before() in this function, which is why the comparisons below go
    // through this->.
    const std::size_t before = _debts.size();
    std::vector<int> reused = _free;
    readRows(sql, QStringLiteral(" WHERE id") + QLatin1String(noted), &list);
    readPayments(sql, QStringLiteral(" WHERE debt_id") + QLatin1String(noted), &list);
    // The slots read into: the free ones taken (from the back) and the new ones.
    std::vector<int> fresh;
    // With _free at 4, 7, 2, two rows take 2 and then 7 and leave only 4. The old list from index
    // 1 on, 7 and 2, names the slots filled.
    for (std::size_t i = _free.size(); i < reused.size(); ++i) fresh.push_back(reused[i]);
    for (std::size_t s = before; s < _debts.size(); ++s) fresh.push_back(int(s));
    std::sort(fresh.begin(), fresh.end(), [this](int a, int b) { return this->before(a, b); });
    std::vector<int> merged;
    merged.reserve(_order.size() + fresh.size());
    // Both sides are sorted by before(): removing entries left _order sorted, and the debts still
    // in it have not changed. Only the fresh ones needed sorting.
    std::merge(_order.begin(), _order.end(), fresh.begin(), fresh.end(), std::back_inserter(merged),
               [this](int a, int b) { return this->before(a, b); });
    _order = std::move(merged);
    pack();
}

// Brings the copy up to date, or returns false and leaves it alone while this connection has a
// write transaction open on the file. Rows read then could be rolled back, and their notes with
// them, leaving the copy with data the file does not have.
bool ClientDebtKeptColumns::follow(Sql& sql) {
    if (sql.handle() != _connection) throw std::logic_error("a copy of the debts read on another connection than its own");
    if (sqlite3_txn_state(sql.handle(), "main") == SQLITE_TXN_WRITE) return false;
    // (The statement begins the read of the file, if nothing has yet: the version is that of the view read.)
    const auto version = sql.scalar(QStringLiteral("PRAGMA data_version"));
    const qint64 now = version && std::holds_alternative<qint64>(*version) ? std::get<qint64>(*version) : -2;
    QStringList names;
    for (const auto& n : notings()) names << QLatin1String(n.name);
    const auto armed = sql.scalar(QStringLiteral("SELECT count(*) FROM sqlite_temp_master WHERE type = 'trigger' AND name IN "
                                                 "(SELECT value FROM json_each(?))"),
                                  {jsonArrayOf(names)});
    // One missing trigger is enough to distrust the notes, since writes of its kind went unnoted.
    const bool allArmed = armed && std::holds_alternative<qint64>(*armed) && std::get<qint64>(*armed) == qint64(names.size());
    // Read again whole when nothing is held yet, when the triggers are gone (the debt tables were
    // made again), when another connection wrote to the file, or when this one wrote so many debts
    // (a first sync, the store's texts made anew) that a whole read costs less than theirs.
    bool afresh = !_read || !allArmed || now != _dataVersion;
    QStringList changed;
    if (!afresh) {
        // Read only when the copy stands, as the note table need not exist before start() has run.
        Query q = sql.query(QStringLiteral("SELECT id FROM temp.client_debt_kept_columns_changed"));
        while (q.next()) changed << sqlValueText(q.value(0));
        // The limit is a quarter of the debts held, but at least 1000. With 2000 debts it is 1000;
        // with 10000 it is 2500, so 2501 noted ids bring a whole read.
        afresh = changed.size() > std::max<qsizetype>(1000, qsizetype(_slots.size() / 4));
    }
    if (afresh) {
        forget();
        start(sql);
        readWhole(sql);
    } else if (!changed.isEmpty()) {
        readAgain(sql, changed);
        // Cleared after the reading, so that a read that throws leaves the notes for the next
        // call.
        sql.exec(QStringLiteral("DELETE FROM temp.client_debt_kept_columns_changed"));
    }
    // This version was taken before the rows were read. If another connection commits later, the
    // next call sees a different number and reads afresh.
    _dataVersion = now;
    return true;
}

// Walks the list once in its order. The offset and limit cut only the ids returned, while count
// and figures cover every match; a negative limit means no limit.
ClientDebtKeptColumns::Found ClientDebtKeptColumns::search(const ClientDebtSearchFilter& f, int offset, int limit,
                                                          bool figures) const {
    Found out;
    const int company = _companies.find(f.companyId.toUtf8());
    // The company is a required condition, and one the copy has no number for has no debts.
    if (company < 0) return out;
    // What each condition asks, in the copy's numbers; a value it holds no debt of matches none.
    const std::optional<QByteArray> text = f.searchText ? std::optional(f.searchText->toUtf8()) : std::nullopt;
    QStringList shopIds = f.shopIds;
    // The single shop joins the list of shops, so a debt of any one of them matches.
    if (f.shopId) shopIds << *f.shopId;
    std::vector<char> shops(_shops.texts.size(), 0);
    for (const QString& s : shopIds)
        if (const int n = _shops.find(s.toUtf8()); n >= 0) shops[std::size_t(n)] = 1;
    // -1 stands both for no condition and for an id the copy does not hold. The tests below
    // therefore look at the filter first, and an unknown id then matches nothing.
    const int customer = f.customerId ? _customers.find(f.customerId->toUtf8()) : -1;
    const int creator = f.createdById ? _creators.find(f.createdById->toUtf8()) : -1;
    std::vector<char> types(_types.texts.size(), 0);
    for (const QString& t : f.companyPaymentTypeIds)
        if (const int n = _types.find(t.toUtf8()); n >= 0) types[std::size_t(n)] = 1;
    const int dueDay = f.repaymentDay ? _days.find(f.repaymentDay->day.toUtf8()) : -1;
    // The due days before today (for overdue).
    const QByteArray today = f.today.toUtf8();
    std::vector<char> past(_days.texts.size(), 0);
    // Worked out once per distinct day rather than per debt. The days are compared as text, so
    // their form must sort by date.
    for (std::size_t i = 0; i < _days.texts.size(); ++i) past[i] = _days.texts[i] < today ? 1 : 0;
    const auto overdue = [&](const Debt& d) {
        // A missing paid amount counts as 0. Either a due moment before now or a due day before
        // today is enough, but a debt paid in full is not overdue whatever its dates.
        return (d.hasPaid ? d.paid : 0.0) < d.amount && ((d.dueAtMs && *d.dueAtMs < f.nowMs) || (d.day >= 0 && past[std::size_t(d.day)]));
    };
    // The creation range is left out so that the loop can count the undated debts that meet every
    // other condition.
    const auto matchesAllButTheRange = [&](const Debt& d) {
        if (!shopIds.isEmpty() && (d.shop < 0 || !shops[std::size_t(d.shop)])) return false;
        if (f.customerId && (customer < 0 || d.customer != customer)) return false;
        if (f.createdById && (creator < 0 || d.creator != creator)) return false;
        if (f.fromAmount && !(d.amount >= *f.fromAmount)) return false;
        if (f.toAmount && !(d.amount <= *f.toAmount)) return false;
        if (!f.companyPaymentTypeIds.isEmpty() &&
            std::none_of(d.types.begin(), d.types.end(), [&](int t) { return types[std::size_t(t)] != 0; }))
            return false;
        // Either form of due date can match: the same day text, or a moment from fromMs up to but
        // not including untilMs.
        if (f.repaymentDay && !((dueDay >= 0 && d.day == dueDay) ||
                                (d.dueAtMs && *d.dueAtMs >= f.repaymentDay->fromMs && *d.dueAtMs < f.repaymentDay->untilMs)))
            return false;
        const double paid = d.hasPaid ? d.paid : 0.0;
        if (f.state) switch (*f.state) {
            // A NULL paid amount is not the same as 0 here. With amount 50, a stored 0 is notPaid
            // while NULL is partlyPaid; with amount 0, a stored 0 matches both notPaid and
            // fullyPaid.
            case ClientDebtRepaidState::notPaid: return d.hasPaid && d.paid == 0;
            case ClientDebtRepaidState::partlyPaid: return (!d.hasPaid || d.paid != 0) && paid < d.amount;
            case ClientDebtRepaidState::fullyPaid: return paid >= d.amount;
            case ClientDebtRepaidState::overdue: return overdue(d);
            }
        return true;
    };

    // The figures' running parts: distinct keys by stamps, payment sums by name and kind.
    ClientDebtListFigures& sums = out.figures;
    // Sized only when figures are wanted; the loop moves on before touching them otherwise.
    std::vector<char> customers(figures ? _customers.texts.size() : 0, 0), sales(figures ? _orders.texts.size() : 0, 0);
    std::vector<Payments> byKind(figures ? _names.texts.size() * 2 : 0);
    std::vector<int> kinds;  // the name and kind slots used
    std::vector<char> named(figures ? _names.texts.size() : 0, 0);
    std::vector<int> firstUse;
    // forget() puts the empty text among both, so neither lookup gives -1, which would index
    // outside the stamps. Debts without a customer count together as one customer, and unpaid
    // debts without a sale as one sale.
    const int noCustomer = _customers.find(std::string_view());
    const int noSale = _orders.find(std::string_view());
    const std::size_t from = std::size_t(std::max(0, offset));

    const std::vector<char> holds = text ? holding(*text) : std::vector<char>();
    for (std::size_t place = 0; place < _order.size(); ++place) {
        if (text && !holds[place]) continue;
        const Debt& d = _debts[std::size_t(_order[place])];
        if (d.company != company || !d.hasAmount) continue;
        if (!matchesAllButTheRange(d)) continue;
        if (f.createdWithinMs) {
            if (!d.createdAtMs) {
                // Reported apart and not part of count: the debt meets every condition except the
                // range, which it has no date to meet.
                ++out.undatedLeftOut;
                continue;
            }
            if (*d.createdAtMs < f.createdWithinMs->first || *d.createdAtMs >= f.createdWithinMs->second) continue;
        }
        // The position among the matches, from 0. Offset 20 with limit 10 returns the ids at 20 to
        // 29.
        const std::size_t at = std::size_t(out.count++);
        if (at >= from && (limit < 0 || at < from + std::size_t(limit))) out.ids << QString::fromUtf8(d.id);
        if (!figures) continue;
        ++sums.debts;
        sums.debtTotal += d.amount;
        if (d.hasPaid) {
            ++sums.paidAmounts;
            sums.paidTotal += d.paid;
        }
        if (char& seen = customers[std::size_t(d.customer >= 0 ? d.customer : noCustomer)]; !seen) {
            seen = 1;
            ++sums.customers;
        }
        if ((d.hasPaid ? d.paid : 0.0) >= d.amount) ++sums.fullyPaid;
        if (d.hasPaid && d.paid == 0)
            if (char& seen = sales[std::size_t(d.order >= 0 ? d.order : noSale)]; !seen) {
                seen = 1;
                ++sums.unpaidSales;
            }
        if (overdue(d)) ++sums.overdue;
        for (const Payments& p : d.payments) {
            // Name and kind share one index: name 3 of the system kind is 7, and 7 / 2 and 7 % 2
            // give them back below.
            const int k = p.name * 2 + (p.system ? 1 : 0);
            Payments& kind = byKind[std::size_t(k)];
            // A stored group has at least one payment, so a count of 0 means the slot is new and
            // it enters kinds just once.
            if (kind.count == 0) kinds.push_back(k);
            kind.count += p.count;
            kind.amounts += p.amounts;
            kind.total += p.total;
        }
        for (const int n : d.names)
            if (!named[std::size_t(n)]) {
                named[std::size_t(n)] = 1;
                firstUse.push_back(n);
            }
    }
    if (!figures) return out;
    if (sums.debts == 0) {
        sums = {};
        return out;
    }
    sums.debtAmounts = sums.debts;  // a listed debt has an amount
    // Added up by name and kind in the order of their names and kinds (as grouped in SQL), then
    // listed by first use down the list.
    std::sort(kinds.begin(), kinds.end(), [&](int a, int b) {
        const QByteArray& x = _names.texts[std::size_t(a / 2)];
        const QByteArray& y = _names.texts[std::size_t(b / 2)];
        return x != y ? x < y : a % 2 < b % 2;
    });
    for (const int k : kinds) {
        const Payments& kind = byKind[std::size_t(k)];
        sums.addPayments(QString::fromUtf8(_names.texts[std::size_t(k / 2)]), k % 2 == 1, kind.amounts, kind.total);
    }
    if (sums.byType.size() > 1) {
        std::vector<ClientDebtListFigures::ByType> grouped;
        // The swap empties byType, which is then filled again in order of first use.
        grouped.swap(sums.byType);
        for (const int n : firstUse) {
            const QString name = QString::fromUtf8(_names.texts[std::size_t(n)]);
            const auto found = std::find_if(grouped.begin(), grouped.end(), [&](const auto& t) { return t.name == name; });
            if (found != grouped.end()) sums.byType.push_back(*found);
        }
    }
    return out;
}

// An estimate made from capacities, so room that is reserved but unused counts too, as do freed
// slots.
std::size_t ClientDebtKeptColumns::bytes() const {
    std::size_t n = _debts.capacity() * sizeof(Debt) + _order.capacity() * sizeof(int);
    for (const Debt& d : _debts)
        n += std::size_t(d.id.capacity() + (d.text ? d.text->capacity() : 0)) +
             d.payments.capacity() * sizeof(Payments) + (d.types.capacity() + d.names.capacity()) * sizeof(int);
    for (const Texts* t : {&_companies, &_customers, &_orders, &_shops, &_creators, &_days, &_types, &_names, &_created})
        for (const auto& text : t->texts) n += std::size_t(text.capacity()) * 2 + 32;
    return n;
}

}  // namespace marvo
