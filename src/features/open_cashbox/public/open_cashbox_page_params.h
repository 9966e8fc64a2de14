#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace marvo::open_cashbox {

// What a host tells the shift page: the user's shop and bound cashbox, and where to report the
// shift joined there.
struct OpenCashboxPageParams {
    std::optional<QString> userShopId;
    std::optional<QString> userCashboxId;
    // A cashbox preselected in the picker; "" is no default.
    std::optional<QString> defaultCashboxId;
    std::function<void(QWidget* context, std::optional<QString> shiftId, std::optional<QString> cashboxId)> onShiftJoined;
    std::function<void(const QString&)> onDeviceNameChanged;
};

}  // namespace marvo::open_cashbox
