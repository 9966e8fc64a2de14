#include "app/startup_error_app.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"

namespace marvo {

QString StartupErrorApp::localeFor(const QLocale& systemLocale) {
    const QString code = QLocale::languageToCode(systemLocale.language());
    return Localization::supportedLocales().contains(code) ? code : QStringLiteral("ru");
}

StartupErrorApp::StartupErrorApp(QString message, const QLocale& systemLocale, QWidget* parent)
    : QWidget(parent), _message(std::move(message)), _localeCode(localeFor(systemLocale)) {
    setObjectName(QStringLiteral("StartupErrorApp"));
    // This view is the whole application once start-up has failed, so it sets the language.
    Localization::initialize(_localeCode);
    setLocale(QLocale(_localeCode));

    auto* text = styledText(_message, TextStyle::body, Tone::strong);
    text->setObjectName(QStringLiteral("startupErrorMessage"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* content = layout::Column{text, layout::stretch}.margins(Space::l).spacing(Space::l).into(_column).widget();
    // A path or a file name does not wrap: the page scrolls sideways for it.
    layout::Column{layout::scroll(content, true)}.spacing(Space::none).attachTo(this);
}

void StartupErrorApp::addBelowMessage(QWidget* widget) { _column->insertWidget(_column->count() - 1, widget); }

}  // namespace marvo
