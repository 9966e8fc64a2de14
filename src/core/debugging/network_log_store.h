#pragma once

#include <QDateTime>
#include <QString>

#include "core/utils/ordered_json.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace marvo {

struct NetworkLogLimits {
    qint64 maxLineBytes = 24576;
    qint64 maxFileBytes = 5LL * 1024 * 1024;
    qint64 maxDayBytes = 100LL * 1024 * 1024;
    qint64 maxTotalBytes = 700LL * 1024 * 1024;
    int keepDays = 7;  // today and the six days before
};

// An archive entry taken from a file on disk: (name inside the archive, path).
using ArchiveFiles = std::vector<std::pair<QString, QString>>;

// The network log folder: daily folders of "success-" and "errors-" JSON-lines files kept within
// their storage budgets. Synchronous; it runs on the file worker's thread (and, for an export
// without network logs, on a short-lived one). Disk failures are thrown as std::runtime_error.
class NetworkLogStore {
public:
    using Path = std::filesystem::path;
    // Exchangeable so that tests can make the disk fail.
    std::function<void(const Path&)> deleteFile;
    std::function<void(const Path&, const std::string&)> writeRecord;

    explicit NetworkLogStore(QString root, NetworkLogLimits limits = {});

    // true when stored, false when refused (too long, day out of range, no room).
    bool append(const nlohmann::ordered_json& record, const QDateTime& now);
    void maintain(const QDateTime& now);
    void flush();
    // Builds the AES-256 protected archive; throws "Unsafe archive entry" for a bad entry name.
    void exportArchive(const QString& archivePath, const QString& password, const std::optional<QString>& appLogFolder,
                       const QString& appLogName, const ArchiveFiles& extraFiles, const QDateTime& now,
                       bool includeNetworkLogs = true, const nlohmann::ordered_json& manifest = nlohmann::ordered_json::object());

    [[nodiscard]] static QString day(const QDateTime& instant);
    [[nodiscard]] const QString& root() const { return _root; }
    [[nodiscard]] const NetworkLogLimits& limits() const { return _limits; }

private:
    bool makeRoom(const std::vector<Path>& files, qint64 limit, bool errorsMayGo);
    std::vector<Path> dayFiles(const Path& dayFolder) const;
    std::vector<Path> allFiles() const;
    void forgetCurrent(const Path& file);
    int nextNumber(const std::string& day, const Path& dayFolder);

    QString _root;
    Path _rootPath;
    NetworkLogLimits _limits;
    std::map<std::pair<std::string, std::string>, Path> _current;  // (day, kind) -> file
    std::map<std::string, int> _lastNumber;                          // day -> last file number
    std::set<Path> _dirty;
    std::string _lastMaintenanceDay;
};

}  // namespace marvo
