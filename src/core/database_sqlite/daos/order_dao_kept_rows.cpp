/*
 * Keeps the rows of order_search_rows in parallel vectors indexed by slot, level with the table.
 * of() and ifCurrent() fetch the connection's one OrderKeptRows and call follow(), which settles
 * for what is held, the copy on disk, a catchUp() of the logged rows or a whole read. Both kinds
 * of read go through readRows(), which appends texts to shared blocks, turns ids into Dict numbers
 * and leaves _listOrder and _rank in list order. Slots run in ascending rowid order, which the
 * lookups by row rely on. A row counts only once its present flag is set.
 */
#include "core/database_sqlite/daos/order_dao_kept_rows.h"
#include "core/database_sqlite/daos/order_dao_kept_rows_parts.h"

#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/database_sqlite/daos/order_dao_search_text.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/table.h"

namespace marvo {

using namespace order_kept_rows_parts;

namespace {

// Shared by the whole process rather than held per connection; atomic because connections on other
// threads may read it while it is set.
std::atomic<bool> usedFlag{true};


// (A truth value that is null reads as 0, as a condition takes it; an id that is no text equals
// no id asked, as the statements' comparisons with a text find.)
const QString rowSelect = QStringLiteral(
    "SELECT o.rowid, o.company_id, o.sale_day, o.display_sold_at, o.id, "
    "o.order_number_lower, o.customer_name_lower, o.user_name_lower, "
    "(o.future_time is null or o.future_time = '' or o.is_paid = 1 or o.park_status = 'completed' or "
    "o.order_type = 'RETURN' or o.order_type = 'EXCHANGE' or (o.park_status = 'draft' and o.is_paid is null and "
    "o.future_time is not null and o.future_time <> '')) and (o.is_paid = 1 or o.is_paid is null), "
    "o.deleted = 1, o.deleted is null or o.deleted = 0, "
    "0.0 + o.total_price, typeof(o.total_price) in ('text', 'blob'), "
    "o.total_price is null and o.detail_order_id is not null, o.user_id, "
    "o.epos_qr_code_url is not null and o.epos_qr_code_url <> '', "
    "o.has_epos_info = 0 or o.epos_qr_code_url is null or o.epos_qr_code_url = '', o.shop_id, "
    "o.created_offline <> 0 and o.server_confirmed_at_ms is not null, "
    "0.0 + o.total_products_measurement_value, 0.0 + o.total_services_measurement_value, "
    "case o.order_type when 'SALE' then 1 when 'RETURN' then 2 when 'EXCHANGE' then 3 else 0 end, "
    "coalesce(o.deleted, 0) = 0, coalesce(o.deleted, 0) = 0 and o.detail_order_id is not null, "
    "o.line_sold, o.line_returned, o.payment_sums, o.payment_type_ids, o.seller_ids, o.created_offline <> 0 "
    "FROM order_search_rows o");

// A follow-up reads again at most this many changes (or a fifth of the rows held, when more):
// past that a whole read costs about as much.
constexpr qint64 mostChangesFollowed = 20000;
// The copy on disk is written again after a follow-up that leaves it this many changes behind.
constexpr qint64 changesBetweenSaves = 20000;

// The bytes of a cell as SQLite gives a value as text; none for null.
std::optional<QByteArray> textOf(const marvo::Query& q, int column) {
    const Query::Cell c = q.cell(column);
    if (c.type == SqlType::null) return std::nullopt;
    // (Not copied: valid until the query steps on.)
    if (c.type == SqlType::text) return QByteArray::fromRawData(c.text ? c.text : "", c.size);
    // A value of another type is converted into bytes of its own, so unlike the text case above
    // the result does not depend on the query's current row.
    return readColumn<QString>(q, column, "text").toUtf8();
}

// Does not report null, so readRows tells a null price or line sum from zero by the cell's type
// and keeps that in the priced and lineSold flags.
double realOf(const Query::Cell& c) { return c.type == SqlType::real ? c.real : double(c.integer); }

// The parts of a set of ids as the copy keeps it (idSetSql()): escaped ids between char(31)s.
template <typename F>
void forEachPart(const std::optional<QByteArray>& set, F&& each) {
    // Null, or fewer than the two enclosing separators, gives no part. With | for char(31),
    // "|A|B|" is cut to "A|B" and gives A then B, while "||" gives one empty part.
    if (!set || set->size() < 2) return;
    const QByteArrayView inner = QByteArrayView(*set).sliced(1, set->size() - 2);
    qsizetype from = 0;
    while (true) {
        const qsizetype end = inner.indexOf('\x1f', from);
        const QByteArrayView part = end < 0 ? inner.sliced(from) : inner.sliced(from, end - from);
        // The part points into the set's own bytes and is valid only during the call; Dict::of
        // copies what it has to keep.
        each(QByteArray::fromRawData(part.data() ? part.data() : "", part.size()));
        if (end < 0) return;
        from = end + 1;
    }
}

}  // namespace

void OrderKeptRows::setUsed(bool used) { usedFlag = used; }
bool OrderKeptRows::used() { return usedFlag; }

// Gives the number of a value, adding it when new. Numbers are positions in `values` and stay the
// same as the list grows, so slots can store them. `last` starts at the largest number, which
// fails the bound check while the list is empty.
std::uint32_t OrderKeptRows::Dict::of(const QByteArray& value) {
    // Neighbouring orders often share a value (the company, the day, the cashier).
    if (last < values.size() && values[last] == value) return last;
    const auto found = index.constFind(value);
    if (found != index.constEnd()) return last = *found;
    // The caller's bytes are often a raw view of a statement's cell that goes away at the next
    // step, so a deep copy is what enters the list and the index.
    const QByteArray kept(value.constData(), value.size());  // its own bytes
    values.push_back(kept);
    index.insert(kept, std::uint32_t(values.size() - 1));
    return last = std::uint32_t(values.size() - 1);
}

// Unlike of(), adds nothing: a value that no row read so far has used gives `none`.
std::uint32_t OrderKeptRows::Dict::find(const QByteArray& value) const { return index.value(value, none); }

// Creates the state at the connection's first use. follow() returns true whenever a whole read is
// allowed, so its result is not needed here; rows that could not be held show in usable() instead.
OrderKeptRows& OrderKeptRows::of(Sql& sql) {
    std::shared_ptr<void>& held = sql.keptState(QStringLiteral("order_kept_rows"));
    if (!held) held = std::make_shared<OrderKeptRows>();
    auto& rows = *static_cast<OrderKeptRows*>(held.get());
    rows.follow(sql);
    return rows;
}

// A null result means that follow() declined a whole read.
OrderKeptRows* OrderKeptRows::ifCurrent(Sql& sql) {
    std::shared_ptr<void>& held = sql.keptState(QStringLiteral("order_kept_rows"));
    if (!held) held = std::make_shared<OrderKeptRows>();
    auto& rows = *static_cast<OrderKeptRows*>(held.get());
    return rows.follow(sql, false) ? &rows : nullptr;
}

// Resets the counters and flags along with the rows, so follow() puts back those that must outlast
// it.
void OrderKeptRows::forget() {
    *this = OrderKeptRows{};
}

// Tries the cheapest way first: nothing to do, then the logged changes, then a whole read. Once
// _gaveUp is set, calls with `wholeAgain` false stop at the first line; a call that allows a whole
// read clears it through forget().
bool OrderKeptRows::follow(Sql& sql, bool wholeAgain) {
    if (_gaveUp && !wholeAgain) return false;
    const order_search_text::CopyLog log = order_search_text::copyLogOf(sql);
    // A connection's first search takes the copy on disk, when it is of this log, as its start.
    if (!_diskTried && _wholeReads == 0) {
        // Set before the attempt, so that a copy that cannot be used is not tried again at each
        // search.
        _diskTried = true;
        if (loadFromDisk(sql, log)) _fromDisk = true;
    }
    // Rows read again leave their old bytes in the blocks. With 4,000,000 bytes of _texts and
    // 2,000,000 of _keys, up to 3,004,096 bytes of garbage are put up with; beyond that a whole
    // read packs the blocks again.
    if (!_stale && _usable && log.token == _token && _garbage <= _texts.size() / 2 + _keys.size() / 2 + 4096) {
        if (log.end == _seq) return true;
        if (catchUp(sql, log)) {
            if (_seq - _savedSeq >= changesBetweenSaves) saveToDisk(sql);
            return true;
        }
    }
    // Taken before forget() sets the count to zero.
    const int reads = _wholeReads;
    // While no whole read has been counted this is passed over, so even ifCurrent() gets its first
    // one.
    if (!wholeAgain && reads > 0) {
        forget();
        _wholeReads = reads;
        _diskTried = true;
        _gaveUp = true;
        return false;
    }
    forget();
    _wholeReads = reads + 1;
    _diskTried = true;
    // The token and the end of the log taken above belong to these rows only if both were read
    // from one snapshot, hence the read transaction asked of the caller.
    readRows(sql, nullptr);
    _token = log.token;
    _seq = log.end;
    // (Rows it cannot hold leave every search to the statements, and are read again next time.)
    _stale = !_usable;
    if (_usable) saveToDisk(sql);
    return true;
}

// Holding change 100, the log must start at 101 or earlier. _seq moves on only after the rows are
// read, so a failure never passes for being up to date.
bool OrderKeptRows::catchUp(Sql& sql, const order_search_text::CopyLog& log) {
    // Every change after the one held must still be in the log (none pruned), and not too many.
    if (log.end < _seq || log.first == 0 || log.first > _seq + 1) return false;
    // With 200,000 slots up to 40,000 changes are followed; with 50,000 a fifth is only 10,000, so
    // the limit stays at 20,000.
    if (log.end - _seq > std::max<qint64>(mostChangesFollowed, qint64(_rowids.size()) / 5)) return false;
    const std::vector<qint64> changed = order_search_text::rowsLoggedAfter(sql, _seq);
    if (!changed.empty()) readRows(sql, &changed);
    // readRows reports failure through these two members: a row that falls between held ones, or
    // one too large to keep.
    if (_stale || !_usable) return false;
    _seq = log.end;
    return true;
}

// With `only` null, fills the emptied vectors from every row. Otherwise it first blanks the slots
// of the listed rows, then reads those rows again: a row still in the table fills its slot anew,
// and one that is gone stays blank.
void OrderKeptRows::readRows(Sql& sql, const std::vector<qint64>* only) {
    std::vector<std::uint32_t> changed;
    if (only) {
        for (const qint64 row : *only) {
            const auto at = std::lower_bound(_rowids.begin(), _rowids.end(), row);
            if (at != _rowids.end() && *at == row) {
                const auto slot = std::uint32_t(at - _rowids.begin());
                // The check keeps a row that is already blank from being counted as garbage again.
                // The remainder by noText turns the mark for "no sale time" into 0 and leaves real
                // sizes as they are.
                if (_flags[slot] & present) {
                    _garbage += _soldSize[slot] % noText + _idSize[slot] + _numberSize[slot] + _customerSize[slot] + 8;
                    _flags[slot] = 0;
                }
                changed.push_back(slot);
            } else if (!_rowids.empty() && row < _rowids.back()) {
                // Holding rows 1, 2 and 5, row 6 can be appended, but row 3 would shift the slot
                // numbers stored in _listOrder and _textEntries. Slots blanked so far do no harm,
                // since _stale makes catchUp() fail.
                _stale = true;  // a row between the held ones: read again whole
                return;
            }
        }
    }
    // The ids go in as one bound JSON list, whatever their number. The order by rowid matters for
    // new rows, which are appended and must keep _rowids ascending for the binary searches.
    const QString text = only ? rowSelect + QStringLiteral(" WHERE o.rowid IN (SELECT value FROM json_each(?1)) ORDER BY o.rowid")
                              : rowSelect + QStringLiteral(" ORDER BY o.rowid");
    marvo::Query q = only ? sql.query(text, {jsonRowList(*only)}) : sql.query(text);
    if (!only) {
        // The count only sizes the reservations; if it gives no number, the vectors simply grow as
        // they fill.
        const auto found = sql.scalar(QStringLiteral("SELECT count(*) FROM order_search_rows"));
        const auto n = std::size_t(found && std::holds_alternative<qint64>(*found) ? std::get<qint64>(*found) : 0);
        _rowids.reserve(n);
        _flags.reserve(n);
        _rank.reserve(n);
        _soldHead.reserve(n);
        for (auto* v : {&_kind, &_typeCount, &_sellerCount, &_payCount}) v->reserve(n);
        for (auto* v : {&_company, &_user, &_shop, &_day, &_keyAt, &_textAt, &_setAt, &_payAt}) v->reserve(n);
        for (auto* v : {&_price, &_products, &_services, &_lineSold, &_lineReturned}) v->reserve(n);
        for (auto* v : {&_soldSize, &_idSize, &_numberSize, &_customerSize}) v->reserve(n);
        _textEntries.reserve(n);
        _keys.reserve(n * 32);
        _texts.reserve(n * 32);
        _sets.reserve(n * 2);
        _pays.reserve(n * 2);
    }
    // noText itself is refused as a size because it marks a missing sale time. One text too long
    // makes the whole copy unusable, not just its row.
    const auto fits = [&](qsizetype size) {
        if (size < qsizetype(noText)) return true;
        _usable = false;
        return false;
    };
    while (q.next()) {
        const qint64 row = q.cell(0).integer;
        std::uint32_t slot;
        const auto at = only ? std::lower_bound(_rowids.begin(), _rowids.end(), row) : _rowids.end();
        if (at != _rowids.end() && *at == row) {
            slot = std::uint32_t(at - _rowids.begin());
        } else {
            // Every by-slot vector grows by one here, so that one slot number is valid in each of
            // them. The flags start at 0, so a row left by a `continue` below stays absent.
            slot = std::uint32_t(_rowids.size());
            _rowids.push_back(row);
            _flags.push_back(0);
            _kind.push_back(0);
            for (auto* v : {&_company, &_user, &_shop, &_day, &_keyAt, &_textAt, &_setAt, &_payAt}) v->push_back(none);
            for (auto* v : {&_price, &_products, &_services, &_lineSold, &_lineReturned}) v->push_back(0);
            for (auto* v : {&_soldSize, &_idSize, &_numberSize, &_customerSize}) v->push_back(0);
            for (auto* v : {&_typeCount, &_sellerCount, &_payCount}) v->push_back(0);
            _rank.push_back(0);
            _soldHead.push_back(0);
            if (only) changed.push_back(slot);
        }
        // Gathered aside and stored as the last step of the row, so that `present` appears only
        // once all its fields are filled.
        std::uint16_t f = present;
        const auto flag = [&](int column, Flag bit) {
            if (q.cell(column).integer != 0) f |= bit;
        };
        // An id or a day that is no text (or null) is none; a shop that is null is the empty text.
        const auto dictOf = [&](Dict& d, int column, bool nullIsEmpty = false) {
            const marvo::Query::Cell c = q.cell(column);
            if (c.type == SqlType::null && nullIsEmpty) return d.of(QByteArray::fromRawData("", 0));
            if (c.type != SqlType::text) return none;
            return d.of(QByteArray::fromRawData(c.text ? c.text : "", c.size));
        };
        _company[slot] = dictOf(_companies, 1);
        _day[slot] = dictOf(_days, 2);
        const std::optional<QByteArray> sold = textOf(q, 3);
        const QByteArray id = textOf(q, 4).value_or(QByteArray());
        if (!fits(sold ? sold->size() : 0) || !fits(id.size())) continue;
        _keyAt[slot] = std::uint32_t(_keys.size());
        _soldSize[slot] = sold ? std::uint16_t(sold->size()) : noText;
        _idSize[slot] = std::uint16_t(id.size());
        if (sold) _keys.append(sold->constData(), std::size_t(sold->size()));
        std::uint64_t head = 0;
        // The first byte lands in the highest bits, so comparing the numbers compares the bytes in
        // order. A short text is padded with zeros: "AB" gives 0x4142000000000000.
        for (qsizetype i = 0; i < 8; ++i) head = head << 8 | (sold && i < sold->size() ? std::uint8_t(sold->at(i)) : 0);
        _soldHead[slot] = head;
        _keys.append(id.constData(), std::size_t(id.size()));
        const std::optional<QByteArray> number = textOf(q, 5), customer = textOf(q, 6), user = textOf(q, 7);
        if (!number) f |= numberNull;
        if (!customer) f |= customerNull;
        if (!user) f |= userNull;
        const QByteArray n = number.value_or(QByteArray()), c = customer.value_or(QByteArray());
        const QByteArray u = user.value_or(QByteArray());
        if (!fits(n.size()) || !fits(c.size()) || !fits(u.size())) continue;
        _textAt[slot] = std::uint32_t(_texts.size());
        _numberSize[slot] = std::uint16_t(n.size());
        _customerSize[slot] = std::uint16_t(c.size());
        // _texts only grows, so the entries stay sorted by start. A row read again gets a second
        // entry; the older one remains, its start no longer equal to _textAt[slot].
        _textEntries.emplace_back(std::uint32_t(_texts.size()), slot);
        // The NUL after each name keeps a searched text that has none from matching across the end
        // of one name and the start of the next.
        for (const QByteArray* t : {&n, &c, &u}) {
            _texts.append(t->constData(), std::size_t(t->size()));
            _texts.push_back('\0');
        }
        flag(8, listable);
        flag(9, deletedYes);
        flag(10, deletedNo);
        const marvo::Query::Cell price = q.cell(11);
        if (price.type != SqlType::null) f |= priced;
        _price[slot] = realOf(price);
        flag(12, priceText);
        flag(13, unpricedDetailed);
        _user[slot] = dictOf(_users, 14);
        flag(15, eposYes);
        flag(16, eposNo);
        _shop[slot] = dictOf(_shops, 17, true);
        flag(18, recorded);
        _products[slot] = realOf(q.cell(19));
        _services[slot] = realOf(q.cell(20));
        // Type and origin share one byte: a RETURN created offline is 2 with madeHereMark added.
        _kind[slot] = std::uint8_t(q.cell(21).integer | (q.cell(29).integer != 0 ? madeHereMark : 0));
        flag(22, keptFlag);
        flag(23, detailed);
        const marvo::Query::Cell sold24 = q.cell(24);
        if (sold24.type != SqlType::null) f |= lineSold;
        _lineSold[slot] = realOf(sold24);
        _lineReturned[slot] = realOf(q.cell(25));
        _payAt[slot] = std::uint32_t(_pays.size());
        std::size_t pays = 0;
        if (const std::optional<QByteArray> packed = textOf(q, 26)) {
            for (order_search_text::PaymentSumsReader sums(*packed); sums.next(); ++pays)
                _pays.push_back(PaySum{_names.of(QByteArray::fromRawData(sums.name().data() ? sums.name().data() : "", sums.name().size())), sums.payments(), sums.amount()});
        }
        // One start serves two runs: the types come first, so the sellers begin at _setAt plus
        // _typeCount.
        _setAt[slot] = std::uint32_t(_sets.size());
        std::size_t types = 0, sellers = 0;
        forEachPart(textOf(q, 27), [&](const QByteArray& part) {
            _sets.push_back(_ids.of(part));
            ++types;
        });
        // (A seller of several lines is kept once.)
        forEachPart(textOf(q, 28), [&](const QByteArray& part) {
            const std::uint32_t seller = _ids.of(part);
            // Looks only at this order's sellers, because payment types share the same dictionary
            // and block. Sellers A, A, B are kept as A, B with a count of 2.
            const auto first = _sets.end() - std::ptrdiff_t(sellers);
            if (std::find(first, _sets.end(), seller) != _sets.end()) return;
            _sets.push_back(seller);
            ++sellers;
        });
        // The counts are kept in one byte each, so 255 is the most that fits.
        if (pays > 255 || types > 255 || sellers > 255) {
            _usable = false;
            continue;
        }
        _payCount[slot] = std::uint8_t(pays);
        _typeCount[slot] = std::uint8_t(types);
        _sellerCount[slot] = std::uint8_t(sellers);
        _flags[slot] = f;
    }
    if (!only) {
        rank();
        // Held for long: no room left over from growing.
        _keys.shrink_to_fit();
        _texts.shrink_to_fit();
        _sets.shrink_to_fit();
        _pays.shrink_to_fit();
        return;
    }
    // Sorted for the binary search below, and without repeats because a slot named twice would be
    // placed twice.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    // Changed slots leave the list before any is placed: their keys are already new, and the
    // search in place() needs the remaining list to be in order. Blank slots are not put back.
    std::erase_if(_listOrder, [&](std::uint32_t slot) { return std::binary_search(changed.begin(), changed.end(), slot); });
    for (const std::uint32_t slot : changed)
        if (_flags[slot] & present) place(slot);
    // One insertion moves every later place, so all ranks are numbered again, once after the last
    // insertion.
    for (std::size_t i = 0; i < _listOrder.size(); ++i) _rank[_listOrder[i]] = std::uint32_t(i);
}

bool OrderKeptRows::before(std::uint32_t a, std::uint32_t b) const {
    // Newest sale time first, an order without one last, then by id: the list's order.
    const char* ka = _keys.data() + _keyAt[a];
    const char* kb = _keys.data() + _keyAt[b];
    const bool soldA = _soldSize[a] != noText, soldB = _soldSize[b] != noText;
    // Two sale times whose first bytes differ are in the order of those bytes.
    if (soldA && soldB && _soldHead[a] != _soldHead[b]) return _soldHead[a] > _soldHead[b];
    const std::size_t sa = soldA ? _soldSize[a] : 0, sb = soldB ? _soldSize[b] : 0;
    const std::string_view da(ka, sa), db(kb, sb);
    // An empty sale time still comes before a missing one, though both have no bytes, because
    // presence is compared first. Two missing ones fall through to the ids.
    if (soldA != soldB || da != db) return soldA && (!soldB || da > db);
    // The id's bytes follow the sale time's directly in _keys, so it starts at that size; ids go
    // in ascending order.
    return std::string_view(ka + sa, _idSize[a]) < std::string_view(kb + sb, _idSize[b]);
}

// Builds the list from nothing after a whole read; later changes go through place().
void OrderKeptRows::rank() {
    _listOrder.clear();
    for (std::uint32_t slot = 0; slot < _rowids.size(); ++slot)
        if (_flags[slot] & present) _listOrder.push_back(slot);
    std::sort(_listOrder.begin(), _listOrder.end(), [&](std::uint32_t a, std::uint32_t b) { return before(a, b); });
    for (std::size_t i = 0; i < _listOrder.size(); ++i) _rank[_listOrder[i]] = std::uint32_t(i);
}

// Needs _listOrder sorted and without `slot`. It leaves _rank behind, so the caller numbers the
// places again afterwards.
void OrderKeptRows::place(std::uint32_t slot) {
    const auto at = std::lower_bound(_listOrder.begin(), _listOrder.end(), slot,
                                     [&](std::uint32_t a, std::uint32_t b) { return before(a, b); });
    _listOrder.insert(at, slot);
}

std::size_t OrderKeptRows::bytes() const {
    // Counts capacity rather than size, since room that is reserved but unused takes memory too.
    const auto of = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    std::size_t n = of(_rowids) + of(_flags) + of(_kind) + of(_company) + of(_user) + of(_shop) + of(_day) + of(_price) +
                    of(_products) + of(_services) + of(_lineSold) + of(_lineReturned) + of(_keyAt) + of(_soldSize) +
                    of(_idSize) + of(_textAt) + of(_numberSize) + of(_customerSize) + of(_setAt) + of(_typeCount) +
                    of(_sellerCount) + of(_payAt) + of(_payCount) + of(_rank) + of(_soldHead) + of(_listOrder) + of(_textEntries) +
                    of(_sets) + of(_pays) + of(_marks) + _keys.capacity() + _texts.capacity();
    // An estimate that counts each value twice, for the list and the index, with 32 bytes of
    // overhead each time: a 36-byte id counts as 136.
    for (const Dict* d : {&_companies, &_users, &_shops, &_days, &_ids, &_names})
        for (const QByteArray& v : d->values) n += 2 * (std::size_t(v.size()) + 32);
    return n;
}

}  // namespace marvo
