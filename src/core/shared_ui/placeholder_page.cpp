/*
 * Builds a plain page from two text keys: a title over a wrapping text, both looked up while the
 * page is made and held at its top by a trailing stretch.
 */
#include "core/shared_ui/placeholder_page.h"

#include <QWidget>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"

namespace marvo {

// The page comes back without a parent, so it belongs to the caller until a parent takes it.
QWidget* makePlaceholderPage(const QString& route, const QString& titleKey, const QString& textKey) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("placeholder:") + route);
    auto* title = styledText(Localization::text(titleKey), TextStyle::sectionTitle, Tone::strong);
    title->setObjectName(QStringLiteral("placeholderTitle"));
    auto* text = styledText(Localization::text(textKey), TextStyle::body, Tone::normal);
    text->setObjectName(QStringLiteral("placeholderText"));
    text->setWordWrap(true);
    layout::Column{title, text, layout::stretch}.margins(Space::xxxl).spacing(Space::s).attachTo(page);
    return page;
}

}  // namespace marvo
