/*
 * Keeps one JSON text per order in a key-value store, recording whether a fiscal request was sent
 * or already answered. The write methods store a complete entry under the order's key, find turns
 * it back into a typed entry, and forget removes it. Reading is tolerant, so a damaged field does
 * not hide the rest of the entry.
 */
#include "features/till/public/fiscal_transaction_journal.h"

#include "core/services/key_value_store/key_value_store.h"
#include "core/utils/ordered_json.h"

namespace marvo {

namespace {

using Json = nlohmann::ordered_json;

std::optional<QString> textAt(const Json& j, const char* key) {
    if (!j.contains(key) || !j[key].is_string()) return std::nullopt;
    return QString::fromStdString(j[key].get<std::string>());
}

// An absent value leaves its key out, which textAt reads back as none; an empty string is written
// and stays distinct from it.
void put(Json& j, const char* key, const std::optional<QString>& v) {
    if (v) j[key] = v->toStdString();
}

}  // namespace

std::optional<FiscalTransactionJournal::Entry> FiscalTransactionJournal::find(const QString& orderId) const {
    const auto stored = _store.get(keyOf(orderId));
    if (!stored) return std::nullopt;
    // The last argument makes a parse error yield a discarded value instead of an exception, and
    // that value fails the object check below.
    const Json j = Json::parse(stored->toStdString(), nullptr, false);
    Entry entry;
    // An unreadable entry counts as sent: the outcome is unknown, never "not sent".
    if (!j.is_object()) return entry;
    entry.content = textAt(j, "content");
    // The content is already set here, so an entry that is still waiting for its answer returns it
    // too.
    if (j.value("state", std::string()) != "answered") return entry;
    entry.state = State::answered;
    EposInfoEntity info;
    if (j.contains("info") && j["info"].is_object()) {
        const Json& i = j["info"];
        info.qrCodeUrl = textAt(i, "qrCodeUrl");
        info.fiscalSign = textAt(i, "fiscalSign");
        info.terminalId = textAt(i, "terminalId");
        info.receiptSeq = textAt(i, "receiptSeq");
        info.dateTime = textAt(i, "dateTime");
    }
    // An answered entry without a readable info object still gets an info, with its fields unset.
    entry.info = info;
    return entry;
}

QStringList FiscalTransactionJournal::orderIds() const {
    // The key of an empty id serves as the common prefix; the size check skips a key that is the
    // bare prefix and would give an empty order id.
    const QString prefix = keyOf(QString());
    QStringList ids;
    for (const QString& key : _store.getKeys())
        if (key.startsWith(prefix) && key.size() > prefix.size()) ids << key.mid(prefix.size());
    ids.sort();
    return ids;
}

// Replaces the whole entry, so calling this after markAnswered would drop the stored answer.
QCoro::Task<> FiscalTransactionJournal::markSent(QString orderId, QString content) {
    const Json j = {{"state", "sent"}, {"content", content.toStdString()}};
    auto write = _store.put(keyOf(orderId), QString::fromStdString(j.dump()));
    co_await write;
}

QCoro::Task<> FiscalTransactionJournal::markAnswered(QString orderId, EposInfoEntity info, QString content) {
    Json i = Json::object();
    put(i, "qrCodeUrl", info.qrCodeUrl);
    put(i, "fiscalSign", info.fiscalSign);
    put(i, "terminalId", info.terminalId);
    put(i, "receiptSeq", info.receiptSeq);
    put(i, "dateTime", info.dateTime);
    const Json j = {{"state", "answered"}, {"info", i}, {"content", content.toStdString()}};
    auto write = _store.put(keyOf(orderId), QString::fromStdString(j.dump()));
    co_await write;
}

QCoro::Task<> FiscalTransactionJournal::forget(QString orderId) {
    auto write = _store.remove(keyOf(orderId));
    co_await write;
}

}  // namespace marvo
