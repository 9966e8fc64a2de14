#pragma once

#include <QString>

#include <optional>

#include "core/utils/input_formatter/text_input_formatter.h"

namespace marvo {

// What the keys of a text typed in the Russian layout give in the US layout ("й" -> "q"); nothing
// when no character needed repair. Scanners are keyboards, so a code scanned under the Russian
// layout arrives in Cyrillic.
[[nodiscard]] std::optional<QString> latinFromCyrillicLayout(const QString& text);

// Repairs a field's text only when the repaired text, and not the typed one, starts with the
// expected prefix (such as the order-number prefix of the sales-history search).
class ScannerLayoutFormatter : public TextInputFormatter {
public:
    explicit ScannerLayoutFormatter(std::optional<QString> prefix) : _prefix(std::move(prefix)) {}
    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) override;

private:
    std::optional<QString> _prefix;
};

}  // namespace marvo
