#include "features/product_card/data/unanswered_creates.h"

#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "core/utils/ordered_json.h"

namespace marvo::product_card {

namespace {

using Json = nlohmann::ordered_json;

// {"<barcode>": {"company_id", "sku", "name", "sent_at"}}; an unreadable text counts as none.
Json read(const LocalStorage& settings) {
    const QString text = settings.unansweredProductCreates();
    if (text.isEmpty()) return Json::object();
    Json stored = Json::parse(text.toStdString(), nullptr, false);
    if (!stored.is_object()) {
        Log::e(QStringLiteral("create: the unanswered creations could not be read"));
        return Json::object();
    }
    return stored;
}

QString textOf(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

}  // namespace

std::optional<UnansweredCreate> UnansweredCreates::find(const QString& barcode) const {
    const Json stored = read(_settings);
    const auto found = stored.find(barcode.trimmed().toStdString());
    if (found == stored.end() || !found->is_object()) return std::nullopt;
    if (textOf(*found, "company_id") != _settings.companyId()) return std::nullopt;
    const QDateTime sentAt = QDateTime::fromString(textOf(*found, "sent_at"), Qt::ISODateWithMs);
    if (!sentAt.isValid()) return std::nullopt;
    return UnansweredCreate{barcode.trimmed(), textOf(*found, "sku"), textOf(*found, "name"), sentAt.toUTC()};
}

QCoro::Task<> UnansweredCreates::remember(UnansweredCreate create) {
    if (find(create.barcode)) co_return;
    Json stored = read(_settings);
    stored[create.barcode.trimmed().toStdString()] = {
        {"company_id", _settings.companyId().toStdString()},
        {"sku", create.sku.trimmed().toStdString()},
        {"name", create.name.trimmed().toStdString()},
        {"sent_at", create.sentAtUtc.toUTC().toString(Qt::ISODateWithMs).toStdString()}};
    co_await _settings.setUnansweredProductCreates(QString::fromStdString(stored.dump()));
}

QCoro::Task<> UnansweredCreates::forget(QString barcode) {
    Json stored = read(_settings);
    if (stored.erase(barcode.trimmed().toStdString()) == 0) co_return;
    co_await _settings.setUnansweredProductCreates(stored.empty() ? QString() : QString::fromStdString(stored.dump()));
}

}  // namespace marvo::product_card
