/*
 * Keeps barcode links in doubt as database rows and reads them back. `remember` writes a row whose
 * key joins the card's id and the barcode and whose JSON record holds the same two; `forget`
 * removes it by that key. `find` knows both parts from its caller, while `all` has to get them
 * from the record through `linkOf`. The rows belong to the company given to the constructor and
 * carry a kind of their own.
 */
#include "features/product_card/data/unanswered_links.h"

#include <QTimeZone>

#include "core/database_sqlite/daos/request_in_doubt_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/utils/ordered_json.h"

namespace marvo::product_card {

namespace {

using Json = nlohmann::ordered_json;

// A missing key or a value that is not text reads as an empty string, which `linkOf` then refuses.
QString linkText(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// {"product_id", "barcode"}
std::optional<UnansweredLink> linkOf(const RequestInDoubtTableData& row) {
    const Json record = Json::parse(row.record.toStdString(), nullptr, false);
    // Broken JSON is parsed without an exception into a discarded value, which is no object.
    if (!record.is_object()) return std::nullopt;
    UnansweredLink link{linkText(record, "product_id"), linkText(record, "barcode"), QDateTime::fromMSecsSinceEpoch(row.sentAtMs, QTimeZone::utc())};
    if (link.productId.isEmpty() || link.barcode.isEmpty()) return std::nullopt;
    return link;
}

const QStringList links{QLatin1String(RequestInDoubtKind::barcodeLink)};

}  // namespace

// Neither part is trimmed here, so callers must pass the same text each time: card 7 with barcode
// 4601 gives "link:7:4601".
QString UnansweredLinks::keyOf(const QString& productId, const QString& barcode) {
    return QStringLiteral("link:") + productId + u':' + barcode;
}

QCoro::Task<std::optional<UnansweredLink>> UnansweredLinks::find(QString productId, QString barcode) {
    auto reading = _db.dao<RequestInDoubtDao>().find(_companyId, keyOf(productId, barcode));
    const std::optional<RequestInDoubtTableData> row = co_await std::move(reading);
    if (!row) co_return std::nullopt;
    // One that does not read is still this link's: its key says so.
    co_return linkOf(*row).value_or(UnansweredLink{productId, barcode, QDateTime::fromMSecsSinceEpoch(row->sentAtMs, QTimeZone::utc())});
}

QCoro::Task<std::vector<UnansweredLink>> UnansweredLinks::all() {
    auto reading = _db.dao<RequestInDoubtDao>().ofCompany(_companyId, links);
    const std::vector<RequestInDoubtTableData> rows = co_await std::move(reading);
    std::vector<UnansweredLink> out;
    // A row whose record does not read is passed over, as the key is not split back into its
    // parts.
    for (const auto& row : rows)
        if (auto link = linkOf(row)) out.push_back(std::move(*link));
    co_return out;
}

QCoro::Task<> UnansweredLinks::remember(UnansweredLink link) {
    RequestInDoubtTableData row;
    row.companyId = _companyId;
    row.requestKey = keyOf(link.productId, link.barcode);
    row.kind = QLatin1String(RequestInDoubtKind::barcodeLink);
    if (!_userId.isEmpty()) row.userId = _userId;
    row.sentAtMs = link.sentAtUtc.toMSecsSinceEpoch();
    row.record = QString::fromStdString(Json{{"product_id", link.productId.toStdString()}, {"barcode", link.barcode.toStdString()}}.dump());
    co_await _db.dao<RequestInDoubtDao>().keepFirst(std::move(row));
}

QCoro::Task<> UnansweredLinks::forget(QString productId, QString barcode) {
    co_await _db.dao<RequestInDoubtDao>().forget(_companyId, keyOf(productId, barcode));
}

}  // namespace marvo::product_card
