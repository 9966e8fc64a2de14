/*
 * Builds a confirmation panel from its parameters and wires its buttons to the dialog window that
 * holds it. Cancel and the round close button both end in closeWithoutResult(), while confirm only
 * runs the caller's handler, so that handler must close the window.
 */
#include "shared/presentation/dialogs/common_alert_dialog.h"

#include <QDialog>
#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"

namespace marvo {

// The parameters are read once, here: changing the texts or the loading state later means building
// a new panel.
CommonAlertDialog::CommonAlertDialog(Params params, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CommonAlertDialog"));
    setFixedWidth(480);
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::asset(params.icon + QStringLiteral(".svg"), {36, 41}, AppColors::color(params.iconColour)));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new PlainLabel(params.title);
    title->setFont(AppStyle::headingFont(24));
    setTone(title, Tone::strong);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    PlainLabel* text = params.text.isEmpty() ? nullptr : new PlainLabel(params.text);  // none: left out
    if (text) {
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
    }
    // Only an absent text falls back to the default label; an empty one is used as it is. Without
    // cancel the member must still become null, as the header gives it no initial value and
    // cancelButton() returns it.
    _cancel = params.withCancel
                  ? button(params.cancelText.value_or(l10n("PRINT_CANCEL")), ButtonKind::quiet, [this] { closeWithoutResult(); })
                  : nullptr;
    // Copied out so that the button's lambda owns the handler; `params` ends with the constructor.
    auto onConfirm = params.onConfirm;
    _confirm = button(params.confirmText.value_or(l10n("DELETE")), params.confirmKind,
                      [this, onConfirm] { if (onConfirm) onConfirm(this); }, {.isLoading = params.isLoading});
    QWidget* actions = _cancel ? layout::Row{layout::Cell{_cancel, 1}, layout::Cell{_confirm, 1}}.spacing(Space::l).widget()
                               : layout::Row{layout::Cell{_confirm, 1}}.widget();
    layout::Column{
        layout::Row{
            layout::stretch,
            new CircularButton({.onTap = [this] { closeWithoutResult(); }, .icon = AppIcons::close(), .padding = 17}),
        }
            .spacing(Space::none),
        icon,
        layout::Gap{Space::xxl},
        title,
        layout::Gap{Space::m},
        text,
        layout::Gap{Space::xxxl},
        actions,
    }
        .margins(Space::xxxl, Space::xxl, Space::xxxl, Space::xxxl)
        .spacing(Space::none)
        .attachTo(this);
}

// Looked up at the time of the tap, since the panel may be put into its dialog after construction.
// Rejecting gives whoever awaits the dialog QDialog::Rejected; a window that is no QDialog has no
// result code and is just closed.
void CommonAlertDialog::closeWithoutResult() {
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->reject();
    else window()->close();
}

}  // namespace marvo
