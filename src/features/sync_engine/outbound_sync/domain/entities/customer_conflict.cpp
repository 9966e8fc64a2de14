/*
 * Recognises the back office's refusal of a customer over a phone already in use, finds the
 * server's customer id in the stored error data, and reduces phones to digits for comparing and
 * searching. Error data of another shape gives no match or no id. The set and the patterns both
 * build on normalize, so spacing and punctuation do not make two phones differ.
 */
#include "features/sync_engine/public/customer_conflict.h"

#include "core/utils/ordered_json.h"

namespace marvo {
namespace {

bool hasPhrase(const QString& text) {
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("phone dup")) || lower.contains(QLatin1String("customer with this phone"));
}

}  // namespace

bool CustomerPhoneConflict::matches(const Json& data, const QString& message) {
    if (hasPhrase(message)) return true;
    if (!data.is_object()) return false;
    const auto code = data.find("error_code");
    // The code as a number or as its text: either way the back office means the same refusal.
    if (code != data.end() && code->is_number() && code->get<double>() == 1002) return true;
    if (code != data.end() && code->is_string() && QString::fromStdString(code->get<std::string>()).trimmed() == CustomerPhoneConflict::code)
        return true;
    const auto text = data.find("message");
    return text != data.end() && text->is_string() && hasPhrase(QString::fromStdString(text->get<std::string>()));
}

std::optional<QString> CustomerPhoneConflict::serverCustomerIdOf(const std::optional<QString>& lastErrorData) {
    if (!lastErrorData || lastErrorData->isEmpty()) return std::nullopt;
    Json parsed;
    try {
        parsed = Json::parse(lastErrorData->toStdString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!parsed.is_object()) return std::nullopt;
    const Json* holder = &parsed;
    // An id inside a "data" object wins: once that object exists, an id beside it is not looked
    // at. An id sent as a number gives none.
    if (const auto inner = parsed.find("data"); inner != parsed.end() && inner->is_object()) holder = &*inner;
    const auto id = holder->find("id");
    if (id == holder->end() || !id->is_string()) return std::nullopt;
    const QString trimmed = QString::fromStdString(id->get<std::string>()).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// Keeps ASCII digits only, so "+1 (555) 01" gives "155501": the country code stays, and a phone
// without digits gives an empty string.
QString CustomerPhoneIdentity::normalize(const QString& phone) {
    QString out;
    for (const QChar c : phone)
        if (c.unicode() >= '0' && c.unicode() <= '9') out += c;
    return out;
}

QSet<QString> CustomerPhoneIdentity::normalizeAll(const std::optional<QStringList>& phones) {
    QSet<QString> out;
    for (const auto& p : phones.value_or(QStringList{})) {
        const QString n = normalize(p);
        if (!n.isEmpty()) out.insert(n);
    }
    return out;
}

QStringList CustomerPhoneIdentity::patternsOf(const std::optional<QStringList>& phones) {
    QStringList out;
    for (const auto& p : phones.value_or(QStringList{})) {
        const QString digits = normalize(p);
        if (digits.isEmpty()) continue;
        // "12-3" gives "*1*2*3*", which as a wildcard fits a phone stored with any separators. It
        // also fits longer numbers that hold these digits in order, so a hit alone does not prove
        // the same phone.
        QString pattern = QStringLiteral("*");
        for (const QChar c : digits) pattern += c + QStringLiteral("*");
        if (!out.contains(pattern)) out << pattern;
    }
    return out;
}

}  // namespace marvo
