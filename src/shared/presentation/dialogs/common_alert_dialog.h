#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/shared_ui/styles/app_colors.h"
#include "shared/presentation/buttons/button.h"

namespace marvo {

class CustomButton;

// The confirmation of destructive actions: warning icon, question, explanation, cancel on the
// left and confirm on the right. Confirm runs `onConfirm`, which decides how the dialog closes.
// A question that destroys nothing (print the receipt?) takes another icon, its colour and a
// primary confirm; an empty explanation is left out.
class CommonAlertDialog : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString icon = QStringLiteral("warning_circular");
        QRgb iconColour = AppColors::error;
        QString title;
        QString text;
        std::optional<QString> cancelText;   // "PRINT_CANCEL"
        std::optional<QString> confirmText;  // "DELETE"
        ButtonKind confirmKind = ButtonKind::danger;
        std::function<void(QWidget* dialog)> onConfirm;
        bool isLoading = false;
        bool withCancel = true;  // false: a notice with its one button
    };
    explicit CommonAlertDialog(Params params, QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* cancelButton() const { return _cancel; }  // none without one
    [[nodiscard]] CustomButton* confirmButton() const { return _confirm; }

private:
    void closeWithoutResult();
    CustomButton* _cancel;
    CustomButton* _confirm;
};

}  // namespace marvo
