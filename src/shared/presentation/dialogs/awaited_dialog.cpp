/*
 * Opens a dialog window-modally and lets a coroutine wait for its result code, while keeping
 * keyboard focus in order around it. awaitDialog() records who holds the keys, opens the dialog,
 * puts the cursor in a typing field if nothing there has focus, and gives the keys back on finish.
 * closeDialogOf() is the way for a dialog's content to end that wait with a code.
 */
#include "shared/presentation/dialogs/awaited_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "core/async/completer.h"

namespace marvo {

KeysHolder keysHolder(QWidget* context) {
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return {active, QApplication::focusWidget()};
    QWidget* window = context ? context->window() : nullptr;
    return {window, window ? window->focusWidget() : nullptr};
}

void activateForKeys(QWidget* window) {
    if (!window || !window->isVisible() || QApplication::activeWindow() == window) return;
    window->activateWindow();
}

void handKeysBack(const KeysHolder& holder) {
    QWidget* window = holder.window;
    if (!window || !window->isVisible()) return;
    const auto takes = [window](const QWidget* w) { return w && w->window() == window && w->isVisible() && w->isEnabled(); };
    // A field the window gave the focus to meanwhile (the next step's) keeps it.
    const QWidget* chosen = window->focusWidget();
    // If the window's focus has moved to another usable field, that field keeps it; if it is
    // unchanged, or the new one is hidden or disabled, the recorded widget gets it back, provided
    // it can take it.
    if (!(chosen != holder.widget && takes(chosen)) && takes(holder.widget)) holder.widget->setFocus(Qt::ActiveWindowFocusReason);
    activateForKeys(window);
}

QLineEdit* firstTypingField(QWidget* content) {
    // The focus chain is a ring through the whole window, so the walk stops on returning to
    // content and skips widgets outside it.
    for (QWidget* w = content->nextInFocusChain(); w && w != content; w = w->nextInFocusChain()) {
        if (!content->isAncestorOf(w)) continue;
        auto* edit = qobject_cast<QLineEdit*>(w);
        if (edit && edit->isVisible() && edit->isEnabled() && !edit->isReadOnly()) return edit;
    }
    return nullptr;
}

QCoro::Task<int> awaitDialog(QDialog* dialog) {
    Completer<int> done;
    // Connected first: the keys are back before the caller resumes and takes its next step.
    const KeysHolder before = keysHolder(dialog->parentWidget());
    QObject::connect(dialog, &QDialog::finished, dialog, [before] { handKeysBack(before); });
    QObject::connect(dialog, &QDialog::finished, dialog, [done](int result) { done.complete(result); });
    // Not resumed inside the dialog's destructor: the caller would meet a half-destroyed dialog.
    QObject::connect(dialog, &QObject::destroyed,
                     [done] { QTimer::singleShot(0, [done] { done.complete(int(QDialog::Rejected)); }); });
    // Tells after the wait whether the dialog still exists; if it was destroyed first, the result
    // is Rejected.
    QPointer<QObject> guard = dialog;
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    // Has to follow open(), since firstTypingField() accepts only visible fields.
    if (!dialog->focusWidget())
        if (QLineEdit* field = firstTypingField(dialog)) field->setFocus(Qt::OtherFocusReason);
    activateForKeys(dialog);
    auto finished = done.future();
    const int result = co_await std::move(finished);
    // Deferred deletion lets the resumed caller still read the dialog's state.
    if (guard) guard->deleteLater();
    co_return result;
}

void closeDialogOf(QWidget* content, int code) {
    // Starts at content itself and ends the nearest dialog only; without one nothing happens.
    for (QWidget* w = content; w; w = w->parentWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->done(code);
            return;
        }
    }
}

}  // namespace marvo
