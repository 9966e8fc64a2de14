#pragma once

#include <QKeyEvent>

namespace marvo {

// A barcode scanner is a keyboard that types a code's characters, and the Enter after them, closer
// together than any hand.
constexpr qint64 kScannerPaceMs = 50;

// A key a scanner types as part of a code (Enter ends it): one printable character, no modifier.
inline bool scannerCodeCharacter(const QKeyEvent* key) {
    if (key->text().size() != 1 || (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) return false;
    const QChar ch = key->text().at(0);
    return ch.isPrint() && !ch.isSpace();
}

}  // namespace marvo
