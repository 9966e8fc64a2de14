/*
 * Swaps the AppPaths root for a temporary folder; the destructor switches to the home path before
 * _dir is destroyed.
 */
#include "support/temp_folders.h"

#include <QDir>

#include "core/services/app_paths.h"

namespace marvo::test {

TempFolders::TempFolders() { AppPaths::overrideRoot(_dir.path()); }

TempFolders::~TempFolders() { AppPaths::overrideRoot(QDir::homePath()); }

QString TempFolders::documents() const { return AppPaths::documentsDir(); }
QString TempFolders::appData() const { return AppPaths::appDataDir(); }

}  // namespace marvo::test
