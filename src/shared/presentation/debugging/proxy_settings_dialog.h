#pragma once

#include <QDialog>

#include <qcoro/qcorotask.h>

#include "core/presentation/task_scope.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace marvo {

class CustomButton;

// The debug-proxy settings, opened from the debug menu. Its texts are for support engineers and
// stay in English.
class ProxySettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProxySettingsDialog(QWidget* parent = nullptr);

    [[nodiscard]] QCheckBox* enableSwitch() const { return _enabled; }
    [[nodiscard]] QLabel* subtitle() const { return _subtitle; }
    [[nodiscard]] QLineEdit* hostField() const { return _host; }
    [[nodiscard]] QLineEdit* portField() const { return _port; }
    [[nodiscard]] CustomButton* applyButton() const { return _apply; }

    // Validates, saves and closes; a refused entry keeps the dialog open with an error notice.
    // The save is awaited through the dialog's scope: the dialog going meanwhile ends the task there.
    QCoro::Task<> apply();

private:
    void refreshSubtitle();
    void setBusy(bool busy);

    QCheckBox* _enabled = nullptr;
    QLabel* _subtitle = nullptr;
    QLineEdit* _host = nullptr;
    QLineEdit* _port = nullptr;
    CustomButton* _apply = nullptr;
    bool _busy = false;
    TaskScope _tasks;
};

}  // namespace marvo
