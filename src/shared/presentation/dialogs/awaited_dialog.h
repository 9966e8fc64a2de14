#pragma once

#include <qcoro/qcorotask.h>

class QDialog;
class QWidget;

namespace marvo {

// Shows `dialog` window-modal and gives its result code once it finishes, without a nested event
// loop: the awaiting coroutine is suspended, the application's own loop keeps running. The dialog
// is deleted afterwards (later, so that its own handlers can finish). A dialog destroyed before it
// finished (its window went) counts as rejected.
//
//     auto* dialog = new ConfirmDialog(this);
//     const int result = co_await awaitDialog(dialog);
//     if (result != QDialog::Accepted) co_return;
QCoro::Task<int> awaitDialog(QDialog* dialog);

// Closes the dialog that holds `content` with `code` (QDialog::done).
void closeDialogOf(QWidget* content, int code);

}  // namespace marvo
