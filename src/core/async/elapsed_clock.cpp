/*
 * Keeps the process-wide elapsed-time source as an unowned pointer, so an installed one must stay
 * alive until it is replaced.
 */
#include "core/async/elapsed_clock.h"

namespace marvo {
namespace {
SteadyElapsedClock steadyElapsedClock;
ElapsedClock* installedElapsedClock = &steadyElapsedClock;
}  // namespace

ElapsedClock& ElapsedClock::instance() { return *installedElapsedClock; }
void ElapsedClock::setInstance(ElapsedClock* clock) { installedElapsedClock = clock ? clock : &steadyElapsedClock; }

}  // namespace marvo
