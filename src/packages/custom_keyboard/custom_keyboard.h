#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;

namespace custom_keyboard {

class KeyboardKey;

// The full touch keyboard (Cyrillic, Latin and numeric layouts). It keeps no text: every key is
// handed to `onKeyPressed` as a text ("\b" backspace, "\n" enter, " " space) and the screen
// decides what it does.
class CustomKeyboard : public QWidget {
    Q_OBJECT
public:
    struct Params {
        std::function<void(const QString&)> onKeyPressed;
        QString layout;  // "cyrillic", "latin" or "numeric"; anything else shows Cyrillic
        std::function<void(const QString&)> onLayoutChanged;
    };
    explicit CustomKeyboard(Params params, QWidget* parent = nullptr);

    // The parent passes a (possibly different) layout on its next build.
    void setLayout(const QString& layout);
    [[nodiscard]] QString currentLayout() const { return _currentLayout; }
    [[nodiscard]] bool shiftOn() const { return _shift; }
    [[nodiscard]] const std::optional<QString>& lastPressed() const { return _lastPressed; }
    // The key showing `label` ("й", "123", "shift", "backspace"…), for tests and the gallery.
    [[nodiscard]] KeyboardKey* key(const QString& label) const;

    void _handleKeyPress(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void refreshLook();
    void switchTo(const QString& layout);
    KeyboardKey* letterKey(const QString& letter, QWidget* row);

    Params _p;
    QString _currentLayout;
    bool _shift = false;
    std::optional<QString> _lastPressed;
    QBoxLayout* _rows = nullptr;
    QList<QPointer<KeyboardKey>> _keys;
    QPointer<KeyboardKey> _shiftKey;
};

// The 4 × 3 amount keypad: digits, "." and "delete".
class CompactNumericKeypad : public QWidget {
    Q_OBJECT
public:
    explicit CompactNumericKeypad(std::function<void(const QString&)> onKey, QWidget* parent = nullptr);
    [[nodiscard]] KeyboardKey* key(const QString& value) const;

private:
    QList<KeyboardKey*> _keys;
};

}  // namespace custom_keyboard
