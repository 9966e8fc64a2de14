/*
 * Holds the small decisions of the snapshot steps as functions without state of their own, apart
 * from logging and the id generator passed in. They turn server answers into values the store can
 * take: file names, an administrator flag, a clock offset, numbering and filtered lists.
 */
#include "features/sync_engine/inbound_sync/data/repositories/snapshot_persistence_rules.h"

#include "core/async/id_generator.h"
#include "core/network/clients/company/company_dtos.h"
#include "core/network/clients/price_tags/price_tag_dtos.h"
#include "core/network/clients/users/users_dtos.h"
#include "core/utils/extensions/parse_extensions.h"

namespace marvo {

QString ChequeLogoFiles::digest(const QByteArray& bytes) {
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        // The cast matters where char is signed: byte 0xFF would otherwise widen to all ones and
        // change the upper 56 bits too.
        hash ^= static_cast<quint8>(c);
        // Unsigned overflow wraps modulo 2^64, as the hash requires.
        hash *= 0x100000001b3ULL;
    }
    // Keeps the value within the positive signed 64-bit range. Empty input gives 4bf29ce484222325.
    hash &= 0x7fffffffffffffffULL;
    return QString::number(hash, 16);
}

// Accepts ASCII only, so accented letters, dots and slashes are refused, as is empty text.
bool ChequeLogoFiles::isPlainFileNamePart(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'-' || c == u'_';
        if (!plain) return false;
    }
    return true;
}

// The same id and bytes give the same name, and a changed image gives another one. Without a
// template id the name differs on each call.
std::optional<QString> ChequeLogoFiles::fileName(const QByteArray& bytes, const std::optional<QString>& templateId,
                                                 IdGenerator& ids) {
    QString id;
    if (!templateId || templateId->isEmpty()) {
        id = ids.newId();
    } else if (isPlainFileNamePart(*templateId)) {
        id = *templateId;
    } else {
        Log::w(QStringLiteral("inbound sync: a receipt template id is not a plain file name; its logo is not stored"));
        return std::nullopt;
    }
    if (!isPlainFileNamePart(id)) return std::nullopt;  // a generator that gives anything else
    return QStringLiteral("cheque_logo_") + id + u'_' + digest(bytes);
}

// Absent roles, or entries without a nested role, do not count as a match.
bool SyncAdministratorRule::isAdministrator(const users::UserDto& user) {
    if (!user.roles) return false;
    for (const auto& role : *user.roles)
        if (role.role && role.role->name == QStringLiteral("Админ")) return true;
    return false;
}

std::optional<qint64> serverUtcOffsetSeconds(const std::optional<QString>& serverText, const QDateTime& nowUtc) {
    if (!serverText) return std::nullopt;
    QString text = *serverText;
    text.replace(u' ', u'T');
    const std::optional<QDateTime> server = ParseExtensions::getDateTime(text);
    if (!server || !server->isValid()) return std::nullopt;
    // A server 1500 ms behind gives -1, not -2.
    return (server->toMSecsSinceEpoch() - nowUtc.toMSecsSinceEpoch()) / 1000;  // cut toward zero
}

std::vector<company::CompanyPaymentTypesDto> numberedPaymentTypes(std::vector<company::CompanyPaymentTypesDto> types) {
    qint64 next = 0;
    // Overwrites any sequence the rows arrived with.
    for (auto& t : types) t.sequence = next++;
    return types;
}

// No answer counts as 0. Stored 7 and answered 9 gives 9; stored 9 and answered 9 gives nothing to
// write.
std::optional<qint64> orderSequenceToStore(qint64 stored, std::optional<qint64> answered) {
    const qint64 server = answered.value_or(0);
    if (stored < server) return server;
    return std::nullopt;
}

std::vector<price_tags::PriceTagSummaryDto> priceTagsToFetch(const std::vector<price_tags::PriceTagSummaryDto>& listed) {
    std::vector<price_tags::PriceTagSummaryDto> out;
    QSet<QString> taken;
    for (const auto& tag : listed) {
        // The first row of a repeated id wins.
        if (tag.id.isEmpty() || taken.contains(tag.id)) continue;
        taken.insert(tag.id);
        out.push_back(tag);
    }
    return out;
}

}  // namespace marvo
