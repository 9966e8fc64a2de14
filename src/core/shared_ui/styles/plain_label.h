#pragma once

#include <QLabel>

namespace marvo {

// A label that shows its text as it stands: a product saved as "<b>Tea</b>" shows its brackets,
// never bold "Tea". Names reach the screens from the back office, the barcode registry and other
// cashiers, so no label of a screen guesses whether its text is markup (QLabel's default). Screens
// make labels through the kit (`styledText`, `styledRichText`, this class for a picture or a
// subclass); a text that is formatted on purpose is `styledRichText`.
class PlainLabel : public QLabel {
public:
    explicit PlainLabel(QWidget* parent = nullptr) : QLabel(parent) { setTextFormat(Qt::PlainText); }
    explicit PlainLabel(const QString& text, QWidget* parent = nullptr) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setText(text);
    }
};

}  // namespace marvo
