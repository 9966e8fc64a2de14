/*
 * Tells a scanner's burst from typing by the time between key presses, as an event filter on one
 * field. The first character goes into the field at once, after its text and caret are noted;
 * those that follow at pace are held back. Enter at pace after a long enough burst restores the
 * field and reports the code, while a pause, another key or the loss of focus hands the held
 * characters over.
 */
#include "shared/presentation/text_fields/scanner_keys.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <utility>

namespace marvo {

ScannedCodeNotTyped::ScannedCodeNotTyped(QLineEdit* field, std::function<void(const QString&)> scanned)
    : QObject(field), _field(field), _scanned(std::move(scanned)), _pause(new QTimer(this)) {
    _pause->setSingleShot(true);
    _pause->setInterval(static_cast<int>(kScannerPaceMs));
    connect(_pause, &QTimer::timeout, this, [this] { giveHeldToField(); });
    _clock.start();
    field->installEventFilter(this);
}

void ScannedCodeNotTyped::giveHeldToField() {
    _pause->stop();
    // Emptied before sending, so a nested call finds nothing to give twice. sendEvent returns
    // after delivery, so `_giving` covers exactly these key events and lets them pass the filter.
    const QString held = std::exchange(_held, QString());
    if (held.isEmpty() || !_field) return;
    _giving = true;
    for (const QChar ch : held) {
        const int key = ch.toUpper().unicode();
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(_field, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(_field, &up);
    }
    _giving = false;
}

bool ScannedCodeNotTyped::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _field || _giving) return false;
    if (event->type() == QEvent::FocusOut) {
        giveHeldToField();
        _burst.clear();
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const qint64 now = _clock.elapsed();
    const bool atPace = !_burst.isEmpty() && now - _lastAt <= kScannerPaceMs;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!key->isAutoRepeat() && scannerCodeCharacter(key)) {
        if (!atPace) {
            // A hand's key, or the first of a burst: it goes in at once.
            giveHeldToField();
            _textBefore = _field->text();
            _caretBefore = _field->cursorPosition();
            _burst = key->text();
            _lastAt = now;
            return false;
        }
        _burst += key->text();
        _held += key->text();
        _lastAt = now;
        _pause->start();
        return true;
    }
    if (enter && atPace && _burst.size() >= kShortestScannedCode) {
        _pause->stop();
        _held.clear();
        const QString code = std::exchange(_burst, QString());
        // With "10" in the field, a scanned 4601 shows "104" while "601" is held; Enter brings
        // "10" back and reports "4601". setText moves the caret to the end, so the caret is set
        // after it.
        _field->setText(_textBefore);
        _field->setCursorPosition(_caretBefore);
        if (_scanned) _scanned(code);
        return true;
    }
    giveHeldToField();
    _burst.clear();
    return false;
}

}  // namespace marvo
