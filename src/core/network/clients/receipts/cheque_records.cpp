/*
 * Picks the address a receipt logo is loaded from and builds the local file name it is stored
 * under.
 */
#include "core/network/clients/receipts/cheque_records.h"

namespace marvo::receipts {

std::optional<QString> logoSource(const ChequesDto& cheque) {
    if (cheque.logoImage && cheque.logoImage->fileUrl && !cheque.logoImage->fileUrl->isEmpty())
        return cheque.logoImage->fileUrl;
    // Returned as it is, so an empty logo_url stays an empty text and does not become null.
    return cheque.logoUrl;
}

static bool isPlainNamePart(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        // Only ASCII ranges count, so accented letters, dots and slashes are refused.
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                           c == QLatin1Char('_');
        if (!plain) return false;
    }
    return true;
}

std::optional<QString> chequeLogoFileName(const QString& templateId, const QString& digest) {
    // The digest must pass the same test as the id: "t-1" and "ab12" give cheque_logo_t-1_ab12, an
    // empty part gives null.
    if (!isPlainNamePart(templateId) || !isPlainNamePart(digest)) return std::nullopt;
    return QStringLiteral("cheque_logo_") + templateId + QLatin1Char('_') + digest;
}

}  // namespace marvo::receipts
