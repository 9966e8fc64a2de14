/*
 * Builds the controls that the sale's dialogs share and holds two helpers for them, one for a
 * person's name and one for closing. Each builder fills a parameter block or sets up a new Qt
 * widget and hands it back unshown. Only `primaryButton` takes a parent; the other widgets come
 * back without one, so the caller must put them in a layout or under a parent that will own them.
 */
#include "shared/presentation/dialogs/till_dialog_controls.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/buttons/touch_check_box.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

namespace sale_dialogs {
namespace {

constexpr int closeMarkSize = 48;

}  // namespace


CustomButton* primaryButton(const QString& text, std::function<void()> onPressed, QWidget* parent) {
    CustomButton::Params p;
    p.text = text;
    p.onPressed = std::move(onPressed);
    p.color = AppColors::color(AppColors::primary);
    p.textColor = AppColors::color(AppColors::white);
    return new CustomButton(p, parent);
}

// The text colour arrives as a raw QRgb and is turned into a QColor here, as the background is.
CustomButton* greyButton(const QString& text, std::function<void()> onPressed, QRgb textColor) {
    CustomButton::Params p;
    p.text = text;
    p.onPressed = std::move(onPressed);
    p.color = AppColors::color(AppColors::panelGrey);
    p.textColor = AppColors::color(textColor);
    return new CustomButton(p);
}

QLineEdit* plainInput(const QString& hint) {
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(48);
    setTextStyle(edit, TextStyle::body, Tone::strong);
    return edit;
}

CustomButton* closeButton(std::function<void()> onPressed) {
    auto* close = greyButton(QStringLiteral("✕"), std::move(onPressed));
    // A fixed size makes the mark square, 48 by 48, whatever size its text would ask for.
    close->setFixedSize(closeMarkSize, closeMarkSize);
    return close;
}

}  // namespace sale_dialogs

CustomTextField* saleTextField(const QString& hint, const QString& editName, QWidget* suffix) {
    CustomTextField::Params params;
    params.hintText = hint;
    params.suffixIcon = suffix;
    auto* field = new CustomTextField(std::move(params));
    // The name goes on the inner line edit, so a search by object name finds the edit and not the
    // field around it.
    field->lineEdit()->setObjectName(editName);
    return field;
}

QString personName(const std::optional<QString>& first, const std::optional<QString>& last) {
    // Trimming drops the joining space when a part is missing: no first name gives " Last", then
    // "Last"; with both missing only the space is left, and the answer is empty.
    return (first.value_or(QString()) + QLatin1Char(' ') + last.value_or(QString())).trimmed();
}

void closeSaleDialog(QWidget* content, int code) {
    // The search starts at `content` itself and climbs through its parents. Only the nearest
    // dialog is closed, so one that encloses it stays open; a null `content`, or one inside no
    // dialog, does nothing.
    for (QWidget* w = content; w; w = w->parentWidget())
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->done(code);
            return;
        }
}

}  // namespace marvo
