/*
 * Keeps the process-wide storage pointer and a map-backed storage whose tasks finish without
 * suspending.
 */
#include "core/presentation/hydrated_storage.h"

namespace marvo {
namespace {
// Not owned: replacing it deletes nothing.
HydratedStorage* current = nullptr;
}  // namespace

HydratedStorage* HydratedStorage::instance() { return current; }
void HydratedStorage::setInstance(HydratedStorage* storage) { current = storage; }

std::optional<nlohmann::ordered_json> InMemoryHydratedStorage::read(const QString& key) {
    auto found = _values.find(key);
    if (found == _values.end()) return std::nullopt;
    return found->second;
}

// A QCoro task starts running when called, so the map has changed before the caller awaits it and
// read() sees the value at once.
QCoro::Task<> InMemoryHydratedStorage::write(QString key, nlohmann::ordered_json value) {
    _values[key] = std::move(value);
    co_return;
}

QCoro::Task<> InMemoryHydratedStorage::remove(QString key) {
    _values.erase(key);
    co_return;
}

QCoro::Task<> InMemoryHydratedStorage::clear() {
    _values.clear();
    co_return;
}

}  // namespace marvo
