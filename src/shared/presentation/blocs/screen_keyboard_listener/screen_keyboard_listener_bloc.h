#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <variant>

#include "core/async/stream.h"
#include "core/utils/input_formatter/text_input_formatter.h"

class QTimer;
class QWidget;

namespace marvo {

class FormattedLineEdit;

// What the router keeps per field. The line edit is both the text holder and the focus owner.
struct RegisteredInputField {
    QPointer<FormattedLineEdit> controller;
    InputFormatters inputFormatters;
    bool isEditable = true;
    bool operator==(const RegisteredInputField& o) const {
        return controller == o.controller && inputFormatters == o.inputFormatters && isEditable == o.isEditable;
    }
};

struct ScreenKeyboardListenerState {
    bool loaded = false;  // false: the initial state, nothing registered yet
    QMap<QString, RegisteredInputField> registeredFields;
    std::optional<QString> activeFieldId;
    bool isKeyboardVisible = false;
    bool operator==(const ScreenKeyboardListenerState&) const = default;
    [[nodiscard]] QString toString() const;
};

struct RegisterInputFieldEvent {
    QString fieldId;
    QPointer<FormattedLineEdit> controller;
    InputFormatters inputFormatters;
    bool isEditable = true;
};
struct UnregisterInputFieldEvent {
    QString fieldId;
};
struct SetActiveInputFieldEvent {
    QString fieldId;
};
struct ClearActiveInputFieldEvent {};
struct ScreenKeyPressedEvent {
    QString value;  // "0"…"9", "." or "delete"
};
struct UpdateInputFieldFocusEvent {
    QString fieldId;
    bool hasFocus = false;
};
struct ForceCloseKeyboardEvent {};

using ScreenKeyboardListenerEvent =
    std::variant<RegisterInputFieldEvent, UnregisterInputFieldEvent, SetActiveInputFieldEvent,
                 ClearActiveInputFieldEvent, ScreenKeyPressedEvent, UpdateInputFieldFocusEvent, ForceCloseKeyboardEvent>;

// Routes the keys of an on-screen keypad to the amount field the cashier last chose, although a
// tap on the keypad would take the focus away from it. One per screen that shows a keypad.
class ScreenKeyboardListenerBloc : public QObject {
    Q_OBJECT
public:
    explicit ScreenKeyboardListenerBloc(QObject* parent = nullptr);
    ~ScreenKeyboardListenerBloc() override;

    void add(ScreenKeyboardListenerEvent event);
    void close();
    [[nodiscard]] bool isClosed() const { return _closed; }
    [[nodiscard]] const ScreenKeyboardListenerState& state() const { return _state; }
    [[nodiscard]] Stream<ScreenKeyboardListenerState> stream() const { return _stream; }

    // Makes this router findable from `screen` and every widget below it.
    void provideTo(QWidget* screen);
    [[nodiscard]] static ScreenKeyboardListenerBloc* of(const QWidget* widget);

private:
    void handle(const RegisterInputFieldEvent& e);
    void handle(const UnregisterInputFieldEvent& e);
    void handle(const SetActiveInputFieldEvent& e);
    void handle(const ClearActiveInputFieldEvent& e);
    void handle(const ScreenKeyPressedEvent& e);
    void handle(const UpdateInputFieldFocusEvent& e);
    void handle(const ForceCloseKeyboardEvent& e);
    void emitState(ScreenKeyboardListenerState next);
    void startFocusCheck(const QString& fieldId, FormattedLineEdit* edit);
    void _handleKeyInput(const RegisteredInputField& field, const QString& key);
    void _updateControllerText(const RegisteredInputField& field, const QString& text, int cursor,
                               const TextEditingValue& before);

    ScreenKeyboardListenerState _state;
    Stream<ScreenKeyboardListenerState> _stream;
    QMap<QString, RegisteredInputField> _fields;
    QMap<QString, QTimer*> _focusChecks;
    std::deque<ScreenKeyboardListenerEvent> _queue;
    bool _handling = false;
    bool _closed = false;
};

// The field side: register, become active, unregister. Each call finds the router of the
// control's screen and quietly does nothing when there is none.
class ScreenKeyboardInputMixin {
public:
    static void registerWithScreenKeyboard(FormattedLineEdit* controller, const QString& fieldId,
                                           InputFormatters formatters, bool isEditable = true);
    static void setAsActiveField(const QWidget* control, const QString& fieldId);
    static void unregisterFromScreenKeyboard(const QWidget* control, const QString& fieldId);
};

}  // namespace marvo
