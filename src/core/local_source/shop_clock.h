#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace marvo {

class Clock;
class LocalStorage;

// The shop's clock: time as the shop's wall clocks read it, by the company's stored "timeZone"
// offset ("+05:00"), or the computer's own zone when none is stored. Sales are stamped on it, and
// every time a cashier is shown or handed on paper goes through it, so that one screen never
// shows two clocks when the computer is set to another zone than the shop. `clock` defaults to
// the process's clock; a settings store already gone reads as no offset.
class ShopClock {
public:
    // Without a settings store: the computer's own zone.
    ShopClock() = default;
    explicit ShopClock(std::weak_ptr<const LocalStorage> storage, const Clock* clock = nullptr);

    // Now on the shop's wall clock (a date and time without a zone of its own).
    [[nodiscard]] QDateTime now() const;
    // The moment `instant` (of any time spec) as the shop's wall clock read it.
    [[nodiscard]] QDateTime at(const QDateTime& instant) const;
    // A stored time text as the shop's wall clock reads it: a text with a zone mark (a server's
    // UTC time) names a moment, which is moved onto the shop's clock; a bare text was written on
    // the shop's clock and stands as it is. None for an empty or unreadable text.
    [[nodiscard]] std::optional<QDateTime> read(const std::optional<QString>& text) const;
    // `read` in `pattern`; an unreadable text is shown as it stands.
    [[nodiscard]] QString shown(const std::optional<QString>& text, const QString& pattern) const;

    // The same rules for a zone text at hand ("+05:00"; empty: the computer's own zone).
    [[nodiscard]] static QDateTime atZone(const QDateTime& instant, const QString& zone);
    [[nodiscard]] static std::optional<QDateTime> readInZone(const std::optional<QString>& text, const QString& zone);
    [[nodiscard]] static QString shownInZone(const std::optional<QString>& text, const QString& pattern, const QString& zone);

    // The stored zone text as it stands now ("+05:00"; empty: the computer's own zone), for work
    // off the event loop, which reads no settings.
    [[nodiscard]] QString zone() const;

private:
    std::weak_ptr<const LocalStorage> _storage;
    const Clock* _clock = nullptr;
};

// `ShopClock::now` as a function, for the screens that take their time from one.
[[nodiscard]] std::function<QDateTime()> shopClockOf(std::weak_ptr<const LocalStorage> storage,
                                                     const Clock* clock = nullptr);

}  // namespace marvo
