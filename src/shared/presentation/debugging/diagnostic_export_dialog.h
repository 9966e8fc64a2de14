#pragma once

#include <QDialog>

#include <array>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/debugging/diagnostic_export_service.h"

class QCheckBox;

namespace marvo {

class CustomButton;

// Lets the user choose the parts of the diagnostic archive; all four start chosen.
class DiagnosticExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit DiagnosticExportDialog(QWidget* parent = nullptr);

    // The parts chosen when the dialog closed with the download button; nothing otherwise.
    [[nodiscard]] const std::optional<DiagnosticExportSources>& result() const { return _result; }
    [[nodiscard]] QCheckBox* checkBox(DiagnosticExportSource source) const;
    [[nodiscard]] CustomButton* downloadButton() const { return _download; }
    [[nodiscard]] CustomButton* cancelButton() const { return _cancel; }

private:
    void refresh();

    std::array<QCheckBox*, 4> _boxes{};
    DiagnosticExportSources _chosen;
    CustomButton* _download = nullptr;
    CustomButton* _cancel = nullptr;
    std::optional<DiagnosticExportSources> _result;
};

// Shows the dialog over `context` (window-modal, no nested event loop); gives the chosen parts,
// or nothing when it was cancelled.
QCoro::Task<std::optional<DiagnosticExportSources>> showDiagnosticExportDialog(QWidget* context);

}  // namespace marvo
