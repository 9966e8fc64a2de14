#pragma once

#include <QProcessEnvironment>
#include <QTemporaryDir>

// The environment the real host program runs in under a test: headless, with a private home
// folder (settings, data, cache and documents all below it) and without the .env file beside
// the executable.
inline QProcessEnvironment privateHostEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    env.insert("XDG_CACHE_HOME", home.filePath(".cache"));
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.remove("MARVO_ENV_FILE");
    env.remove("MARVO_AUTOCLOSE_MS");
    return env;
}
