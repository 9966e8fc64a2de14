#include "features/quick_sale/presentation/quick_sale_number_input.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextCharFormat>

#include <algorithm>
#include <optional>

#include "core/shared_ui/styles/app_colors.h"
#include "core/utils/extensions/format_number.h"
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

namespace {

// The integer a text reads as (digits with an optional leading "-"), or none.
std::optional<qint64> wholeOf(const QString& text) {
    static const QRegularExpression integer(QStringLiteral("^-?\\d+$"));
    if (!integer.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

QString digitsOf(qint64 v) { return QString::number(v); }

}  // namespace

NumberEdit thousandsEdit(const QString& oldText, const QString& newText, int caret, bool decimals, bool allowNegative) {
    QString text = newText;
    int at = std::clamp(caret, 0, static_cast<int>(text.size()));
    if (!allowNegative) {
        const int before = static_cast<int>(text.left(at).count(u'-'));
        text.remove(u'-');
        at = std::clamp(at - before, 0, static_cast<int>(text.size()));
    }
    QString t = text;
    t.remove(QStringLiteral(".,"));
    if (oldText.contains(u'.') && t.endsWith(u',')) t.chop(1);  // a second decimal point is refused
    static const QRegularExpression other(QStringLiteral("[^0-9.,\\-]"));
    t.remove(other);
    t.replace(u',', u'.');
    if (decimals && t.contains(u'.')) {
        const QStringList parts = t.split(u'.');
        const QString whole = parts.value(0);
        const QString fraction = parts.value(1);
        const auto wholeValue = wholeOf(whole);
        const QString w = wholeValue ? groupedWhole(digitsOf(*wholeValue)) : QString();
        const QString result = (!fraction.isEmpty() || t.endsWith(u'.')) ? w + u'.' + fraction : w;
        const auto o = oldText.indexOf(u'.');
        const auto n = result.indexOf(u'.');
        int place = 0;
        if (o < 0 || n < 0)
            place = static_cast<int>(result.size());
        else if (at > o)
            place = static_cast<int>(n + (at - o));
        else
            place = at + static_cast<int>(w.size() - whole.size());
        return {result, std::clamp(place, 0, static_cast<int>(result.size()))};
    }
    if (t.isEmpty()) return {QString(), 0};
    if (!decimals) t.remove(u'.');
    const auto value = wholeOf(t);
    if (!value) {
        if (decimals) {
            bool ok = false;
            const double real = t.toDouble(&ok);
            if (ok) {
                const QString result = groupedWhole(digitsOf(static_cast<qint64>(real)));
                return {result, static_cast<int>(result.size())};
            }
        }
        return {t, static_cast<int>(t.size())};
    }
    const QString result = groupedWhole(digitsOf(*value));
    return {result, static_cast<int>(result.size())};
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
