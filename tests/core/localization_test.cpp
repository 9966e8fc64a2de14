#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include "core/services/localization/localization.h"
#include "support/source_tree.h"

using namespace marvo;

// Every message key the code names (l10n("KEY") or msgKey("KEY")) has a text in every locale,
// and the three files hold the same keys.
TEST(Localization, everyKeyUsedInTheCodeExistsInAllLocales) {
    const QRegularExpression use(QStringLiteral(R"RE((?:l10n|msgKey)\(\s*"([A-Z0-9_]+)")RE"));
    QSet<QString> used;
    QDirIterator it(marvo::test::sourceDir() + QStringLiteral("/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = use.globalMatch(text); m.hasNext();) used.insert(m.next().captured(1));
    }
    for (const QString& locale : Localization::supportedLocales())
        for (const QString& key : used)
            EXPECT_TRUE(Localization::has(locale, key)) << key.toStdString() << " missing in " << locale.toStdString();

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
