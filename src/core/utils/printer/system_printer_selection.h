#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace marvo {

// A printer as the system print service lists it. `url` is what is saved and handed back to the
// service (a CUPS destination name here); `name` is shown.
struct Printer {
    QString url;
    QString name;
    bool isDefault = false;
    bool operator==(const Printer&) const = default;
};

// The printer to use: the one saved, else the system default, else the first listed; none only
// when nothing is listed.
[[nodiscard]] std::optional<Printer> selectSystemPrinter(const std::vector<Printer>& printers,
                                                         const std::optional<QString>& savedUrl);

}  // namespace marvo
