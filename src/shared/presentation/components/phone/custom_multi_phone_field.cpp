/*
 * Lets the user type a phone number under the mask of a chosen country, and reports either the
 * number with its dial code or an empty string while it is incomplete. A key press first passes
 * the event filter, which handles numbers begun with "+", and otherwise goes on to the line edit
 * and its formatters; onTextChanged then reports the result. Tapping the flag opens a country list
 * whose choice comes back through chooseCountry. The country, the mask formatter, the line edit's
 * formatter list and the flag must change together, or digits would be laid into the wrong mask.
 */
#include "shared/presentation/components/phone/custom_multi_phone_field.h"

#include <QFile>
#include <QKeyEvent>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSvgRenderer>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "packages/international_phone_numbers/input_formatters/mask_text_input_formatter.h"
#include "packages/international_phone_numbers/international_phone_numbers_library.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

using international_phone_numbers::InternationalPhoneNumbersLibrary;
using Lib = InternationalPhoneNumbersLibrary;

// Draws the flag clipped to rounded corners. When there is no picture for the country, its code is
// written on a soft background instead, so the result is never blank for a known code.
QPixmap countryFlag(const QString& code, QSize size) {
    const qreal dpr = 2;
    QPixmap pixmap(size * dpr);
    // The pixmap has twice the pixels in each direction for sharp edges: 28 by 20 becomes 56 by
    // 40. The ratio is set before the painter is opened, so the drawing below uses logical sizes.
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 3, 3);
    p.setClipPath(clip);
    const QString path = Lib::getCountryFlagInSvg(code);
    if (QFile::exists(path)) {
        QSvgRenderer(path).render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    } else {
        p.fillPath(clip, AppColors::color(AppColors::primarySoft));
        p.setPen(AppColors::color(AppColors::primary));
        p.setFont(AppStyle::baseFont(11, QFont::Bold));
        p.drawText(QRectF(QPointF(0, 0), QSizeF(size)), Qt::AlignCenter, code);
    }
    return pixmap;
}

CustomListItem::CustomListItem(std::function<void()> onTap, const QString& title, const QPixmap& picture,
                               bool selected, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)), _title(title), _picture(picture), _selected(selected) {
    setFixedHeight(56);
    setCursor(Qt::PointingHandCursor);
}

void CustomListItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), _pressed ? AppColors::color(AppColors::keyPressed) : AppColors::color(AppColors::keyGrey));
    // The size of a pixmap is in device pixels, so it is divided by the ratio to place it in
    // widget coordinates.
    const QSizeF pic = QSizeF(_picture.size()) / _picture.devicePixelRatio();
    p.drawPixmap(QPointF(16, (height() - pic.height()) / 2), _picture);
    const int textLeft = 16 + static_cast<int>(pic.width()) + 16;
    // A selected row keeps 48 free on the right for the check mark and its margins. With a picture
    // 28 wide the text starts at 60, so a row 300 wide leaves 192 for the title before it is cut
    // with an ellipsis.
    const int right = _selected ? 16 + 24 + 8 : 16;
    p.setFont(AppStyle::baseFont());
    p.setPen(AppColors::color(AppColors::black));
    const QString shown = p.fontMetrics().elidedText(_title, Qt::ElideRight, width() - textLeft - right);
    p.drawText(QRect(textLeft, 0, width() - textLeft - right, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    if (_selected) {
        const QPixmap check = AppIcons::checkMark();
        const QSizeF c = QSizeF(check.size()) / check.devicePixelRatio();
        p.drawPixmap(QPointF(width() - 16 - c.width(), (height() - c.height()) / 2), check);
    }
}

// The base handler is not called, because it would ignore the press and let it pass on to the
// parent.
void CustomListItem::mousePressEvent(QMouseEvent*) {
    _pressed = true;
    update();
}

// A tap counts only when the release is still inside the row, so sliding off cancels it. The
// callback comes last, after the row has finished with its own state, because it may close the
// list that holds the row.
void CustomListItem::mouseReleaseEvent(QMouseEvent* event) {
    const bool tap = _pressed && rect().contains(event->position().toPoint());
    _pressed = false;
    update();
    if (tap && _onTap) _onTap();
}

// These four countries have translated names; others keep the name from the country table.
QString ChooseRegionScreen::_countryName(const QString& code, const QString& tableName) {
    if (code == QLatin1String("UZ")) return l10n("COUNTRY_UZBEKISTAN");
    if (code == QLatin1String("TJ")) return l10n("COUNTRY_TAJIKISTAN");
    if (code == QLatin1String("KZ")) return l10n("COUNTRY_KAZAKHSTAN");
    if (code == QLatin1String("KG")) return l10n("COUNTRY_KYRGYZSTAN");
    return tableName;
}

ChooseRegionScreen::ChooseRegionScreen(const QString& chosenCode, std::function<void(const QString&)> onChosen,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("RegionChooser"));
    // A QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout::Column{scroll}.margins(Space::none, Space::l, Space::none, Space::none).spacing(Space::xs).attachTo(this);
    auto* card = new QWidget;
    QBoxLayout* column = nullptr;
    layout::Column{}.margins(Space::l).spacing(Space::none).into(column).attachTo(card);
    // Decides only which countries go first. Their order among themselves is that of the country
    // table, since the loops below walk the table and not this list.
    static const QStringList priority{"UZ", "TJ", "KZ", "KG"};
    auto addRow = [&](const international_phone_numbers::CountryModel& c) {
        const QString code = c.code.value_or(QString());
        const QString title = _countryName(code, c.name.value_or(QString())) + QStringLiteral(" (") +
                              c.dialCode.value_or(QString()) + QLatin1Char(')');
        // The tap handler copies the callback and the code because it outlives this constructor,
        // whereas addRow itself may capture by reference.
        column->addWidget(new CustomListItem([onChosen, code] { onChosen(code); }, title, countryFlag(code),
                                             code == chosenCode, card));
    };
    const auto countries = Lib::getCountries();
    for (const auto& c : countries)
        if (priority.contains(c.code.value_or(QString()))) addRow(c);
    column->addSpacing(px(Space::l));
    // The second pass adds the remaining countries, including an entry without a code, which
    // counts as an empty one.
    for (const auto& c : countries)
        if (!priority.contains(c.code.value_or(QString()))) addRow(c);
    // The card is handed over once its layout is in place, as QScrollArea requires.
    scroll->setWidget(card);
}

// The rows are children of the card inside the scroll area, and findChildren searches the whole
// tree below this widget.
QList<CustomListItem*> ChooseRegionScreen::rows() const { return findChildren<CustomListItem*>(); }

namespace {
// The mask formatter filters digits itself and must see the literals it wrote; a country without
// a mask gets a plain digits filter instead.
InputFormatters formattersFor(const QString& code,
                              const std::shared_ptr<international_phone_numbers::MaskTextInputFormatter>& mask) {
    // The digits filter comes first, so the mask formatter receives digits only. The formatter
    // passed in must be the same object as _formatter, which chooseCountry later asks for the
    // typed digits.
    if (Lib::getMask(code).isEmpty()) return {FilteringTextInputFormatter::digitsOnly(), mask};
    return {mask};
}

// The left part of the field: flag and dial code, one tappable area, then a thin divider.
class FlagArea : public QWidget {
public:
    FlagArea(std::function<void()> onTap, QWidget* parent) : QWidget(parent), _onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(20);
    }
    // Has to run before the first paint, since it supplies both the flag and the dial code.
    void setCountry(const QString& code) {
        _flag = countryFlag(code);
        _dial = Lib::getDialCodeOfTheCountry(code);
        // Left margin, flag, gap, dial code, gap, divider and gap: a dial code 40 wide gives 117.
        // The same numbers appear in paintEvent, so the two must be changed together.
        setFixedWidth(16 + 28 + 8 + QFontMetrics(AppStyle::baseFont()).horizontalAdvance(_dial) + 12 + 1 + 12);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.drawPixmap(QPointF(16, 0), _flag);
        p.setFont(AppStyle::baseFont());
        p.setPen(AppColors::color(AppColors::textGrey));
        const int dialLeft = 16 + 28 + 8;
        const int dialWidth = p.fontMetrics().horizontalAdvance(_dial);
        p.drawText(QRect(dialLeft, 0, dialWidth, height()), Qt::AlignVCenter, _dial);
        p.fillRect(QRectF(dialLeft + dialWidth + 12, 0, 1, height()), AppColors::color(AppColors::borderGrey));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint()) && _onTap) _onTap();
    }

private:
    std::function<void()> _onTap;
    QPixmap _flag;
    QString _dial;
};
}  // namespace

// The country is read from _p because params has already been moved from. The flag area and the
// formatter are made before the field, which takes both, and refreshFlagArea comes last because it
// needs the finished field.
CustomMultiPhoneField::CustomMultiPhoneField(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)), _country(_p.initialCountry) {
    auto* flag = new FlagArea([this] { openChooser(); }, nullptr);
    _flagArea = flag;
    // The field takes one vertical and one horizontal value, read from the top and right margins.
    const QMargins pad = _p.contentPadding.value_or(QMargins(16, 20, 16, 20));
    _formatter = Lib::inputFormatter(_country);
    _field = new CustomTextField({.hasError = _p.hasError,
                                  .autofocus = _p.autofocus,
                                  .onChanged = [this](const QString& t) { onTextChanged(t); },
                                  .hintText = Lib::getHintStyleOfMask(_country),
                                  .prefixIcon = flag,
                                  .inputFormatters = formattersFor(_country, _formatter),
                                  .fillColor = _p.fillColor,
                                  .verticalPadding = pad.top(),
                                  .horizontalPadding = pad.right(),
                                  .borderRadius = _p.borderRadius.value_or(16)},
                                 this);
    layout::Column{_field}.spacing(Space::xs).attachTo(this);
    // Makes key presses arrive in eventFilter before the line edit handles them.
    _field->lineEdit()->installEventFilter(this);
    refreshFlagArea();
}

namespace {
// Drops the plus sign, spaces and brackets, so "+998 90" becomes "99890".
QString digitsOf(const QString& text) {
    QString out;
    for (const QChar ch : text)
        if (ch.isDigit()) out += ch;
    return out;
}
}  // namespace

// Returning true swallows the key, so the line edit and its formatters never see what
// takeInternationalKey has used.
bool CustomMultiPhoneField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _field->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (takeInternationalKey(key->text(), key->key() == Qt::Key_Backspace)) return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Collects keys in _international while a number is typed with its country code; an empty
// _international means ordinary masked typing. With dial code 998, the keys "+998" are shown as
// typed, and a following 9 moves into the mask as the first national digit. Returns true when the
// key has been used.
bool CustomMultiPhoneField::takeInternationalKey(const QString& text, bool backspace) {
    FormattedLineEdit* edit = _field->lineEdit();
    if (_international.isEmpty()) {
        // Only a "+" typed into an empty (or wholly selected) field starts a number with its code.
        if (text != QLatin1String("+") || (!edit->text().isEmpty() && edit->selectedText() != edit->text())) return false;
        _international = text;
    } else if (backspace) {
        // Deleting the "+" itself empties _international, which brings back ordinary typing with
        // the next key.
        _international.chop(1);
    } else if (text.size() == 1 && (text.at(0).isDigit() || QStringLiteral(" -()").contains(text.at(0)))) {
        _international += text;
    } else {
        return false;  // Enter, Tab, arrows: as always
    }
    const QString dial = digitsOf(Lib::getDialCodeOfTheCountry(_country));
    const QString digits = digitsOf(_international);
    // The comparison is strict: a bare "+998" stays on show until one more digit proves that a
    // national number follows.
    if (digits.size() > dial.size() && digits.startsWith(dial)) {
        // The code is complete: the digits after it go into the mask, and so do the next keys.
        _international.clear();
        setNumber(digits.mid(dial.size()));
        return true;
    }
    // Still the code, or another country's code: shown as typed, and no number until it is this
    // country's (a foreign number is never cut to fit this mask).
    edit->setValueSilently(TextEditingValue::atEnd(_international));
    // The "+" may have replaced a selected, complete number, so the owner is told that the number
    // it had no longer holds.
    if (_p.onChanged) _p.onChanged(QString());
    return true;
}

// Relies on the constructor having stored a FlagArea in _flagArea, and on _country being up to
// date already.
void CustomMultiPhoneField::refreshFlagArea() {
    static_cast<FlagArea*>(_flagArea)->setCountry(_country);
    _field->lineEdit()->setPlaceholderText(Lib::getHintStyleOfMask(_country));
}

void CustomMultiPhoneField::setHasError(bool hasError) { _field->setHasError(hasError); }

// Reports the dial code and text without spaces and round brackets: "+998" with "90 000 00 01"
// gives "+998900000001". Text that does not yet satisfy the mask is reported as an empty string,
// so the owner never receives part of a number.
void CustomMultiPhoneField::onTextChanged(const QString& text) {
    if (!_p.onChanged) return;
    const QString mask = Lib::getMask(_country);
    const QString dial = Lib::getDialCodeOfTheCountry(_country);
    auto stripped = [](QString s) {
        s.remove(QLatin1Char(' '));
        s.remove(QLatin1Char('('));
        s.remove(QLatin1Char(')'));
        return s;
    };
    if (mask.isEmpty()) {
        // No mask for this country: any typed number is the number.
        _p.onChanged(text.isEmpty() ? QString() : stripped(dial + text));
        return;
    }
    _p.onChanged(Lib::checkIfPhoneNumberValid(mask, text) ? stripped(dial + text) : QString());
}

// Does nothing while a chooser exists, so repeated taps on the flag don't stack several of them.
void CustomMultiPhoneField::openChooser() {
    if (_chooser) return;
    // The chooser is a child of the window, not of this field, as it would otherwise be clipped to
    // the field's small area.
    QWidget* top = window();
    _chooser = new ChooseRegionScreen(_country, [this](const QString& code) {
        // Deletion is deferred because this callback is called from the mouse handler of a row
        // inside the chooser.
        if (_chooser) _chooser->deleteLater();
        chooseCountry(code);
    }, top);
    _chooser->setFixedSize(500, 500);
    // Centred, 16 above the bottom edge: in a window of 1000 by 800 it lands at (250, 284). In a
    // low window the top edge stops at 0.
    _chooser->move((top->width() - 500) / 2, std::max(0, top->height() - 500 - 16));
    _chooser->show();
    _chooser->raise();
}

// Replaces the whole content of the field and ends any number being typed with "+".
void CustomMultiPhoneField::setNumber(const QString& number) {
    // A number given with the country's code ("+998 90 000 00 01") is laid in without the code.
    QString digits = digitsOf(number);
    const QString dial = digitsOf(Lib::getDialCodeOfTheCountry(_country));
    const auto maskDigits = Lib::getMask(_country).count(QLatin1Char('#'));
    // The code is removed only when the length also fits: with 9 digits in the mask, 12 digits
    // beginning with 998 lose it, while a 9-digit number that happens to begin with 998 stays
    // whole.
    if (maskDigits > 0 && digits.size() == dial.size() + maskDigits && digits.startsWith(dial)) digits = digits.mid(dial.size());
    _international.clear();
    // The formatter remembers earlier digits, so it and the line edit are both emptied before the
    // new digits go through the formatters as one edit from an empty value.
    _formatter->clear();
    const TextEditingValue empty = TextEditingValue::withCaret({}, 0);
    _field->lineEdit()->setValueSilently(empty);
    _field->lineEdit()->setValue(
        applyFormatters(_field->lineEdit()->inputFormatters(), empty, TextEditingValue::atEnd(digits)));
}

// Choosing the current country again leaves the typed text untouched.
void CustomMultiPhoneField::chooseCountry(const QString& code) {
    if (code == _country) return;
    _country = code;
    // The digits already typed are laid into the new country's mask at once.
    const QString digits = _formatter->getUnmaskedText();
    // The old formatter holds the typed digits, so it can be replaced only after they have been
    // read from it.
    _formatter = Lib::inputFormatter(code);
    _field->lineEdit()->setInputFormatters(formattersFor(code, _formatter));
    // The empty previous value makes the digits count as newly entered, so the new mask lays them
    // out from its start.
    const auto relaid = _formatter->formatEditUpdate({}, TextEditingValue::atEnd(digits));
    _field->lineEdit()->setValue(relaid);
    refreshFlagArea();
}

}  // namespace marvo
