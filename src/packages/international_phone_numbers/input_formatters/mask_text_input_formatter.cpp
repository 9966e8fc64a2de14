/*
 * Formats an edited text by a mask in two stages: it first works out which of the entered
 * characters the edit replaced and updates _entered, then lays _entered over the whole mask again
 * and places the caret. _entered carries over from call to call, so the old value passed in should
 * be the result of the previous call. Changing the mask replays the same characters as if they
 * were typed into an empty field.
 */
#include "packages/international_phone_numbers/input_formatters/mask_text_input_formatter.h"

#include <algorithm>

namespace international_phone_numbers {

using marvo::TextEditingValue;

MaskTextInputFormatter::MaskTextInputFormatter(Filter filter, std::optional<QString> mask) {
    updateMask(std::move(filter), std::move(mask));
}

TextEditingValue MaskTextInputFormatter::updateMask(Filter filter, std::optional<QString> mask) {
    _mask = std::move(mask);
    // The filter goes first, because counting the slots asks it which mask characters are slots.
    _updateFilter(std::move(filter));
    _calcMaskLength();
    // Copied before clear() empties it, then fed back in as new text.
    const QString entered = getUnmaskedText();
    clear();
    return formatEditUpdate(TextEditingValue{}, TextEditingValue::atEnd(entered));
}

void MaskTextInputFormatter::clear() {
    _maskedText.clear();
    _entered.clear();
}

void MaskTextInputFormatter::_updateFilter(Filter filter) {
    _filter = std::move(filter);
    _maskChars.clear();
    for (const auto& [c, re] : _filter) _maskChars.append(c);
}

void MaskTextInputFormatter::_calcMaskLength() {
    _maskLength = 0;
    if (!_mask) return;
    for (QChar c : *_mask)
        if (isMaskChar(c)) ++_maskLength;
}

// The pointer leads into _filter and holds only until the filter is replaced.
const QRegularExpression* MaskTextInputFormatter::filterFor(QChar c) const {
    for (const auto& [key, re] : _filter)
        if (key == c) return &re;
    return nullptr;
}

TextEditingValue MaskTextInputFormatter::formatEditUpdate(const TextEditingValue& oldValue,
                                                          const TextEditingValue& newValue) {
    // Without a mask the text passes unchanged and counts as entered in full.
    if (!_mask || _mask->isEmpty()) {
        _maskedText = newValue.text;
        _entered = newValue.text;
        return newValue;
    }
    const QString& mask = *_mask;
    if (oldValue.text.isEmpty()) _entered.clear();

    const int oldLength = static_cast<int>(oldValue.text.size());
    const int newLength = static_cast<int>(newValue.text.size());

    // Where the edit happened and how much of the old text it replaced.
    int editStart = newValue.selectionValid() && oldValue.selectionValid() ? oldValue.start() : 0;
    for (int i = 0; i < std::min({editStart, oldLength, newLength}); ++i) {
        if (oldValue.text[i] != newValue.text[i]) {
            editStart = i;
            break;
        }
    }
    int replacedLength = 0;
    if (!newValue.selectionValid()) replacedLength = oldLength;
    else if (oldValue.selectionValid()) replacedLength = oldValue.end() - editStart;
    // With # as slot and mask "+7 (###) ###", a backspace at the end of "+7 (912) 3" gives 9 - (10
    // - 0) = -1: one removed, the change starts at 9 and spans one position.
    const int difference = newLength - (oldLength - replacedLength);
    const int removed = difference < 0 ? -difference : 0;
    const int added = difference > 0 ? difference : 0;
    const int changeStart = std::max(0, editStart - removed);
    const int changeEnd = std::max(0, changeStart + added);
    const int replaceSpan = replacedLength + removed;

    // The same change, counted in entered characters instead of mask positions.
    const int enteredBefore = static_cast<int>(_entered.size());
    int remaining = enteredBefore;
    int selectionStart = 0;
    int selectionLength = 0;
    // Entered characters fill the slots in order, so counting filled slots turns positions into
    // indexes. In the example three slots lie before position 9 and one in the span, so the fourth
    // character of "9123" goes.
    for (int k = 0; k < std::min(changeStart + replaceSpan, static_cast<int>(mask.size())); ++k) {
        if (isMaskChar(mask[k]) && remaining > 0) {
            --remaining;
            if (k < changeStart) ++selectionStart;
            else ++selectionLength;
        }
    }
    const QString replacement = newValue.text.mid(changeStart, changeEnd - changeStart);
    int cursorTarget = selectionStart;
    if (replacement.isEmpty()) {
        _entered.remove(selectionStart, selectionLength);
    } else {
        if (selectionLength > 0) {
            _entered.remove(selectionStart, selectionLength);
            selectionLength = 0;
        }
        _entered.insert(selectionStart, replacement);
        cursorTarget += static_cast<int>(replacement.size());
    }

    // A pasted number that repeats the mask's leading literals: those are not typed digits.
    if (enteredBefore == 0 && _entered.size() > 1) {
        const auto firstSlot = std::find_if(mask.begin(), mask.end(), [&](QChar c) { return isMaskChar(c); });
        if (firstSlot != mask.end()) {
            // With the mask "+7 (###) ###", a pasted "+79123456" agrees with the mask for two
            // characters and differs at the third, so "+7" is cut and "9123456" stays.
            const QString prefix = _entered.left(firstSlot - mask.begin());
            for (int i = 0; i < prefix.size(); ++i) {
                if (_entered.size() <= i || mask[i] != prefix[i] || i == prefix.size() - 1) {
                    _entered.remove(0, i);
                    break;
                }
            }
        }
    }

    QString masked;
    int textPosition = 0;
    int cursor = -1;
    int trailing = 0;
    for (int m = 0; m < mask.size(); ++m) {
        const QChar c = mask[m];
        const QRegularExpression* slotFilter = filterFor(c);
        bool accepted = false;
        QChar taken;
        if (slotFilter) {
            while (textPosition < _entered.size()) {
                taken = _entered[textPosition];
                if (slotFilter->match(QString(taken)).hasMatch()) {
                    accepted = true;
                    break;
                }
                // A refused character is dropped for good, and the caret target moves left with
                // the text.
                _entered.remove(textPosition, 1);
                if (textPosition <= cursorTarget) --cursorTarget;
            }
        }
        if (accepted) {
            masked += taken;
            if (textPosition == cursorTarget && cursor == -1) cursor = m - trailing;
            trailing = 0;
            ++textPosition;
            continue;
        }
        const bool usedUp = textPosition >= _entered.size();
        if (textPosition == cursorTarget && cursor == -1 && usedUp) cursor = m;
        // Stops before any further literal is written, so the backspace example ends as "+7 (912"
        // with the caret at 7, without the closing bracket.
        if (usedUp) break;
        masked += c;
        if (removed > 0 || selectionLength > 0) ++trailing;
    }
    // After a deletion, literals left at the end with no character behind them are taken off
    // again.
    if (trailing > 0) {
        masked.chop(trailing);
        cursor -= trailing;
    }
    // Characters beyond the last slot are forgotten: six slots keep "912345" of "9123456".
    if (_entered.size() > _maskLength) _entered.truncate(_maskLength);

    _maskedText = masked;
    // When the target was never met, as after a paste whose prefix was cut, the caret goes to the
    // end.
    const int caret = cursor < 0 ? static_cast<int>(masked.size()) : cursor;
    return TextEditingValue::withCaret(masked, caret);
}

}  // namespace international_phone_numbers
