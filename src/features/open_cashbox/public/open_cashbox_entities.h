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

// The back office's answer to a shift opening, awaited over the websocket.
struct ShiftOpening {
    bool isSuccess = false;
    // The back office's words for a refusal that was in before the request returned; none for a
    // later refusal or none in time (the screen keeps the message it shows).
    std::optional<QString> errorMessage;
    // The answer was in before the request returned: only such an accepted opening clears the
    // closing mark itself; after a later one the join that follows clears it.
    bool answeredEarly = false;
    bool operator==(const ShiftOpening&) const = default;
};

// The back office's answer to this device's join of a shift, awaited over the websocket.
struct ShiftJoining {
    bool isSuccess = false;
    bool operator==(const ShiftJoining&) const = default;
};

}  // namespace marvo
