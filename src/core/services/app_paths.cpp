/*
 * Works out each folder afresh on every call, from one process-wide root string when that is set
 * and from QStandardPaths otherwise, and creates it before returning.
 */
#include "core/services/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace marvo {
namespace {
QString& root() {
    // Built on first use, so even a static initialiser elsewhere finds it constructed.
    static QString value;
    return value;
}
QString ensured(const QString& path) {
    // Creates missing parents too and accepts an existing folder.
    QDir().mkpath(path);
    return path;
}
}  // namespace

QString AppPaths::documentsDir() {
    if (!root().isEmpty()) return ensured(root() + QStringLiteral("/documents"));
    return ensured(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString AppPaths::appDataDir() {
    if (!root().isEmpty()) return ensured(root() + QStringLiteral("/app_data"));
    return ensured(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString AppPaths::tempDir() {
    if (!root().isEmpty()) return ensured(root() + QStringLiteral("/tmp"));
    return ensured(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
}

// Paths handed out earlier keep the old root.
void AppPaths::overrideRoot(const QString& newRoot) { root() = newRoot; }

}  // namespace marvo
