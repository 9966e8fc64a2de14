#include "shared/presentation/pages/error_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"
#include "shared/presentation/buttons/widget_button.h"

namespace marvo {

ErrorPage::ErrorPage(std::function<void(const QString&)> goTo, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ErrorPage"));
    setAttribute(Qt::WA_StyledBackground);
    auto* col = new QVBoxLayout(this);
    col->addStretch();
    auto* notice = new QLabel(l10n("ERROR_PAGE_NOT_FOUND"));
    notice->setObjectName(QStringLiteral("ErrorPageNotice"));
    notice->setFont(AppStyle::headingFont(24));
    notice->setAlignment(Qt::AlignCenter);
    col->addWidget(notice);
    col->addSpacing(16);
    _home = new AppTextButton(l10n("ERROR_GO_HOME"), AppColors::color(AppColors::link),
                              [goTo = std::move(goTo)] {
                                  if (goTo) goTo(QString::fromLatin1(homeLocation));
                              });
    col->addWidget(_home, 0, Qt::AlignCenter);
    col->addStretch();
}

}  // namespace marvo
