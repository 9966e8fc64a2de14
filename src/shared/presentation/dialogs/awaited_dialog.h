#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QDialog;
class QLineEdit;

namespace marvo {

// Who has the keys: the window that has the activation and its widget with the focus. A question
// or a sheet takes the keys when it opens and, when it closes, gives them back to what had them:
// a till without a window manager gives the activation to no window when a dialog closes, and a
// window manager may give it to another one.
struct KeysHolder {
    QPointer<QWidget> window;
    QPointer<QWidget> widget;
};

// Who has the keys now; with no window active, `context`'s window and the widget there that had
// the focus last.
[[nodiscard]] KeysHolder keysHolder(QWidget* context);
// `window` takes the activation (once it is shown, and when another window has it or none does).
void activateForKeys(QWidget* window);
// The keys back to `holder`: its window takes the activation again, at its widget while that is
// still there to take them, unless the window gave its focus to another field meanwhile (the next
// step's); else the window's own focus stands.
void handKeysBack(const KeysHolder& holder);
// The first field of `content` that can be typed into, in the order Tab goes through them.
[[nodiscard]] QLineEdit* firstTypingField(QWidget* content);

// Shows `dialog` window-modal and gives its result code once it finishes, without a nested event
// loop: the awaiting coroutine is suspended, the application's own loop keeps running. The dialog
// is deleted afterwards (later, so that its own handlers can finish). A dialog destroyed before it
// finished (its window went) counts as rejected. The dialog takes the keys when it opens (at its
// first field unless its content chose) and gives them back when it finishes, before the caller
// goes on (so that the caller's next step may take them for its own field).
//
//     auto* dialog = new ConfirmDialog(this);
//     const int result = co_await awaitDialog(dialog);
//     if (result != QDialog::Accepted) co_return;
QCoro::Task<int> awaitDialog(QDialog* dialog);

// Closes the dialog that holds `content` with `code` (QDialog::done).
void closeDialogOf(QWidget* content, int code);

}  // namespace marvo
