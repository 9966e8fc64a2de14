#include "core/presentation/bloc.h"

#include "core/services/logging/log.h"

namespace marvo::detail {

void logHandlerFailure(const QString& controller, const QString& event, const std::exception_ptr& error) {
    Log::e(controller + QStringLiteral(": handling ") + event + QStringLiteral(" failed"), LogError(error));
}

int& renderDepth() {
    thread_local int depth = 0;
    return depth;
}

void noteEventWhileRendering(const QString& controller, const QString& event) {
    ++eventsSentWhileRendering();
    Log::e(controller + QStringLiteral(": ") + event + QStringLiteral(" was sent while a page rendered"));
}

int& eventsSentWhileRendering() {
    static int count = 0;
    return count;
}

}  // namespace marvo::detail
