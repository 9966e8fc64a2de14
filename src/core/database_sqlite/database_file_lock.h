#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace marvo {

// Lets one program at a time use a database file: a lock file beside it ("<file>.lock") names
// the process that holds it. A lock left by a process that no longer runs is taken over.
class DatabaseFileLock {
public:
    explicit DatabaseFileLock(const QString& databaseFile);
    ~DatabaseFileLock();
    DatabaseFileLock(const DatabaseFileLock&) = delete;
    DatabaseFileLock& operator=(const DatabaseFileLock&) = delete;

    // True when this object holds the lock (now or already); false when another holder has it.
    // Never touches the database file itself.
    [[nodiscard]] bool tryLock();
    [[nodiscard]] bool isLocked() const;
    void unlock();
    [[nodiscard]] QString lockFilePath() const { return _lockFilePath; }

    // Takes the lock of the file for the rest of the process's life: true when this process
    // holds it (taken now or before), false when another program has it.
    [[nodiscard]] static bool holdForProcess(const QString& databaseFile);

private:
    QString _lockFilePath;
    std::unique_ptr<QLockFile> _lock;
};

}  // namespace marvo
