#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

FormattedLineEdit::FormattedLineEdit(QWidget* parent) : QLineEdit(parent), _last(value()) {
    connect(this, &QLineEdit::textEdited, this, &FormattedLineEdit::onTextEdited);
    connect(this, &QLineEdit::cursorPositionChanged, this, &FormattedLineEdit::rememberSelection);
    connect(this, &QLineEdit::selectionChanged, this, &FormattedLineEdit::rememberSelection);
    // QLineEdit's own clear() and setText() (not virtual) change the text without an edit: the
    // value before the next edit is then that text. A user edit tells textEdited first, and by
    // the time its textChanged arrives the formatted result is already remembered.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!_applying && text() != _last.text) _last = value();
    });
}

TextEditingValue FormattedLineEdit::value() const {
    const int caret = cursorPosition();
    if (!hasSelectedText()) return TextEditingValue::withCaret(text(), caret);
    const int start = selectionStart();
    const int end = start + static_cast<int>(selectedText().size());
    return {text(), caret == start ? end : start, caret};
}

void FormattedLineEdit::rememberSelection() {
    // During an edit the caret moves before textEdited arrives; the value before the edit must
    // keep its old text, so only a pure selection move updates it.
    if (!_applying && text() == _last.text) _last = value();
}

void FormattedLineEdit::onTextEdited(const QString& text) {
    const TextEditingValue proposed = TextEditingValue::withCaret(text, cursorPosition());
    const TextEditingValue result = applyFormatters(_formatters, _last, proposed);
    setValueSilently(result);
    Q_EMIT valueEdited(result.text);
}

void FormattedLineEdit::setValueSilently(const TextEditingValue& v) {
    _applying = true;
    if (text() != v.text) setText(v.text);
    const int length = static_cast<int>(v.text.size());
    if (v.selectionValid() && v.base != v.extent)
        setSelection(std::clamp(v.base, 0, length), std::clamp(v.extent, 0, length) - std::clamp(v.base, 0, length));
    else
        setCursorPosition(v.extent < 0 ? length : std::clamp(v.extent, 0, length));
    _applying = false;
    _last = value();
}

void FormattedLineEdit::setValue(const TextEditingValue& v) {
    setValueSilently(v);
    Q_EMIT valueEdited(v.text);
}

}  // namespace marvo
