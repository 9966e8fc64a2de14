#include "features/quick_sale/presentation/quick_sale_number_input.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextCharFormat>

#include <algorithm>

#include "core/shared_ui/styles/app_colors.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/quick_sale/domain/number_field_text.h"

namespace marvo {

QString groupedWhole(const QString& whole) {
    QString out;
    const auto n = whole.size();
    for (qsizetype i = 0; i < n; ++i) {
        out += whole.at(i);
        const qsizetype left = n - 1 - i;  // characters still to the right
        if (left > 0 && left % 3 == 0) out += u' ';
    }
    return out;
}

NumberEdit thousandsEdit(const QString&, const QString& newText, int caret, bool decimals, bool allowNegative) {
    // A comma and a point alike are the decimal separator (read as a point here, written as the
    // language's); blanks are the grouping's (or a slip): the number has none.
    QString bare;
    int at = 0;  // the caret among the characters kept
    const int end = std::clamp(caret, 0, static_cast<int>(newText.size()));
    for (int i = 0; i < newText.size(); ++i) {
        const QChar c = newText.at(i) == u',' ? QChar(u'.') : newText.at(i);
        if (c.isSpace()) continue;
        bare += c;
        if (i < end) ++at;
    }
    // Only a plain number is grouped. Anything else (a letter, a second point, a sign the field
    // takes none of, a point where only whole units count) stays as typed, never made into another
    // number: the field says why it is refused.
    static const QRegularExpression plain(QStringLiteral("^-?[0-9]*(\\.[0-9]*)?$"));
    const bool negative = bare.startsWith(u'-');
    if (!plain.match(bare).hasMatch() || (negative && !allowNegative) || (!decimals && bare.contains(u'.'))) {
        return {ParseExtensions::withFieldDecimalSeparator(newText), end};
    }
    const qsizetype point = bare.indexOf(u'.');
    QString digits = bare.mid(negative ? 1 : 0, (point < 0 ? bare.size() : point) - (negative ? 1 : 0));
    // Leading zeros go ("05" is 5), one is kept before a point or alone.
    qsizetype zeros = 0;
    while (zeros + 1 < digits.size() && digits.at(zeros) == u'0') ++zeros;
    digits.remove(0, zeros);
    if (at > (negative ? 1 : 0)) at = std::max(negative ? 1 : 0, at - static_cast<int>(zeros));
    const QString result = groupedWhole((negative ? QStringLiteral("-") : QString()) + digits) +
                           (point < 0 ? QString() : ParseExtensions::withFieldDecimalSeparator(bare.mid(point)));
    // The caret stays after as many characters of the number as it was.
    int place = 0;
    for (int kept = 0; place < result.size() && kept < at; ++place)
        if (result.at(place) != u' ') ++kept;
    return {result, place};
}

QuickSaleUnitField::QuickSaleUnitField(bool decimals, QWidget* parent) : QLineEdit(parent), _decimals(decimals) {
    setAlignment(Qt::AlignCenter);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { onEdited(text); });
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { keepBeforeUnit(); });
    connect(this, &QLineEdit::selectionChanged, this, [this] { keepBeforeUnit(); });
}

int QuickSaleUnitField::numberEnd() const {
    const QString suffix = _unit.trimmed();
    if (suffix.isEmpty()) return static_cast<int>(text().size());
    const QString tail = u' ' + suffix;
    return text().endsWith(tail) ? static_cast<int>(text().size() - tail.size()) : static_cast<int>(text().size());
}

QString QuickSaleUnitField::number() const { return text().left(numberEnd()); }

void QuickSaleUnitField::setUnit(const QString& unit) {
    const QString n = number();
    _unit = unit;
    setNumber(n);
}

void QuickSaleUnitField::setNumber(const QString& number) {
    _before = number;
    const QString suffix = _unit.trimmed();
    setText(suffix.isEmpty() ? number : number + u' ' + suffix);
    setCursorPosition(numberEnd());
    paintUnit();
}

void QuickSaleUnitField::onEdited(const QString& text) {
    // The unit is not the cashier's to edit: what stands before it is the number typed.
    const QString suffix = _unit.trimmed();
    QString typed = text;
    int caret = cursorPosition();
    if (!suffix.isEmpty()) {
        const QString tail = u' ' + suffix;
        if (typed.endsWith(tail)) typed.chop(tail.size());
        else if (typed.endsWith(suffix)) typed.chop(suffix.size());
    }
    caret = std::min(caret, static_cast<int>(typed.size()));
    const NumberEdit edit = thousandsEdit(_before, typed, caret, _decimals, true);
    setNumber(edit.text);
    setCursorPosition(std::min(edit.caret, numberEnd()));
    if (numberEdited) numberEdited(edit.text);
}

void QuickSaleUnitField::keepBeforeUnit() {
    if (_clamping) return;
    _clamping = true;
    const int end = numberEnd();
    if (hasSelectedText()) {
        const int start = selectionStart();
        const int stop = start + static_cast<int>(selectedText().size());
        if (stop > end) setSelection(std::min(start, end), std::min(stop, end) - std::min(start, end));
    } else if (cursorPosition() > end) {
        setCursorPosition(end);
    }
    _clamping = false;
}

void QuickSaleUnitField::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll)) {
        setSelection(0, numberEnd());
        return;
    }
    QLineEdit::keyPressEvent(event);
    keepBeforeUnit();
}

void QuickSaleUnitField::paintUnit() {
    // The unit in a lighter grey, through the field's own text formats.
    const int end = numberEnd();
    QList<QInputMethodEvent::Attribute> formats;
    if (end < text().size()) {
        QTextCharFormat grey;
        grey.setForeground(AppColors::color(AppColors::disabledGrey));
        formats << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, end - cursorPosition(),
                                                static_cast<int>(text().size()) - end, grey);
    }
    QInputMethodEvent event(QString(), formats);
    QCoreApplication::sendEvent(this, &event);
}

}  // namespace marvo
