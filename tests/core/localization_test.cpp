#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "support/source_tree.h"

using namespace marvo;

// Every message key the code names (l10n("KEY"), l10nPlural("KEY", n) or msgKey("KEY")) has a
// text in every locale, and the three files hold the same keys. A count key gives each plural
// category of each locale, and is never read as one text for every count.
TEST(Localization, everyKeyUsedInTheCodeExistsInAllLocales) {
    const QRegularExpression use(QStringLiteral(R"RE((?:l10n|l10nPlural|msgKey)\(\s*"([A-Z0-9_]+)")RE"));
    const QRegularExpression count(
        QStringLiteral(R"RE((?:l10nPlural\(\s*|pluralAround\(\s*QStringLiteral\(\s*)"([A-Z0-9_]+)")RE"));
    const QRegularExpression single(QStringLiteral(R"RE(\bl10n\(\s*"([A-Z0-9_]+)")RE"));
    QSet<QString> used, counted, readAsOne;
    QDirIterator it(marvo::test::sourceDir() + QStringLiteral("/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = use.globalMatch(text); m.hasNext();) used.insert(m.next().captured(1));
        for (auto m = count.globalMatch(text); m.hasNext();) counted.insert(m.next().captured(1));
        for (auto m = single.globalMatch(text); m.hasNext();) readAsOne.insert(m.next().captured(1));
    }
    for (const QString& locale : Localization::supportedLocales()) {
        for (const QString& key : used)
            EXPECT_TRUE(Localization::has(locale, key)) << key.toStdString() << " missing in " << locale.toStdString();
        for (const QString& key : counted)
            EXPECT_EQ(Localization::pluralForms(locale, key), Localization::pluralCategories(locale))
                << key.toStdString() << " in " << locale.toStdString();
        for (const QString& key : readAsOne)
            EXPECT_TRUE(Localization::pluralForms(locale, key).isEmpty())
                << key.toStdString() << " has plural texts in " << locale.toStdString() << " but is read as one text";
    }

    const auto ruKeys = Localization::keys("ru");
    const auto ru = QSet<QString>(ruKeys.begin(), ruKeys.end());
    for (const QString& locale : {QStringLiteral("en"), QStringLiteral("uz")}) {
        const auto keys = Localization::keys(locale);
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()), ru) << locale.toStdString() << " differs from ru";
    }
}

TEST(Localization, switchesAtRunTimeAndFallsBack) {
    Localization::initialize("en");
    std::vector<QString> changes;
    auto sub = Localization::localeChanges().listen([&](const QString& l) { changes.push_back(l); });
    Localization::setLocale("uz");
    Localization::setLocale("uz");
    Localization::setLocale("de");
    EXPECT_EQ(changes, (std::vector<QString>{"uz", "ru"}));
}

// A key no file holds shows the key itself: a fault, logged once a key and handed to the hook each
// time (the test support fails the test with it), whether read as a text or as a count.
TEST(Localization, aMissingKeyIsLoggedOnceAndReported) {
    Log::init();
    static int run = 0;  // the log names a key once a process: each run asks for a key of its own
    const QString key = QStringLiteral("NO_SUCH_KEY_ANYWHERE_%1").arg(++run);
    std::vector<QString> reported;
    const auto previous = Localization::setMissingKeyHook([&](const QString& missing, const QString& locale) {
        reported.push_back(locale + u'/' + missing);
    });
    Localization::setLocale(QStringLiteral("en"));
    EXPECT_EQ(Localization::text(key), key);
    EXPECT_EQ(l10n(key), key);
    EXPECT_EQ(Localization::plural(key, 3), key);
    EXPECT_EQ(l10n("SAVE"), QStringLiteral("Save")) << "a key the file holds is no fault";
    Localization::setMissingKeyHook(previous);
    Localization::setLocale(QStringLiteral("ru"));
    EXPECT_EQ(reported, (std::vector<QString>(3, QStringLiteral("en/") + key)));
    const auto& history = Log::viewer().history();
    EXPECT_EQ(std::count_if(history.begin(), history.end(),
                            [&](const LogEntry& e) { return e.level == LogLevel::error && e.message.contains(key); }),
              1)
        << "one log line for the key";
}

// The test support fails the test that would show a key, naming it (once, however often it is read).
TEST(Localization, aTestThatShowsAMissingKeyFails) {
    EXPECT_NONFATAL_FAILURE(
        {
            static_cast<void>(l10n("NO_SUCH_KEY_IN_A_TEST"));
            static_cast<void>(l10n("NO_SUCH_KEY_IN_A_TEST"));
        },
        "no text for the message key NO_SUCH_KEY_IN_A_TEST in ru");
}

// Each locale's plural rule over the counts that tell the rules apart, and the texts of a count
// key in the three files.
TEST(Localization, countsTakeThePluralFormOfTheirLocale) {
    struct Case {
        double count;
        const char* ruCategory;
        const char* ru;
        const char* en;
        const char* uz;
    };
    const Case cases[] = {
        {0, "many", "0 клиентов", "0 customers", "0 mijoz"},   {1, "one", "1 клиент", "1 customer", "1 mijoz"},
        {2, "few", "2 клиента", "2 customers", "2 mijoz"},     {5, "many", "5 клиентов", "5 customers", "5 mijoz"},
        {11, "many", "11 клиентов", "11 customers", "11 mijoz"}, {12, "many", "12 клиентов", "12 customers", "12 mijoz"},
        {14, "many", "14 клиентов", "14 customers", "14 mijoz"}, {21, "one", "21 клиент", "21 customers", "21 mijoz"},
        {22, "few", "22 клиента", "22 customers", "22 mijoz"},   {25, "many", "25 клиентов", "25 customers", "25 mijoz"},
        {101, "one", "101 клиент", "101 customers", "101 mijoz"}, {111, "many", "111 клиентов", "111 customers", "111 mijoz"},
        {1.5, "few", "1.5 клиента", "1.5 customers", "1.5 mijoz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(Localization::pluralCategory(QStringLiteral("ru"), c.count), QString::fromLatin1(c.ruCategory));
        EXPECT_EQ(Localization::pluralCategory(QStringLiteral("en"), c.count), QString::fromLatin1(c.count == 1 ? "one" : "other"));
        EXPECT_EQ(Localization::pluralCategory(QStringLiteral("uz"), c.count), QString::fromLatin1(c.count == 1 ? "one" : "other"));
        for (const auto& [locale, expected] : {std::pair{"ru", c.ru}, std::pair{"en", c.en}, std::pair{"uz", c.uz}}) {
            Localization::setLocale(QString::fromLatin1(locale));
            EXPECT_EQ(l10nPlural("DEBT_CLIENTS_COUNT", c.count), QString::fromUtf8(expected)) << locale;
        }
    }
    // The count fills "{count}", as given or as a plain number.
    Localization::setLocale(QStringLiteral("ru"));
    EXPECT_EQ(l10nPlural("SYNC_ERRORS_COUNT", 21), QStringLiteral("21 заказ с ошибкой"));
    EXPECT_EQ(l10nPlural("SYNC_ERRORS_COUNT", 1234, {{QStringLiteral("count"), QStringLiteral("1 234")}}),
              QStringLiteral("1 234 заказа с ошибкой"));
    Localization::setLocale(QStringLiteral("en"));
    EXPECT_EQ(l10nPlural("SYNC_ERRORS_COUNT", 1), QStringLiteral("1 order failed"));
    // A screen that draws the number apart reads the text around it.
    const auto around = Localization::pluralAround(QStringLiteral("SCALES_SUCCESS_COUNT"), 3);
    EXPECT_EQ(around.before, QString());
    EXPECT_EQ(around.after, QStringLiteral(" products uploaded to the scale"));
    Localization::setLocale(QStringLiteral("uz"));
    EXPECT_EQ(Localization::pluralAround(QStringLiteral("SCALES_SUCCESS_COUNT"), 3).before, QStringLiteral("Taroziga "));
    Localization::setLocale(QStringLiteral("ru"));
}
