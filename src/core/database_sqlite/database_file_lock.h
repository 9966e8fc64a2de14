#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

class QLockFile;

namespace marvo {

// Why the program cannot write in the folder of its database.
struct FolderWriteProblem {
    enum class Kind { noSpace, noAccess, other };
    Kind kind = Kind::other;
    QString folder;
    QString reason;  // the system's words

    // What a failed write's error number says: a full disk or quota, no permission or a read-only
    // file system, or anything else.
    [[nodiscard]] static Kind kindOf(int error);
};

// The start-up cannot go on: the folder of the database cannot be written.
class FolderNotWritableException : public std::runtime_error {
public:
    explicit FolderNotWritableException(FolderWriteProblem problem);
    [[nodiscard]] const FolderWriteProblem& problem() const { return _problem; }

private:
    FolderWriteProblem _problem;
};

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
    // Lets go of every lock taken with holdForProcess, for a process that ends without its
    // statics (their destruction lets go of them otherwise).
    static void releaseHeldForProcess();
    // What keeps a file from being written beside `databaseFile` (a lock that cannot be taken is
    // not always another program): none when a file can be created and written there.
    [[nodiscard]] static std::optional<FolderWriteProblem> writeProblem(const QString& databaseFile);

private:
    QString _lockFilePath;
    std::unique_ptr<QLockFile> _lock;
};

}  // namespace marvo
