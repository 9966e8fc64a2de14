#include "core/database_sqlite/database_file_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marvo {

FolderWriteProblem::Kind FolderWriteProblem::kindOf(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT: return Kind::noSpace;
        case EACCES:
        case EPERM:
        case EROFS: return Kind::noAccess;
        default: return Kind::other;
    }
}

FolderNotWritableException::FolderNotWritableException(FolderWriteProblem problem)
    : std::runtime_error(("MARVO cannot write in " + problem.folder + ": " + problem.reason).toStdString()),
      _problem(std::move(problem)) {}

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

namespace {

// The locks this process holds for its life, let go with the process's statics or at its
// quick end.
struct HeldLocks {
    std::mutex mutex;
    std::map<QString, std::unique_ptr<DatabaseFileLock>> locks;
};

HeldLocks& heldLocks() {
    static HeldLocks held;
    return held;
}

}  // namespace

bool DatabaseFileLock::holdForProcess(const QString& databaseFile) {
    HeldLocks& held = heldLocks();
    const std::lock_guard guard(held.mutex);
    const QString key = QFileInfo(databaseFile).absoluteFilePath();
    auto& lock = held.locks[key];
    if (!lock) lock = std::make_unique<DatabaseFileLock>(key);
    return lock->tryLock();
}

void DatabaseFileLock::releaseHeldForProcess() {
    HeldLocks& held = heldLocks();
    const std::lock_guard guard(held.mutex);
    for (auto& [file, lock] : held.locks) lock->unlock();
}

std::optional<FolderWriteProblem> DatabaseFileLock::writeProblem(const QString& databaseFile) {
    const QString folder = QFileInfo(databaseFile).absolutePath();
    const auto problem = [&folder](int error) {
        return FolderWriteProblem{FolderWriteProblem::kindOf(error), folder, QString::fromLocal8Bit(std::strerror(error))};
    };
    if (!QDir().mkpath(folder)) {
        // mkpath gives no reason; the system's own attempt does.
        int error = ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 ? 0 : errno;
        if (error == EEXIST) error = ENOTDIR;  // something that is not a folder stands there
        if (error != 0) return problem(error);
    }
    const QByteArray probe =
        QFile::encodeName(folder + QStringLiteral("/.marvo_write_probe_") + QString::number(QCoreApplication::applicationPid()));
    const int fd = ::open(probe.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return problem(errno);
    // A full disk often lets the empty file be made and refuses its first byte.
    int error = 0;
    if (::write(fd, "x", 1) != 1 || ::fsync(fd) != 0) error = errno;
    ::close(fd);
    ::unlink(probe.constData());
    if (error != 0) return problem(error);
    return std::nullopt;
}

}  // namespace marvo
