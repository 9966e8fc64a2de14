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

// The input formatter of a card's number field: blanks an edit brings are dropped (spaced
// thousands the price coupling wrote among them), a comma or point is written as the language's
// decimal separator; anything else stays as typed, a letter, an
// exponent, a second separator or sign too, typed or pasted, for the field to mark and say why:
// a refused key dropped would make the rest another number ("12a5" read as 125).
[[nodiscard]] std::shared_ptr<TextInputFormatter> cardNumberFormatter();

// A number field of the card with its message under it. It reads its text as every number field
// does (`ParseExtensions::readFieldNumber`), and a text that reads as no number within the
// range of amount fields (typed, pasted, or written by the price coupling) is outlined red with
// its message until it is put right; the start of a number (a lone separator or minus) only once
// the field is left. The host's own mark (a required value missing) adds the red outline.
class CardNumberField : public QWidget {
public:
    struct Params {
        std::optional<QString> label;
        std::optional<QString> hint;
        bool isRequired = false;
        bool signedValue = false;  // the markup: below zero under the cost
        std::optional<QString> suffix;  // what the figure is in: a price's currency, the markup's "%"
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
    std::function<void()> _onChanged;
};

}  // namespace marvo::product_card
