#pragma once

#include <QDateTime>

#include <functional>
#include <memory>

namespace marvo {

class Clock;
class LocalStorage;

// The shop's clock: now as the shop's wall clocks read it, shifted by the company's stored
// "timeZone" offset ("+05:00"), or the computer's own local time when none is stored. Sales are
// stamped on it, and so is every time a cashier is shown or handed on paper. `clock` defaults to
// the process's clock; a settings store already gone reads as no offset.
[[nodiscard]] std::function<QDateTime()> shopClockOf(std::weak_ptr<const LocalStorage> storage,
                                                     const Clock* clock = nullptr);

}  // namespace marvo
