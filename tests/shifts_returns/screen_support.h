#pragma once

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "support/run_sync.h"

namespace marvo::test {

// Renders into MARVO_SCREENS_DIR when set (docs/screens), else into a scratch folder, with the
// application style installed for the test's duration.
struct ScreenShots {
    QTemporaryDir scratch;
    QString dir = qEnvironmentVariableIsSet("MARVO_SCREENS_DIR") ? qEnvironmentVariable("MARVO_SCREENS_DIR") : scratch.path();
    QString plainSheet = qApp->styleSheet();
    QFont plainFont = QApplication::font();
    ScreenShots() {
        QDir().mkpath(dir);
        AppStyle::install(*qApp);
    }
    ~ScreenShots() {
        Localization::setLocale(QStringLiteral("ru"));
        qApp->setStyleSheet(plainSheet);
        QApplication::setFont(plainFont);
    }
    void save(QWidget& widget, const QString& name, const QString& lang) const {
        const QPixmap picture = widget.grab();
        ASSERT_FALSE(picture.isNull()) << name.toStdString();
        EXPECT_TRUE(picture.save(dir + QLatin1Char('/') + name + QLatin1Char('_') + lang + QStringLiteral(".png")));
    }
};

inline void settle(int ms = 100) { waitUntil([] { return false; }, ms); }

}  // namespace marvo::test
