/*
 * Maps Cyrillic letters to the characters on the same keys through two tables built on first use,
 * and applies the result to a field only when that brings out the expected prefix. The prefix is
 * compared without regard to case.
 */
#include "core/utils/scanner/scanner_layout_formatter.h"

#include <QHash>

namespace marvo {
namespace {

const QHash<QChar, QChar>& shiftedKeys() {
    static const QHash<QChar, QChar> table = [] {
        const QString from = QStringLiteral("ЁХЪЖЭБЮ\"№;:?");
        // The strings pair up by position, here and in the plain table, so both must keep the same
        // length.
        const QString to = QStringLiteral("~{}:\"<>@#$^&");
        QHash<QChar, QChar> t;
        for (qsizetype i = 0; i < from.size(); ++i) t.insert(from[i], to[i]);
        return t;
    }();
    return table;
}

const QHash<QChar, QChar>& plainKeys() {
    static const QHash<QChar, QChar> table = [] {
        const QString from = QStringLiteral("йцукенгшщзхъфывапролджэячсмитьбюё");
        const QString to = QStringLiteral("qwertyuiop[]asdfghjkl;'zxcvbnm,.`");
        QHash<QChar, QChar> t;
        for (qsizetype i = 0; i < from.size(); ++i) t.insert(from[i], to[i]);
        return t;
    }();
    return table;
}

}  // namespace

std::optional<QString> latinFromCyrillicLayout(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool replaced = false;
    for (QChar c : text) {
        // Shifted keys go first: "Х" must give "{", while the lower-case path below would turn it
        // into "[". The table also holds ASCII characters, so "a:b" becomes "a^b".
        if (const auto a = shiftedKeys().constFind(c); a != shiftedKeys().constEnd()) {
            out += *a;
            replaced = true;
            continue;
        }
        const QChar lower = c.toLower();
        if (const auto b = plainKeys().constFind(lower); b != plainKeys().constEnd()) {
            out += lower == c ? *b : b->toUpper();
            replaced = true;
            continue;
        }
        out += c;
    }
    if (!replaced) return std::nullopt;
    return out;
}

TextEditingValue ScannerLayoutFormatter::formatEditUpdate(const TextEditingValue&, const TextEditingValue& newValue) {
    const QString p = _prefix.value_or(QString()).toLower();
    if (p.isEmpty()) return newValue;
    if (newValue.text.size() < p.size()) return newValue;
    if (newValue.text.toLower().startsWith(p)) return newValue;
    const auto repaired = latinFromCyrillicLayout(newValue.text);
    if (!repaired || !repaired->toLower().startsWith(p)) return newValue;
    // The repair gives one character for each one read, so the selection still fits.
    return {*repaired, newValue.base, newValue.extent};
}

}  // namespace marvo
