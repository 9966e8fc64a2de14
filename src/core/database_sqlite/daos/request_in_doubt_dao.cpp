/*
 * Keeps the rows of requests_in_doubt, found by company and request key. The functions that take
 * an Sql do the work on the connection they are given, so they can be combined inside a caller's
 * transaction; the coroutines of the same names only hand them to _db.read or _db.write.
 * adoptSettingsRecords fills the same table from JSON records held in local_storage and removes
 * them there.
 */
#include "core/database_sqlite/daos/request_in_doubt_dao.h"

#include <QDateTime>

#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/sql.h"
#include "core/utils/ordered_json.h"

namespace marvo {

namespace {

using Json = nlohmann::ordered_json;

const QStringList doubtTable = tablesOf<RequestInDoubtTableData>();

// A company keeps a handful of these at most: its rows are read whole and sorted out here.
std::vector<RequestInDoubtTableData> rowsOf(Sql& sql, const QString& companyId, const QStringList& kinds) {
    // The key breaks ties between equal times, so the order is stable; rows whose time could not
    // be read carry 0 and come first.
    auto rows = selectRows<RequestInDoubtTableData>(sql, QStringLiteral("WHERE company_id = ? ORDER BY sent_at_ms, request_key"),
                                                    {companyId});
    // An empty list of kinds means no filter, not no rows.
    if (!kinds.isEmpty()) std::erase_if(rows, [&kinds](const RequestInDoubtTableData& r) { return !kinds.contains(r.kind); });
    return rows;
}

// A missing key and an empty value both give an empty text, which the callers below treat alike.
QString settingOf(Sql& sql, const QString& key) {
    const auto value = sql.scalar(QStringLiteral("SELECT value FROM local_storage WHERE key = ?"), {key});
    return value ? sqlValueText(*value) : QString();
}

// A missing member or one that is not a string gives an empty text, since get would throw on
// another type.
QString textIn(const Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Text that does not parse gives 0; "1970-01-01T00:00:01.500Z" gives 1500.
qint64 msOf(const QString& isoText) {
    const QDateTime at = QDateTime::fromString(isoText, Qt::ISODateWithMs);
    return at.isValid() ? at.toMSecsSinceEpoch() : 0;
}

bool hasLocalStorage(Sql& sql) {
    return sql.scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'local_storage'")).has_value();
}

}  // namespace

const QStringList& RequestInDoubtDao::tables() { return doubtTable; }

// A stored row with the same key is overwritten, unlike in keepFirst, where the stored one stands.
void RequestInDoubtDao::keep(Sql& sql, const RequestInDoubtTableData& row) { insert(sql, row, OnConflict::replace); }

bool RequestInDoubtDao::keepFirst(Sql& sql, const RequestInDoubtTableData& row) {
    return insert(sql, row, OnConflict::ignore) > 0;
}

std::optional<RequestInDoubtTableData> RequestInDoubtDao::find(Sql& sql, const QString& companyId, const QString& requestKey) {
    return selectOne<RequestInDoubtTableData>(sql, QStringLiteral("WHERE company_id = ? AND request_key = ?"), {companyId, requestKey});
}

std::vector<RequestInDoubtTableData> RequestInDoubtDao::ofCompany(Sql& sql, const QString& companyId, const QStringList& kinds) {
    return rowsOf(sql, companyId, kinds);
}

// Counts the rows ofCompany would return, through the same filter, so the two agree.
int RequestInDoubtDao::count(Sql& sql, const QString& companyId, const QStringList& kinds) {
    return static_cast<int>(rowsOf(sql, companyId, kinds).size());
}

int RequestInDoubtDao::forget(Sql& sql, const QString& companyId, const QString& requestKey) {
    return sql.exec(QStringLiteral("DELETE FROM requests_in_doubt WHERE company_id = ? AND request_key = ?"), {companyId, requestKey});
}

// The rows are read in full before the first update, in the same transaction. A change that
// returns nothing or the same text writes nothing and is not counted.
int RequestInDoubtDao::amend(Sql& sql, const QString& companyId, const QStringList& kinds, const Amend& change) {
    return sql.transaction([&] {
        int changed = 0;
        for (const auto& row : rowsOf(sql, companyId, kinds)) {
            const std::optional<QString> record = change(row);
            if (!record || *record == row.record) continue;
            changed += sql.exec(QStringLiteral("UPDATE requests_in_doubt SET record = ? WHERE company_id = ? AND request_key = ?"),
                                {*record, companyId, row.requestKey});
        }
        return changed;
    });
}

// Inserting and deleting share one transaction, so a record is not removed from the settings
// without the rows being stored. A second run finds nothing left and returns 0.
int RequestInDoubtDao::adoptSettingsRecords(Sql& sql) {
    if (!hasLocalStorage(sql)) return 0;
    return sql.transaction([&] {
        const QString signedIn = settingOf(sql, QStringLiteral("companyId"));
        const QString user = settingOf(sql, QStringLiteral("userId"));
        int adopted = 0;
        const QString repaymentPrefix = QStringLiteral("debtRepaymentInDoubt:");
        // Comparing the first 21 characters matches the prefix exactly, without LIKE's wildcards
        // or case folding. The key "debtRepaymentInDoubt:customer:7" gives the request key
        // "customer:7" and the kind bulkRepayment.
        Query q = sql.query(QStringLiteral("SELECT key, value FROM local_storage WHERE substr(key, 1, ?) = ?"),
                            {qint64(repaymentPrefix.size()), repaymentPrefix});
        // Gathered first, so the select is read to its end before the inserts and the delete
        // begin.
        std::vector<RequestInDoubtTableData> repayments;
        while (q.next()) {
            RequestInDoubtTableData row;
            row.companyId = signedIn;
            row.requestKey = sqlValueText(q.value(0)).mid(repaymentPrefix.size());
            row.kind = QLatin1String(row.requestKey.startsWith(QLatin1String("customer:")) ? RequestInDoubtKind::bulkRepayment
                                                                                            : RequestInDoubtKind::debtRepayment);
            row.record = sqlValueText(q.value(1));
            // With exceptions off, malformed text gives a value that is no object: the row is
            // still adopted with its raw text, only without a time or user of its own.
            const Json record = Json::parse(row.record.toStdString(), nullptr, false);
            if (record.is_object()) {
                const QString by = textIn(record, "user_id");
                if (!by.isEmpty()) row.userId = by;
                row.sentAtMs = msOf(textIn(record, "since"));
            }
            // The user named in the record wins over the one in the settings; with neither, the
            // field stays unset rather than empty.
            if (!row.userId && !user.isEmpty()) row.userId = user;
            repayments.push_back(std::move(row));
        }
        // Only rows that went in are counted; where the key is already stored, that row is kept.
        for (const auto& row : repayments) adopted += keepFirst(sql, row) ? 1 : 0;
        sql.exec(QStringLiteral("DELETE FROM local_storage WHERE substr(key, 1, ?) = ?"), {qint64(repaymentPrefix.size()), repaymentPrefix});

        // {"<barcode>": {"company_id", "sku", "name", "sent_at"}}
        const Json creates = Json::parse(settingOf(sql, QStringLiteral("unansweredProductCreates")).toStdString(), nullptr, false);
        // A missing setting is parsed as empty text, which is no object, so the loop is skipped.
        if (creates.is_object()) {
            for (const auto& [barcode, entry] : creates.items()) {
                if (!entry.is_object()) continue;
                RequestInDoubtTableData row;
                const QString company = textIn(entry, "company_id");
                row.companyId = company.isEmpty() ? signedIn : company;
                // The prefix sets these keys apart from the repayments' ones: barcode 4001 becomes
                // "product:4001".
                row.requestKey = QStringLiteral("product:") + QString::fromStdString(barcode);
                row.kind = QLatin1String(RequestInDoubtKind::productCreate);
                if (!user.isEmpty()) row.userId = user;
                row.sentAtMs = msOf(textIn(entry, "sent_at"));
                // A Json default lets value copy a member of whatever type; a missing one becomes
                // an empty string. The company is left out, as the row holds it.
                Json record = {{"barcode", barcode}, {"sku", entry.value("sku", Json(""))}, {"name", entry.value("name", Json(""))},
                               {"sent_at", entry.value("sent_at", Json(""))}};
                row.record = QString::fromStdString(record.dump());
                adopted += keepFirst(sql, row) ? 1 : 0;
            }
        }
        sql.exec(QStringLiteral("DELETE FROM local_storage WHERE key = 'unansweredProductCreates'"));
        return adopted;
    });
}

// The lambda owns the row, because the work may run after this call has returned.
QCoro::Task<> RequestInDoubtDao::keep(RequestInDoubtTableData row) {
    return _db.write(doubtTable, [row = std::move(row)](Sql& sql) { keep(sql, row); });
}

QCoro::Task<bool> RequestInDoubtDao::keepFirst(RequestInDoubtTableData row) {
    return _db.write(doubtTable, [row = std::move(row)](Sql& sql) { return keepFirst(sql, row); });
}

QCoro::Task<std::optional<RequestInDoubtTableData>> RequestInDoubtDao::find(QString companyId, QString requestKey) {
    return _db.read([companyId, requestKey](Sql& sql) { return find(sql, companyId, requestKey); });
}

QCoro::Task<std::vector<RequestInDoubtTableData>> RequestInDoubtDao::ofCompany(QString companyId, QStringList kinds) {
    return _db.read([companyId, kinds](Sql& sql) { return ofCompany(sql, companyId, kinds); });
}

QCoro::Task<int> RequestInDoubtDao::count(QString companyId, QStringList kinds) {
    return _db.read([companyId, kinds](Sql& sql) { return count(sql, companyId, kinds); });
}

// The number of deleted rows is dropped here; callers who need it use the form that takes an Sql.
QCoro::Task<> RequestInDoubtDao::forget(QString companyId, QString requestKey) {
    return _db.write(doubtTable, [companyId, requestKey](Sql& sql) { forget(sql, companyId, requestKey); });
}

// The change is called inside the database work, so whatever it refers to must live until the task
// has finished.
QCoro::Task<int> RequestInDoubtDao::amend(QString companyId, QStringList kinds, Amend change) {
    return _db.write(doubtTable, [companyId, kinds, change = std::move(change)](Sql& sql) { return amend(sql, companyId, kinds, change); });
}

}  // namespace marvo
