#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

#include "core/async/stream.h"

namespace marvo {

// Marks a text as a message key (UPPER_SNAKE_CASE) so the key check finds it in the sources.
// A controller that stores a key in its state wraps the literal in msgKey.
constexpr const char* msgKey(const char* key) { return key; }

// The texts of the program in ru, en and uz, loaded from resources/i18n/<locale>.json, switchable
// at run time. A key missing from the current locale falls back to ru, then to the key itself; such
// a key is a fault of the program: it is logged once and handed to the missing-key hook (the test
// support fails the running test with it).
//
// A count key ("DEBT_CLIENTS_COUNT") holds, instead of one text, an object of texts by plural
// category: "one", "few" and "many" in ru, "one" and "other" in en and uz, each with "{count}" where
// the number stands ("{count} клиента"): the code never joins a number to such a text. `plural`
// picks the one the locale's rule gives for the count; `text` of such a key gives its "many" or
// "other" text.
class Localization {
public:
    static const QStringList& supportedLocales();  // ru, en, uz (in that order)

    // Loads the three files (once) and selects `locale` (an unsupported code selects ru).
    static void initialize(const QString& locale = QStringLiteral("ru"));
    static void setLocale(const QString& locale);
    [[nodiscard]] static QString locale();
    [[nodiscard]] static QString text(const QString& key);
    [[nodiscard]] static QString text(const QString& key, const QHash<QString, QString>& args);
    // The text of a count key for `count` in the current locale, "{count}" filled with
    // args["count"] when given, else with the count as a plain number. A key without plural
    // texts is used as it is.
    [[nodiscard]] static QString plural(const QString& key, double count, QHash<QString, QString> args = {});
    // The text of a count key for `count` cut where its number stands, for a screen that draws the
    // number apart (bigger, or in a colour of its own): the text before the number and after it.
    struct AroundCount {
        QString before;
        QString after;
    };
    [[nodiscard]] static AroundCount pluralAround(const QString& key, double count);
    // The plural category `count` takes in `locale`. ru: "one" (1, 21, 101 but not 11), "few"
    // (2-4, 22-24 but not 12-14, and any fraction: 1,5 штуки), "many" (0, 5-20, 25...); en and uz:
    // "one" for 1, "other" for every other count.
    [[nodiscard]] static QString pluralCategory(const QString& locale, double count);
    // The categories a count key must give in `locale`, in the order above.
    [[nodiscard]] static QStringList pluralCategories(const QString& locale);
    // The categories `key` gives in `locale`; empty for a plain text or a missing key.
    [[nodiscard]] static QStringList pluralForms(const QString& locale, const QString& key);
    [[nodiscard]] static bool has(const QString& locale, const QString& key);
    [[nodiscard]] static QStringList keys(const QString& locale);
    [[nodiscard]] static Stream<QString> localeChanges();

    // Called on every text asked for by a key the current locale's file does not hold, with the
    // key and that locale; the log names each key once. Answers the hook it replaces.
    using MissingKeyHook = std::function<void(const QString& key, const QString& locale)>;
    static MissingKeyHook setMissingKeyHook(MissingKeyHook hook);
};

// The text of a message key in the current locale.
inline QString l10n(const char* key) { return Localization::text(QString::fromLatin1(key)); }
inline QString l10n(const QString& key) { return Localization::text(key); }
// The text of a count key for `count` in the current locale (see Localization::plural).
inline QString l10nPlural(const char* key, double count, QHash<QString, QString> args = {}) {
    return Localization::plural(QString::fromLatin1(key), count, std::move(args));
}

}  // namespace marvo
