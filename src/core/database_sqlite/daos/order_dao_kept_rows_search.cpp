/*
 * Answers searches of the order history from rows held in memory as parallel arrays indexed by
 * slot. A search is first turned into a Query whose texts, ids and days are resolved to numbers
 * and per-slot or per-entry marks, so that testing a slot needs hardly any text comparison. Each
 * slot then goes through one test, partOf, and the matches become either a page of ids or sums of
 * figures. The outbound queue's marks live in _marks, which outlasts a search, so queryOf comes
 * first and clearMarks has to follow once the last slot has been tested.
 */
#include "core/database_sqlite/daos/order_dao_kept_rows.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/database_sqlite/daos/order_dao_kept_rows_parts.h"
#include "core/database_sqlite/daos/order_dao_search_text.h"
#include "core/database_sqlite/daos/order_goods_counted.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/table.h"

namespace marvo {

using namespace order_kept_rows_parts;

namespace {

// An id as a set keeps it (without the char(31)s around it).
QByteArray keptId(const QString& id) {
    // Payment types and sellers are both looked up in _ids, so each asked id has to take this same
    // form or it would not be found there.
    const QString inSet = order_search_text::idInSet(id);
    return inSet.mid(1, inSet.size() - 2).toUtf8();
}

}  // namespace

// What one search tests, worked out once against what the copy holds.
struct OrderKeptRows::Query {
    std::uint32_t company = none;
    std::uint16_t deleted = deletedNo;
    bool namesGiven = false;         // no text: any name there
    std::vector<std::uint8_t> text;  // by slot, with a text: found in its names
    std::optional<double> least, most;
    bool byUser = false;
    std::uint32_t user = none;
    std::optional<bool> fiscalised;
    std::vector<std::uint8_t> shops, types;  // by id, those asked (empty: not asked)
    bool byShop = false, byType = false, bySeller = false;
    std::uint32_t seller = none;
    bool byDay = false;
    std::vector<std::uint8_t> days;  // by day, within the range
    OrderDeliveryFilter delivery = OrderDeliveryFilter::any;
    std::vector<std::uint32_t> marked;  // slots with marks (cleared after the search)
};

namespace {
bool given(const std::optional<QString>& text) { return text && !text->isEmpty(); }
}  // namespace

// Sets q.text for each slot whose names contain the needle, adding to what an earlier call has
// set. q.text must already be as long as the slots, and the needle must be in lower case as the
// callers pass it.
void OrderKeptRows::markTexts(Query& q, const QByteArray& needle, bool numberOnly) const {
    // One pass over the block of names: after a find, on to the next order's names.
    const char* const base = _texts.data();
    const std::size_t size = _texts.size();
    std::size_t at = 0, entry = 0;
    while (at < size) {
        const void* found = memmem(base + at, size - at, needle.constData(), std::size_t(needle.size()));
        if (!found) return;
        // Entries ascend by start and hits only move forward, so the entry never has to step back.
        // With starts 0, 30 and 55, a hit at 41 stops at the entry that starts at 30.
        const auto hit = std::size_t(static_cast<const char*>(found) - base);
        while (entry + 1 < _textEntries.size() && _textEntries[entry + 1].first <= hit) ++entry;
        const auto [start, slot] = _textEntries[entry];
        const std::size_t next = entry + 1 < _textEntries.size() ? _textEntries[entry + 1].first : size;
        // An entry counts only while its slot still points at it; names left in the block that the
        // slot no longer uses are passed over. The number stands first, so with start 100 and a
        // number of 6 bytes a hit at 105 is in the number and one at 106 is not.
        if (_textAt[slot] == start && (!numberOnly || hit < start + _numberSize[slot])) q.text[slot] = 1;
        // One hit settles an order. It is also the earliest in these names, so when it lies past
        // the number, no later one could lie within it.
        at = next;
    }
}

// Leaves marks in _marks for the slots listed in q.marked; the caller must pass the result to
// clearMarks before another search begins.
OrderKeptRows::Query OrderKeptRows::queryOf(Sql& sql, const OrderSearch& f) {
    Query q;
    q.company = _companies.find(f.companyId.toUtf8());
    // A row's own company may be none, so an unknown company must not stay none or it would match
    // those rows. No dictionary entry carries none - 1, so it matches nothing.
    if (q.company == none) q.company = none - 1;  // no order has it
    q.deleted = f.deleted ? deletedYes : deletedNo;
    // With neither text given, q.text stays empty and partOf looks at the name flags instead,
    // which saves a pass over the names.
    if (OrderDao::searchText(f.search).isEmpty() && OrderDao::searchText(f.scannedNumber).isEmpty()) {
        q.namesGiven = true;
    } else {
        q.text.assign(_rowids.size(), 0);
        const QByteArray text = OrderDao::searchText(f.search.toLower()).toUtf8();
        if (text.isEmpty()) {
            for (std::uint32_t slot = 0; slot < _rowids.size(); ++slot)
                if ((_flags[slot] & namesNull) != namesNull) q.text[slot] = 1;
        } else {
            markTexts(q, text, false);
        }
        // The scanned number widens the result: an order matches through either text, but this one
        // is looked for in the number alone.
        const QByteArray scanned = OrderDao::searchText(f.scannedNumber.toLower()).toUtf8();
        if (!OrderDao::searchText(f.scannedNumber).isEmpty()) markTexts(q, scanned, true);
    }
    // The small margin lets totals through that differ from the bound by rounding: a least total
    // of 10 becomes 9.99999, so a stored 9.9999999 still matches.
    if (f.minTotal) q.least = *f.minTotal - 0.00001;
    if (f.maxTotal) q.most = *f.maxTotal + 0.00001;
    if (given(f.userId)) {
        q.byUser = true;
        q.user = _users.find(f.userId->toUtf8());
        // As with the company: orders without a user hold none and must not match an unknown one.
        if (q.user == none) q.user = none - 1;
    }
    q.fiscalised = f.fiscalised;
    // Turns asked ids into a table by dictionary number. With shops A, B, C held and "C,X" asked
    // it is 0, 0, 1: unknown ids drop out, repeated ones do no harm, and if none is known no order
    // matches.
    const auto asked = [](const Dict& d, const QStringList& ids, std::vector<std::uint8_t>& into, bool kept) {
        into.assign(d.values.size(), 0);
        for (const QString& id : ids) {
            const std::uint32_t at = d.find(kept ? keptId(id) : id.toUtf8());
            if (at != none) into[at] = 1;
        }
    };
    if (given(f.shopIds)) {
        q.byShop = true;
        asked(_shops, f.shopIds->split(u','), q.shops, false);
    }
    if (given(f.paymentTypeIds)) {
        q.byType = true;
        asked(_ids, f.paymentTypeIds->split(u','), q.types, true);
    }
    if (given(f.sellerId)) {
        q.bySeller = true;
        q.seller = _ids.find(keptId(*f.sellerId));
        if (q.seller == none) q.seller = none - 1;
    }
    if (f.soldFrom || f.soldTo) {
        // The range is tested once for each distinct day, so an order needs only a lookup by its
        // day number. Both ends are included, and an end not given is open. Days compare as bytes.
        q.byDay = true;
        const QByteArray from = f.soldFrom.value_or(QString()).toUtf8(), to = f.soldTo.value_or(QString()).toUtf8();
        q.days.assign(_days.values.size(), 0);
        for (std::size_t d = 0; d < _days.values.size(); ++d) {
            const QByteArray& day = _days.values[d];
            q.days[d] = (!f.soldFrom || !(day < from)) && (!f.soldTo || !(to < day));
        }
    }
    q.delivery = f.delivery;
    // The orders the queue names, found by id in the copy.
    const OrderDeliveries& d = f.deliveries;
    QStringList all = d.named;
    all << d.queued << d.delivered << d.underway << d.refused;
    if (!all.isEmpty()) {
        // New places start at 0 and old ones are expected to be 0 already, as clearMarks leaves
        // them. The marks may be shorter than the slots when no search has needed them, which
        // partOf allows for.
        if (_marks.size() < _rowids.size()) _marks.resize(_rowids.size(), 0);
        const QSet<QString> isNamed(d.named.begin(), d.named.end()), isQueued(d.queued.begin(), d.queued.end());
        const QSet<QString> isDelivered(d.delivered.begin(), d.delivered.end());
        const QSet<QString> isUnderway(d.underway.begin(), d.underway.end()), isRefused(d.refused.begin(), d.refused.end());
        marvo::Query found = sql.query(QStringLiteral("SELECT o.rowid, o.id FROM order_search_rows o WHERE o.id IN "
                                                      "(SELECT value FROM json_each(?1))"),
                                       {jsonArrayOf(all)});
        while (found.next()) {
            // The binary search relies on _rowids ascending. It gives the first rowid not below
            // the one sought: among 3, 7, 9, looking for 8 lands on 9, which differs, so a row
            // that is not held is skipped.
            const auto at = std::lower_bound(_rowids.begin(), _rowids.end(), found.cell(0).integer);
            if (at == _rowids.end() || *at != found.cell(0).integer) continue;
            const auto slot = std::uint32_t(at - _rowids.begin());
            const QString id = readColumn<QString>(found, 1, "id");
            std::uint8_t m = 0;
            if (isNamed.contains(id)) m |= named;
            if (isQueued.contains(id)) m |= queued;
            if (isDelivered.contains(id)) m |= delivered;
            if (isUnderway.contains(id)) m |= underway;
            if (isRefused.contains(id)) m |= refused;
            // Tested before the bits are set, so that a slot already marked is not listed again.
            if (!_marks[slot]) q.marked.push_back(slot);
            _marks[slot] |= m;
        }
    }
    return q;
}

// Resets only the slots this search marked, not the whole array. A mark left behind would make a
// later search take the order for queued or refused.
void OrderKeptRows::clearMarks(Query& q) {
    for (const std::uint32_t slot : q.marked) _marks[slot] = 0;
    q.marked.clear();
}

// -1 when the order at `slot` does not match; else the part of the search it is read in: 0 within
// the range (or with none), 1 a refused order outside it.
int OrderKeptRows::partOf(const Query& q, std::uint32_t s) const {
    const std::uint16_t f = _flags[s];
    // Both flags are required together, so the whole mask is compared. A slot without present
    // holds no row, and its other fields mean nothing.
    if ((f & (present | listable)) != (present | listable) || _company[s] != q.company || !(f & q.deleted)) return -1;
    if (q.namesGiven ? (f & namesNull) == namesNull : !q.text[s]) return -1;
    // A total that is no number is above every number.
    if (q.least && !((f & priced) && ((f & priceText) || _price[s] >= *q.least))) return -1;
    // An order with no total but with a detail passes an upper bound, though it fails a lower one.
    // With a most of 50, a total of 50 passes, while a total that is no number, or none without a
    // detail, fails.
    if (q.most && !(((f & priced) && !(f & priceText) && _price[s] <= *q.most) || (f & unpricedDetailed))) return -1;
    if (q.byUser && _user[s] != q.user) return -1;
    if (q.fiscalised && !(f & (*q.fiscalised ? eposYes : eposNo))) return -1;
    if (q.byShop && (_shop[s] == none || _shop[s] >= q.shops.size() || !q.shops[_shop[s]])) return -1;
    // A slot's payment types come first and its sellers right after them: with _setAt 40, two
    // types and one seller, the types are at 40 and 41 and the seller at 42.
    const std::uint32_t* set = _sets.data() + _setAt[s];
    if (q.byType) {
        bool any = false;
        for (std::uint8_t i = 0; i < _typeCount[s] && !any; ++i) any = set[i] < q.types.size() && q.types[set[i]];
        if (!any) return -1;
    }
    if (q.bySeller) {
        const std::uint32_t* sellers = set + _typeCount[s];
        if (std::find(sellers, sellers + _sellerCount[s], q.seller) == sellers + _sellerCount[s]) return -1;
    }
    const std::uint8_t m = s < _marks.size() ? _marks[s] : 0;
    int part = 0;
    // An order without a day counts as outside the range. Outside it only a refused order goes on,
    // and it must still pass the delivery filter below.
    if (q.byDay && !(_day[s] != none && _day[s] < q.days.size() && q.days[_day[s]])) {
        if (!(m & refused)) return -1;
        part = 1;
    }
    switch (q.delivery) {
        case OrderDeliveryFilter::any: break;
        case OrderDeliveryFilter::madeHere:
            if (!(_kind[s] & madeHereMark)) return -1;
            break;
        case OrderDeliveryFilter::delivered:
            // A delivered mark is enough by itself. Without it, an order fails while it is queued,
            // or when it was made here and is not yet recorded; one made elsewhere and not queued
            // passes.
            if (!(m & delivered) && ((m & queued) || ((_kind[s] & madeHereMark) && !(f & recorded)))) return -1;
            break;
        case OrderDeliveryFilter::underway:
            if (!(m & underway)) return -1;
            break;
        case OrderDeliveryFilter::refused:
            if (!(m & refused)) return -1;
            break;
    }
    return part;
}

// Returns the count of all matches with the ids of one page. A limit of 0 or less gives every id,
// and a page below 1 is read as 1.
OrderListPage OrderKeptRows::page(Sql& sql, const OrderSearch& f, int limit, int page) {
    Query q = queryOf(sql, f);
    // Counted in one pass, the first `offset + limit` down the list kept as they come (by their
    // place down the list, in a heap whose top is the latest kept).
    const qint64 offset = limit > 0 ? qint64(limit) * (std::max(page, 1) - 1) : 0;
    // For a limit of 20 and page 3 the offset is 40, so the first 60 places are kept.
    const std::size_t most = limit > 0 ? std::size_t(offset + limit) : std::numeric_limits<std::size_t>::max();
    std::vector<std::uint32_t> head;
    qint64 count = 0;
    for (std::uint32_t slot = 0; slot < _rowids.size(); ++slot) {
        // Both parts are listed and counted together, so refused orders outside the range appear
        // here too.
        if (partOf(q, slot) < 0) continue;
        ++count;
        const std::uint32_t r = _rank[slot];
        if (head.size() < most) {
            head.push_back(r);
            if (limit > 0) std::push_heap(head.begin(), head.end());
        } else if (r < head.front()) {
            // The top is the furthest down the list of those kept. pop_heap moves it to the back,
            // where the nearer place overwrites it: with 2, 5, 9 kept, a 4 replaces the 9.
            std::pop_heap(head.begin(), head.end());
            head.back() = r;
            std::push_heap(head.begin(), head.end());
        }
    }
    clearMarks(q);
    std::sort(head.begin(), head.end());
    // A limit that holds every order shows them all, whatever the page.
    std::size_t from = 0, to = head.size();
    if (limit > 0 && limit < count) {
        // A page past the end still reports the count. With 45 matches and a limit of 20, page 3
        // gives the last five and page 4 starts at 60, so it has no ids.
        if (offset >= count) return OrderListPage{count, {}};
        from = std::size_t(offset);
        to = std::min(head.size(), std::size_t(offset + limit));
    }
    OrderListPage out{count, {}};
    out.ids.reserve(qsizetype(to - from));
    for (std::size_t i = from; i < to; ++i) {
        // _listOrder undoes _rank: it gives the slot at a place down the list.
        const std::uint32_t slot = _listOrder[head[i]];
        // The sold text and the id lie next to each other in _keys, so the id starts after the
        // sold text. noText stands for no sold text and takes up no bytes.
        const std::size_t sold = _soldSize[slot] == noText ? 0 : _soldSize[slot];
        out.ids << QString::fromUtf8(_keys.data() + _keyAt[slot] + sold, _idSize[slot]);
    }
    return out;
}

// One part's sums as they are added up, with the slot where each payment name is first used.
struct OrderKeptRows::Acc {
    PartSums part;
    std::vector<std::uint32_t> namedOf;    // by payment name: its place in part.named (none yet)
    std::vector<std::uint32_t> firstSlot;  // by place in part.named
};

// Totals are sums of doubles, whose last digits depend on the order of adding, so the order in
// which callers pass the slots is part of the result.
void OrderKeptRows::addRow(Acc& acc, std::uint32_t s) const {
    // As the statements' pass over the copy adds each row up (sumOrdersOfPart).
    OrderListFigures& p = acc.part.figures;
    const std::uint16_t f = _flags[s];
    // The made-here mark shares the byte with the kind: 129 is a sale made at this till, and
    // without the mark it is 1.
    const Kind kind = Kind(_kind[s] & ~madeHereMark);
    const bool isDetailed = f & detailed, kept = f & keptFlag, isPriced = f & priced;
    const double price = isPriced ? _price[s] : 0.0;
    ++p.count;
    p.recorded += (f & recorded) ? 1 : 0;
    p.madeHere += (_kind[s] & madeHereMark) ? 1 : 0;
    p.productsMeasurement += _products[s];
    p.servicesMeasurement += _services[s];
    if (kind == returned) {
        ++p.returns;
        if (isPriced) p.returnsTotal += std::abs(price);
    } else if (kind == exchanged) {
        ++p.exchanges;
        // Exchanges keep their sign here but not in the report's total: one of -30 takes 30 off
        // this sum and adds 30 to reportExchangesTotal.
        if (isPriced) p.exchangesTotal += price;
    }
    // The report's counts take every order not deleted, while its totals below also need a detail
    // and a total, so an order can be counted without adding money.
    if (kind == sale && kept) ++p.reportSales;
    if (kind == returned && kept) ++p.reportReturns;
    if (kind == exchanged && kept) ++p.reportExchanges;
    if (isDetailed && isPriced) {
        if (kind == sale) p.reportSalesTotal += std::abs(price);
        if (kind == returned) p.reportReturnsTotal += std::abs(price);
        if (kind == exchanged) p.reportExchangesTotal += std::abs(price);
    }
    if ((f & lineSold) && isDetailed) {
        if (order_goods::countsSold(kind)) p.soldMeasurement += _lineSold[s];
        if (order_goods::countsReturned(kind)) p.returnedMeasurement += _lineReturned[s];
    }
    if (!isDetailed) return;
    for (std::uint8_t i = 0; i < _payCount[s]; ++i) {
        const PaySum& pay = _pays[_payAt[s] + i];
        if (acc.namedOf.size() <= pay.name) acc.namedOf.resize(pay.name + 1, none);
        // The reference stays good through the push_backs below, as they grow other vectors and
        // not namedOf.
        std::uint32_t& at = acc.namedOf[pay.name];
        if (at == none) {
            at = std::uint32_t(acc.part.named.size());
            acc.part.named.push_back(NamedSums{_names.values[pay.name], 0, 0, {}, {}});
            acc.firstSlot.push_back(s);
        } else if (_rank[s] < _rank[acc.firstSlot[at]]) {
            // The first use is the one nearest the top of the list, not the first one added, so it
            // does not depend on the order of the passes.
            acc.firstSlot[at] = s;
        }
        NamedSums& n = acc.part.named[at];
        n.payments += pay.payments;
        // Money paid back on a return lowers the sum: a sale of 100 and a return of 40 under one
        // name leave 60, with the payments of both counted.
        n.amount += (kind == returned ? -1 : 1) * pay.amount;
    }
}

// Fills in the sold text and id of each payment name's first order, then moves the part out, so it
// is called once for each Acc, after the last addRow.
OrderKeptRows::PartSums OrderKeptRows::sumsOf(Acc& acc) const {
    for (std::size_t i = 0; i < acc.part.named.size(); ++i) {
        const std::uint32_t slot = acc.firstSlot[i];
        const char* key = _keys.data() + _keyAt[slot];
        NamedSums& n = acc.part.named[i];
        if (_soldSize[slot] != noText) n.sold = QByteArray(key, _soldSize[slot]);
        const std::size_t sold = _soldSize[slot] == noText ? 0 : _soldSize[slot];
        n.id = QByteArray(key + sold, _idSize[slot]);
    }
    return std::move(acc.part);
}

QByteArray OrderKeptRows::idOf(std::uint32_t slot) const {
    const std::size_t sold = _soldSize[slot] == noText ? 0 : _soldSize[slot];
    return QByteArray(_keys.data() + _keyAt[slot] + sold, _idSize[slot]);
}

// byDays is for a search with a range: there partOf gives 0 only to orders that have a day, which
// the sort reads.
OrderKeptRows::Figures OrderKeptRows::figures(Sql& sql, const OrderSearch& f, bool byDays) {
    Query q = queryOf(sql, f);
    Acc within, outside;
    // The range's orders in the copy's row order, or in that of its index of days; the refused
    // orders outside the range as they are looked up by id, in the order of their ids.
    std::vector<std::uint32_t> inDays, refusedOutside;
    for (std::uint32_t slot = 0; slot < _rowids.size(); ++slot) {
        const int part = partOf(q, slot);
        if (part < 0) continue;
        if (part == 1) refusedOutside.push_back(slot);
        else if (byDays) inDays.push_back(slot);
        else addRow(within, slot);
    }
    if (byDays) {
        // Orders of the same day stay in slot order, which is rowid order.
        std::sort(inDays.begin(), inDays.end(), [&](std::uint32_t a, std::uint32_t b) {
            const QByteArray& da = _days.values[_day[a]];
            const QByteArray& db = _days.values[_day[b]];
            return da != db ? da < db : a < b;
        });
        for (const std::uint32_t slot : inDays) addRow(within, slot);
    }
    std::vector<std::pair<QByteArray, std::uint32_t>> byId;
    for (const std::uint32_t slot : refusedOutside) byId.emplace_back(idOf(slot), slot);
    std::sort(byId.begin(), byId.end());
    for (const auto& [id, slot] : byId) addRow(outside, slot);
    Figures out;
    out.parts.push_back(sumsOf(within));
    // The second part is there whenever a range is set and the queue names refused orders, even if
    // none of them matched and its sums are zero.
    if (q.byDay && !f.deliveries.refused.isEmpty()) out.parts.push_back(sumsOf(outside));
    // partOf is asked again and reads the marks, so they can be cleared only after this loop.
    for (const std::uint32_t slot : q.marked)
        if ((_marks[slot] & named) && partOf(q, slot) >= 0)
            out.named.push_back({QString::fromUtf8(idOf(slot)), (_kind[slot] & madeHereMark) != 0,
                                 (_flags[slot] & recorded) != 0});
    clearMarks(q);
    return out;
}

// Tells whether under a fifth of the rows held fall within the range, whatever else the search
// asks. Of 1000 rows, 199 are few and 200 are not; without a range, or with no rows, the answer is
// false.
bool OrderKeptRows::fewInRange(const OrderSearch& f) const {
    if (!f.soldFrom && !f.soldTo) return false;
    const QByteArray from = f.soldFrom.value_or(QString()).toUtf8(), to = f.soldTo.value_or(QString()).toUtf8();
    std::vector<std::uint8_t> in(_days.values.size(), 0);
    for (std::size_t d = 0; d < _days.values.size(); ++d)
        in[d] = (!f.soldFrom || !(_days.values[d] < from)) && (!f.soldTo || !(to < _days.values[d]));
    qint64 all = 0, inRange = 0;
    for (std::uint32_t slot = 0; slot < _rowids.size(); ++slot) {
        if (!(_flags[slot] & present)) continue;
        ++all;
        if (_day[slot] != none && in[_day[slot]]) ++inRange;
    }
    return inRange * 5 < all;
}

}  // namespace marvo
