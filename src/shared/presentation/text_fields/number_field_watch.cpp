/*
 * Reads a number field's text against its limits whenever the text changes, typed or set in code,
 * and passes the reading to a notice that outlines the field and tells the reason for a refusal.
 */
#include "shared/presentation/text_fields/number_field_watch.h"

#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

void showFieldDecimalSeparator(QLineEdit* edit) {
    if (!edit) return;
    const QString shown = ParseExtensions::withFieldDecimalSeparator(edit->text());
    if (shown == edit->text()) return;
    // setText() moves the caret to the end, so its place is kept and put back for a user who is
    // typing mid-text.
    const int caret = edit->cursorPosition();
    edit->setText(shown);
    edit->setCursorPosition(caret);
}

NumberFieldWatch::NumberFieldWatch(CustomTextField* field, double min, double max)
    : QObject(field), _field(field), _min(min), _max(max) {
    connect(field->lineEdit(), &QLineEdit::textChanged, this, [this] { _notice.refuses(_field, reading()); });
}

FieldNumber NumberFieldWatch::reading() const {
    return _field ? ParseExtensions::readFieldNumber(_field->text(), _min, _max) : FieldNumber{};
}

std::optional<double> NumberFieldWatch::number() const {
    const FieldNumber read = reading();
    return read.isNumber() ? std::optional(read.value) : std::nullopt;
}

bool NumberFieldWatch::refusesAgain() { return _notice.refusesAgain(_field, reading()); }

}  // namespace marvo
