#pragma once

#include <QRgb>
#include <QString>

#include <functional>
#include <optional>

#include "core/shared_ui/styles/app_colors.h"

class QLineEdit;
class QWidget;

namespace marvo {

class CustomButton;
class CustomTextField;

// The shared text field the sale screens type into: `hint` as its placeholder, its line edit
// named `editName` so the screens and their checks find it; `suffix` (owned by the field) sits at
// its right end.
CustomTextField* saleTextField(const QString& hint, const QString& editName, QWidget* suffix = nullptr);

// "First Last", a missing part empty, trimmed.
[[nodiscard]] QString personName(const std::optional<QString>& first, const std::optional<QString>& last);
// Closes the dialog (QDialog) that holds `content` with `code`.
void closeSaleDialog(QWidget* content, int code);

namespace sale_dialogs {

// The controls the sale's dialogs are drawn with.
[[nodiscard]] CustomButton* primaryButton(const QString& text, std::function<void()> onPressed, QWidget* parent = nullptr);
[[nodiscard]] CustomButton* greyButton(const QString& text, std::function<void()> onPressed,
                                       QRgb textColor = AppColors::textGrey);
// The square close mark of a dialog's heading.
[[nodiscard]] CustomButton* closeButton(std::function<void()> onPressed);
[[nodiscard]] QLineEdit* plainInput(const QString& hint);

}  // namespace sale_dialogs
}  // namespace marvo
