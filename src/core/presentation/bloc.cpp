#include "core/presentation/bloc.h"

#include "core/services/logging/log.h"

namespace marvo::detail {

void logHandlerFailure(const QString& controller, const QString& event, const std::exception_ptr& error) {
    Log::e(controller + QStringLiteral(": handling ") + event + QStringLiteral(" failed"), LogError(error));
}

}  // namespace marvo::detail
