#pragma once

#include <QChar>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "core/utils/input_formatter/text_input_formatter.h"

namespace international_phone_numbers {

enum class MaskAutoCompletionType { eager };

// Lays typed characters into a mask as the user types: literals of the mask are written by the
// formatter itself, only ahead of a slot that still has a character to take, and characters
// that a slot's filter refuses are dropped.
class MaskTextInputFormatter : public marvo::TextInputFormatter {
public:
    using Filter = std::vector<std::pair<QChar, QRegularExpression>>;

    MaskTextInputFormatter(Filter filter, std::optional<QString> mask);

    marvo::TextEditingValue formatEditUpdate(const marvo::TextEditingValue& oldValue,
                                             const marvo::TextEditingValue& newValue) override;
    // Re-lays the characters entered so far into a new mask.
    marvo::TextEditingValue updateMask(Filter filter, std::optional<QString> mask);
    void clear();
    [[nodiscard]] QString getUnmaskedText() const { return _entered; }
    [[nodiscard]] QString getMaskedText() const { return _maskedText; }
    [[nodiscard]] const std::optional<QString>& mask() const { return _mask; }

private:
    void _updateFilter(Filter filter);
    void _calcMaskLength();
    [[nodiscard]] const QRegularExpression* filterFor(QChar c) const;
    [[nodiscard]] bool isMaskChar(QChar c) const { return filterFor(c) != nullptr; }

    [[maybe_unused]] MaskAutoCompletionType _type = MaskAutoCompletionType::eager;
    std::optional<QString> _mask;
    QList<QChar> _maskChars;
    Filter _filter;
    int _maskLength = 0;
    QString _entered;  // what the user typed, without the literals; one UTF-16 unit per character
    QString _maskedText;
};

}  // namespace international_phone_numbers
