#include "features/quick_sale/domain/number_field_text.h"

#include <QRegularExpression>

#include "core/utils/extensions/format_number.h"

namespace marvo::number_field_text {

namespace {

std::optional<double> readPlain(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

double toNumber(const QString& text) {
    static const QRegularExpression notNumber(QStringLiteral("[^0-9.]"));
    QString kept = text;
    kept.remove(notNumber);
    if (kept.isEmpty()) return 0;
    if (kept.count(QLatin1Char('.')) > 1 || kept == u".") return 0;
    return readPlain(kept).value_or(0);
}

double toNum(const QString& text) {
    static const QRegularExpression notNumber(QStringLiteral("[^-0-9.]"));
    QString kept = text;
    kept.remove(notNumber);
    if (const auto value = readPlain(kept)) return *value;
    QString comma = text;
    comma.replace(QLatin1Char(','), QLatin1Char('.'));
    return readPlain(comma).value_or(0);
}

QString removeDot(const QString& text) {
    const auto parts = text.split(QLatin1Char('.'));
    if (parts.size() == 1) return text;
    QString fraction;
    for (qsizetype i = 1; i < parts.size(); ++i) fraction += parts[i];
    return parts[0] + QLatin1Char('.') + fraction.left(3);
}

QString groupThousands(const QString& text) {
    QString plain = text;
    plain.remove(QLatin1Char(' '));
    if (plain.isEmpty()) return plain;
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? plain : plain.left(point);
    const QString rest = point < 0 ? QString() : plain.mid(point);
    if (!whole.isEmpty()) whole = FormatNumber::formatNumber(toNum(whole));
    return whole + rest;
}

}  // namespace marvo::number_field_text
