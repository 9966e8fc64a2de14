#pragma once

#include <QString>

class QWidget;

namespace marvo {

// A page that says what will be shown there; object name "placeholder:<route>".
QWidget* makePlaceholderPage(const QString& route, const QString& titleKey, const QString& textKey);

}  // namespace marvo
