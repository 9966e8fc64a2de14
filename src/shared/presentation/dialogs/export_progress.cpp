/*
 * Shows an export's progress and turns the page's repeated render calls into opening, updating and
 * closing one dialog. The first running render starts the show() coroutine, which waits until the
 * dialog is gone. `_running` tells that coroutine whether the dialog closed because the export
 * ended or went while it was still under way.
 */
#include "shared/presentation/dialogs/export_progress.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

#include "core/presentation/task_scope.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

ExportProgress::ExportProgress(const QString& title, std::function<void()> onCancel, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("exportProgress"));
    _bar = new QProgressBar;
    // Steps of a tenth of a percent, finer than the label's whole ones: a share of 0.256 sets the
    // bar to 256 and the label to "26%".
    _bar->setRange(0, 1000);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(8);
    _bar->setMinimumWidth(360);
    _percent = styledText(QStringLiteral("0%"), TextStyle::bodySmall, Tone::strong);
    _percent->setObjectName(QStringLiteral("exportPercent"));
    // Wide enough for "100%" from the start: the label is laid out while it reads "0%".
    _percent->ensurePolished();
    _percent->setMinimumWidth(_percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 2);
    _percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* cancel = button(l10n("CANCEL"), ButtonKind::secondary, std::move(onCancel));
    cancel->setObjectName(QStringLiteral("exportCancel"));
    layout::Column{
        styledText(title, TextStyle::sectionTitle, Tone::strong),
        layout::Row{layout::Cell{_bar, 1}, _percent}.spacing(Space::m),
        layout::Row{layout::stretch, cancel}.spacing(Space::none),
    }
        .margins(Space::xxl)
        .spacing(Space::l)
        .attachTo(this);
}

void ExportProgress::setProgress(double share) {
    // A share outside the range is drawn as its nearest end, so 1.2 reads "100%".
    const double clamped = std::clamp(share, 0.0, 1.0);
    _bar->setValue(int(std::lround(clamped * 1000)));
    _percent->setText(QStringLiteral("%1%").arg(std::lround(clamped * 100)));
}

// The host and the task scope are kept without ownership; both must outlive this object.
ExportProgressDialog::ExportProgressDialog(QWidget* host, TaskScope& tasks, QString title, std::function<void()> cancel)
    : _host(host), _tasks(tasks), _title(std::move(title)), _cancel(std::move(cancel)) {}

void ExportProgressDialog::render(bool running, double share) {
    // Set before the dialog is closed below: show() reads it on resuming, and a stale true would
    // cancel an export that has just ended.
    _running = running;
    // A QCoro task runs at once up to its first suspension, so `_shown` is already set when the
    // next line reads it.
    if (running && !_shown) _tasks.start(show(share), QStringLiteral("ExportProgressDialog: show"));
    if (_shown) _shown->setProgress(share);
    if (!running && _shown) {
        closeDialogOf(_shown, QDialog::Rejected);
        // Cleared at once, as the closed dialog is deleted only later: an export started before
        // then gets a dialog of its own.
        _shown = nullptr;
    }
}

QCoro::Task<> ExportProgressDialog::show(double share) {
    // Cancel does not close the dialog itself; that comes with the next render that is no longer
    // running. A tap after the end does nothing.
    auto* progress = new ExportProgress(_title, [this] {
        if (_running) _cancel();
    });
    _shown = progress;
    progress->setProgress(share);
    auto showing = showDialogCustom(_host, progress, std::nullopt, false);
    co_await _tasks.guard(std::move(showing));
    // Gone while the export still runs (its window closed from outside): that is a cancel.
    if (_running) _cancel();
}

}  // namespace marvo
