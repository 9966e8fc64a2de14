/*
 * Supplies the shop's wall time by taking the zone text from the settings store and handing it to
 * the static helpers, which do the conversion. The instance methods ask for the zone on every
 * call, so a changed setting counts from the next call on.
 */
#include "core/local_source/shop_clock.h"

#include "core/async/clock.h"
#include "core/local_source/local_storage.h"
#include "core/utils/extensions/parse_extensions.h"

namespace marvo {

ShopClock::ShopClock(std::weak_ptr<const LocalStorage> storage, const Clock* clock)
    : _storage(std::move(storage)), _clock(clock) {}

QString ShopClock::zone() const {
    // The lock keeps the store alive until its zone has been copied out; holding only a weak
    // pointer, the clock never prolongs the store's life.
    const auto live = _storage.lock();
    return live ? live->timeZone() : QString();
}

QDateTime ShopClock::now() const {
    const Clock& source = _clock ? *_clock : Clock::instance();
    return AppFunctions::shopNow(source.nowUtc(), zone());
}

QDateTime ShopClock::at(const QDateTime& instant) const { return atZone(instant, zone()); }

std::optional<QDateTime> ShopClock::read(const std::optional<QString>& text) const { return readInZone(text, zone()); }

QString ShopClock::shown(const std::optional<QString>& text, const QString& pattern) const {
    return shownInZone(text, pattern, zone());
}

QDateTime ShopClock::atZone(const QDateTime& instant, const QString& zone) {
    if (!instant.isValid()) return instant;
    return AppFunctions::shopNow(instant.toUTC(), zone);
}

std::optional<QDateTime> ShopClock::readInZone(const std::optional<QString>& text, const QString& zone) {
    // With zone "+05:00", a text for 10:00 UTC becomes 15:00, while a bare 10:00 stays 10:00.
    const auto parsed = ParseExtensions::getDateTime(text);
    if (!parsed || !parsed->isValid()) return std::nullopt;
    // A bare text is already the shop's wall time; only a moment named in UTC is moved.
    if (parsed->timeSpec() == Qt::UTC) return atZone(*parsed, zone);
    // Rebuilt from date and time alone, so any other time spec the parse gave is dropped without
    // shifting the hour.
    return QDateTime(parsed->date(), parsed->time());
}

QString ShopClock::shownInZone(const std::optional<QString>& text, const QString& pattern, const QString& zone) {
    const auto read = readInZone(text, zone);
    return read ? read->toString(pattern) : text.value_or(QString());
}

std::function<QDateTime()> shopClockOf(std::weak_ptr<const LocalStorage> storage, const Clock* clock) {
    // The function owns its ShopClock, but `clock` stays a raw pointer and must outlive it.
    return [shop = ShopClock(std::move(storage), clock)] { return shop.now(); };
}

}  // namespace marvo
