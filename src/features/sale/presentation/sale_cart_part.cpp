/*
 * Logs a failure under the controller's name, then offers the same error on its error stream.
 */
#include "features/sale/presentation/sale_cart_part.h"

#include "core/services/logging/log.h"

namespace marvo {

void SaleCartPart::report(const QString& where, const std::exception_ptr& error) {
    Log::e(_name + QStringLiteral(": ") + where, LogError(error));
    _errors.add(SaleControllerError{where, error});
}

}  // namespace marvo
