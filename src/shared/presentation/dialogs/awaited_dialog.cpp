#include "shared/presentation/dialogs/awaited_dialog.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include "core/async/completer.h"

namespace marvo {

QCoro::Task<int> awaitDialog(QDialog* dialog) {
    Completer<int> done;
    QObject::connect(dialog, &QDialog::finished, dialog, [done](int result) { done.complete(result); });
    // Not resumed inside the dialog's destructor: the caller would meet a half-destroyed dialog.
    QObject::connect(dialog, &QObject::destroyed,
                     [done] { QTimer::singleShot(0, [done] { done.complete(int(QDialog::Rejected)); }); });
    QPointer<QObject> guard = dialog;
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    auto finished = done.future();
    const int result = co_await std::move(finished);
    if (guard) guard->deleteLater();
    co_return result;
}

void closeDialogOf(QWidget* content, int code) {
    for (QWidget* w = content; w; w = w->parentWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->done(code);
            return;
        }
    }
}

}  // namespace marvo
