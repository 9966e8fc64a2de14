#pragma once

#include <optional>

#include "core/database_sqlite/models/cheque_snapshot.h"
#include "shared/domain/cheque_entity.h"

namespace marvo {

// A stored receipt template as receipt printing reads it. The logo address is the file kept on
// this machine; items keep their stored order.
ChequeEntity dbChequeToEntity(const ChequeSnapshot& snapshot);
std::optional<ChequeLogoImageEntity> dbChequeLogoImageToEntity(const std::optional<ChequeLogoImageSnapshot>& image);

}  // namespace marvo
