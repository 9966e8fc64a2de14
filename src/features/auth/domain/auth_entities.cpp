/*
 * Splits a typed company entry into environment and name, and prints a sign-in without its tokens.
 */
#include "features/auth/public/auth_entities.h"

#include <QStringList>

namespace marvo {

// "qa:shop" gives QA and "shop"; plain "shop" is both first and last piece, so it gives PROD and
// "shop". Prefixes match exactly, so "QA:shop" counts as PROD.
CompanyEntry parseCompanyEntry(const QString& text) {
    // Splitting an empty text still yields one empty piece, so first() and last() are valid.
    const QStringList pieces = text.split(QLatin1Char(':'));
    const QString& first = pieces.first();
    QString type = QStringLiteral("PROD");
    if (first == QLatin1String("qa")) type = QStringLiteral("QA");
    else if (first == QLatin1String("dev")) type = QStringLiteral("DEV");
    else if (first == QLatin1String("staging")) type = QStringLiteral("STAGING");
    return {type, pieces.last().trimmed()};
}

// The access and refresh tokens are left out, so printing the entity does not reveal them.
QString SignInEntity::toString() const {
    return QStringLiteral("SignInEntity(userId: %1, deviceId: %2)").arg(userId).arg(deviceId);
}

}  // namespace marvo
