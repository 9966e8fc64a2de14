#pragma once

#include <QPointer>
#include <QString>

class QWidget;

namespace marvo {

class CustomTextField;
struct FieldNumber;

// Says why an amount or quantity field refuses its text: a notice over the window names the
// reason, and a labelled field (`CustomTextField`, the field itself or the one it sits in) is
// outlined red until its text reads again. Read on every edit, a field tells each reason once for
// as long as it stays: the keys typed after a refused one raise no notice each.
class NumberFieldNotice {
public:
    // Takes in what `field` reads; gives whether the field refuses its text.
    bool refuses(QWidget* field, const FieldNumber& reading);
    // The same, the reason told even when it was told last (Enter, a press of Apply).
    bool refusesAgain(QWidget* field, const FieldNumber& reading);
    // The same for a reason of the field's own (a localisation key; empty: the text is taken).
    bool refuses(QWidget* field, const QString& reasonKey, bool again = false);
    // The reason told while the text stays refused, as a localisation key; empty otherwise.
    [[nodiscard]] const QString& shownKey() const { return _shown; }

private:
    QString _shown;
    QPointer<CustomTextField> _outlined;
};

}  // namespace marvo
