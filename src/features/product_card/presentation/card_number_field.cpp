/*
 * Gives the product card a number input that explains its own refusals. The formatter cleans an
 * edit before it lands in the line edit; the text change then runs refresh, which reads the text
 * anew, sets message and outline, and lets the host know. No parsed value is stored, so reading
 * and the marks come from the same text.
 */
#include "features/product_card/presentation/card_number_field.h"

#include <QLabel>
#include <QPointer>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/product_card/presentation/card_refusal_text.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo::product_card {

namespace {

class CardNumberFormatter final : public TextInputFormatter {
public:
    TextEditingValue formatEditUpdate(const TextEditingValue&, const TextEditingValue& newValue) override {
        QString text;
        // The caret moves back by one for each blank dropped before it: "1 234" with the caret at
        // 5 becomes "1234" with the caret at 4. Offsets of the incoming text index the converted
        // one, so the separator conversion has to keep the length.
        int caret = newValue.extent;
        const QString typed = ParseExtensions::withFieldDecimalSeparator(newValue.text);
        for (int i = 0; i < typed.size(); ++i) {
            if (!typed[i].isSpace()) {
                text += typed[i];
            } else if (i < newValue.extent) {
                --caret;
            }
        }
        // The clamp keeps the caret inside the shortened text, also when the incoming position is
        // negative.
        return TextEditingValue::withCaret(text, std::clamp(caret, 0, static_cast<int>(text.size())));
    }
};

}  // namespace

std::shared_ptr<TextInputFormatter> cardNumberFormatter() { return std::make_shared<CardNumberFormatter>(); }

CardNumberField::CardNumberField(Params params, QWidget* parent) : QWidget(parent), _p(std::move(params)) {
    CustomTextField::Params p;
    p.label = _p.label;
    p.hintText = _p.hint;
    p.isRequired = _p.isRequired;
    p.suffixText = _p.suffix;
    QPointer<CardNumberField> self(this);
    p.inputFormatters = {cardNumberFormatter()};
    // Leaving the field changes no text, so the marks need this extra pass; the guarded pointer
    // covers a call that comes after the widget is gone.
    p.onFocusLost = [self] {
        if (self) self->refresh();
    };
    _field = new CustomTextField(p);
    _message = styledText(QString(), TextStyle::bodySmall, Tone::danger);
    _message->setObjectName(QStringLiteral("cardNumberMessage"));
    _message->setWordWrap(true);
    _message->hide();
    layout::Column{_field, _message, layout::stretch}.spacing(Space::xs).attachTo(this);
    // The marks are brought up to date before the host hears of the change, so a host that looks
    // at the field in its callback sees the new state.
    connect(_field->lineEdit(), &QLineEdit::textChanged, this, [this] {
        refresh();
        if (_onChanged) _onChanged();
    });
}

FieldNumber CardNumberField::reading() const {
    // The lower bound is 0 unless the field is signed, where it mirrors the upper one.
    return ParseExtensions::readFieldNumber(_field->text(), _p.signedValue ? -ParseExtensions::maxFieldNumber : 0);
}

bool CardNumberField::unreadable() const {
    const FieldNumber read = reading();
    return read.reading == FieldNumber::Reading::notANumber || read.reading == FieldNumber::Reading::outOfRange;
}

void CardNumberField::setHasError(bool hasError) {
    _hostError = hasError;
    refresh();
}

void CardNumberField::refresh() {
    // A number being begun (".", "-") is not marked under the cashier's fingers.
    const FieldNumber read = reading();
    // Three conditions together spare the text: it is no number yet, the field has focus, and it
    // could still grow into one. A lone "-" in a signed field passes while typing and is marked
    // once focus goes.
    const bool begun = read.reading == FieldNumber::Reading::notANumber && _field->lineEdit()->hasFocus() &&
                       ParseExtensions::mayTypeFieldNumber(_field->text(), _p.signedValue);
    const std::optional<QString> text = begun ? std::nullopt : cardNumberRefusal(read);
    _message->setText(text.value_or(QString()));
    _message->setVisible(text.has_value());
    // The host's mark is kept apart from the field's own, so correcting the text does not clear a
    // mark the host set.
    _field->setHasError(_hostError || (!begun && unreadable()));
}

}  // namespace marvo::product_card
