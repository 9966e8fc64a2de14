#pragma once

#include <Qt>

namespace marvo {

// Classifies keys for the quick sale's keyboard handling. A key is Qt's key code with the
// modifiers of its event: the numeric keypad's digits carry Qt::KeypadModifier and are no numbers.
class KeybaordListenerService {
public:
    // The digits 0 to 9 of the main key row.
    [[nodiscard]] static bool isNumber(int key, Qt::KeyboardModifiers modifiers = {}) {
        return key >= Qt::Key_0 && key <= Qt::Key_9 && !modifiers.testFlag(Qt::KeypadModifier);
    }
    // The letters A to Z.
    [[nodiscard]] static bool isCharacter(int key, Qt::KeyboardModifiers = {}) { return key >= Qt::Key_A && key <= Qt::Key_Z; }
    [[nodiscard]] static bool isBackSpaceOrDelete(int key, Qt::KeyboardModifiers = {}) {
        return key == Qt::Key_Backspace || key == Qt::Key_Delete;
    }
};

}  // namespace marvo
