#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/input_formatter/text_input_formatter.h"

class QLabel;

namespace marvo {
class CustomTextField;
}

namespace marvo::product_card {

// Keeps a card's number field to digits and one decimal separator (a signed field: with a
// leading minus). Blanks an edit brings are dropped; an edit that brings anything else (a letter,
// an exponent, a second separator or sign), typed or pasted, is refused whole and `onRefused` is
// told the text the field keeps.
[[nodiscard]] std::shared_ptr<TextInputFormatter> cardNumberFormatter(bool signedValue,
                                                                      std::function<void(const QString& kept)> onRefused = {});

// The message a number field shows for what it reads: none for a number or a blank.
[[nodiscard]] std::optional<QString> cardNumberMessage(const FieldNumber& reading);

// A number field of the card with its message under it. It takes only what `cardNumberFormatter`
// lets through and says so when it refuses an edit; a text that reads as no number within the
// range of amount fields (the price coupling may write one) is outlined red with its message
// until it is put right (the start of a number, a lone separator or minus, only once the field
// is left). The host's own mark (a required value missing) adds the red outline.
class CardNumberField : public QWidget {
public:
    struct Params {
        std::optional<QString> label;
        std::optional<QString> hint;
        bool isRequired = false;
        bool signedValue = false;  // the markup: below zero under the cost
    };
    explicit CardNumberField(Params params, QWidget* parent = nullptr);

    [[nodiscard]] CustomTextField* field() const { return _field; }
    [[nodiscard]] QLabel* message() const { return _message; }
    [[nodiscard]] FieldNumber reading() const;
    // What the field holds reads as no number (a blank reads as one left empty).
    [[nodiscard]] bool unreadable() const;
    void setHasError(bool hasError);
    // Told after every change of the field's text.
    void setOnChanged(std::function<void()> onChanged) { _onChanged = std::move(onChanged); }

private:
    void refresh();

    Params _p;
    CustomTextField* _field = nullptr;
    QLabel* _message = nullptr;
    bool _hostError = false;
    // The text the field kept when it refused an edit: while it holds that text the message says
    // what the field takes.
    std::optional<QString> _refusedAt;
    std::function<void()> _onChanged;
};

}  // namespace marvo::product_card
