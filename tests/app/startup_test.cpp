#include <QFile>
#include <QLabel>
#include <QMainWindow>

#include <gtest/gtest.h>

#include "app/run_app.h"
#include "app/startup.h"
#include "app/startup_error_app.h"
#include "core/di/service_locator.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/services/method_channel/host_channels.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

using namespace marvo;

namespace {
struct StartupFixture : ::testing::Test {
    test::TempFolders folders;
    HostChannels channels;
    QMainWindow window;
    void SetUp() override {
        Log::shutdown();
        ServiceLocator::instance().reset();
        // The program's own environment file sits beside the host executable; the tests bring theirs.
        const QString env = folders.root() + "/.env";
        QFile file(env);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("MARVO_PLATFORM_ID=7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7\n");
        file.close();
        qputenv("MARVO_ENV_FILE", env.toUtf8());
    }
    void TearDown() override {
        ServiceLocator::instance().reset();
        qunsetenv("MARVO_ENV_FILE");
        Log::shutdown();
    }
};

QString readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}
}  // namespace

TEST_F(StartupFixture, runAppTitlesTheWindowInstallsTheRootViewAndStartsTheLog) {
    Localization::initialize("en");
    runApp(channels, window);
    ASSERT_TRUE(test::waitUntil([&] { return window.centralWidget() != nullptr; }));

    EXPECT_EQ(window.windowTitle(), QStringLiteral("MARVO 2.0 Desktop (" MARVO_VERSION "+" MARVO_BUILD_NUMBER ")"));
    EXPECT_EQ(window.centralWidget()->objectName(), "MarvoApp");
    EXPECT_EQ(Localization::locale(), "ru");
    const auto log = Log::logFilePath();
    ASSERT_TRUE(log);
    EXPECT_TRUE(readAll(*log).contains(QStringLiteral("[INFO] version=" MARVO_VERSION " build=" MARVO_BUILD_NUMBER " os=")))
        << readAll(*log).toStdString();
}

TEST_F(StartupFixture, aFailingGuardedBodyEndsInTheErrorViewWithTheErrorText) {
    std::function<QCoro::Task<>()> failing = []() -> QCoro::Task<> {
        throw std::runtime_error(".env is missing");
        co_return;
    };
    test::runSync(startup::runGuarded(QPointer<QMainWindow>(&window), std::move(failing)));
    auto* error = qobject_cast<StartupErrorApp*>(window.centralWidget());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message(), "error: .env is missing\n stacktrace: ");
    EXPECT_EQ(error->findChild<QLabel*>("startupErrorMessage")->text(), error->message());

    QMainWindow untouched;
    std::function<QCoro::Task<>()> fine = []() -> QCoro::Task<> { co_return; };
    test::runSync(startup::runGuarded(QPointer<QMainWindow>(&untouched), std::move(fine)));
    EXPECT_EQ(untouched.centralWidget(), nullptr);
}

TEST(StartupErrorApp, speaksTheSystemLanguageWhenSupportedElseRussian) {
    const std::pair<QLocale, QString> cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "ru"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "en"},
        {QLocale(QLocale::Uzbek, QLocale::LatinScript, QLocale::Uzbekistan), "uz"},
        {QLocale(QLocale::Russian, QLocale::Russia), "ru"},
        {QLocale::c(), "ru"},
    };
    for (const auto& [system, expected] : cases) {
        StartupErrorApp view("error", system);
        EXPECT_EQ(view.localeCode(), expected) << system.name().toStdString();
        EXPECT_EQ(Localization::locale(), expected) << system.name().toStdString();
    }
}
