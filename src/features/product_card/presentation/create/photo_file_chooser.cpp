/*
 * Builds a chooser that opens a file dialog, waits for it without blocking the event loop and
 * gives back the chosen paths, or an empty list unless the dialog was accepted.
 */
#include "features/product_card/presentation/create/photo_file_chooser.h"

#include <QFileDialog>
#include <QPointer>

#include <memory>

#include "core/services/localization/localization.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo::product_card {

namespace {

QCoro::Task<QStringList> askSystemDialog(QPointer<QWidget> parent, bool several) {
    auto* dialog = new QFileDialog(parent, l10n("PHOTO"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Both letter cases are listed because name filters are case-sensitive on some platforms.
    dialog->setNameFilter(l10n("PHOTO_FILES") + QStringLiteral(" (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG)"));
    // Shared by the handler and the coroutine, so the paths can be read after the wait without
    // touching the dialog.
    auto chosen = std::make_shared<QStringList>();
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [chosen](const QStringList& files) { *chosen = files; });
    const int result = co_await awaitDialog(dialog);
    if (result != QDialog::Accepted) co_return QStringList{};
    co_return *chosen;
}

}  // namespace

PhotoFileChooser systemPhotoFileChooser() {
    return [](QWidget* parent, bool several) { return askSystemDialog(QPointer<QWidget>(parent), several); };
}

}  // namespace marvo::product_card
