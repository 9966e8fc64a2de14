#pragma once

#include <QString>

#include <memory>

#include "features/desktop_update/public/desktop_update_model.h"

namespace marvo {

// The update track the user chose, in a small JSON file of its own: {"internalUpdates":true}.
class FileDesktopUpdateTrackStore final : public DesktopUpdateTrackStore {
public:
    static constexpr const char* fileName = "desktop_update_track.json";

    explicit FileDesktopUpdateTrackStore(QString filePath) : _file(std::move(filePath)) {}

    // False when the file does not exist; a damaged file fails with kind trackStorage.
    QCoro::Task<bool> read() override;
    // Writes a temporary file beside it, flushed to disk, and renames it over the file, so a
    // failed write leaves the old file as it was.
    QCoro::Task<> write(bool internalUpdates) override;

    [[nodiscard]] const QString& file() const { return _file; }

    // The synchronous work of read and write (both throw DesktopUpdateError of kind trackStorage).
    [[nodiscard]] bool readNow() const;
    void writeNow(bool internalUpdates) const;

private:
    QString _file;
};

struct DesktopUpdateTrackPreference {
    bool internalUpdates = false;
    std::shared_ptr<DesktopUpdateTrackStore> store;
};

// The stored track in `appSupportDir`; never fails: a damaged or unreadable file is logged and
// read as the pilot track, keeping the store so that the next switch overwrites the file.
QCoro::Task<DesktopUpdateTrackPreference> loadDesktopUpdateTrackPreference(QString appSupportDir);

}  // namespace marvo
