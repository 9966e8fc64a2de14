#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/models/cheque_option_snapshot.h"

namespace marvo {

// An option block of a receipt template; its row takes the template's id from the template.
struct ChequeItemSnapshot {
    std::optional<QString> id;
    std::optional<QString> chequeOptionId;
    std::optional<QString> productCharacteristicId;
    std::optional<ChequeOptionSnapshot> chequeOption;
    std::optional<qint64> sequenceNumber;
    std::optional<bool> isActive;
    bool operator==(const ChequeItemSnapshot&) const = default;
};

}  // namespace marvo
