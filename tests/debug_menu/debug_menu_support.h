#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "core/services/logging/log.h"
#include "support/run_sync.h"

namespace marvo::test {

// The visible dialog named `name` (its object name), waited for; null when none came.
template <typename D = QDialog>
D* waitForDialog(const QString& name, int timeoutMs = 5000) {
    D* found = nullptr;
    waitUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<D*>(w);
                if (d && d->isVisible() && (name.isEmpty() || d->objectName() == name)) {
                    found = d;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

// Whether any visible top-level dialog is named `name`.
inline bool dialogShown(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == name) return true;
    return false;
}

// Presses the button named after its text key in `dialog`; false when it has none.
inline bool press(QDialog* dialog, const QString& key) {
    auto* button = dialog ? dialog->findChild<QPushButton*>(key) : nullptr;
    if (!button) return false;
    button->click();
    return true;
}

// The button keys of a dialog, in order of creation.
inline QStringList buttonKeys(QDialog* dialog) {
    QStringList out;
    for (auto* b : dialog->findChildren<QPushButton*>()) out << b->objectName();
    return out;
}

// How many log entries so far contain `fragment`.
inline int loggedCount(const QString& fragment) {
    int n = 0;
    for (const auto& e : Log::viewer().history())
        if (e.message.contains(fragment)) ++n;
    return n;
}

// Lets queued events and deferred deletions run.
inline void settle(int ms = 30) { waitUntil([] { return false; }, ms); }

}  // namespace marvo::test
