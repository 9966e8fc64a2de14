#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include "core/services/localization/localization.h"
#include "support/source_tree.h"

using namespace marvo;

// Every message key the code names (l10n("KEY"), l10nPlural("KEY", n) or msgKey("KEY")) has a
// text in every locale, and the three files hold the same keys. A count key gives each plural
// category of each locale, and is never read as one text for every count.
TEST(Localization, everyKeyUsedInTheCodeExistsInAllLocales) {
    const QRegularExpression use(QStringLiteral(R"RE((?:l10n|l10nPlural|msgKey)\(\s*"([A-Z0-9_]+)")RE"));
    const QRegularExpression count(QStringLiteral(R"RE(l10nPlural\(\s*"([A-Z0-9_]+)")RE"));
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
    EXPECT_EQ(Localization::text("NO_SUCH_KEY_ANYWHERE"), "NO_SUCH_KEY_ANYWHERE");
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
            const QString number = QString::number(c.count);
            EXPECT_EQ(number + u' ' + l10nPlural("DEBT_CLIENTS_SUFFIX", c.count), QString::fromUtf8(expected)) << locale;
        }
    }
    // The count fills "{count}", as given or as a plain number.
    Localization::setLocale(QStringLiteral("ru"));
    EXPECT_EQ(l10nPlural("SYNC_ERRORS_COUNT", 21), QStringLiteral("21 заказ с ошибкой"));
    EXPECT_EQ(l10nPlural("SYNC_ERRORS_COUNT", 1234, {{QStringLiteral("count"), QStringLiteral("1 234")}}),
              QStringLiteral("1 234 заказа с ошибкой"));
    Localization::setLocale(QStringLiteral("en"));
    EXPECT_EQ(l10nPlural("SYNC_ERRORS_COUNT", 1), QStringLiteral("1 order failed"));
}
