#pragma once

#include <QString>

#include <optional>

namespace marvo {

// A device's membership in a cashbox shift is the sale controller's HistoryDeviceEntity
// (features/sale/presentation/sale_controller_records.h): one type for the whole program.

// The fiscal service's answer to opening the Z-report period.
struct EposCashboxEntity {
    std::optional<QString> message;
    std::optional<qint64> leftZreportCount;
    bool operator==(const EposCashboxEntity&) const = default;
};

}  // namespace marvo
