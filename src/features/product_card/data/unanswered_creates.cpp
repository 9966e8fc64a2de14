/*
 * Keeps creations in doubt as database rows and reads them back. `remember` writes a row keyed by
 * the barcode, with the card's texts as JSON in its record; `find` and `all` turn rows back
 * through `createOf`, and `forget` drops the row by the same key. They go through
 * `RequestInDoubtDao` under the company given to the constructor, so one company's rows are not
 * looked up for another. The kind keeps these rows apart from the links in doubt.
 */
#include "features/product_card/data/unanswered_creates.h"

#include <QTimeZone>

#include "core/database_sqlite/daos/request_in_doubt_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/services/logging/log.h"
#include "core/utils/ordered_json.h"

namespace marvo::product_card {

namespace {

using Json = nlohmann::ordered_json;

QString textOf(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// {"barcode", "sku", "name", "sent_at"}; a record that does not read still names its barcode and
// the time it was written, which is all the look-up needs to find the card.
std::optional<UnansweredCreate> createOf(const RequestInDoubtTableData& row) {
    // Parsing without exceptions gives a discarded value for broken text; `is_object` is false for
    // it, so the row's own columns stand.
    const Json record = Json::parse(row.record.toStdString(), nullptr, false);
    UnansweredCreate create;
    // The barcode comes from the key, not from the JSON: "product:4601" gives "4601".
    create.barcode = row.requestKey.mid(QStringLiteral("product:").size());
    create.sentAtUtc = QDateTime::fromMSecsSinceEpoch(row.sentAtMs, QTimeZone::utc());
    if (record.is_object()) {
        create.sku = textOf(record, "sku");
        create.name = textOf(record, "name");
        // A readable time in the record wins over the column, which stays the fallback.
        const QDateTime sentAt = QDateTime::fromString(textOf(record, "sent_at"), Qt::ISODateWithMs);
        if (sentAt.isValid()) create.sentAtUtc = sentAt.toUTC();
    } else {
        Log::e(QStringLiteral("create: an unanswered creation could not be read: ") + create.barcode);
    }
    // A key with nothing after its prefix names no card to look up.
    if (create.barcode.isEmpty()) return std::nullopt;
    return create;
}

const QStringList creates{QLatin1String(RequestInDoubtKind::productCreate)};

}  // namespace

// Trimming makes " 4601 " and "4601" one key, so writing, finding and forgetting meet on the same
// row.
QString UnansweredCreates::keyOf(const QString& barcode) { return QStringLiteral("product:") + barcode.trimmed(); }

QCoro::Task<std::optional<UnansweredCreate>> UnansweredCreates::find(QString barcode) {
    auto reading = _db.dao<RequestInDoubtDao>().find(_companyId, keyOf(barcode));
    const std::optional<RequestInDoubtTableData> row = co_await std::move(reading);
    if (!row) co_return std::nullopt;
    co_return createOf(*row);
}

QCoro::Task<std::vector<UnansweredCreate>> UnansweredCreates::all() {
    auto reading = _db.dao<RequestInDoubtDao>().ofCompany(_companyId, creates);
    const std::vector<RequestInDoubtTableData> rows = co_await std::move(reading);
    std::vector<UnansweredCreate> out;
    for (const auto& row : rows)
        if (auto create = createOf(row)) out.push_back(std::move(*create));
    co_return out;
}

QCoro::Task<> UnansweredCreates::remember(UnansweredCreate create) {
    RequestInDoubtTableData row;
    row.companyId = _companyId;
    row.requestKey = keyOf(create.barcode);
    row.kind = QLatin1String(RequestInDoubtKind::productCreate);
    // With no user known the column stays unset rather than holding empty text.
    if (!_userId.isEmpty()) row.userId = _userId;
    row.sentAtMs = create.sentAtUtc.toMSecsSinceEpoch();
    const Json record = {{"barcode", create.barcode.trimmed().toStdString()},
                         {"sku", create.sku.trimmed().toStdString()},
                         {"name", create.name.trimmed().toStdString()},
                         {"sent_at", create.sentAtUtc.toUTC().toString(Qt::ISODateWithMs).toStdString()}};
    row.record = QString::fromStdString(record.dump());
    co_await _db.dao<RequestInDoubtDao>().keepFirst(std::move(row));
}

QCoro::Task<> UnansweredCreates::forget(QString barcode) { co_await _db.dao<RequestInDoubtDao>().forget(_companyId, keyOf(barcode)); }

}  // namespace marvo::product_card
