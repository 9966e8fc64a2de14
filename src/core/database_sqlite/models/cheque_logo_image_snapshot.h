/*
 * Carries the size and placement of a receipt's logo picture; each field can be absent on its own,
 * and absent is not equal to 0.
 */
#pragma once

#include <QString>

#include <optional>

namespace marvo {

struct ChequeLogoImageSnapshot {
    std::optional<QString> id;
    std::optional<QString> fileUrl;
    std::optional<QString> fileName;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> xAxis;
    std::optional<double> yAxis;
    std::optional<double> rotation;
    std::optional<double> containerHeight;
    bool operator==(const ChequeLogoImageSnapshot&) const = default;
};

}  // namespace marvo
