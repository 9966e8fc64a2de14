/*
 * Stores network records as JSON lines in one folder per day, failed ones in errors files and the
 * rest in success files, and exports them as an encrypted zip. append trims old files until the
 * new line fits, picks the current file or starts one, and writes; written files are remembered in
 * _dirty until flush syncs them. maintain enforces the kept days and the size limits, and runs
 * from append when the local day changes and before an export of network logs. _current,
 * _lastNumber and _dirty mirror the disk, so deletions have to be reflected in them.
 */
#include "core/debugging/network_log_store.h"

#include <QDate>
#include <QRegularExpression>

#include <zip.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "core/services/logging/network_log_sanitizer.h"

namespace marvo {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

std::string dateText(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

qint64 lengthOf(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? 0 : static_cast<qint64>(size);
}

// fsync works on the file, not on the handle that wrote it, so a freshly opened handle also pushes
// out data written and closed earlier.
void syncFile(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("flush failed");
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0) throw std::runtime_error("flush failed");
}

void writeReplacing(const fs::path& file, const std::string& content) {
    const fs::path temp = file.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << content;
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + file.string());
    }
    // Synced before the rename, so that the name moves only to content already on disk; a reader
    // sees the old file or the new one, not a half.
    syncFile(temp);
    fs::rename(temp, file);
}

// Every entry name must stay inside the archive: relative, "/" separated, no ".." part.
void checkEntryName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        throw std::runtime_error("Unsafe archive entry");
    // Just a whole part counts: "a..b" passes, "a/../b" does not.
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part == QLatin1String("..")) throw std::runtime_error("Unsafe archive entry");
}

QString relativeName(const fs::path& file, const fs::path& base) {
    return QString::fromStdString(file.lexically_relative(base).generic_string());
}

std::vector<fs::path> regularFilesUnder(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    // symlink_status does not follow a link, so a folder that is itself a link yields nothing,
    // like a missing one.
    if (!fs::is_directory(fs::symlink_status(folder, ec))) return out;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// One open archive; discarded unless closed successfully, so a failure leaves no half archive.
class ZipWriter {
public:
    ZipWriter(const QString& path, QString password) : _password(std::move(password)) {
        int error = 0;
        _zip = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!_zip) throw std::runtime_error("cannot create archive");
    }
    ~ZipWriter() {
        if (_zip) zip_discard(_zip);
    }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void addFile(const QString& name, const fs::path& file) {
        checkEntryName(name);
        // libzip reads the file when the archive is closed, so it must still exist then.
        zip_source_t* source = zip_source_file(_zip, file.c_str(), 0, -1);
        if (!source) throw std::runtime_error("cannot read " + file.string());
        add(name, source);
    }
    void addText(const QString& name, const std::string& text) {
        checkEntryName(name);
        // libzip needs the bytes until close and releases them with free(), so they are copied
        // into malloc memory; at least one byte is asked for because malloc(0) may return null.
        void* copy = std::malloc(std::max<std::size_t>(text.size(), 1));
        if (!copy) throw std::bad_alloc();
        std::memcpy(copy, text.data(), text.size());
        zip_source_t* source = zip_source_buffer(_zip, copy, text.size(), 1);
        if (!source) {
            std::free(copy);
            throw std::runtime_error("cannot add archive entry");
        }
        add(name, source);
    }
    void close() {
        if (zip_close(_zip) != 0) throw std::runtime_error("cannot write archive");
        // zip_close has freed the handle; on failure it stays set and the destructor discards it.
        _zip = nullptr;
    }

private:
    void add(const QString& name, zip_source_t* source) {
        const zip_int64_t index = zip_file_add(_zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // After a successful add the archive owns the source, so it is freed on this path
            // alone.
            zip_source_free(source);
            throw std::runtime_error("cannot add archive entry");
        }
        const QByteArray password = _password.toUtf8();
        if (zip_file_set_encryption(_zip, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, password.constData()) != 0)
            throw std::runtime_error("cannot encrypt archive entry");
    }

    zip_t* _zip = nullptr;
    QString _password;
};

}  // namespace

NetworkLogStore::NetworkLogStore(QString root, NetworkLogLimits limits)
    : _root(std::move(root)), _rootPath(_root.toStdString()), _limits(limits) {
    // Throws on failure, which makeRoom relies on to keep counting a file it could not delete.
    deleteFile = [](const Path& file) { fs::remove(file); };
    writeRecord = [](const Path& file, const std::string& line) {
        // Opened and closed for each record, so no handle stays open on a file that trimming may
        // delete.
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << line;
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + file.string());
    };
}

QString NetworkLogStore::day(const QDateTime& instant) {
    return instant.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

std::vector<NetworkLogStore::Path> NetworkLogStore::dayFiles(const Path& dayFolder) const {
    std::vector<Path> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dayFolder, ec))
        if (entry.is_regular_file(ec) && !entry.is_symlink(ec)) out.push_back(entry.path());
    return out;
}

std::vector<NetworkLogStore::Path> NetworkLogStore::allFiles() const { return regularFilesUnder(_rootPath); }

void NetworkLogStore::forgetCurrent(const Path& file) {
    for (auto it = _current.begin(); it != _current.end();) {
        if (it->second == file) it = _current.erase(it);
        else ++it;
    }
}

// Deletes .jsonl files until the given set fits the limit and tells whether it does. With success
// files of 40 and 30, an errors file of 50 and a limit of 60, the total falls from 120 to 80 to 50
// and the errors file stays. Other files, such as .sequence, count towards the total but are not
// deleted.
bool NetworkLogStore::makeRoom(const std::vector<Path>& given, qint64 limit, bool errorsMayGo) {
    struct File {
        Path path;
        qint64 length;
        bool errors;
    };
    std::vector<File> files;
    qint64 total = 0;
    for (const Path& p : given) {
        const qint64 length = lengthOf(p);
        total += length;
        files.push_back({p, length, startsWith(p.filename().string(), "errors-")});
    }
    // Success files go before errors files, and older days and lower numbers first.
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) {
        if (a.errors != b.errors) return !a.errors;
        return a.path < b.path;
    });
    for (const File& f : files) {
        if (total <= limit) break;
        if (!endsWith(f.path.filename().string(), ".jsonl")) continue;
        if (!errorsMayGo && f.errors) continue;
        try {
            deleteFile(f.path);
        } catch (const std::exception&) {
            // Its length stays in the total, so the next file is tried instead.
            continue;
        }
        forgetCurrent(f.path);
        _dirty.erase(f.path);
        total -= f.length;
    }
    return total <= limit;
}

// Takes the highest number known from memory or .sequence and from the file names, plus one:
// .sequence at 7 with files up to 5 gives 8. Numbers of deleted files are thus not reused. Success
// and errors files share the sequence.
int NetworkLogStore::nextNumber(const std::string& dayText, const Path& dayFolder) {
    const Path sequence = dayFolder / ".sequence";
    int n = 0;
    if (auto it = _lastNumber.find(dayText); it != _lastNumber.end()) {
        n = it->second;
    } else {
        std::ifstream in(sequence);
        std::string content;
        if (in && std::getline(in, content)) {
            bool ok = false;
            const int value = QString::fromStdString(content).trimmed().toInt(&ok);
            if (ok) n = value;
        }
    }
    static const QRegularExpression numbered(QStringLiteral("-(\\d+)\\.jsonl$"));
    for (const Path& file : dayFiles(dayFolder)) {
        const auto match = numbered.match(QString::fromStdString(file.filename().string()));
        if (match.hasMatch()) n = std::max(n, match.captured(1).toInt());
    }
    ++n;
    // Saved before the file is made, so a failure in between skips a number and does not repeat
    // it.
    writeReplacing(sequence, std::to_string(n));
    _lastNumber[dayText] = n;
    return n;
}

bool NetworkLogStore::append(const Json& record, const QDateTime& now) {
    const std::string line = NetworkLogSanitizer::encode(record) + "\n";
    const auto length = static_cast<qint64>(line.size());
    // Refused before anything is deleted, since trimming other files cannot make such a line fit.
    if (length > _limits.maxLineBytes || length > _limits.maxFileBytes) return false;

    const QDate today = now.toLocalTime().date();
    if (_lastMaintenanceDay != dateText(today)) maintain(now);

    const auto dayIt = record.find("day");
    if (dayIt == record.end() || !dayIt->is_string()) return false;
    const std::string dayText = dayIt->get<std::string>();
    static const QRegularExpression datePattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!datePattern.match(QString::fromStdString(dayText)).hasMatch()) return false;
    // Texts in yyyy-MM-dd form sort like dates. With keepDays 7 on the 20th, days 14 to 20 are
    // accepted.
    if (dayText < dateText(today.addDays(-(_limits.keepDays - 1))) || dayText > dateText(today)) return false;

    const Path dayFolder = _rootPath / dayText;
    if (fs::is_symlink(dayFolder)) return false;
    fs::create_directories(dayFolder);

    // The new line and 32 more bytes are set aside: a limit of 1000 and a line of 100 leave 868
    // for the existing files.
    const qint64 dayLimit = _limits.maxDayBytes - 32 - length;
    const qint64 totalLimit = _limits.maxTotalBytes - 32 - length;
    // The first two calls spare errors files, and their results do not matter, since the next two
    // check the same limits again and may delete errors files as well.
    makeRoom(dayFiles(dayFolder), dayLimit, false);
    makeRoom(allFiles(), totalLimit, false);
    if (!makeRoom(dayFiles(dayFolder), dayLimit, true)) return false;
    if (!makeRoom(allFiles(), totalLimit, true)) return false;

    const bool failed = record.value("failed", false) == true;
    const std::string kind = failed ? "errors" : "success";
    const auto key = std::make_pair(dayText, kind);
    // Looked up after the trimming, which may have deleted this file and its entry.
    auto current = _current.find(key);
    // With a file limit of 1000, a file of 950 and a line of 60 call for a new file.
    bool needNew = current == _current.end() || !fs::exists(current->second) ||
                   lengthOf(current->second) + length > _limits.maxFileBytes;
    if (needNew) {
        if (fs::is_symlink(dayFolder / ".sequence")) return false;
        const int n = nextNumber(dayText, dayFolder);
        const std::string number = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')).toStdString();
        _current[key] = dayFolder / (kind + "-" + number + ".jsonl");
        current = _current.find(key);
    }
    const Path file = current->second;
    try {
        writeRecord(file, line);
    } catch (...) {
        // The file may now end in part of a line, so the next record starts a new one.
        _current.erase(key);
        throw;
    }
    _dirty.insert(file);
    return true;
}

void NetworkLogStore::maintain(const QDateTime& now) {
    fs::create_directories(_rootPath);
    const QDate todayDate = now.toLocalTime().date();
    const std::string today = dateText(todayDate);
    const std::string oldest = dateText(todayDate.addDays(-(_limits.keepDays - 1)));
    // Names are compared as text, so a folder whose name sorts outside the window is removed even
    // if it is no date, and so is a day later than today. Plain files directly in the root are
    // left alone.
    auto outside = [&](const std::string& name) { return name < oldest || name > today; };

    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(_rootPath)) {
        const auto status = entry.symlink_status(ec);
        const std::string name = entry.path().filename().string();
        if (ec || !outside(name)) continue;
        std::error_code removeError;
        if (fs::is_directory(status)) fs::remove_all(entry.path(), removeError);
        else if (fs::is_symlink(status)) fs::remove(entry.path(), removeError);  // the link only
    }
    for (auto it = _current.begin(); it != _current.end();)
        it = outside(it->first.first) ? _current.erase(it) : std::next(it);
    for (auto it = _lastNumber.begin(); it != _lastNumber.end();)
        it = outside(it->first) ? _lastNumber.erase(it) : std::next(it);
    for (auto it = _dirty.begin(); it != _dirty.end();) it = fs::exists(*it) ? std::next(it) : _dirty.erase(it);

    for (const Path& file : allFiles()) {
        if (!endsWith(file.filename().string(), ".jsonl") || lengthOf(file) <= _limits.maxFileBytes) continue;
        try {
            deleteFile(file);
            forgetCurrent(file);
        } catch (const std::exception&) {
        }
    }

    std::vector<Path> dayFolders;
    for (const auto& entry : fs::directory_iterator(_rootPath))
        if (fs::is_directory(entry.symlink_status(ec))) dayFolders.push_back(entry.path());
    std::sort(dayFolders.begin(), dayFolders.end());
    // Success files of all days are tried before an errors file is touched.
    for (const bool errorsMayGo : {false, true}) {
        for (const Path& folder : dayFolders) makeRoom(dayFiles(folder), _limits.maxDayBytes, errorsMayGo);
        makeRoom(allFiles(), _limits.maxTotalBytes, errorsMayGo);
    }
    // Set last, so that a run that throws is repeated on the next append.
    _lastMaintenanceDay = today;
}

void NetworkLogStore::flush() {
    for (auto it = _dirty.begin(); it != _dirty.end();) {
        // Erased only once synced: if syncFile throws, this file and the rest stay for the next
        // flush.
        if (fs::exists(*it)) syncFile(*it);
        it = _dirty.erase(it);
    }
}

void NetworkLogStore::exportArchive(const QString& archivePath, const QString& password,
                                    const std::optional<QString>& appLogFolder, const QString& appLogName,
                                    const ArchiveFiles& extraFiles, const QDateTime& now, bool includeNetworkLogs,
                                    const Json& manifest) {
    // Names are checked before anything is written, so a bad one leaves no archive behind.
    for (const auto& [name, path] : extraFiles) checkEntryName(name);
    // The added part makes a full entry name to check; an empty appLogName becomes "/x" and is
    // refused for its leading slash.
    checkEntryName(appLogName + QStringLiteral("/x"));
    if (includeNetworkLogs) {
        maintain(now);
        flush();
    }
    ZipWriter zip(archivePath, password);
    if (includeNetworkLogs) {
        Json head = Json::object();
        head["schemaVersion"] = 2;
        head["legacyUnversionedRecordsSupported"] = true;
        head["exportedAt"] = now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
        // Copied last, so a manifest key of the same name replaces one set above.
        for (const auto& [key, value] : manifest.items()) head[key] = value;
        zip.addText(QStringLiteral("network_logs/manifest.json"), NetworkLogSanitizer::encode(head));
        for (const Path& file : allFiles())
            if (endsWith(file.filename().string(), ".jsonl"))
                zip.addFile(QStringLiteral("network_logs/") + relativeName(file, _rootPath), file);
    }
    if (appLogFolder) {
        const Path base(appLogFolder->toStdString());
        for (const Path& file : regularFilesUnder(base)) zip.addFile(appLogName + "/" + relativeName(file, base), file);
    }
    for (const auto& [name, path] : extraFiles) zip.addFile(name, Path(path.toStdString()));
    // The archive is written here; an exception before this point leaves it to the destructor to
    // discard.
    zip.close();
}

}  // namespace marvo
