/*
 * Turns short rows of letters into lookup tables from a letter to its long-press variants, with
 * one table for each script, built on the first call and kept.
 */
#include "packages/custom_keyboard/keyboard_layouts.h"

#include <QHash>

namespace custom_keyboard {
namespace {
// The first entry of a row is its key: "е ё" gives е with е, ё and, with capitals, Е with Е, Ё.
QHash<QString, QStringList> table(std::initializer_list<const char*> rows, bool withCapitals) {
    QHash<QString, QStringList> t;
    for (const char* row : rows) {
        const QStringList variants = QString::fromUtf8(row).split(QLatin1Char(' '));
        t.insert(variants.first(), variants);
        if (!withCapitals) continue;
        QStringList upper;
        for (const QString& v : variants)
            if (v != QStringLiteral("ß")) upper << v.toUpper();  // capital S has only S Ś Š
        t.insert(upper.first(), upper);
    }
    return t;
}

QStringList lookup(const QHash<QString, QStringList>& t, const QString& letter) {
    // The result is never empty; a single entry tells the keyboard that the letter needs no long
    // press.
    return t.value(letter, QStringList{letter});
}
}  // namespace

QStringList KeyboardLayouts::getCyrillicVariants(const QString& letter) {
    static const auto t = table({"е ё", "и й", "й", "у ю", "а я", "о ё", "ь ъ"}, true);
    return lookup(t, letter);
}

QStringList KeyboardLayouts::getLatinVariants(const QString& letter) {
    static const auto t = table({"a à á â ä æ ã å ā", "e è é ê ë ē ė ę", "i ì í î ï ī į ı", "o ò ó ô ö œ ø ō õ",
                                 "u ù ú û ü ū ů", "c ç ć č", "n ñ ń", "s ß ś š", "y ÿ", "z ž ź ż"},
                                true);
    return lookup(t, letter);
}

}  // namespace custom_keyboard
