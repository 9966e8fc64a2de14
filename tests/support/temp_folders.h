#pragma once

#include <QString>
#include <QTemporaryDir>

namespace marvo::test {

// Points AppPaths at a fresh temporary root for the life of the object (one per test), and
// restores the program-wide test root afterwards.
class TempFolders {
public:
    TempFolders();
    ~TempFolders();
    TempFolders(const TempFolders&) = delete;
    TempFolders& operator=(const TempFolders&) = delete;

    [[nodiscard]] QString root() const { return _dir.path(); }
    [[nodiscard]] QString documents() const;
    [[nodiscard]] QString appData() const;

private:
    QTemporaryDir _dir;
};

}  // namespace marvo::test
