#pragma once

#include "core/di/module.h"

namespace marvo {

// The goods receipts: their list and a document's page in the signed-in window.
[[nodiscard]] Module productImportModule();

}  // namespace marvo
