#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/run_app.h"
#include "app/startup.h"
#include "app/startup_error_app.h"
#include "core/database_sqlite/db_exception.h"
#include "core/services/localization/localization.h"
#include "core/di/service_locator.h"
#include "core/services/logging/log.h"
#include "core/services/method_channel/host_channels.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"
#include "support/window_sizes.h"

using namespace marvo;

// The start-up screens at both till window sizes, every text readable whole. With
// MARVO_SCREENS_DIR set (for example to docs/screens) the pictures are kept there for the
// documentation.
TEST(Screens, renderMainWindowAndStartupErrorView) {
    test::TempFolders folders;

    Log::shutdown();
    ServiceLocator::instance().reset();
    const QString env = folders.root() + "/.env";
    QFile envFile(env);
    ASSERT_TRUE(envFile.open(QIODevice::WriteOnly));
    envFile.write("MARVO_PLATFORM_ID=7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7\n");
    envFile.close();
    qputenv("MARVO_ENV_FILE", env.toUtf8());
    HostChannels channels;
    QMainWindow window;
    window.resize(test::smallWindow);
    runApp(channels, window);
    ASSERT_TRUE(test::waitUntil([&] { return window.centralWidget() != nullptr; }));
    EXPECT_EQ(window.centralWidget()->objectName(), "MarvoApp");
    test::expectReadableAtBothSizes(window, QStringLiteral("main_window_empty"));
    ServiceLocator::instance().reset();
    qunsetenv("MARVO_ENV_FILE");
    Log::shutdown();

    // The start-up error view as a cashier meets it most: a damaged database file.
    const auto damaged = std::make_exception_ptr(
        DbException("PRAGMA user_version", "file is not a database", 26));
    for (const auto& [code, locale] : {std::pair{"ru", QLocale(QLocale::Russian)}, std::pair{"en", QLocale(QLocale::English)}}) {
        QMainWindow errorWindow;
        Localization::initialize(code);
        errorWindow.setCentralWidget(new StartupErrorApp(startup::startupErrorMessage(damaged), locale));
        test::expectReadableAtBothSizes(errorWindow, QStringLiteral("startup_error_") + code);
    }
}
