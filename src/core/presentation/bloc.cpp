#include "core/presentation/bloc.h"

#include "core/services/logging/log.h"

#include <stdexcept>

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

void noteEventWithoutHandler(const QString& controller, const QString& event) {
    ++eventsWithoutHandler();
    logHandlerFailure(controller, event, std::make_exception_ptr(std::logic_error("no handler registered")));
}

int& eventsWithoutHandler() {
    static int count = 0;
    return count;
}

int& eventsSentWhileRendering() {
    static int count = 0;
    return count;
}

}  // namespace marvo::detail
