/*
 * Keeps the process-wide clock as an unowned pointer, so a replacement must outlive its use.
 */
#include "core/async/clock.h"

namespace marvo {
namespace {
SystemClock systemClock;
Clock* current = &systemClock;
}  // namespace

Clock& Clock::instance() { return *current; }
void Clock::setInstance(Clock* clock) { current = clock ? clock : &systemClock; }

}  // namespace marvo
