#pragma once

#include <QAbstractAnimation>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "support/readable_text.h"
#include "support/run_sync.h"
#include "support/screen_files.h"

namespace marvo::test {

// "1366x768", the tail of a picture's name.
inline QString sizeTag(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// Runs `draw` in Russian and then English at each of the two till window sizes, with the
// application's stylesheet on (put back afterwards). `tail` names the round: "<locale>_<W>x<H>".
inline void forEachLanguageAndSize(const std::function<void(QSize size, const QString& tail)>& draw) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    struct Reset {
        ~Reset() { qApp->setStyleSheet(QString()); }
    } reset;
    for (const char* locale : {"ru", "en"}) {
        Localization::initialize(QString::fromLatin1(locale));
        for (const QSize size : {smallWindow, largeWindow}) {
            const QString tail = QString::fromLatin1(locale) + u'_' + sizeTag(size);
            SCOPED_TRACE(tail.toStdString());
            draw(size, tail);
        }
    }
}

// Waits (at most two seconds) until no sheet of `window` and no notice is still sliding.
inline void waitForSlides(QWidget& window) {
    const auto still = [&] {
        for (auto* sheet : window.findChildren<ModalSheet*>())
            if (sheet->isVisible() && (sheet->panel()->geometry() != sheet->panelTarget() ||
                                       !sheet->findChildren<QPropertyAnimation*>().isEmpty()))
                return false;
        for (auto* bar : window.findChildren<AppFlashBar*>())
            if (!bar->findChildren<QPropertyAnimation*>().isEmpty()) return false;
        return true;
    };
    for (QElapsedTimer waited; !waited.isValid() || (!still() && waited.elapsed() < 2000);) {
        if (!waited.isValid()) waited.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // What the last step of a slide laid out anew shows on the next turns.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// No animation under `root` is still running (each one is looked up anew: a finished one may go).
// One that loops for ever (a spinner) never ends and is not waited for.
inline bool movesEnded(const QWidget& root) {
    for (auto* move : root.findChildren<QAbstractAnimation*>())
        if (move->state() == QAbstractAnimation::Running && move->loopCount() != -1) return false;
    return true;
}

// `sheet` has slid into place and nothing in it is moving.
inline bool sheetSettled(const ModalSheet* sheet) {
    return sheet && sheet->panel()->geometry() == sheet->panelTarget() && movesEnded(*sheet);
}

// The dialogs open over `window`, each a window of its own.
inline QList<QDialog*> dialogsOver(const QWidget& window) {
    QList<QDialog*> out;
    for (auto* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible() && dialog->parentWidget() == &window)
            out << dialog;
    return out;
}

// The first `Sheet` in a dialog open over `window`, waited for (null when none comes).
template <class Sheet>
Sheet* sheetOver(const QWidget& window) {
    Sheet* sheet = nullptr;
    waitUntil([&] {
        for (auto* d : dialogsOver(window))
            if (auto* s = d->findChild<Sheet*>()) sheet = s;
        return sheet != nullptr;
    });
    return sheet;
}

// A click in the middle of `w`, and the events it posts handled.
inline void tap(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QApplication::processEvents();
}

// What lies over a screen on purpose: its open sheets, the dialog bodies and the notices shown.
inline ReadableOptions overlaysOf(const QWidget& window) {
    ReadableOptions options;
    for (auto* sheet : window.findChildren<ModalSheet*>())
        if (sheet->isVisible()) options.mayCover << sheet;
    for (auto* bar : window.findChildren<AppFlashBar*>())
        if (bar->isVisible()) options.mayCover << bar;
    return options;
}

// `window` at each of the two till window sizes: resized, its sheets slid into place, every text
// of it and of the dialogs open over it readable whole, and written as <name>_<W>x<H> with those
// dialogs drawn centred over it, where a dialog stands on a screen that holds the window (the
// offscreen screen is smaller than the window, so Qt pushes a dialog to that screen's edge).
// `options` adds what the caller opened over the screen on purpose; `atSize` runs after each
// resize, before the check.
inline void expectReadableAtBothSizes(QWidget& window, const QString& name, const ReadableOptions& options = {},
                                      const std::function<void(QSize)>& atSize = {}) {
    for (const QSize size : {smallWindow, largeWindow}) {
        SCOPED_TRACE((name + QLatin1Char(' ') + sizeTag(size)).toStdString());
        window.resize(size);
        window.show();
        waitForSlides(window);
        if (atSize) atSize(size);
        ReadableOptions all = overlaysOf(window);
        all.mayCover << options.mayCover;
        const QStringList problems = expectReadableAt(window, size, all);
        for (auto* dialog : dialogsOver(window)) expectReadable(*dialog);
        const QString dir = qEnvironmentVariable("MARVO_SCREENS_DIR");
        if (dir.isEmpty()) continue;
        QPixmap shot = window.grab();
        QPainter painter(&shot);
        for (auto* dialog : dialogsOver(window)) {
            const QPixmap face = dialog->grab();
            painter.drawPixmap(QRect(QPoint(), window.size()).center() - face.rect().center(), face);
        }
        painter.end();
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + name + QLatin1Char('_') + sizeTag(size) + QStringLiteral(".png");
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
    }
}

}  // namespace marvo::test
