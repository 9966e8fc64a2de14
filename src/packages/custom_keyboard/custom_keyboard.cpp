/*
 * Builds two touch keypads out of key widgets and turns taps into texts for the callback the
 * screen gives. In the full keyboard, rebuild() throws the rows away and creates the keys of
 * _currentLayout anew, while refreshLook() only recolours existing keys. Letters, digits and
 * long-press variants go through _handleKeyPress(), which marks the key, reports the text and, 150
 * ms later, clears the mark and a pending shift. Space, enter and backspace call the callback
 * directly and so leave shift as it is. The amount keypad shares none of this state: its grid is
 * built once.
 */
#include "packages/custom_keyboard/custom_keyboard.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "packages/custom_keyboard/keyboard_key.h"
#include "packages/custom_keyboard/keyboard_layouts.h"

namespace custom_keyboard {

using marvo::AppColors;
using marvo::AppIcons;
using marvo::Space;
namespace layout = marvo::layout;

namespace {
const QColor keyBackground() { return AppColors::color(AppColors::keyGrey); }
const QColor blue() { return AppColors::color(AppColors::primary); }
const QColor white() { return AppColors::color(AppColors::white); }
const QColor black() { return AppColors::color(AppColors::black); }
QPixmap icon(const char* file, QColor tint) { return AppIcons::asset(QString::fromLatin1(file), {22, 22}, tint); }

struct LayoutRows {
    QStringList letters[3];
    QString space, enter;
};

// Any name but Latin yields Cyrillic, so rebuild() has to deal with the numeric layout before it
// asks for rows. The letters are split at single spaces; a doubled space would produce an empty
// key.
LayoutRows rowsOf(const QString& layout) {
    if (layout == latinLayout)
        return {{QStringLiteral("q w e r t y u i o p").split(' '), QStringLiteral("a s d f g h j k l").split(' '),
                 QStringLiteral("z x c v b n m").split(' ')},
                QStringLiteral("Space"),
                QStringLiteral("Return")};
    return {{QStringLiteral("й ц у к е н г ш щ з х").split(' '), QStringLiteral("ф ы в а п р о л д ж э").split(' '),
             QStringLiteral("я ч с м и т ь б ю").split(' ')},
            QStringLiteral("Пробел"),
            QStringLiteral("Ввод")};
}
}  // namespace

CustomKeyboard::CustomKeyboard(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)) {
    // rebuild() adds its rows to _rows, so the column has to exist first.
    layout::Column{}.margins(Space::m).spacing(Space::s).into(_rows).attachTo(this);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    _currentLayout = _p.layout;
    rebuild();
}

void CustomKeyboard::setLayout(const QString& layout) {
    // Compares with the layout the parent passed last, not with the one shown. If the parent keeps
    // passing "latin" after the user has gone to "numeric", nothing happens and the user's choice
    // stays.
    if (layout == _p.layout) return;
    _p.layout = layout;
    _currentLayout = layout;
    rebuild();
}

void CustomKeyboard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;  // white, top corners rounded
    const QRectF r = rect();
    path.moveTo(r.bottomLeft());
    // Each top corner is a curve over 16 px with the corner itself as control point; what lies
    // outside the curve stays unpainted.
    path.lineTo(r.left(), r.top() + 16);
    path.quadTo(r.topLeft(), QPointF(r.left() + 16, r.top()));
    path.lineTo(r.right() - 16, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + 16));
    path.lineTo(r.bottomRight());
    path.closeSubpath();
    p.fillPath(path, white());
}

// Matches the caption as shown, so with shift on the key й is found as "Й". Icon keys have no
// caption and are found by object name.
KeyboardKey* CustomKeyboard::key(const QString& label) const {
    for (const auto& k : _keys)
        if (k && (k->text() == label || k->objectName() == label)) return k;
    return nullptr;
}

// The letter comes in and is looked up in lower case; capitals are made here, from _shift. A list
// of one variant holds just the letter itself and gives a plain key without a long press.
KeyboardKey* CustomKeyboard::letterKey(const QString& letter, QWidget* row) {
    const QString shown = _shift ? letter.toUpper() : letter;
    const QStringList variants = _currentLayout == latinLayout ? KeyboardLayouts::getLatinVariants(letter)
                                                               : KeyboardLayouts::getCyrillicVariants(letter);
    auto emit = [this](const QString& t) { _handleKeyPress(t); };
    if (variants.size() < 2) {
        return new KeyboardKey(shown, {}, keyBackground(), black(), [this, letter] {
            _handleKeyPress(_shift ? letter.toUpper() : letter);
        }, row);
    }
    QStringList shiftedVariants;
    for (const QString& v : variants) shiftedVariants << (_shift ? v.toUpper() : v);
    return new LongPressKey(shown, shiftedVariants, keyBackground(), black(), emit, row);
}

// Can run from inside a key's own tap callback, for example on shift, so the old rows go by
// deleteLater(): deleting them at once would destroy the key while its mouse handler is still
// running. takeAt() hands over ownership of the layout item, which is therefore deleted by hand.
void CustomKeyboard::rebuild() {
    while (QLayoutItem* item = _rows->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    _keys.clear();
    auto addRow = [this]() {
        auto* row = new QWidget(this);
        QBoxLayout* h = nullptr;
        layout::Row{}.spacing(Space::s).into(h).attachTo(row);
        row->setFixedHeight(48);
        _rows->addWidget(row);
        return std::pair{row, h};
    };
    auto add = [this](QBoxLayout* h, KeyboardKey* k, int share, const QString& name = {}) {
        if (!name.isEmpty()) k->setObjectName(name);
        h->addWidget(k, share);
        _keys << k;
    };
    // The blue label is also a marker: refreshLook() uses it to tell captions such as "123" from
    // letters.
    auto special = [](const QString& text, const char* iconFile, QColor tint, std::function<void()> onTap,
                          QWidget* row) {
        return new KeyboardKey(text, iconFile ? icon(iconFile, tint) : QPixmap(), keyBackground(), blue(),
                               std::move(onTap), row);
    };
    auto backspace = [this, special](QWidget* row) {
        return special({}, "backspace.svg", AppColors::color(AppColors::error), [this] { _p.onKeyPressed("\b"); }, row);
    };

    if (_currentLayout == numericLayout) {
        const QStringList digits{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
        for (int r = 0; r < 3; ++r) {
            auto [row, h] = addRow();
            for (int c = 0; c < 3; ++c) {
                // Row 1, column 2 gives index 5, the digit "6".
                const QString d = digits[r * 3 + c];
                add(h, new KeyboardKey(d, {}, keyBackground(), black(), [this, d] { _handleKeyPress(d); }, row), 1);
            }
        }
        auto [row, h] = addRow();
        add(h, special(QStringLiteral("ABC"), nullptr, blue(), [this] { switchTo(cyrillicLayout); }, row), 1);
        add(h, new KeyboardKey("0", {}, keyBackground(), black(), [this] { _handleKeyPress("0"); }, row), 1);
        add(h, backspace(row), 1, QStringLiteral("backspace"));
        return;
    }

    const LayoutRows rows = rowsOf(_currentLayout == latinLayout ? latinLayout : cyrillicLayout);
    for (int r = 0; r < 3; ++r) {
        auto [row, h] = addRow();
        if (r == 2) {
            // Captions and variants are fixed when a key is made, so a change of shift needs new
            // keys, not only new colours.
            _shiftKey = special({}, "shift.svg", blue(), [this] {
                _shift = !_shift;
                rebuild();
            }, row);
            add(h, _shiftKey, 1, QStringLiteral("shift"));
        }
        for (const QString& letter : rows.letters[r]) add(h, letterKey(letter, row), 1);
        if (r == 2) add(h, backspace(row), 1, QStringLiteral("backspace"));
    }
    auto [row, h] = addRow();
    const QString other = _currentLayout == latinLayout ? cyrillicLayout : latinLayout;
    add(h, special(QStringLiteral("123"), nullptr, blue(), [this] { switchTo(numericLayout); }, row), 1);
    add(h, special({}, "globe.svg", blue(), [this, other] { switchTo(other); }, row), 1, QStringLiteral("globe"));
    // With stretch shares of 1, 1, 3 and 2 in this row, space is meant to get about three sevenths
    // of the width.
    add(h, special(rows.space, nullptr, blue(), [this] { _p.onKeyPressed(" "); }, row), 3);
    add(h, special(rows.enter, nullptr, blue(), [this] { _p.onKeyPressed("\n"); }, row), 2);
    refreshLook();
}

void CustomKeyboard::refreshLook() {
    if (_shiftKey)
        _shiftKey->setLook(_shift ? blue() : keyBackground(), white(),
                           icon("shift.svg", _shift ? white() : blue()));
    for (const auto& k : _keys) {
        if (!k || k == _shiftKey || k->text().isEmpty()) continue;
        // A blue or white label with more than one character is a caption and keeps its colour. A
        // single character with a white label was marked by an earlier press; it goes on to the
        // line below and turns black again once _lastPressed no longer names it.
        if (k->labelColor() == blue() || k->labelColor() == white()) {
            const bool special = k->text().size() > 1;
            if (special) continue;
        }
        k->setLook(keyBackground(), _lastPressed && k->text() == *_lastPressed ? white() : QColor(black()));
    }
}

// Leaves _p.layout alone, since setLayout() compares against what the parent passed. The parent
// hears of the change after the new keys are in place.
void CustomKeyboard::switchTo(const QString& layout) {
    _currentLayout = layout;
    rebuild();
    if (_p.onLayoutChanged) _p.onLayoutChanged(layout);
}

void CustomKeyboard::_handleKeyPress(const QString& text) {
    // The mark goes by caption, so a variant such as "é", which no key shows, lights up nothing.
    _lastPressed = text;
    refreshLook();
    if (_p.onKeyPressed) _p.onKeyPressed(text);
    // The keyboard is the timer's context, so a pending shot is dropped when the keyboard is
    // destroyed. Shift lasts for one press: turning it off takes a rebuild() because the captions
    // return to lower case.
    QTimer::singleShot(150, this, [this] {
        _lastPressed.reset();
        if (_shift) {
            _shift = false;
            rebuild();
        } else {
            refreshLook();
        }
    });
}

CompactNumericKeypad::CompactNumericKeypad(std::function<void(const QString&)> onKey, QWidget* parent)
    : QWidget(parent) {
    QGridLayout* grid = nullptr;
    layout::Grid{}.spacing(Space::s).into(grid).attachTo(this);
    const QStringList keys{"1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "0", "delete"};
    for (int i = 0; i < keys.size(); ++i) {
        const QString value = keys[i];
        const bool del = value == QLatin1String("delete");
        auto* k = new KeyboardKey(del ? QString() : value,
                                  del ? icon("backspace.svg", AppColors::color(AppColors::error)) : QPixmap(),
                                  keyBackground(), black(), [onKey, value] { onKey(value); }, this);
        // The delete key shows an icon and has no text, so key() looks keys up by this name.
        k->setObjectName(value);
        k->setFixedSize(64, 64);
        // Index 11, the delete key, lands in row 3, column 2.
        grid->addWidget(k, i / 3, i % 3);
        _keys << k;
    }
}

KeyboardKey* CompactNumericKeypad::key(const QString& value) const {
    for (auto* k : _keys)
        if (k->objectName() == value) return k;
    return nullptr;
}

}  // namespace custom_keyboard
