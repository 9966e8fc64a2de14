/*
 * Builds a text input from an optional label above a painted body that holds the line edit, the
 * icons and the suffix. The constructor sets the line edit up from the parameters, which stay in
 * `_p` so that the callbacks can be looked up when events arrive. A user's edit runs through the
 * line edit's formatters and then reaches `onChanged`, while text set in code skips both. Focus is
 * followed through an event filter, which recolours the body's frame.
 */
#include "shared/presentation/text_fields/custom_text_field.h"

#include <QFocusEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

TextFieldBody::TextFieldBody(QWidget* parent) : QWidget(parent), _fill(AppColors::color(AppColors::panelGrey)) {
    setObjectName(QStringLiteral("TextFieldBody"));
}

void TextFieldBody::setLook(QColor fill, int radius, std::optional<QColor> idleFrame) {
    _fill = fill;
    _radius = radius;
    _idleFrame = idleFrame;
    update();
}

void TextFieldBody::setFocused(bool focused) {
    _focused = focused;
    update();
}

void TextFieldBody::setError(bool error) {
    _error = error;
    update();
}

// The error colour outranks the focus colour, so a focused field in error stays red. With neither
// state and no idle frame the result is transparent, which paintEvent() takes as no frame.
QColor TextFieldBody::frameColor() const {
    if (_error) return AppColors::color(AppColors::error);
    if (_focused) return AppColors::color(AppColors::primary);
    return _idleFrame.value_or(Qt::transparent);
}

void TextFieldBody::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 3-pixel pen lies half on each side of the path, so this inset keeps the stroke inside
    // the widget: in a body 100 wide the path runs from 1.5 to 98.5 and the frame reaches 0 and
    // 100.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QPainterPath path;
    path.addRoundedRect(r, _radius, _radius);
    p.fillPath(path, _fill);
    const QColor frame = frameColor();
    if (frame.alpha() > 0) {
        p.setPen(QPen(frame, 3));
        p.drawPath(path);
    }
}

CustomTextField::CustomTextField(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)), _body(new TextFieldBody(this)), _edit(new FormattedLineEdit(_body)) {
    if (_p.label) {
        // The label is escaped before the star's own markup is added, so angle brackets or an
        // ampersand in it show as plain text.
        QString html = _p.label->toHtmlEscaped();
        if (_p.isRequired)
            html += QStringLiteral("<span style=\"color:%1; font-size:14px;\"> *</span>")
                        .arg(AppColors::color(AppColors::error).name().toUpper());
        _label = new PlainLabel(this);
        _label->setObjectName(QStringLiteral("CustomTextFieldLabel"));
        setRichText(_label, html);
    }
    layout::Column{_label, layout::Gap{_label ? Space::l : Space::none}, _body}.spacing(Space::none).attachTo(this);

    _body->setLook(_p.fillColor.value_or(AppColors::color(AppColors::panelGrey)), _p.borderRadius);
    _body->setError(_p.hasError);
    if (_p.prefixIcon) {
        _p.prefixIcon->setParent(_body);
        _p.prefixIcon->setMinimumWidth(48);
    }
    QLabel* suffix = nullptr;
    if (_p.suffixText) {
        suffix = new PlainLabel(*_p.suffixText, _body);
        suffix->setObjectName(QStringLiteral("CustomTextFieldSuffix"));
    }
    if (_p.suffixIcon) {
        _p.suffixIcon->setParent(_body);
        _p.suffixIcon->setMaximumWidth(200);
    }
    layout::Row{
        _p.prefixIcon,
        layout::Cell{_edit, 1},
        suffix,
        layout::Gap{_p.suffixIcon ? Space::s : Space::none},
        _p.suffixIcon,
    }
        .margins(QMargins(_p.prefixIcon ? 0 : _p.horizontalPadding, _p.verticalPadding, _p.horizontalPadding,
                          _p.verticalPadding))
        .spacing(Space::none)
        .attachTo(_body);

    QFont font = AppStyle::baseFont(_p.fontSize.value_or(16));
    _edit->setFont(font);
    // The height grows from 19 at font size 16, in whole pixels: size 20 gives 380 / 16 = 23.
    _edit->setFixedHeight(19 * _p.fontSize.value_or(16) / 16);
    _edit->setFrame(false);
    _edit->setAlignment(_p.textAlign | Qt::AlignVCenter);
    _edit->setInputFormatters(_p.inputFormatters);
    _edit->setReadOnly(_p.readOnly);
    if (_p.obscureText) _edit->setEchoMode(QLineEdit::Password);
    if (_p.maxLength) _edit->setMaxLength(*_p.maxLength);
    if (_p.hintText) _edit->setPlaceholderText(*_p.hintText);
    QPalette pal = _edit->palette();
    pal.setColor(QPalette::Text, _p.textColor.value_or(AppColors::color(AppColors::textGrey)));
    pal.setColor(QPalette::PlaceholderText, AppColors::color(AppColors::disabledGrey));
    _edit->setPalette(pal);
    // The stylesheet colours every widget's text: a chosen colour is a role it selects on.
    if (_p.textColor) setTextColour(_edit, _p.textColor->rgba());
    // The initial value does not pass through the formatters or `onChanged`; it becomes the old
    // value that the first edit is compared with.
    if (_p.initialValue) _edit->setValueSilently(TextEditingValue::atEnd(*_p.initialValue));
    _edit->installEventFilter(this);

    connect(_edit, &FormattedLineEdit::valueEdited, this, [this](const QString& t) {
        if (_p.onChanged) _p.onChanged(t);
    });
    connect(_edit, &QLineEdit::returnPressed, this, [this] {
        if (_p.onSubmitted) _p.onSubmitted(_edit->text());
        // Read after `onSubmitted` has run: `nextFocus` is a QPointer, so it is null here if that
        // callback destroyed the widget.
        if (_p.nextFocus) _p.nextFocus->setFocus(Qt::TabFocusReason);
    });
    // Put off to the event loop, so the focus is asked for after the code that builds the page has
    // returned. With `_edit` as context, the call is dropped if the line edit is destroyed first.
    if (_p.autofocus) QTimer::singleShot(0, _edit, [e = _edit] { e->setFocus(Qt::OtherFocusReason); });
}

void CustomTextField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A field built before its page was shown takes the focus when the page appears.
    if (_p.autofocus && !_autofocused) {
        // Set before the timer fires, so a field hidden and shown again does not take the focus a
        // second time.
        _autofocused = true;
        QTimer::singleShot(0, _edit, [e = _edit] {
            if (e->isVisible()) e->setFocus(Qt::OtherFocusReason);
        });
    }
}

QString CustomTextField::text() const { return _edit->text(); }

void CustomTextField::setText(const QString& text) { _edit->setValueSilently(TextEditingValue::atEnd(text)); }

void CustomTextField::setHasError(bool hasError) {
    _p.hasError = hasError;
    _body->setError(hasError);
}

// Consumes nothing: the base result is returned, so the line edit still handles its own focus
// events. The body changes before the host's callback runs, so the callback already sees the new
// state in `body()->focused()`.
bool CustomTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit) {
        if (event->type() == QEvent::FocusIn) {
            _body->setFocused(true);
            if (_p.onFocusGained) _p.onFocusGained();
        } else if (event->type() == QEvent::FocusOut) {
            _body->setFocused(false);
            if (_p.onFocusLost) _p.onFocusLost();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace marvo
