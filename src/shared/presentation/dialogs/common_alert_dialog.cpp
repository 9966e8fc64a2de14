#include "shared/presentation/dialogs/common_alert_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"

namespace marvo {

CommonAlertDialog::CommonAlertDialog(Params params, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CommonAlertDialog"));
    setFixedWidth(480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 32);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(new CircularButton({.onTap = [this] { closeWithoutResult(); }, .icon = AppIcons::close(), .padding = 17}));
    column->addLayout(top);
    auto* icon = new QLabel;
    icon->setPixmap(AppIcons::asset(params.icon + QStringLiteral(".svg"), {36, 41},
                                    AppColors::color(AppColors::error)));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addSpacing(24);
    auto* title = new QLabel(params.title);
    title->setFont(AppStyle::headingFont(24));
    setTone(title, Tone::strong);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(12);
    auto* text = new QLabel(params.text);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(32);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    _cancel = new CustomButton({.text = params.cancelText.value_or(l10n("PRINT_CANCEL")),
                                .onPressed = [this] { closeWithoutResult(); },
                                .color = AppColors::color(AppColors::panelGrey),
                                .textColor = AppColors::color(AppColors::link)});
    auto onConfirm = params.onConfirm;
    _confirm = new CustomButton({.text = params.confirmText.value_or(l10n("DELETE")),
                                 .onPressed = [this, onConfirm] { if (onConfirm) onConfirm(this); },
                                 .color = AppColors::color(AppColors::error),
                                 .textColor = Qt::white,
                                 .isLoading = params.isLoading});
    buttons->addWidget(_cancel, 1);
    buttons->addWidget(_confirm, 1);
    column->addLayout(buttons);
}

void CommonAlertDialog::closeWithoutResult() {
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->reject();
    else window()->close();
}

}  // namespace marvo
