#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace marvo {

// Keeps the placeholder of `edit` whole on a narrow screen instead of letting Qt cut it short
// ("Поиск товара по…"): first `givesWay` (a key hint beside the field, may be null) is hidden, then
// `brief` stands in for `whole`. Follows the field's width for as long as it lives.
void keepPlaceholderWhole(QLineEdit* edit, QString whole, QString brief, QWidget* givesWay = nullptr);

}  // namespace marvo
