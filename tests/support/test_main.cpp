#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/services/app_paths.h"

// One QApplication for the whole test program, headless, with every folder the program writes
// to moved below a temporary directory, so no test touches the user's files.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toUtf8());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("marvo-tests"));
    marvo::AppPaths::overrideRoot(home.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
