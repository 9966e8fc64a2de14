#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace marvo::test {

// Writes what `window` shows to <MARVO_SCREENS_DIR>/<name>.png when that folder is set (docs/screens
// when the screens are drawn again), and nothing otherwise.
inline void saveScreen(QWidget& window, const QString& name) {
    const QString dir = qEnvironmentVariable("MARVO_SCREENS_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    EXPECT_TRUE(window.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
}

}  // namespace marvo::test
