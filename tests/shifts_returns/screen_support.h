/*
 * Lets screen tests render widgets in the application's style and give the event loop time between
 * steps.
 */
#pragma once

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "support/run_sync.h"
#include "support/screen_files.h"

namespace marvo::test {

// Renders into MARVO_SCREENS_DIR when set (docs/screens), with the application style installed
// for the test's duration.
struct ScreenShots {
    // Both members are initialised before the constructor body installs the style, so they hold
    // the look to be put back.
    QString plainSheet = qApp->styleSheet();
    QFont plainFont = QApplication::font();
    ScreenShots() { AppStyle::install(*qApp); }
    ~ScreenShots() {
        Localization::setLocale(QStringLiteral("ru"));
        qApp->setStyleSheet(plainSheet);
        QApplication::setFont(plainFont);
    }
    void save(QWidget& widget, const QString& name, const QString& lang) const {
        saveScreen(widget, name + QLatin1Char('_') + lang);
    }
};

// The condition is never true, so the wait lasts the full `ms`.
inline void settle(int ms = 100) { waitUntil([] { return false; }, ms); }

}  // namespace marvo::test
