/*
 * Asks which parts of a diagnostic archive to export and hands the answer to a coroutine. The
 * constructor puts each source into _chosen, the check boxes add or remove their own source, and
 * refresh() then brings the download button in line with the set. Pressing download copies _chosen
 * into _result before the dialog closes, so closing it by the cancel or close button leaves
 * _result empty. showDiagnosticExportDialog() waits for the close and reads that result.
 */
#include "shared/presentation/debugging/diagnostic_export_dialog.h"

#include <QCheckBox>
#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

namespace {

// The order here is the order of the rows, and an entry's index is also its box's index in _boxes,
// so both arrays must keep the same length.
constexpr std::array<std::pair<DiagnosticExportSource, const char*>, 4> sourceLabels{{
    {DiagnosticExportSource::marvoLogs, "DIAGNOSTIC_EXPORT_MARVO_LOGS"},
    {DiagnosticExportSource::networkLogs, "DIAGNOSTIC_EXPORT_NETWORK_LOGS"},
    {DiagnosticExportSource::isar, "DIAGNOSTIC_EXPORT_ISAR"},
    {DiagnosticExportSource::sqlite, "DIAGNOSTIC_EXPORT_SQLITE"},
}};

}  // namespace

DiagnosticExportDialog::DiagnosticExportDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(l10n("DOWNLOAD_LOGS"));
    auto* title = new PlainLabel(l10n("DOWNLOAD_LOGS"), this);
    title->setObjectName(QStringLiteral("title"));
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("close"));
    close->setText(QStringLiteral("✕"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    auto* prompt = new PlainLabel(l10n("DIAGNOSTIC_EXPORT_PROMPT"), this);
    prompt->setWordWrap(true);
    QBoxLayout* column = nullptr;
    layout::Column{
        layout::Row{layout::Cell{title, 1}, close}.spacing(Space::xs),
        prompt,
    }
        .styleMargins()
        .spacing(Space::xs)
        .into(column)
        .attachTo(this);

    for (std::size_t i = 0; i < sourceLabels.size(); ++i) {
        const auto [source, key] = sourceLabels[i];
        auto* box = new QCheckBox(l10n(key), this);
        box->setChecked(true);
        // Inserted by hand: setChecked(true) ran before toggled was connected, so the handler
        // never saw it.
        _chosen.insert(source);
        connect(box, &QCheckBox::toggled, this, [this, source = source](bool on) {
            if (on) _chosen.insert(source);
            else _chosen.erase(source);
            refresh();
        });
        _boxes[i] = box;
        column->addWidget(box);
    }

    _cancel = new CustomButton({.text = l10n("CANCEL"), .onPressed = [this] { reject(); }}, this);
    // Has no onPressed yet; refresh() supplies it.
    _download = new CustomButton({.text = l10n("DIAGNOSTIC_EXPORT_DOWNLOAD")}, this);
    column->addLayout(layout::Row{_cancel, _download}.spacing(Space::xs).build());
    // Must come after _download is created, because refresh() reads its params.
    refresh();
}

QCheckBox* DiagnosticExportDialog::checkBox(DiagnosticExportSource source) const {
    for (std::size_t i = 0; i < sourceLabels.size(); ++i)
        if (sourceLabels[i].first == source) return _boxes[i];
    return nullptr;
}

void DiagnosticExportDialog::refresh() {
    CustomButton::Params params = _download->params();
    // Unticking all four boxes disables the button; ticking one again enables it.
    params.isDisabled = _chosen.empty();
    params.onPressed = [this] {
        // Stored before accept(), whose finished signal ends the wait in
        // showDiagnosticExportDialog().
        _result = _chosen;
        accept();
    };
    _download->setParams(params);
}

QCoro::Task<std::optional<DiagnosticExportSources>> showDiagnosticExportDialog(QWidget* context) {
    // Becomes null if the dialog is destroyed during the wait, for example with its parent; the
    // answer is then empty, as after a cancel.
    QPointer<DiagnosticExportDialog> dialog = new DiagnosticExportDialog(context);
    co_await awaitDialog(dialog);
    // awaitDialog deletes the dialog only later: its choice can still be read here.
    std::optional<DiagnosticExportSources> chosen;
    if (dialog) chosen = dialog->result();
    co_return chosen;
}

}  // namespace marvo
