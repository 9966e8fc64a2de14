/*
 * Lays out a title that takes the free width, with a round close button after it.
 */
#include "shared/presentation/widgets/custom_title_close.h"

#include <QLabel>

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/modal_sheet.h"

namespace marvo {

CustomTitleClose::CustomTitleClose(const QString& title, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), _title(styledText(title, TextStyle::pageTitle, Tone::strong)) {
    CircularButton::Params close;
    close.icon = AppIcons::close();
    // The sheet is looked up at the press, not at construction, when this header may not yet be
    // inside one. With `onClose` set, closing is left to that callback; with neither, the press
    // does nothing.
    close.onTap = [this, onClose] {
        if (onClose) {
            onClose();
        } else if (auto* sheet = ModalSheet::of(this)) {
            sheet->close();
        }
    };
    auto* button = new CircularButton(std::move(close));
    button->setObjectName(QStringLiteral("title_close"));
    layout::Row{layout::Cell{_title, 1}, button}.spacing(Space::xs).attachTo(this);
}

}  // namespace marvo
