#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/database_sqlite/daos/client_debt_dao.h"

struct sqlite3;

namespace marvo {

class Sql;

// What the debt list's filters, order and figures read of every debt, held in memory, so that a
// search that tens of thousands of debts match (a short text, a tab, a shop, a payment type) is
// counted, paged and summed in one pass over them instead of statements that read every match's
// row, its payments and its index entries each. Only the page's debts are then read from the store.
//   - One is shared by every holder on a connection (the debt repositories hold it) and goes with
//     the last of them; nothing is read until a list read asks, on the database's thread.
//   - It follows the debts through temporary triggers of the connection it reads on: each debt
//     whose row or payments this connection writes is noted (in a temporary table, which a rolled
//     back write leaves as it was), and the next follow() reads those debts again. When the
//     triggers are gone (the debt tables were made again) or another connection wrote to the file
//     (PRAGMA data_version), what it holds is read again whole.
// It answers exactly what the list's statements answer: the same comparisons of the stored values
// (texts byte by byte, as SQLite's BINARY collation and instr() do), the same order, the figures
// summed from the same stored values. One thread at a time (the database's own).
class ClientDebtKeptColumns {
public:
    // The copy of the connection `sql`, made empty when none is held.
    [[nodiscard]] static std::shared_ptr<ClientDebtKeptColumns> of(Sql& sql);
    // Takes the connection's temporary triggers and notes away when no copy of it is held (a copy
    // left by holders gone), so that notes do not pile up for nobody.
    static void releaseUnheld(Sql& sql);

    explicit ClientDebtKeptColumns(sqlite3* connection) : _connection(connection) {}
    ClientDebtKeptColumns(const ClientDebtKeptColumns&) = delete;
    ClientDebtKeptColumns& operator=(const ClientDebtKeptColumns&) = delete;

    // Whether it is the copy of the connection `sql` (a connection opened again has another).
    [[nodiscard]] bool readsOn(const Sql& sql) const;
    // Whether the copy answers `filter` (a typed text holding a line break is looked for in each
    // of the debt's texts apart, which the copy does not hold: the statements answer it).
    [[nodiscard]] static bool answers(const ClientDebtSearchFilter& filter);
    // Brings what it holds up to the debts as `sql` sees them. Inside a read transaction of `sql`;
    // false inside a write (whose rows may yet be rolled back): the statements answer then.
    bool follow(Sql& sql);

    struct Found {
        int count = 0;
        QStringList ids;  // the asked part of the matches, in the list's order
        // Matches of every filter but the creation range whose creation time does not read (when
        // there is a creation range).
        int undatedLeftOut = 0;
        ClientDebtListFigures figures;  // when asked for
    };
    // The matches of `filter` in the list's order (newest first, as ClientDebtDao::searchRows):
    // their number, the ids of `limit` of them from `offset` (every one from there when negative),
    // and their figures when `figures`.
    [[nodiscard]] Found search(const ClientDebtSearchFilter& filter, int offset, int limit, bool figures) const;

    // The memory it holds, roughly, in bytes.
    [[nodiscard]] std::size_t bytes() const;
    // Whole reads of the debts so far (to tell a follow-up from a read made again).
    [[nodiscard]] int wholeReads() const { return _wholeReads; }

private:
    // Texts of one kind stored once, each by a number (looked up by their bytes: the keys stand on
    // the texts kept, whose bytes stay where they are).
    struct Texts {
        std::unordered_map<std::string_view, int> numbers;
        std::vector<QByteArray> texts;
        int last = -1;  // the number asked for last (a column often repeats its value)
        int of(std::string_view text);
        [[nodiscard]] int find(std::string_view text) const {
            const auto found = numbers.find(text);
            return found == numbers.end() ? -1 : found->second;
        }
        [[nodiscard]] int find(const QByteArray& text) const { return find(std::string_view(text.constData(), std::size_t(text.size()))); }
    };
    // One debt's payments of one type name and kind, summed as client_debt_kept_debt_payments sums them.
    struct Payments {
        int name = 0;  // in _names; the empty text for a payment without one
        bool system = false;
        qint64 count = 0;
        qint64 amounts = 0;
        double total = 0;
    };
    struct Debt {
        bool live = false;  // false for a free slot
        QByteArray id;
        int company = -1;  // -1: NULL
        bool hasAmount = false, hasPaid = false;
        double amount = 0, paid = 0;
        // In the copy's numbers, -1 for NULL. The sale is kept only while nothing is paid of the
        // debt (the count of unpaid sales alone reads it).
        int customer = -1, order = -1, shop = -1, creator = -1, day = -1, createdAt = -1;
        std::optional<qint64> createdAtMs, dueAtMs;
        std::optional<QByteArray> text;
        std::vector<Payments> payments;
        std::vector<int> types;  // the company payment type ids of its payments, once each
        std::vector<int> names;  // its payments' type names but the empty one, in the order they are stored
    };
    void forget();
    void start(Sql& sql);
    void readWhole(Sql& sql);
    void readAgain(Sql& sql, const QStringList& ids);
    // Reads the rows `where` selects (with `bound` as its one parameter when given) into slots.
    void readRows(Sql& sql, const QString& where, const QString* bound);
    void readPayments(Sql& sql, const QString& where, const QString* bound);
    void sortOrder();
    // Lays the texts out in the list's order (after every change of the order or of a debt).
    void pack();
    // Which debts, by their place in the list's order, hold `text` (byte for byte, as instr()).
    [[nodiscard]] std::vector<char> holding(const QByteArray& text) const;
    [[nodiscard]] bool before(int a, int b) const;

    sqlite3* _connection = nullptr;
    qint64 _dataVersion = -1;
    bool _read = false;
    std::vector<Debt> _debts;
    std::vector<int> _free;
    std::unordered_map<std::string_view, int> _slots;  // by id (the keys stand on the ids kept)
    std::vector<int> _order;        // the slots in the list's order
    // The debts' searched texts one after the other in the list's order, each followed by a line
    // break (which no text looked for here holds, so that no match runs from one into the next),
    // where the n-th one starts (and one more for the end), and which are NULL.
    QByteArray _packed;
    std::vector<std::size_t> _packedStart;
    std::vector<char> _packedNull;
    Texts _companies, _customers, _orders, _shops, _creators, _days, _types, _names, _created;
    int _wholeReads = 0;
};

}  // namespace marvo
