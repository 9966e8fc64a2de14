/*
 * Answers straight from a hash that lives as long as the object: writing an existing key replaces
 * its value, and removing an unknown one does nothing.
 */
#include "core/services/secure_store/in_memory_secure_store.h"

namespace marvo {

QCoro::Task<std::optional<QString>> InMemorySecureStore::read(QString key) {
    const auto it = _entries.constFind(key);
    if (it == _entries.constEnd()) co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> InMemorySecureStore::write(QString key, QString value) {
    _entries.insert(key, value);
    co_return;
}

QCoro::Task<> InMemorySecureStore::remove(QString key) {
    _entries.remove(key);
    co_return;
}

}  // namespace marvo
