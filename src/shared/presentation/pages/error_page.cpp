/*
 * Shows a centred notice with one button below it, and hands the button's tap to the navigation
 * callback given at construction. The page does no routing itself: it passes on homeLocation and
 * leaves the move to the callback.
 */
#include "shared/presentation/pages/error_page.h"

#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/widget_button.h"

namespace marvo {

ErrorPage::ErrorPage(std::function<void(const QString&)> goTo, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ErrorPage"));
    // A QWidget subclass paints no style sheet background of its own without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* notice = new PlainLabel(l10n("ERROR_PAGE_NOT_FOUND"));
    notice->setObjectName(QStringLiteral("ErrorPageNotice"));
    notice->setFont(AppStyle::headingFont(24));
    notice->setAlignment(Qt::AlignCenter);
    _home = new AppTextButton(l10n("ERROR_GO_HOME"), AppColors::color(AppColors::link),
                              [goTo = std::move(goTo)] {
                                  // An empty callback is allowed: the button then does nothing.
                                  if (goTo) goTo(QString::fromLatin1(homeLocation));
                              });
    layout::Column{
        layout::stretch,
        notice,
        layout::Gap{Space::l},
        layout::Cell{_home, 0, Qt::AlignCenter},
        layout::stretch,
    }
        .styleMargins()
        .spacing(Space::xs)
        .attachTo(this);
}

}  // namespace marvo
