/*
 * Keeps the program's texts in one process-wide state and answers lookups from it. The first call
 * that needs texts reads the JSON files into two tables: one text per key, and the plural forms of
 * count keys. A lookup asks the current locale, then Russian, then gives the key back, reporting a
 * key the current locale lacks. Switching the locale changes the state first, then Qt's
 * translators, and announces the change last.
 */
#include "core/services/localization/localization.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPointer>
#include <QSet>
#include <QTranslator>

#include "core/services/logging/log.h"

#include <cmath>
#include <utility>

namespace marvo {
namespace {
// A count key stands in both tables: byLocale holds its text for reading without a count, plurals
// holds its forms. So byLocale alone tells whether a key exists, and plurals whether it is a count
// key. No lock guards the state.
struct Texts {
    QHash<QString, QHash<QString, QString>> byLocale;
    // The texts of count keys by locale, key and plural category.
    QHash<QString, QHash<QString, QHash<QString, QString>>> plurals;
    QString current = QStringLiteral("ru");
    bool loaded = false;
    QString qtTextsLocale;  // the language Qt's own texts were last installed in; empty: none yet
    // Both translators are children of the application object and die with it. QPointer then turns
    // null, which is how installQtTexts knows to build them again for a later application.
    QPointer<QTranslator> qtTexts;
    QPointer<QTranslator> fileDialogTexts;
    Stream<QString> changes;
    Localization::MissingKeyHook missingKeyHook;
    QSet<QString> loggedMissing;  // "locale/key" once each
};
Texts& texts() {
    static Texts t;
    return t;
}

void loadAll() {
    auto& t = texts();
    if (t.loaded) return;
    // Set before the reading, so a file that cannot be opened or parsed is logged once and not
    // tried again; its locale stays without texts and lookups fall back to Russian.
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
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (!it.value().isObject()) {
                // A value that is no string, such as a number, is stored as an empty text: the key
                // counts as present and no fallback takes place.
                map.insert(it.key(), it.value().toString());
                continue;
            }
            auto& forms = t.plurals[locale][it.key()];
            const auto byCategory = it.value().toObject();
            for (auto form = byCategory.begin(); form != byCategory.end(); ++form)
                forms.insert(form.key(), form.value().toString());
            // A missing category is logged at load and the key is kept; plural turns to the
            // Russian forms when a count asks for it.
            for (const QString& category : Localization::pluralCategories(locale))
                if (!forms.contains(category))
                    Log::e(QStringLiteral("Localization: %1 in %2 has no \"%3\" text").arg(it.key(), locale, category));
            // The text of the key read without a count: the form of most counts.
            map.insert(it.key(), forms.value(QStringLiteral("other"), forms.value(QStringLiteral("many"))));
        }
    }
}
// The texts of Qt's file dialog that a cashier reads, from the program's own keys: Qt's Russian
// lacks some of them (a folder's type) and Qt has no Uzbek at all. Asked before Qt's own
// translations; any other text is left to them.
class FileDialogTexts final : public QTranslator {
public:
    using QTranslator::QTranslator;
    // No file is loaded into this translator, so the base class would call it empty, and Qt sends
    // no language change event on installing an empty translator.
    [[nodiscard]] bool isEmpty() const override { return false; }
    [[nodiscard]] QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
        static const QHash<QByteArray, QHash<QByteArray, QString>> keys{
            {"QFileSystemModel",
             {{"Name", QStringLiteral("FILE_DIALOG_COLUMN_NAME")},
              {"Size", QStringLiteral("FILE_DIALOG_COLUMN_SIZE")},
              {"Type", QStringLiteral("FILE_DIALOG_COLUMN_TYPE")},
              {"Kind", QStringLiteral("FILE_DIALOG_COLUMN_KIND")},
              {"Date Modified", QStringLiteral("FILE_DIALOG_COLUMN_DATE_MODIFIED")},
              {"Computer", QStringLiteral("FILE_DIALOG_COMPUTER")},
              {"My Computer", QStringLiteral("FILE_DIALOG_COMPUTER")}}},
            {"QAbstractFileIconProvider",
             {{"Folder", QStringLiteral("FILE_DIALOG_TYPE_FOLDER")},
              {"File", QStringLiteral("FILE_DIALOG_TYPE_FILE")},
              {"Drive", QStringLiteral("FILE_DIALOG_TYPE_DRIVE")},
              {"Shortcut", QStringLiteral("FILE_DIALOG_TYPE_SHORTCUT")}}},
        };
        const auto inContext = keys.constFind(QByteArray(context));
        if (inContext == keys.cend()) return {};
        const auto key = inContext->constFind(QByteArray(source));
        // A null string tells Qt there is no translation here, and it asks the next translator.
        return key == inContext->cend() ? QString() : Localization::text(*key);
    }
};

// Qt's own texts (the file dialog's "Computer", "Name", "Size", the standard buttons' "Cancel") in
// the program's language, from Qt's translations as the system installed them. English is Qt's
// own; a language Qt has no translation for falls back to Russian, as the program's texts do.
void installQtTexts(const QString& locale) {
    auto& t = texts();
    QCoreApplication* app = QCoreApplication::instance();
    // Translators need an application object. The same locale is installed again when
    // fileDialogTexts is null, as after the application that owned it was destroyed.
    if (!app || (t.qtTextsLocale == locale && t.fileDialogTexts)) return;
    t.qtTextsLocale = locale;
    if (!t.fileDialogTexts) {
        t.fileDialogTexts = new FileDialogTexts(app);
        QCoreApplication::installTranslator(t.fileDialogTexts);
    }
    // Deleting the old translator also clears the QPointer; the check after the loop below reads
    // null as "nothing loaded".
    if (t.qtTexts) {
        QCoreApplication::removeTranslator(t.qtTexts);
        delete t.qtTexts;
    }
    if (locale != QLatin1String("en")) {
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        auto* translator = new QTranslator(app);
        for (const QString& language : {locale, QStringLiteral("ru")}) {
            if (!translator->load(QStringLiteral("qtbase_") + language, folder)) continue;
            t.qtTexts = translator;
            break;
        }
        if (!t.qtTexts) {
            delete translator;
            Log::w(QStringLiteral("Localization: Qt's own texts for %1 are not installed in %2").arg(locale, folder));
        }
    }
    // Installed last is asked first: the program's texts go before Qt's.
    QCoreApplication::removeTranslator(t.fileDialogTexts);
    if (t.qtTexts) QCoreApplication::installTranslator(t.qtTexts);
    QCoreApplication::installTranslator(t.fileDialogTexts);
}

// A key the current locale does not hold: the cashier would read the key itself (or the Russian
// text in another language's screen).
void noteMissing(const QString& key, const QString& locale, bool ruStandsIn) {
    auto& t = texts();
    if (!t.loggedMissing.contains(locale + u'/' + key)) {
        t.loggedMissing.insert(locale + u'/' + key);
        Log::e(QStringLiteral("Localization: no text for %1 in %2, %3")
                   .arg(key, locale, ruStandsIn ? QStringLiteral("the Russian one is shown") : QStringLiteral("the key is shown")));
    }
    // Calls a copy, so a hook that replaces itself through setMissingKeyHook does not destroy the
    // function being run.
    if (const auto hook = t.missingKeyHook) hook(key, locale);
}

// The text with each "{name}" replaced by its argument.
QString filled(QString text, const QHash<QString, QString>& args) {
    // Arguments go in one by one in the hash's order, so a text must not count on one being filled
    // before another.
    for (auto it = args.begin(); it != args.end(); ++it) text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return text;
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
    // Compared before current is overwritten. Initializing with "ru" is no change and announces
    // nothing, yet Qt's texts still have to be installed, so installQtTexts runs regardless of
    // this flag.
    const bool changed = t.current != next;
    // Set before the translators are installed, because FileDialogTexts reads its texts in the
    // current locale.
    t.current = next;
    // Qt's texts follow before the change is announced: a screen redrawn for it reads both anew.
    installQtTexts(next);
    if (changed) t.changes.add(next);
}

QString Localization::locale() { return texts().current; }

QString Localization::text(const QString& key) {
    loadAll();
    const auto& t = texts();
    const auto& current = t.byLocale[t.current];
    if (const auto it = current.constFind(key); it != current.constEnd()) return *it;
    const auto& ru = t.byLocale[QStringLiteral("ru")];
    const auto fallback = ru.constFind(key);
    const bool ruStandsIn = fallback != ru.constEnd();
    noteMissing(key, t.current, ruStandsIn);
    return ruStandsIn ? *fallback : key;
}

QString Localization::text(const QString& key, const QHash<QString, QString>& args) { return filled(text(key), args); }

QString Localization::plural(const QString& key, double count, QHash<QString, QString> args) {
    loadAll();
    if (!args.contains(QStringLiteral("count"))) {
        // Whole counts go through an integer because QString::number writes a double with six
        // significant digits: 1500000 would read "1.5e+06". The limit keeps the cast within
        // qint64.
        const bool whole = std::floor(count) == count && std::abs(count) < 1e15;
        args.insert(QStringLiteral("count"), whole ? QString::number(qint64(count)) : QString::number(count));
    }
    const auto& t = texts();
    const QString ru = QStringLiteral("ru");
    if (!t.byLocale.value(t.current).contains(key)) noteMissing(key, t.current, t.byLocale.value(ru).contains(key));
    // Each locale applies its own rule: for 3, English asks for "other", but a key found in
    // Russian instead asks for "few".
    for (const QString& locale : {t.current, ru}) {
        const auto inLocale = t.byLocale.value(locale);
        const auto plain = inLocale.constFind(key);
        if (plain == inLocale.constEnd()) continue;
        const auto byKey = t.plurals.value(locale);
        const auto forms = byKey.constFind(key);
        if (forms == byKey.constEnd()) return filled(*plain, args);  // a plain text, used as it is
        const auto form = forms->constFind(pluralCategory(locale, count));
        if (form != forms->constEnd()) return filled(*form, args);
    }
    return filled(key, args);
}

// Lets plural choose the form with a NUL character in the number's place, then cuts there: for 3
// in Russian, "{count} клиента" gives an empty text before and " клиента" after. A text without
// "{count}" goes whole into before.
Localization::AroundCount Localization::pluralAround(const QString& key, double count) {
    const QString marker(QChar(0));
    const QString text = plural(key, count, {{QStringLiteral("count"), marker}});
    const qsizetype at = text.indexOf(marker);
    if (at < 0) return {text, {}};
    return {text.left(at), text.mid(at + 1)};
}

QString Localization::pluralCategory(const QString& locale, double count) {
    const double n = std::abs(count);
    const bool whole = std::floor(n) == n;
    if (locale == QLatin1String("ru")) {
        if (!whole) return QStringLiteral("few");
        // The last two digits decide. Taking them while the count is still a double keeps even a
        // huge count within range of the cast.
        const auto i = static_cast<long long>(std::fmod(n, 100.0));
        const auto last = i % 10;
        // 121 gives i = 21 and last = 1, so "one"; 111 gives i = 11, fails both tests and ends as
        // "many". Likewise 22 is "few" and 112 is "many".
        if (last == 1 && i != 11) return QStringLiteral("one");
        if (last >= 2 && last <= 4 && (i < 12 || i > 14)) return QStringLiteral("few");
        return QStringLiteral("many");
    }
    return whole && n == 1 ? QStringLiteral("one") : QStringLiteral("other");
}

// Must name exactly what pluralCategory can return for the locale, since loadAll checks the files
// against this list.
QStringList Localization::pluralCategories(const QString& locale) {
    if (locale == QLatin1String("ru")) return {QStringLiteral("one"), QStringLiteral("few"), QStringLiteral("many")};
    return {QStringLiteral("one"), QStringLiteral("other")};
}

QStringList Localization::pluralForms(const QString& locale, const QString& key) {
    loadAll();
    const auto& forms = texts().plurals.value(locale).value(key);
    QStringList present;
    for (const QString& category : {QStringLiteral("one"), QStringLiteral("few"), QStringLiteral("many"), QStringLiteral("other")})
        if (forms.contains(category)) present << category;
    return present;
}

// Asks this locale alone, with no fallback to Russian and no report to the hook.
bool Localization::has(const QString& locale, const QString& key) {
    loadAll();
    return texts().byLocale.value(locale).contains(key);
}

QStringList Localization::keys(const QString& locale) {
    loadAll();
    return texts().byLocale.value(locale).keys();
}

Stream<QString> Localization::localeChanges() { return texts().changes; }

// Handing back the old hook lets a caller restore it later; an empty function switches the hook
// off.
Localization::MissingKeyHook Localization::setMissingKeyHook(MissingKeyHook hook) {
    return std::exchange(texts().missingKeyHook, std::move(hook));
}

}  // namespace marvo
