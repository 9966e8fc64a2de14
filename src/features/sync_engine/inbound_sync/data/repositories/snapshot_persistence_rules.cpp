#include "features/sync_engine/inbound_sync/data/repositories/snapshot_persistence_rules.h"

#include "core/async/id_generator.h"
#include "core/network/clients/users/users_dtos.h"

namespace marvo {

QString ChequeLogoFiles::digest(const QByteArray& bytes) {
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<quint8>(c);
        hash *= 0x100000001b3ULL;
    }
    hash &= 0x7fffffffffffffffULL;
    return QString::number(hash, 16);
}

bool ChequeLogoFiles::isPlainFileNamePart(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'-' || c == u'_';
        if (!plain) return false;
    }
    return true;
}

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

bool SyncAdministratorRule::isAdministrator(const users::UserDto& user) {
    if (!user.roles) return false;
    for (const auto& role : *user.roles)
        if (role.role && role.role->name == QStringLiteral("Админ")) return true;
    return false;
}

}  // namespace marvo
