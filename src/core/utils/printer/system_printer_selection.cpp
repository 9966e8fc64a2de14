/*
 * Picks a printer in falling order of preference. A saved URL that is no longer listed is no
 * error: the search goes on as if nothing were saved.
 */
#include "core/utils/printer/system_printer_selection.h"

#include <algorithm>

namespace marvo {

std::optional<Printer> selectSystemPrinter(const std::vector<Printer>& printers, const std::optional<QString>& savedUrl) {
    // Keeps front() below from running on an empty list.
    if (printers.empty()) return std::nullopt;
    if (savedUrl) {
        const auto saved = std::find_if(printers.begin(), printers.end(), [&](const Printer& p) { return p.url == *savedUrl; });
        if (saved != printers.end()) return *saved;
    }
    const auto fallback = std::find_if(printers.begin(), printers.end(), [](const Printer& p) { return p.isDefault; });
    return fallback != printers.end() ? *fallback : printers.front();
}

}  // namespace marvo
