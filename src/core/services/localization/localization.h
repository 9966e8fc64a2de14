#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "core/async/stream.h"

namespace marvo {

// Marks a text as a message key (UPPER_SNAKE_CASE) so the key check finds it in the sources.
// A controller that stores a key in its state wraps the literal in msgKey.
constexpr const char* msgKey(const char* key) { return key; }

// The texts of the program in ru, en and uz, loaded from resources/i18n/<locale>.json, switchable
// at run time. A key missing from the current locale falls back to ru, then to the key itself.
class Localization {
public:
    static const QStringList& supportedLocales();  // ru, en, uz (in that order)

    // Loads the three files (once) and selects `locale` (an unsupported code selects ru).
    static void initialize(const QString& locale = QStringLiteral("ru"));
    static void setLocale(const QString& locale);
    [[nodiscard]] static QString locale();
    [[nodiscard]] static QString text(const QString& key);
    [[nodiscard]] static QString text(const QString& key, const QHash<QString, QString>& args);
    [[nodiscard]] static bool has(const QString& locale, const QString& key);
    [[nodiscard]] static QStringList keys(const QString& locale);
    [[nodiscard]] static Stream<QString> localeChanges();
};

// The text of a message key in the current locale.
inline QString l10n(const char* key) { return Localization::text(QString::fromLatin1(key)); }
inline QString l10n(const QString& key) { return Localization::text(key); }

}  // namespace marvo
