/*
 * Converts between the text of a number field and its value, and tidies that text for display.
 * Reading and the check of what may be typed are left to the shared ParseExtensions, so these
 * functions add only the fallback to 0, the cut to three decimals and the grouping of thousands.
 */
#include "features/quick_sale/domain/number_field_text.h"

#include <QRegularExpression>

#include "core/utils/extensions/parse_extensions.h"

namespace marvo::number_field_text {

namespace {

double numberOr0(const FieldNumber& read) { return read.isNumber() ? read.value : 0; }

}  // namespace

double toNumber(const QString& text) { return numberOr0(ParseExtensions::readFieldNumber(text, 0)); }

double toNum(const QString& text) { return numberOr0(ParseExtensions::readFieldNumber(text, -ParseExtensions::maxFieldNumber)); }

QString removeDot(const QString& text) {
    if (!ParseExtensions::mayTypeFieldNumber(text, true)) return text;
    static const QRegularExpression separator(QStringLiteral("[.,]"));
    const qsizetype at = text.indexOf(separator);
    // Keeps the separator and up to three characters after it: in "1.2345" it stands at 1, so the
    // first 5 characters remain, "1.234".
    const QString cut = at < 0 ? text : text.left(at + 4);
    return ParseExtensions::withFieldDecimalSeparator(cut);
}

QString groupThousands(const QString& text) {
    QString plain = text;
    plain.remove(QLatin1Char(' '));
    static const QRegularExpression separator(QStringLiteral("[.,]"));
    const qsizetype point = plain.indexOf(separator);
    QString whole = point < 0 ? plain : plain.left(point);
    const QString rest = point < 0 ? QString() : ParseExtensions::withFieldDecimalSeparator(plain.mid(point));
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
    // An empty text, a lone minus or letters leave here ungrouped, though already without their
    // spaces.
    if (!digits.match(whole).hasMatch()) return whole + rest;
    const bool negative = whole.startsWith(QLatin1Char('-'));
    if (negative) whole.remove(0, 1);
    qsizetype zeros = 0;
    while (zeros + 1 < whole.size() && whole.at(zeros) == QLatin1Char('0')) ++zeros;
    whole.remove(0, zeros);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // Counts the digits still to come: in "1234567" spaces go in before positions 1 and 4,
        // giving "1 234 567". The check on i prevents a leading space.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += QLatin1Char(' ');
        grouped += whole.at(i);
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + rest;
}

}  // namespace marvo::number_field_text
