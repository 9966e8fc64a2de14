#include "core/shared_ui/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "core/services/localization/localization.h"

namespace marvo {

QWidget* makePlaceholderPage(const QString& route, const QString& titleKey, const QString& textKey) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("placeholder:") + route);
    auto* title = new QLabel(Localization::text(titleKey));
    title->setObjectName(QStringLiteral("placeholderTitle"));
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    title->setFont(font);
    auto* text = new QLabel(Localization::text(textKey));
    text->setObjectName(QStringLiteral("placeholderText"));
    text->setWordWrap(true);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addStretch();
    return page;
}

}  // namespace marvo
