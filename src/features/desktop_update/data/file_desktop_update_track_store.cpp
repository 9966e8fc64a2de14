/*
 * Keeps one boolean, the update track, in a small JSON file and reports failures as
 * DesktopUpdateError. The coroutines read and write only wrap readNow and writeNow, which do the
 * file work on the calling thread without suspending. A write fills a temporary file first and
 * then renames it, so a reader finds either the old content or the new. At program start
 * loadDesktopUpdateTrackPreference sits on top and turns a failed read into false.
 */
#include "features/desktop_update/data/file_desktop_update_track_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include <unistd.h>

#include "core/services/logging/log.h"
#include "core/utils/ordered_json.h"

namespace marvo {
namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void failStorage(const std::string& what) {
    throw DesktopUpdateError(DesktopUpdateFailure::trackStorage, std::make_exception_ptr(std::runtime_error(what)));
}

}  // namespace

bool FileDesktopUpdateTrackStore::readNow() const {
    try {
        QFile file(_file);
        if (!file.exists()) return false;
        if (!file.open(QIODevice::ReadOnly)) failStorage("Cannot read " + _file.toStdString());
        const QByteArray text = file.readAll();
        // An empty file fails here too, since parse throws on input that holds no JSON value.
        const Json json = Json::parse(text.constData(), text.constData() + text.size());
        if (!json.is_object()) throw std::invalid_argument("Invalid desktop update track preference");
        const auto found = json.find("internalUpdates");
        // A missing key, the number 1 or the string "true" is an error and does not count as
        // false; only a file that does not exist reads as false.
        if (found == json.end() || !found->is_boolean()) {
            throw std::invalid_argument("Invalid desktop update track preference: internalUpdates must be a boolean");
        }
        return found->get<bool>();
    } catch (...) {
        throw DesktopUpdateError::from(std::current_exception(), {}, DesktopUpdateFailure::trackStorage);
    }
}

void FileDesktopUpdateTrackStore::writeNow(bool internalUpdates) const {
    try {
        const QFileInfo info(_file);
        if (!QDir().mkpath(info.absolutePath())) failStorage("Cannot create " + info.absolutePath().toStdString());
        // The temporary file lies in the same folder because rename cannot move a file across file
        // systems.
        const QString temp = _file + QStringLiteral(".tmp");
        {
            QFile file(temp);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) failStorage("Cannot write " + temp.toStdString());
            const std::string text = Json{{"internalUpdates", internalUpdates}}.dump();
            // The order matters: write may only fill Qt's buffer, flush hands that to the system
            // and fsync waits for the disk. Renaming any earlier could leave an incomplete file
            // under the real name after a crash.
            if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
                !file.flush() || ::fsync(file.handle()) != 0) {
                file.close();
                QFile::remove(temp);
                failStorage("Cannot write " + temp.toStdString());
            }
        }
        // rename(2) replaces the old file in one step.
        if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(_file).constData()) != 0) {
            QFile::remove(temp);
            failStorage("Cannot replace " + _file.toStdString());
        }
    } catch (...) {
        throw DesktopUpdateError::from(std::current_exception(), {}, DesktopUpdateFailure::trackStorage);
    }
}

QCoro::Task<bool> FileDesktopUpdateTrackStore::read() { co_return readNow(); }

QCoro::Task<> FileDesktopUpdateTrackStore::write(bool internalUpdates) {
    writeNow(internalUpdates);
    co_return;
}

QCoro::Task<DesktopUpdateTrackPreference> loadDesktopUpdateTrackPreference(QString appSupportDir) {
    DesktopUpdateTrackPreference preference;
    try {
        if (appSupportDir.isEmpty()) throw std::runtime_error("No application-support folder");
        auto store = std::make_shared<FileDesktopUpdateTrackStore>(
            QDir(appSupportDir).filePath(QString::fromLatin1(FileDesktopUpdateTrackStore::fileName)));
        // Set before the read, so a damaged file still leaves a store to write to. With an empty
        // appSupportDir the throw comes first and store stays null.
        preference.store = store;
        preference.internalUpdates = store->readNow();
    } catch (...) {
        Log::e(QStringLiteral("Update track preference unavailable; using pilot policy"), std::current_exception());
        preference.internalUpdates = false;
    }
    co_return preference;
}

}  // namespace marvo
