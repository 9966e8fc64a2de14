#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/order_dao_search_text.h"

namespace marvo {

class Sql;

// The sales history's search over the search's copy of the orders' rows (order_search_rows, see
// order_dao_search_text.h) held in memory, so that a keystroke that matches tens of thousands of
// orders is tested, counted, paged and summed without a statement per pass:
//   - Held by the connection that reads it (Sql::keptState). It follows the copy through the copy's
//     change log (order_search_text::copyLogOf), which every connection's writes fill: each search
//     first reads again the rows logged since the last one it took in, whoever wrote them. It is
//     read again whole only when the log no longer holds every change since (pruned, or made again
//     with the copy: another token).
//   - Kept on disk beside the database file (its name and "-history-rows") after each whole read,
//     so that the first search of a connection (after the program's start) reads that copy and the
//     rows logged since it was written rather than every row; a copy of another log, of a
//     change the log no longer holds, or that does not hold together is not used. Wiping the
//     orders removes it.
//   - The three searched names are kept lower case, as the copy holds them, one order after the
//     other in one block of text, so that a typed text is looked for in one pass over the block.
//     What a row says of itself alone (listed at all, deleted, fiscalised, its origin...) is worked
//     out by SQLite when the row is read, with the very expressions the statements test, and kept
//     as flags; the ids the filters compare are kept as numbers into lists of the distinct ids.
//   - The figures are summed in the order the statements read the rows (the copy's row order, or a
//     short range's by its index of days), a part at a time as they add them, so that they equal
//     the statements' answers; the page is kept by each order's place down the list (held, and
//     placed again for each row read again).
// One thread at a time (the connection's own).
class OrderKeptRows {
public:
    // Whether searches read the rows in memory: on by default; off, every search runs its
    // statements (the tests and benches compare the two).
    static void setUsed(bool used);
    [[nodiscard]] static bool used();

    // The copy of the connection, brought up to date with what `sql` sees. Inside a read
    // transaction of `sql`, with the search's copy of the rows in place.
    [[nodiscard]] static OrderKeptRows& of(Sql& sql);
    // The same, but only while it needs no whole read besides its first: none once it would read
    // the rows whole again (what it holds is let go, and it answers none from then on). For a
    // reading connection beside the main one, which then leaves such searches to the main one.
    [[nodiscard]] static OrderKeptRows* ifCurrent(Sql& sql);
    // Removes the copy on disk of the database file of `sql` (none for one in memory), and any
    // being written now, for the orders it holds are being wiped.
    static void dropDiskCopy(const QString& databaseFile);

    // A payment name's sums over one part of a search, and the order that first uses it down the list.
    struct NamedSums {
        QByteArray keptName;  // as the copy keeps it (PaymentSumsReader)
        qint64 payments = 0;
        double amount = 0;
        std::optional<QByteArray> sold;
        QByteArray id;
    };
    struct PartSums {
        OrderListFigures figures;  // without the payments
        std::vector<NamedSums> named;
    };
    // An order the outbound queue names, as its row says: made here, and made here and confirmed.
    struct NamedOrigin {
        QString id;
        bool madeHere = false;
        bool recorded = false;
    };
    struct Figures {
        std::vector<PartSums> parts;  // in the order the statements read them
        std::vector<NamedOrigin> named;  // the orders the outbound queue names that match the search
    };

    // The number of matching orders and the ids of page `page` of `limit`, as searchOrderPage gives them.
    [[nodiscard]] OrderListPage page(Sql& sql, const OrderSearch& f, int limit, int page);
    // The sums of the matching orders as the statements over the copy sum them; `byDays`: the
    // range's orders summed in the order of the copy's index of days (sale day, then row).
    [[nodiscard]] Figures figures(Sql& sql, const OrderSearch& f, bool byDays);
    // True when the range holds under a fifth of the copy's rows (the statements then read it
    // through the copy's index of days).
    [[nodiscard]] bool fewInRange(const OrderSearch& f) const;

    // The memory it holds, in bytes, and the rows it holds.
    [[nodiscard]] std::size_t bytes() const;
    [[nodiscard]] std::size_t rows() const { return _rowids.size(); }
    // False when a row holds more than it can keep (a text of 64 KiB, 256 payment names): the
    // search then runs its statements.
    [[nodiscard]] bool usable() const { return _usable; }
    // Whole reads so far (to tell a follow-up from a read made again).
    [[nodiscard]] int wholeReads() const { return _wholeReads; }
    // Whether what it holds came from the copy on disk (and the changes logged since).
    [[nodiscard]] bool readFromDisk() const { return _fromDisk; }

private:
    struct Dict {
        QHash<QByteArray, std::uint32_t> index;
        std::vector<QByteArray> values;
        std::uint32_t last = std::numeric_limits<std::uint32_t>::max();  // the value found last
        std::uint32_t of(const QByteArray& value);
        [[nodiscard]] std::uint32_t find(const QByteArray& value) const;
    };
    struct PaySum {
        std::uint32_t name;
        qint64 payments;
        double amount;
    };
    struct Query;

    // False (nothing read) when it would read whole again and `wholeAgain` is false.
    bool follow(Sql& sql, bool wholeAgain = true);
    // Reads again the rows the log holds since what it holds; false when it cannot (a whole read is due).
    bool catchUp(Sql& sql, const order_search_text::CopyLog& log);
    void forget();
    // The copy on disk, written after a whole read (by a thread of the pool), and read back in
    // place of a connection's first whole read when it belongs to the log `log` and the log still
    // holds every change since.
    void saveToDisk(Sql& sql);
    [[nodiscard]] bool loadFromDisk(Sql& sql, const order_search_text::CopyLog& log);
    [[nodiscard]] QByteArray serialized() const;
    [[nodiscard]] bool deserialize(const QByteArray& bytes);
    void readRows(Sql& sql, const std::vector<qint64>* only);
    void rank();
    void place(std::uint32_t slot);
    [[nodiscard]] bool before(std::uint32_t a, std::uint32_t b) const;
    [[nodiscard]] Query queryOf(Sql& sql, const OrderSearch& f);
    [[nodiscard]] int partOf(const Query& q, std::uint32_t slot) const;
    void markTexts(Query& q, const QByteArray& needle, bool numberOnly) const;
    void clearMarks(Query& q);
    struct Acc;
    void addRow(Acc& acc, std::uint32_t slot) const;
    [[nodiscard]] PartSums sumsOf(Acc& acc) const;
    [[nodiscard]] QByteArray idOf(std::uint32_t slot) const;

    QString _token;     // of the log it follows
    qint64 _seq = 0;    // the last change of the log it holds
    qint64 _savedSeq = -1;  // that of its copy on disk
    bool _diskTried = false;
    bool _fromDisk = false;
    bool _stale = true;
    bool _usable = true;
    bool _gaveUp = false;
    int _wholeReads = 0;
    std::size_t _garbage = 0;

    // By slot, in the copy's row order.
    std::vector<qint64> _rowids;
    std::vector<std::uint16_t> _flags;
    std::vector<std::uint8_t> _kind;
    std::vector<std::uint32_t> _company, _user, _shop, _day;
    std::vector<double> _price, _products, _services, _lineSold, _lineReturned;
    std::vector<std::uint32_t> _keyAt;  // into _keys: the sale time's text then the id's
    std::vector<std::uint16_t> _soldSize, _idSize;
    std::vector<std::uint32_t> _textAt;  // into _texts: number, customer and user, each ended by a NUL
    std::vector<std::uint16_t> _numberSize, _customerSize;
    std::vector<std::uint32_t> _setAt;  // into _sets: the payment types, then the sellers
    std::vector<std::uint8_t> _typeCount, _sellerCount;
    std::vector<std::uint32_t> _payAt;
    std::vector<std::uint8_t> _payCount;
    std::vector<std::uint64_t> _soldHead;   // the sale time's first 8 bytes, for the list's order
    std::vector<std::uint32_t> _rank;       // place down the list
    std::vector<std::uint32_t> _listOrder;  // slots down the list
    std::string _keys, _texts;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> _textEntries;  // (start, slot) in block order
    std::vector<std::uint32_t> _sets;
    std::vector<PaySum> _pays;
    Dict _companies, _users, _shops, _days, _ids, _names;
    std::vector<std::uint8_t> _marks;  // a search's delivery marks, by slot (cleared after it)
};

}  // namespace marvo
