#pragma once

#include <QString>

#include "core/network/http/http_types.h"

namespace marvo {

// What the cashier reads when the fiscal service could not be asked, in the cashier's language:
// it could not be reached, did not answer in time, the request was cut off or its certificate was
// refused. An error answer of the service keeps the service's own message.
[[nodiscard]] QString fiscalServiceFailureMessage(const RequestFailure& failure);

// The fiscal service answered without saying whether it registered the receipt.
[[nodiscard]] QString fiscalServiceNoVerdictMessage();

}  // namespace marvo
