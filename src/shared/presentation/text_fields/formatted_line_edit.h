#pragma once

#include <QLineEdit>

#include "core/utils/input_formatter/text_input_formatter.h"

namespace marvo {

// A line edit whose every user edit passes through input formatters, which see the value before
// the edit and the one the edit proposes (text and selection).
class FormattedLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FormattedLineEdit(QWidget* parent = nullptr);

    void setInputFormatters(InputFormatters formatters) { _formatters = std::move(formatters); }
    [[nodiscard]] const InputFormatters& inputFormatters() const { return _formatters; }

    [[nodiscard]] TextEditingValue value() const;
    // Sets text and caret as a user edit would: listeners of `valueEdited` are told.
    void setValue(const TextEditingValue& value);
    // Sets text and caret without telling anybody (the owner's own change).
    void setValueSilently(const TextEditingValue& value);

Q_SIGNALS:
    void valueEdited(const QString& text);

private:
    void onTextEdited(const QString& text);
    void rememberSelection();

    InputFormatters _formatters;
    TextEditingValue _last;
    bool _applying = false;
};

}  // namespace marvo
