#pragma once

#include <QString>
#include <QStringList>

namespace custom_keyboard {

enum class KeyboardAction { backspace, enter, space, shift, switchLayout };

inline const QString cyrillicLayout = QStringLiteral("cyrillic");
inline const QString latinLayout = QStringLiteral("latin");
inline const QString numericLayout = QStringLiteral("numeric");

// Long-press variants of letters; each list begins with the letter itself, and a letter without
// an entry has only itself.
class KeyboardLayouts {
public:
    [[nodiscard]] static QStringList getCyrillicVariants(const QString& letter);
    [[nodiscard]] static QStringList getLatinVariants(const QString& letter);
};

}  // namespace custom_keyboard
