/*
 * Keeps one port name under one settings key, reading an empty stored value as no port and
 * skipping the write when that port is already stored.
 */
#include "features/scales/data/settings_scale_port_memory.h"

#include "core/async/detached.h"
#include "core/services/key_value_store/key_value_store.h"

namespace marvo {

std::optional<QString> SettingsScalePortMemory::lastPort() const {
    auto value = _store.get(QString::fromLatin1(key));
    if (!value || value->isEmpty()) return std::nullopt;
    return value;
}

void SettingsScalePortMemory::remember(const QString& port) {
    if (lastPort() == port) return;
    // The write is not awaited, so remember returns without its outcome.
    startDetached(_store.put(QString::fromLatin1(key), port), QStringLiteral("SettingsScalePortMemory: remember"));
}

}  // namespace marvo
