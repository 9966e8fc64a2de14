#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include "core/utils/extensions/parse_extensions.h"
#include "shared/presentation/text_fields/number_field_notice.h"

namespace marvo {

class CustomTextField;

// Writes a comma or a point typed into a number field without an amount formatter as the
// language's decimal separator, the caret kept: the decimal key of either kind types it.
void showFieldDecimalSeparator(QLineEdit* edit);

// Reads an amount field of a form (a filter's bound, a figure the form sends) after every change
// of its text through the shared range reader, and says why it refuses a text as it is typed
// (`NumberFieldNotice`). The form asks `refusesAgain` before it acts on its fields. Lives as long
// as its field.
class NumberFieldWatch : public QObject {
public:
    NumberFieldWatch(CustomTextField* field, double min, double max = ParseExtensions::maxFieldNumber);

    [[nodiscard]] FieldNumber reading() const;
    // The number the field holds; none for a blank or a refused text.
    [[nodiscard]] std::optional<double> number() const;
    // Whether the field refuses its text, said once more (a press of Apply).
    bool refusesAgain();

private:
    QPointer<CustomTextField> _field;
    double _min;
    double _max;
    NumberFieldNotice _notice;
};

}  // namespace marvo
