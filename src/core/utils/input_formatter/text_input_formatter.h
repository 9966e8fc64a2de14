#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace marvo {

// A field's text with its selection. `base` is where the selection started, `extent` where the
// caret is; both -1 when the field has no selection at all. Formatters build collapsed carets.
struct TextEditingValue {
    QString text;
    int base = -1;
    int extent = -1;

    static TextEditingValue withCaret(QString text, int caret) { return {std::move(text), caret, caret}; }
    static TextEditingValue atEnd(QString text) {
        const int end = static_cast<int>(text.size());
        return {std::move(text), end, end};
    }
    [[nodiscard]] bool selectionValid() const { return base >= 0 && extent >= 0; }
    [[nodiscard]] int start() const { return std::min(base, extent); }
    [[nodiscard]] int end() const { return std::max(base, extent); }
    bool operator==(const TextEditingValue&) const = default;
};

// Rewrites each edit of a text field: gets the value before the edit and the value the edit
// proposes, and returns the value the field takes (returning `oldValue` rejects the edit).
class TextInputFormatter {
public:
    virtual ~TextInputFormatter() = default;
    [[nodiscard]] virtual TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                                            const TextEditingValue& newValue) = 0;
};

using InputFormatters = std::vector<std::shared_ptr<TextInputFormatter>>;

// Runs `formatters` in order, each getting `oldValue` and the previous formatter's output.
[[nodiscard]] TextEditingValue applyFormatters(const InputFormatters& formatters, const TextEditingValue& oldValue,
                                               TextEditingValue newValue);

// Lets only characters matching `allowed` (one character each) through, as a digits-only filter does.
class FilteringTextInputFormatter : public TextInputFormatter {
public:
    explicit FilteringTextInputFormatter(QString allowedPattern) : _allowedPattern(std::move(allowedPattern)) {}
    static std::shared_ptr<FilteringTextInputFormatter> digitsOnly();
    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) override;

private:
    QString _allowedPattern;
};

}  // namespace marvo
