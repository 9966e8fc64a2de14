#include "core/services/localization/localization.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/services/logging/log.h"

namespace marvo {
namespace {
struct Texts {
    QHash<QString, QHash<QString, QString>> byLocale;
    QString current = QStringLiteral("ru");
    bool loaded = false;
    Stream<QString> changes;
};
Texts& texts() {
    static Texts t;
    return t;
}

void loadAll() {
    auto& t = texts();
    if (t.loaded) return;
    t.loaded = true;
    for (const QString& locale : Localization::supportedLocales()) {
        QFile file(QStringLiteral(":/i18n/%1.json").arg(locale));
        if (!file.open(QIODevice::ReadOnly)) {
            Log::e(QStringLiteral("Localization: cannot open %1").arg(file.fileName()));
            continue;
        }
        QJsonParseError error{};
        const auto doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (!doc.isObject()) {
            Log::e(QStringLiteral("Localization: %1 is not a JSON object").arg(file.fileName()),
                   error.errorString());
            continue;
        }
        auto& map = t.byLocale[locale];
        const auto obj = doc.object();
        for (auto it = obj.begin(); it != obj.end(); ++it) map.insert(it.key(), it.value().toString());
    }
}
}  // namespace

const QStringList& Localization::supportedLocales() {
    static const QStringList locales{QStringLiteral("ru"), QStringLiteral("en"), QStringLiteral("uz")};
    return locales;
}

void Localization::initialize(const QString& locale) {
    loadAll();
    setLocale(locale);
}

void Localization::setLocale(const QString& locale) {
    loadAll();
    const QString next = supportedLocales().contains(locale) ? locale : QStringLiteral("ru");
    auto& t = texts();
    if (t.current == next) return;
    t.current = next;
    t.changes.add(next);
}

QString Localization::locale() { return texts().current; }

QString Localization::text(const QString& key) {
    loadAll();
    const auto& t = texts();
    for (const QString& locale : {t.current, QStringLiteral("ru")}) {
        const auto& map = t.byLocale[locale];
        const auto it = map.constFind(key);
        if (it != map.constEnd()) return *it;
    }
    return key;
}

QString Localization::text(const QString& key, const QHash<QString, QString>& args) {
    QString result = text(key);
    for (auto it = args.begin(); it != args.end(); ++it)
        result.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return result;
}

bool Localization::has(const QString& locale, const QString& key) {
    loadAll();
    return texts().byLocale.value(locale).contains(key);
}

QStringList Localization::keys(const QString& locale) {
    loadAll();
    return texts().byLocale.value(locale).keys();
}

Stream<QString> Localization::localeChanges() { return texts().changes; }

}  // namespace marvo
