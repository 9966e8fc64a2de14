/*
 * Keeps files and folders to their owner, through the process's creation mask for new ones and
 * through chmod for those already on disk.
 */
#include "core/services/file_permissions.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace marvo::file_permissions {
namespace {

bool setMode(const QString& path, mode_t mode) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // lstat looks at the link itself, where stat would follow it and hide that it is one.
    if (::lstat(native.constData(), &info) != 0) return true;  // nothing there
    if (S_ISLNK(info.st_mode)) return true;                     // a link's target is not ours to change
    // The mask keeps the permission bits and drops the file type.
    if ((info.st_mode & 07777) == mode) return true;
    return ::chmod(native.constData(), mode) == 0;
}

}  // namespace

// The mask removes bits: a file asked for with 0666 gets 0600, a folder with 0777 gets 0700.
void restrictNewFiles() { ::umask(077); }

bool makePrivateFolder(const QString& folder) { return setMode(folder, 0700); }

bool makePrivateFile(const QString& file) { return setMode(file, 0600); }

void makePrivateTree(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return;
    // Results are ignored here and below, so one refusal does not stop the rest.
    makePrivateFolder(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink()) continue;
        if (info.isDir()) makePrivateFolder(path);
        else makePrivateFile(path);
    }
}

}  // namespace marvo::file_permissions
