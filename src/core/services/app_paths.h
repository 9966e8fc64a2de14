#pragma once

#include <QString>

namespace marvo {

// The folders the program keeps its files in. Everything that touches the disk asks here, so a
// test can point the whole program at a temporary folder.
class AppPaths {
public:
    [[nodiscard]] static QString documentsDir();  // database, logs, network logs
    [[nodiscard]] static QString appDataDir();    // application support: crash reports, track file, keys
    [[nodiscard]] static QString tempDir();

    // Puts all three folders below `root` (documents/, app_data/, tmp/); an empty root restores
    // the system folders.
    static void overrideRoot(const QString& root);
};

}  // namespace marvo
