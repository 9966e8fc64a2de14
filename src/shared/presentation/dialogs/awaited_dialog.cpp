#include "shared/presentation/dialogs/awaited_dialog.h"

#include <QDialog>
#include <QPointer>

#include "core/async/completer.h"

namespace marvo {

QCoro::Task<int> awaitDialog(QDialog* dialog) {
    Completer<int> done;
    QObject::connect(dialog, &QDialog::finished, dialog, [done](int result) { done.complete(result); });
    QObject::connect(dialog, &QObject::destroyed, [done] { done.complete(int(QDialog::Rejected)); });
    QPointer<QDialog> guard = dialog;
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    auto finished = done.future();
    const int result = co_await std::move(finished);
    if (guard) guard->deleteLater();
    co_return result;
}

}  // namespace marvo
