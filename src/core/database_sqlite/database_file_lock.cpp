#include "core/database_sqlite/database_file_lock.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <map>
#include <mutex>

namespace marvo {

DatabaseFileLock::DatabaseFileLock(const QString& databaseFile)
    : _lockFilePath(databaseFile + QStringLiteral(".lock")), _lock(std::make_unique<QLockFile>(_lockFilePath)) {
    // Held for as long as the program runs: never stale by age, only when its process is gone.
    _lock->setStaleLockTime(0);
}

DatabaseFileLock::~DatabaseFileLock() = default;

bool DatabaseFileLock::tryLock() {
    if (_lock->isLocked()) return true;
    QDir().mkpath(QFileInfo(_lockFilePath).absolutePath());
    return _lock->tryLock(0);
}

bool DatabaseFileLock::isLocked() const {
    return _lock->isLocked();
}

void DatabaseFileLock::unlock() {
    _lock->unlock();
}

bool DatabaseFileLock::holdForProcess(const QString& databaseFile) {
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<DatabaseFileLock>> held;
    const std::lock_guard guard(mutex);
    const QString key = QFileInfo(databaseFile).absoluteFilePath();
    auto& lock = held[key];
    if (!lock) lock = std::make_unique<DatabaseFileLock>(key);
    return lock->tryLock();
}

}  // namespace marvo
