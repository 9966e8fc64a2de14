#include "app/startup_error_app.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/services/localization/localization.h"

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

    auto* text = new QLabel(_message);
    text->setObjectName(QStringLiteral("startupErrorMessage"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setContentsMargins(16, 16, 16, 16);

    auto* content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->addWidget(text);
    _column->addStretch(1);

    auto* page = new QScrollArea;
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::NoFrame);
    page->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

void StartupErrorApp::addBelowMessage(QWidget* widget) { _column->insertWidget(_column->count() - 1, widget); }

}  // namespace marvo
