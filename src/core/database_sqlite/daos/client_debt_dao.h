#pragma once

#include <algorithm>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/models/client_debt_snapshot.h"

namespace marvo {

class ClientDebtKeptColumns;
class MarvoSqliteDatabase;
class Sql;

// How far a debt is repaid, as the debt list filters it. A debt is overdue while it is not fully
// repaid and its due moment has passed, or the day of a due date without a time has ended.
enum class ClientDebtRepaidState { notPaid, partlyPaid, fullyPaid, overdue };

// The filters of the debt list; every one but the company is optional. Times come read already:
// the caller knows the local time zone, SQL compares milliseconds and days.
struct ClientDebtSearchFilter {
    QString companyId;
    std::optional<QString> searchText;  // already lower-cased by the caller
    std::optional<QString> shopId;
    QStringList shopIds;  // any of these shops (with shopId too when both are given)
    std::optional<QString> customerId;
    std::optional<QString> createdById;
    std::optional<double> fromAmount;
    std::optional<double> toAmount;
    QStringList companyPaymentTypeIds;
    // Due on one local day: a due date without a time of that day ("yyyy-MM-dd"), or a due moment
    // in [fromMs, untilMs). An empty day matches nothing.
    struct Day {
        QString day;
        qint64 fromMs = 0;
        qint64 untilMs = 0;
    };
    std::optional<Day> repaymentDay;
    // Created in [first, second) (milliseconds); a debt whose creation time does not read is left out.
    std::optional<std::pair<qint64, qint64>> createdWithinMs;
    std::optional<ClientDebtRepaidState> state;
    // The present, for the overdue state and count: the moment and the local day ("yyyy-MM-dd").
    qint64 nowMs = 0;
    QString today;
};

// What the debt statistics need of a given list of debts, summed in SQL without reading one debt.
struct ClientDebtListFigures {
    struct ByType {
        QString name;
        qint64 amounts = 0;  // payments whose amount is known
        double total = 0;
        bool operator==(const ByType&) const = default;
    };
    // Payments with a payment type name, by name in order of first use: down the list, and within
    // a debt in the order its transactions' payments are stored.
    std::vector<ByType> byType;
    qint64 namedAmounts = 0;  // of those with a name
    double namedTotal = 0;
    qint64 systemAmounts = 0;  // of those without a payment type id
    double systemTotal = 0;
    // Adds the payments of one type name (none: unnamed), of a type without an id or not; a name
    // already listed keeps its place.
    void addPayments(const QString& name, bool system, qint64 amounts, double total) {
        if (system) {
            systemAmounts += amounts;
            systemTotal += total;
        }
        if (name.isEmpty()) return;
        namedAmounts += amounts;
        namedTotal += total;
        auto same = std::find_if(byType.begin(), byType.end(), [&](const ByType& t) { return t.name == name; });
        if (same == byType.end()) same = byType.insert(byType.end(), {name, 0, 0});
        same->amounts += amounts;
        same->total += total;
    }
    // Of the debts themselves.
    qint64 debts = 0;
    qint64 debtAmounts = 0;  // debts whose amount is known
    double debtTotal = 0;
    qint64 paidAmounts = 0;  // debts whose paid amount is known
    double paidTotal = 0;
    qint64 customers = 0;   // distinct customer ids, all debts without one counting as one
    qint64 fullyPaid = 0;   // paid at least the amount (an absent one counting 0)
    qint64 unpaidSales = 0;  // distinct sales of the debts whose paid amount is 0
    qint64 overdue = 0;
    bool operator==(const ClientDebtListFigures&) const = default;
};

// The debts a search leaves out of a company's listed debts, summed as its figures are: the
// figures of the search are those of the whole list less these.
struct ClientDebtLeftOut {
    QStringList ids;
    qint64 debts = 0;
    qint64 paidAmounts = 0;
    double paidTotal = 0;
    double debtTotal = 0;
    qint64 fullyPaid = 0;
    qint64 overdue = 0;
    QHash<QString, qint64> customers;    // debts by customer key
    QHash<QString, qint64> unpaidSales;  // debts whose paid amount is 0, by sale key
};

// One page of the debt list, newest first, and the number of all matches.
struct ClientDebtSearchPage {
    int count = 0;
    QStringList ids;
};

// The only writer of the six client debt tables: whole debts in, whole debts out.
class ClientDebtDao {
public:
    explicit ClientDebtDao(MarvoSqliteDatabase& db) : _db(db) {}

    QCoro::Task<> put(ClientDebtSnapshot debt);
    QCoro::Task<bool> addBulk(std::vector<ClientDebtSnapshot> debts);
    // Used by the legacy migration with its own log text.
    QCoro::Task<bool> writeAll(std::vector<ClientDebtSnapshot> debts, QString logMessage);
    QCoro::Task<bool> applyDeltaPage(std::vector<ClientDebtSnapshot> debts, QStringList deletedIds);
    // False when the stored id is not found. Fails when `newId` already names another debt:
    // moving onto it would silently destroy that debt.
    QCoro::Task<bool> changeId(QString storedId, QString newId, std::optional<ClientDebtCustomerRecord> customer);
    QCoro::Task<> reassignCustomer(QString oldCustomerId, ClientDebtCustomerRecord customer);
    QCoro::Task<> deleteByIds(QStringList ids);
    QCoro::Task<QStringList> deleteByOrderId(QString orderId);
    QCoro::Task<> clear();

    QCoro::Task<std::optional<ClientDebtSnapshot>> find(QString id);
    QCoro::Task<std::vector<ClientDebtSnapshot>> getAll(QStringList ids);
    // Transactions and their payments only; payment ids, contact phones and transaction
    // customers' phones are left empty.
    QCoro::Task<std::vector<ClientDebtSnapshot>> getWithRepayments(QStringList ids);
    QCoro::Task<QSet<QString>> getIds();
    // The same inside the caller's transaction.
    static QSet<QString> getIds(Sql& sql);
    QCoro::Task<int> count(QString companyId);

    // Every match, newest first (creation moment, then the creation text and the id); debts whose
    // creation time does not read come last.
    QCoro::Task<std::vector<ClientDebtSearchRow>> searchRows(ClientDebtSearchFilter filter);
    QCoro::Task<ClientDebtSummary> getCustomerSummary(QString customerId, QString companyId);
    // One notification (the changed tables) per write of the debt tables or of orders.
    [[nodiscard]] Stream<QSet<QString>> watchChanges() const;

    // The text index's query for a lower-cased text (the text as one phrase), or the empty text
    // when the text is too short for the index to narrow.
    [[nodiscard]] static QString textMatchOf(const QString& loweredText);
    // The SQL text of searchRows: which single-column index it leaves usable depends on the filters.
    [[nodiscard]] static QString searchSql(const ClientDebtSearchFilter& filter);

    // The synchronous forms, on the worker inside a read or write body. A sale or a payment that
    // settles a debt calls them inside its own write, so the debt changes with the order in one
    // transaction (each joins the caller's transaction as a savepoint).
    [[nodiscard]] static const QStringList& tables();  // the tables a write of debts declares
    static void putAll(Sql& sql, const std::vector<ClientDebtSnapshot>& debts);
    static void deleteByIds(Sql& sql, const QStringList& ids);
    static QStringList deleteByOrderId(Sql& sql, const QString& orderId);
    // Reads on the worker, for work that goes on there with what it read.
    static std::vector<ClientDebtSearchRow> searchRows(Sql& sql, const ClientDebtSearchFilter& filter);
    // The ids of `limit` matches from `offset` in the order of searchRows (every one from `offset`
    // when `limit` is negative) and the number of all matches, over the list's indexes; with `copy`
    // (the connection's copy of the debts in memory, see client_debt_kept_columns.h) in one pass
    // over it, whenever it answers the filter.
    static ClientDebtSearchPage searchPage(Sql& sql, const ClientDebtSearchFilter& filter, int offset, int limit,
                                           ClientDebtKeptColumns* copy = nullptr);
    static std::vector<ClientDebtSnapshot> getWithRepayments(Sql& sql, const QStringList& ids);
    // The figures of all matches of `filter`; with `copy` as searchPage.
    static ClientDebtListFigures listFigures(Sql& sql, const ClientDebtSearchFilter& filter, ClientDebtKeptColumns* copy = nullptr);
    // The read forms of a debt's creation time and due date (the columns beside the texts), for
    // rows stored before the store kept them.
    static void fillReadTimes(Sql& sql);
    // What the database keeps beside the debts for their list, written by its triggers as the
    // debts are: the figures of each company's whole list and the text index of the search. Makes
    // the tables and the triggers (once) and works them out from the stored debts.
    static void keepListTables(Sql& sql);
    // keepListTables when the store's triggers are not those of this build (a store written with an
    // earlier form of them gets the current ones, and its figures and text index made anew). Cheap
    // when they are; the list's reads and the writer call it first.
    static void ensureListTables(Sql& sql);
    // A writer of whole debts (rows and children) lists their ids before it writes them: their
    // stored figures are taken out at once, and the triggers leave them alone until the writer,
    // once every row is written, puts their figures in at once. Inside the writer's transaction.
    static void beginKeptBatch(Sql& sql, const QStringList& ids);
    static void endKeptBatch(Sql& sql);
    // As changeId above.
    static bool changeId(Sql& sql, const QString& storedId, const QString& newId,
                         const std::optional<ClientDebtCustomerRecord>& customer);
    static void reassignCustomer(Sql& sql, const QString& oldCustomerId, const ClientDebtCustomerRecord& customer);
    static void clear(Sql& sql);
    [[nodiscard]] static std::vector<ClientDebtSnapshot> getAll(Sql& sql, const QStringList& ids);
    [[nodiscard]] static std::optional<ClientDebtSnapshot> find(Sql& sql, const QString& id);

private:
    // The figures of the unfiltered list of a company from the kept figures, less those of the
    // debts `leftOut` lists; the names of `byType` come in no particular order.
    static ClientDebtListFigures keptFigures(Sql& sql, const QString& companyId, qint64 nowMs, const QString& today,
                                             const ClientDebtLeftOut& leftOut = {});

    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
