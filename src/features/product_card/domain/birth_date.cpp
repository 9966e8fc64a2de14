/*
 * Turns three typed fields into a "yyyy-MM-dd" date, or an empty string when one is no number or
 * they form no real day.
 */
#include <QDate>

#include "features/product_card/domain/repositories/create_customer_repository.h"

namespace marvo::product_card {

QString composeBirthDate(const QString& day, const QString& month, const QString& year) {
    bool dayOk = false, monthOk = false, yearOk = false;
    const int d = day.trimmed().toInt(&dayOk);
    const int m = month.trimmed().toInt(&monthOk);
    const int y = year.trimmed().toInt(&yearOk);
    if (!dayOk || !monthOk || !yearOk || y < 1) return {};
    const QDate date(y, m, d);
    // 29, 2, 2023 stops here; 29, 2, 2024 gives "2024-02-29".
    if (!date.isValid()) return {};
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace marvo::product_card
