#include "shared/presentation/widgets/custom_title_close.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/modal_sheet.h"

namespace marvo {

CustomTitleClose::CustomTitleClose(const QString& title, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), _title(styledText(title, TextStyle::pageTitle, Tone::strong)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_title, 1);
    CircularButton::Params close;
    close.icon = AppIcons::close();
    close.onTap = [this, onClose] {
        if (onClose) {
            onClose();
        } else if (auto* sheet = ModalSheet::of(this)) {
            sheet->close();
        }
    };
    auto* button = new CircularButton(std::move(close));
    button->setObjectName(QStringLiteral("title_close"));
    row->addWidget(button);
}

}  // namespace marvo
