/*
 * Carries keypad keys to the amount field last chosen and edits its text as if the key had been
 * typed there. Fields find their router through a property on an ancestor widget and talk to it by
 * events, which are queued and handled one at a time. Handlers change a copy of the state, and
 * emitState publishes it only if it differs. Focus is watched by one timer per field, whose
 * changes come back as events through the same queue.
 */
#include "shared/presentation/blocs/screen_keyboard_listener/screen_keyboard_listener_bloc.h"

#include <QTimer>
#include <QWidget>

#include "core/utils/extensions/parse_extensions.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {
namespace {
constexpr const char* routerProperty = "marvoScreenKeyboardListener";
}

QString ScreenKeyboardListenerState::toString() const {
    return QStringLiteral("%1(registeredFields: [%2], activeFieldId: %3, isKeyboardVisible: %4)")
        .arg(loaded ? QStringLiteral("loaded") : QStringLiteral("initial"))
        .arg(registeredFields.keys().join(QStringLiteral(", ")))
        .arg(activeFieldId.value_or(QStringLiteral("null")))
        .arg(isKeyboardVisible ? QStringLiteral("true") : QStringLiteral("false"));
}

ScreenKeyboardListenerBloc::ScreenKeyboardListenerBloc(QObject* parent) : QObject(parent) {}

ScreenKeyboardListenerBloc::~ScreenKeyboardListenerBloc() { close(); }

void ScreenKeyboardListenerBloc::provideTo(QWidget* screen) {
    // Stored as a plain QObject pointer, the type of() reads back. It does not follow the router's
    // deletion, so the router must live as long as lookups are made from this screen.
    screen->setProperty(routerProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

ScreenKeyboardListenerBloc* ScreenKeyboardListenerBloc::of(const QWidget* widget) {
    // The nearest ancestor wins, so a dialog with its own router hides that of the screen below
    // it. Parents are followed across window borders too.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(routerProperty);
        if (v.isValid()) return qobject_cast<ScreenKeyboardListenerBloc*>(v.value<QObject*>());
    }
    return nullptr;
}

void ScreenKeyboardListenerBloc::add(ScreenKeyboardListenerEvent event) {
    if (_closed) return;
    _queue.push_back(std::move(event));
    // A handler or a state listener may call add() while an event is being handled. The new event
    // then waits for the loop already running below instead of nesting inside the current handler.
    if (_handling) return;  // one at a time, in arrival order
    _handling = true;
    while (!_queue.empty() && !_closed) {
        // Moved out before the pop, so the event stays valid even if its handler adds events or
        // closes the router, which clears the queue.
        auto next = std::move(_queue.front());
        _queue.pop_front();
        std::visit([this](const auto& e) { handle(e); }, next);
    }
    _handling = false;
}

void ScreenKeyboardListenerBloc::close() {
    if (_closed) return;
    _closed = true;
    for (QTimer* t : std::as_const(_focusChecks)) delete t;
    _focusChecks.clear();
    _fields.clear();
    _queue.clear();
}

void ScreenKeyboardListenerBloc::emitState(ScreenKeyboardListenerState next) {
    // Set before the comparison, so the first event that reaches here publishes a state even if
    // nothing else changed.
    next.loaded = true;
    if (_closed || next == _state) return;
    _state = std::move(next);
    _stream.add(_state);
}

void ScreenKeyboardListenerBloc::startFocusCheck(const QString& fieldId, FormattedLineEdit* edit) {
    // Polled rather than signalled: a keypad tap changes the focus without telling the field.
    auto* timer = new QTimer(this);
    timer->setInterval(50);
    // Shared with the timer's callback as the last focus seen. A field that already has the focus
    // when it registers therefore raises no event until it loses it.
    auto noted = std::make_shared<bool>(edit && edit->hasFocus());
    QPointer<FormattedLineEdit> guarded = edit;
    connect(timer, &QTimer::timeout, this, [this, fieldId, guarded, noted] {
        if (_closed) return;
        // A deleted field reads as unfocused, so its loss of focus is still reported once.
        const bool focus = guarded && guarded->hasFocus();
        if (focus == *noted) return;
        *noted = focus;
        add(UpdateInputFieldFocusEvent{fieldId, focus});
    });
    timer->start();
    _focusChecks.insert(fieldId, timer);
}

void ScreenKeyboardListenerBloc::handle(const RegisterInputFieldEvent& e) {
    _fields.insert(e.fieldId, {e.controller, e.inputFormatters, e.isEditable});
    // Registering an id again replaces its entry; without dropping the old timer, two would report
    // on the same id. Deleting the null that take() gives for a new id does nothing.
    delete _focusChecks.take(e.fieldId);
    startFocusCheck(e.fieldId, e.controller);
    auto next = _state;
    next.registeredFields = _fields;
    emitState(next);
}

void ScreenKeyboardListenerBloc::handle(const UnregisterInputFieldEvent& e) {
    _fields.remove(e.fieldId);
    delete _focusChecks.take(e.fieldId);
    auto next = _state;
    // Removing the active field also hides the keypad; removing another one leaves both as they
    // are.
    if (_state.activeFieldId == e.fieldId) {
        next.activeFieldId.reset();
        next.isKeyboardVisible = false;
    }
    next.registeredFields = _fields;
    emitState(next);
}

void ScreenKeyboardListenerBloc::handle(const SetActiveInputFieldEvent& e) {
    // The field may have been unregistered while this event waited in the queue.
    if (!_fields.contains(e.fieldId)) return;
    auto next = _state;
    next.activeFieldId = e.fieldId;
    next.isKeyboardVisible = true;
    emitState(next);
}

void ScreenKeyboardListenerBloc::handle(const ClearActiveInputFieldEvent&) {
    auto next = _state;
    // The active field is kept: keys that still arrive go to it, as key handling looks at the
    // active id and not at visibility.
    next.isKeyboardVisible = false;
    emitState(next);
}

void ScreenKeyboardListenerBloc::handle(const ForceCloseKeyboardEvent&) { handle(ClearActiveInputFieldEvent{}); }

void ScreenKeyboardListenerBloc::handle(const ScreenKeyPressedEvent& e) {
    if (!_state.activeFieldId) return;
    const auto it = _fields.constFind(*_state.activeFieldId);
    if (it == _fields.constEnd() || !it->isEditable || !it->controller) return;
    // A copy, because the delayed call below may run after the map entry has changed or gone.
    const RegisteredInputField field = *it;
    if (field.controller->hasFocus()) {
        _handleKeyInput(field, e.value);
        return;
    }
    field.controller->setFocus(Qt::OtherFocusReason);
    // The wait lets the field finish taking the focus, including selecting its amount, before the
    // key is applied. The pointer is tested again, since the field may be deleted meanwhile.
    QTimer::singleShot(50, this, [this, field, key = e.value] {
        if (field.controller) _handleKeyInput(field, key);
    });
}

void ScreenKeyboardListenerBloc::handle(const UpdateInputFieldFocusEvent& e) {
    if (e.hasFocus) {
        if (_fields.contains(e.fieldId)) add(SetActiveInputFieldEvent{e.fieldId});
        return;
    }
    if (_state.activeFieldId != e.fieldId) return;
    // A tap on the keypad takes the focus for a moment and the key handler gives it back. Hiding
    // at once would make the keypad vanish under the cashier's finger, so the loss counts only if
    // it still holds after 200 ms.
    QTimer::singleShot(200, this, [this, id = e.fieldId] {
        // Another field may have become active or this one may have gone during the wait. The
        // contains() test also keeps the lookup below from inserting an empty entry.
        if (_closed || _state.activeFieldId != id || !_fields.contains(id)) return;
        const auto& field = _fields[id];
        if (field.controller && field.controller->hasFocus()) return;
        add(ClearActiveInputFieldEvent{});
    });
}

void ScreenKeyboardListenerBloc::_handleKeyInput(const RegisteredInputField& field, const QString& key) {
    const TextEditingValue before = field.controller->value();
    QString text = before.text;
    const int length = static_cast<int>(text.size());
    // Without a valid selection the key goes to the end of the text.
    int at = before.selectionValid() ? std::min(before.base, length) : length;
    // A selected part of the text (the whole amount a field selects as it comes to the focus)
    // goes for the key, as under a typed key: a digit replaces it, delete takes it away.
    if (before.selectionValid() && before.base != before.extent) {
        // A selection made backwards has its base after its extent, so the ordered ends are used.
        // With "1 500" fully selected, key 7 first empties the text and then gives "7".
        const int from = std::clamp(before.start(), 0, length);
        const int to = std::clamp(before.end(), 0, length);
        text.remove(from, to - from);
        at = from;
        if (key == QLatin1String("delete")) {
            _updateControllerText(field, text, at, before);
            return;
        }
    }
    if (key == QLatin1String("delete")) {
        if (text.isEmpty() || at == 0) return;
        // In "1 234" with the caret at 2, the character before it is the space, so both it and the
        // 1 go, leaving "234" with the caret at 0. Removing just the space would leave the digits
        // unchanged.
        int from = at - 1;
        // A thousands separator goes together with the digit before it.
        if (at > 1 && text[at - 1] == QLatin1Char(' ')) from = at - 2;
        text.remove(from, at - from);
        _updateControllerText(field, text, from, before);
    } else if (key == QLatin1String(".")) {
        // The decimal key types the language's separator, once in a number of either.
        if (text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(','))) return;
        // The check above sees the text without its selected part, so a separator that was
        // selected does not block a new one.
        text.insert(at, ParseExtensions::fieldDecimalSeparator());
        _updateControllerText(field, text, at + 1, before);
    } else if (key.size() == 1 && key[0] >= QLatin1Char('0') && key[0] <= QLatin1Char('9')) {
        // Only a single digit gets here. A value such as "00" matches no branch, and since the
        // edits are made on a local copy, the field stays untouched.
        text.insert(at, key);
        _updateControllerText(field, text, at + 1, before);
    }
}

void ScreenKeyboardListenerBloc::_updateControllerText(const RegisteredInputField& field, const QString& text,
                                                       int cursor, const TextEditingValue& before) {
    if (!field.inputFormatters.empty()) {
        // The formatters get the value before the key as well as the proposed one, and their
        // result is final: the number redraw below is skipped.
        field.controller->setValue(
            applyFormatters(field.inputFormatters, before, TextEditingValue::withCaret(text, cursor)));
        return;
    }
    // Drawn again as a field draws its number (this path serves whole numbers), read by the rule of
    // every number field: a comma the decimal key typed is never dropped for its digits to run on.
    const FieldNumber read = ParseExtensions::readFieldNumber(text, -ParseExtensions::maxFieldNumber);
    // Text that does not read as a number is written as it stands.
    const QString formatted = read.isNumber() ? ParseExtensions::fieldNumberText(read.value) : text;
    // The caret was counted in the text before the redraw, which may be shorter, hence the clamp.
    field.controller->setValue(
        TextEditingValue::withCaret(formatted, std::clamp(cursor, 0, static_cast<int>(formatted.size()))));
}

void ScreenKeyboardInputMixin::registerWithScreenKeyboard(FormattedLineEdit* controller, const QString& fieldId,
                                                          InputFormatters formatters, bool isEditable) {
    // The field must already sit below the screen given to provideTo; registered earlier, it finds
    // no router and stays unknown to the keypad.
    if (auto* router = ScreenKeyboardListenerBloc::of(controller))
        router->add(RegisterInputFieldEvent{fieldId, controller, std::move(formatters), isEditable});
}

void ScreenKeyboardInputMixin::setAsActiveField(const QWidget* control, const QString& fieldId) {
    // Has an effect only after the field is registered, as the router ignores unknown ids.
    if (auto* router = ScreenKeyboardListenerBloc::of(control)) router->add(SetActiveInputFieldEvent{fieldId});
}

void ScreenKeyboardInputMixin::unregisterFromScreenKeyboard(const QWidget* control, const QString& fieldId) {
    // Call it while the control is still below its screen, or the router is not found and keeps
    // the entry.
    if (auto* router = ScreenKeyboardListenerBloc::of(control)) router->add(UnregisterInputFieldEvent{fieldId});
}

}  // namespace marvo
