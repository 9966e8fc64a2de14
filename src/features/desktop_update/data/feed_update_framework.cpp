/*
 * Finds one named release in a JSON feed, downloads and checks its package, unpacks it beside the
 * running release and hands it to a separate helper process. latestUpdateInfo picks the release
 * and keeps it in _selected, which checkAndDownload requires; initialise has to succeed before
 * either. From then on the state lives on disk: small JSON records in packages/ tell a later start
 * what is staged, what was attempted and what failed. applyCompletedOnStartup reads those records
 * and either starts the helper, leaves the staged release alone or drops it. Failures are thrown
 * as std::runtime_error, a cancelled download as CancelledException.
 */
#include "features/desktop_update/data/feed_update_framework.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <zip.h>

#include <cerrno>
#include <stdexcept>

#include <sys/file.h>
#include <unistd.h>

#include "core/network/http/bounded_answer.h"
#include "core/network/http/http_client.h"
#include "core/network/json_record.h"
#include "core/network/json_worker.h"
#include "core/services/logging/log.h"
#include "core/utils/ordered_json.h"
#include "core/utils/semantic_version.h"

namespace marvo {
namespace {

using Json = nlohmann::ordered_json;

// Committed by stage() after the release folder is in place, so its presence marks a release as
// staged. Holds {"version"}.
constexpr const char* readyFile = "ready.json";
// Written before the helper starts: the version handed to it.
constexpr const char* applyingFile = "applying.json";
// Written by the helper when it cannot apply: {"version", "exitCode", "reason"}.
constexpr const char* failedFile = "apply-failed.json";
// Locked by the helper while it works.
constexpr const char* applyLockFile = "apply.lock";

// Inside a coroutine the exception is stored in the task and thrown again at whoever awaits it;
// elsewhere it leaves the call directly.
[[noreturn]] void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

// Guards text from the feed or a record before it becomes part of a path. "2.1.0-rc.1+5" passes;
// "", ".hidden" and "a/b" fail on the pattern, and "1..2" fails on the extra test for "..", which
// the pattern alone would let through.
bool isPlainName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+-]*$"));
    return plain.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

// A zip entry's name as a path inside the target folder: relative, without "." or ".." parts.
bool isSafeEntryName(const QString& name) {
    // A backslash is refused outright rather than treated as a separator. An entry without a name
    // arrives here as an empty string and is refused too.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return false;
    // Empty parts are skipped so that a folder entry such as "lib/" passes, while "lib/../../x" is
    // stopped at its second part.
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".") || part == QLatin1String("..")) return false;
    }
    return true;
}

// Turns a feed entry into a FeedRelease or throws. Only "notes" may be missing; the other fields
// are needed later to build paths, ask for ranges and check the package. The version's own form is
// not tested here: stage() does that before using it as a folder name.
FeedUpdateFramework::FeedRelease releaseOf(const Json& entry) {
    FeedUpdateFramework::FeedRelease release;
    const auto text = [&entry](const char* key) {
        const auto found = entry.find(key);
        if (found == entry.end() || !found->is_string()) fail(QStringLiteral("The feed's release has no ") + key);
        return QString::fromStdString(found->get<std::string>());
    };
    release.version = text("version");
    release.fileName = text("fileName");
    // Lowered because fetchPackage compares it byte for byte with the output of toHex(), which is
    // lower case.
    release.sha256 = text("sha256").toLower().toLatin1();
    const auto notes = entry.find("notes");
    if (notes != entry.end() && notes->is_string()) release.notes = QString::fromStdString(notes->get<std::string>());
    const auto size = entry.find("size");
    // Negative numbers, fractions and quoted numbers are not unsigned and are refused. Zero is
    // refused because fetchPackage divides by the size to get a percentage.
    if (size == entry.end() || !size->is_number_unsigned() || size->get<quint64>() == 0) {
        fail(QStringLiteral("The feed's release ") + release.version + QStringLiteral(" has no size"));
    }
    release.size = size->get<quint64>();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    if (!hex.match(QString::fromLatin1(release.sha256)).hasMatch()) {
        fail(QStringLiteral("The feed's release ") + release.version + QStringLiteral(" has no SHA-256"));
    }
    // The name is used both in the download URL and as a file name under packages/, so it must not
    // carry a slash.
    if (!isPlainName(release.fileName)) {
        fail(QStringLiteral("The feed's release ") + release.version + QStringLiteral(" names an unsafe file"));
    }
    return release;
}

// Deletes a file, a link or a whole folder; a path that does not exist is left without complaint.
void removeTree(const QString& path) {
    QFileInfo info(path);
    // The link test comes first because isFile() and isDir() follow links: a link to a folder must
    // lose only the link, not the folder's contents.
    if (info.isSymLink() || info.isFile()) {
        QFile::remove(path);
    } else if (info.isDir()) {
        QDir(path).removeRecursively();
    }
}

// Unpacks every entry below `target` and throws at the first one it refuses. Entries already
// written stay behind then, so the caller removes the folder, as stage() does.
void extractZip(const QString& package, const QString& target) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(package).constData(), ZIP_RDONLY, &error);
    if (!archive) fail(QStringLiteral("The package cannot be opened (zip error %1)").arg(error));
    // Closes the archive on each way out, including the throws in the loop. zip_discard never
    // writes to the package.
    struct Closer {
        zip_t* archive;
        ~Closer() { zip_discard(archive); }
    } closer{archive};
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
        if (!isSafeEntryName(name)) fail(QStringLiteral("The package holds an unsafe path: ") + name);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(i), 0, &system, &attributes);
        // For entries made on Unix the upper 16 bits of the attributes hold the file mode. Others
        // get mode 0, which means no link test and no execute permission below.
        const unsigned mode = system == ZIP_OPSYS_UNIX ? (attributes >> 16) : 0;
        // A link could point out of the target folder, and a later entry written through it would
        // land there; the name test alone cannot see that. A regular file of mode 0100755 masks to
        // 0100000 and passes.
        if ((mode & 0170000) == 0120000) fail(QStringLiteral("The package holds a symbolic link: ") + name);
        const QString path = QDir(target).filePath(name);
        if (name.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(path)) fail(QStringLiteral("Cannot create ") + path);
            continue;
        }
        // Archives need not list a folder before the files in it, so the parent is created for
        // each file.
        QDir().mkpath(QFileInfo(path).absolutePath());
        zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!entry) fail(QStringLiteral("Cannot read ") + name + QStringLiteral(" from the package"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            zip_fclose(entry);
            fail(QStringLiteral("Cannot write ") + path);
        }
        char buffer[64 * 1024];
        zip_int64_t read = 0;
        while ((read = zip_fread(entry, buffer, sizeof buffer)) > 0) out.write(buffer, read);
        zip_fclose(entry);
        // zip_fread gives 0 at the end and a negative number on an error, a checksum mismatch
        // included. The entry is already closed here, so throwing leaks nothing.
        if (read < 0) fail(QStringLiteral("The package's entry ") + name + QStringLiteral(" is damaged"));
        out.close();
        // Without this the unpacked program would not be executable and stage() would refuse the
        // package. Any one execute bit in the archive grants it to owner, group and others.
        if (mode & 0111) {
            out.setPermissions(out.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
        }
    }
}

}  // namespace

FeedUpdateFramework::FeedUpdateFramework(Options options)
    : _options(std::move(options)), _network(std::make_unique<QNetworkAccessManager>()) {}

// Coroutines waiting on the network hold their own copy of this shared flag. After a wait they
// test it before touching members, since `this` may be gone by then.
FeedUpdateFramework::~FeedUpdateFramework() { *_alive = false; }

// Settles the installation root and checks its layout. The members are assigned only after every
// check has passed, so a first call that throws leaves the object uninitialised.
void FeedUpdateFramework::initialise(QUrl feed, QString channel, bool) {
    QString root = _options.installRoot;
    if (root.isEmpty()) {
        // Resolved first, so a program started through the `current` link is seen in its real
        // folder: /opt/app/current becomes /opt/app/releases/2.0.0, and two levels up is /opt/app.
        const QString programDir = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
        root = QFileInfo(programDir + QStringLiteral("/../..")).canonicalFilePath();
    }
    const QFileInfo current(QDir(root).filePath(QStringLiteral("current")));
    // canonicalFilePath() is empty for a path that does not exist, and QDir of an empty path means
    // the working directory; hence the separate test for an empty root.
    if (root.isEmpty() || !current.isSymLink() || !QFileInfo(QDir(root).filePath(QStringLiteral("releases"))).isDir()) {
        fail(QStringLiteral("This program is not an installed release: no update installation at ") + root);
    }
    // latestUpdateInfo parses this version again for its comparison and relies on it being valid.
    if (_options.installedVersion.isEmpty() || !SemanticVersion::tryParse(_options.installedVersion)) {
        fail(QStringLiteral("The installed version is not a semantic version: ") + _options.installedVersion);
    }
    _root = root;
    _feed = std::move(feed);
    _channel = std::move(channel);
    _initialised = true;
}

QCoro::Task<QString> FeedUpdateFramework::currentVersion() {
    if (!_initialised) fail(QStringLiteral("The update framework is not initialised"));
    QString version = _options.installedVersion;  // co_return moves from an lvalue: return a copy
    co_return version;
}

// Fetches a small document whole into memory, under limits on size and time. Packages do not come
// this way: fetchPackage streams them to disk.
QCoro::Task<QByteArray> FeedUpdateFramework::get(QUrl url) {
    QNetworkRequest request(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Added to the default authorities, not put in their place. The redirect policy below refuses
    // a move from https to http.
    tls.addCaCertificates(_options.extraCaCertificates);
    request.setSslConfiguration(tls);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Copied before the first wait: reading _alive through `this` afterwards would touch freed
    // memory if the framework had been destroyed.
    const std::shared_ptr<bool> alive = _alive;
    QPointer<QNetworkReply> reply = _network->get(request);
    // Read as every answer is: within the clients' limit and a page's deadline, a minute at most
    // for its first byte and between two of its pieces.
    AnswerLimits limits;
    limits.maxBytes = maxAnswerBytes;
    limits.deadline = _options.deadlines.page;
    limits.connectTimeout = std::chrono::minutes(1);
    limits.receiveTimeout = std::chrono::minutes(1);
    BoundedAnswer answer(reply.data(), limits);
    auto finished = qCoro(reply.data()).waitForFinished();
    co_await finished;
    if (!*alive || !reply) fail(QStringLiteral("The update framework went away"));
    reply->deleteLater();
    // The message parts are copied out of the reply before the next wait, during which deleteLater
    // may free it. User name and password are stripped from the URL so that they do not reach a
    // log.
    const QString what = QStringLiteral("GET ") + url.toString(QUrl::RemoveUserInfo) + QStringLiteral(" failed: ");
    const bool failed = reply->error() != QNetworkReply::NoError;
    const QString error = reply->errorString();
    auto taking = answer.takeBody();  // the reply is gone once this waited
    QByteArray body = co_await std::move(taking);
    if (!*alive) fail(QStringLiteral("The update framework went away"));
    // Size and time limits are tested before the network error, so an answer that broke one is
    // reported as such and not by the reply's general error text.
    if (answer.tooLarge()) fail(what + QStringLiteral("answer larger than %1 bytes").arg(limits.maxBytes));
    if (answer.timedOut()) fail(what + answer.timeoutText());
    if (failed) fail(what + error);
    co_return body;
}

// Looks for exactly `targetVersion` in the feed, not for the newest release. None means that it is
// not listed, equals the installed version in precedence, or is older while downgrades are not
// allowed. A feed that cannot be fetched or read throws instead.
QCoro::Task<std::optional<UpdateFramework::UpdateInfo>> FeedUpdateFramework::latestUpdateInfo(
    bool allowDowngrade, QString targetVersion, std::optional<QString>) {
    if (!_initialised) fail(QStringLiteral("The update framework is not initialised"));
    QUrl url = _feed;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    // Trailing slashes are cut first so that the join has exactly one: with channel "stable",
    // "/updates/" gives "/updates/releases.stable.json".
    url.setPath(path + QStringLiteral("/releases.") + _channel + QStringLiteral(".json"));
    auto fetch = get(url);
    QByteArray body = co_await fetch;
    // The feed is read, and the target's entry found, in the JSON worker: the feed's size is the
    // file host's to choose. Only the exact version that the policy names is ever installed.
    struct Found {
        // Keeps apart an answer that is no feed, which is an error, and a feed without the wanted
        // release, which is a normal "no update".
        bool isFeed = false;
        std::optional<Json> entry;
    };
    auto reading = JsonWorker::execute([body = std::move(body), target = Json(targetVersion.toStdString())] {
        Found out;
        // Counted before it is built, as every answer is: a feed of more values than any answer holds is refused.
        const std::optional<Json> parsed = parseJsonBodyIfJson(body);
        if (!parsed) return out;
        const Json& json = *parsed;
        if (!json.is_object() || !json.contains("releases") || !json["releases"].is_array()) return out;
        out.isFeed = true;
        for (const Json& entry : json["releases"]) {
            // The comparison is between JSON strings, so "2.1" does not match "2.1.0". Entries
            // that are no objects or lack a version are passed over, and the first match wins.
            if (!entry.is_object() || entry.value("version", Json()) != target) continue;
            out.entry = entry;
            break;
        }
        return out;
    });
    const Found found = co_await std::move(reading);
    if (!found.isFeed) fail(QStringLiteral("The update feed is not a list of releases"));
    // Cleared before the entry is judged, so the returns below that report no update leave nothing
    // for checkAndDownload to fetch.
    _selected.reset();
    if (found.entry) {
        const Json& entry = *found.entry;
        const FeedRelease release = releaseOf(entry);
        const SemanticVersion target = SemanticVersion::parse(release.version);
        const SemanticVersion installed = SemanticVersion::parse(_options.installedVersion);
        if (target.samePrecedence(installed)) co_return std::nullopt;
        // With 2.1.0 installed and 2.0.0 named by the policy, the answer is none unless
        // allowDowngrade is set; then the older release is offered like any other, with a warning
        // in the log.
        if (target < installed) {
            if (!allowDowngrade) co_return std::nullopt;
            Log::w(QStringLiteral("Desktop update: the policy allows a downgrade from ") + _options.installedVersion +
                   QStringLiteral(" to ") + release.version);
        }
        _selected = release;
        co_return UpdateInfo{Release{release.version, release.notes, release.size}, std::nullopt, {}};
    }
    co_return std::nullopt;
}

QString FeedUpdateFramework::packageFile(const char* name) const {
    return QDir(_root).filePath(QStringLiteral("packages/") + QString::fromLatin1(name));
}

// The difference between absent and unreadable matters to callers: a damaged failure record still
// counts as a failure. A file that exists but cannot be opened is treated as absent.
std::optional<Json> FeedUpdateFramework::readRecord(const char* name) const {
    if (_root.isEmpty()) return std::nullopt;
    QFile file(packageFile(name));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = file.readAll();
    // The last argument but one is the callback, the last turns exceptions off: bad JSON comes
    // back as a discarded value.
    Json json = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return Json::object();  // there, but unreadable
    return json;
}

std::optional<QString> FeedUpdateFramework::recordedVersion(const char* name) const {
    const std::optional<Json> record = readRecord(name);
    if (!record) return std::nullopt;
    const auto version = record->find("version");
    if (version == record->end() || !version->is_string()) return QString();
    return QString::fromStdString(version->get<std::string>());
}

std::optional<QString> FeedUpdateFramework::stagedVersion() const {
    // An unreadable record gives the empty text here, which isPlainName refuses, so it counts as
    // nothing staged.
    const std::optional<QString> version = recordedVersion(readyFile);
    if (!version || !isPlainName(*version)) return std::nullopt;
    // A release counts only with its program in it: the helper refuses any other.
    const QFileInfo program(QDir(_root).filePath(QStringLiteral("releases/") + *version + QLatin1Char('/') +
                                                 _options.executableName));
    if (!program.isFile() || !program.isExecutable()) return std::nullopt;
    return version;
}

// Probes the lock without waiting. The file is opened for reading only, so a missing lock file is
// not created and means no helper is at work.
bool FeedUpdateFramework::helperAtWork() const {
    if (_root.isEmpty()) return false;
    QFile lock(packageFile(applyLockFile));
    if (!lock.open(QIODevice::ReadOnly)) return false;
    // Only EWOULDBLOCK says that another holder has the lock; other errors count as not busy. A
    // lock gained by the probe is released at once so that it does not hold up a helper that
    // starts now.
    const bool busy = ::flock(lock.handle(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!busy) ::flock(lock.handle(), LOCK_UN);
    return busy;
}

// The tests run from the most telling reason to the least: a failure recorded by the helper is
// reported before the bare fact that an attempt did not finish. Call it only when helperAtWork()
// is false, because a running helper's applying.json looks the same as an abandoned one.
std::optional<QString> FeedUpdateFramework::whyNotApplicable(const QString& version) const {
    if (!isPlainName(version)) return QStringLiteral("its record names no plain version");
    if (const std::optional<Json> failure = readRecord(failedFile)) {
        // Values that are not strings are given as JSON text, so an exitCode of 3 reads "3"; a
        // missing key gives the empty text.
        const auto text = [&failure](const char* key) {
            const auto found = failure->find(key);
            return found != failure->end() ? (found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                                 : QString::fromStdString(found->dump()))
                                           : QString();
        };
        const QString failedVersion = text("version");
        // A failure that names no version is held against whatever is staged. One that names 2.0.0
        // does not stop a staged 2.1.0.
        if (failedVersion.isEmpty() || failedVersion == version) {
            return QStringLiteral("the update helper could not apply it (exit %1): %2")
                .arg(text("exitCode").isEmpty() ? QStringLiteral("unknown") : text("exitCode"),
                     text("reason").isEmpty() ? QStringLiteral("no reason recorded") : text("reason"));
        }
    }
    if (!stagedVersion()) {
        return QStringLiteral("releases/") + version + QStringLiteral(" has no program ") + _options.executableName;
    }
    if (recordedVersion(applyingFile) == version) {
        return QStringLiteral("the update helper was started for it and did not finish");
    }
    return std::nullopt;
}

void FeedUpdateFramework::dropStaged(const QString& version, const QString& reason) {
    Log::w(QStringLiteral("Desktop update: the staged release ") + version + QStringLiteral(" is dropped, ") + reason +
           QStringLiteral("; the current release ") + _options.installedVersion + QStringLiteral(" runs"));
    // The records go before the folder, so a removal cut short cannot leave a half-deleted release
    // still marked as staged.
    for (const char* record : {readyFile, applyingFile, failedFile}) QFile::remove(packageFile(record));
    // An unreadable ready.json brings an empty version here, and the folder path would then be
    // releases/ itself, with every release in it.
    if (!isPlainName(version)) return;
    const QString folder = QDir(_root).filePath(QStringLiteral("releases/") + version);
    const QString running = QFileInfo(QDir(_root).filePath(QStringLiteral("current"))).canonicalFilePath();
    // Both sides are resolved paths, because `current` is a link; comparing the paths as written
    // would never match the running release.
    if (QFileInfo(folder).canonicalFilePath() != running) removeTree(folder);
}

// Downloads and stages what latestUpdateInfo selected last; without a selection it throws. A
// release already staged is reported as done without touching the network.
QCoro::Task<> FeedUpdateFramework::checkAndDownload(bool, std::optional<QString>, std::function<void(int)> onProgress,
                                                    CancellationToken cancel) {
    if (!_selected) fail(QStringLiteral("No release was selected for download"));
    // A copy, since another latestUpdateInfo call may change _selected while the download is
    // waiting.
    const FeedRelease release = *_selected;
    if (stagedVersion() == release.version) {
        onProgress(100);
        co_return;
    }
    auto fetch = fetchPackage(release, onProgress, cancel);
    co_await fetch;
}

// Brings the .partial file up to the feed's size, checks it and passes it to stage(). A lost
// connection or a cancellation leaves the partial file for the next call to resume; a wrong or
// unusable package is removed. The parameters are taken by value because they must outlive the
// waits.
QCoro::Task<> FeedUpdateFramework::fetchPackage(FeedRelease release, std::function<void(int)> onProgress,
                                                CancellationToken cancel) {
    const QString packages = QDir(_root).filePath(QStringLiteral("packages"));
    if (!QDir().mkpath(packages)) fail(QStringLiteral("Cannot create ") + packages);
    const QString partial = QDir(packages).filePath(release.fileName + QStringLiteral(".partial"));
    QFile file(partial);
    // A file longer than the feed's size cannot be the beginning of this package. One of exactly
    // that size skips the download and goes straight to the check.
    if (file.exists() && static_cast<quint64>(file.size()) > release.size) file.remove();
    if (!file.open(QIODevice::ReadWrite)) fail(QStringLiteral("Cannot write ") + partial);
    quint64 have = static_cast<quint64>(file.size());
    file.seek(static_cast<qint64>(have));

    // Starts at -1 so that the first report goes out even at 0 percent. After that only changes
    // are passed on: of 1000 bytes, 501 to 509 are one call, and 1000 still gives 99.
    int reported = -1;
    const auto report = [&](quint64 bytes) {
        // 100 is kept back until the package is checked and staged.
        const int percent = std::min(99, static_cast<int>(bytes * 100 / release.size));
        if (percent != reported) {
            reported = percent;
            onProgress(percent);
        }
    };
    report(have);

    if (have < release.size) {
        QUrl url = _feed;
        QString path = url.path();
        while (path.endsWith(QLatin1Char('/'))) path.chop(1);
        url.setPath(path + QLatin1Char('/') + release.fileName);
        QNetworkRequest request(url);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(_options.extraCaCertificates);
        request.setSslConfiguration(tls);
        // Milliseconds: a transfer that stands still for a minute is aborted. The download as a
        // whole has no deadline, as a large package may take long.
        request.setTransferTimeout(60000);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // With 400 bytes on disk this asks for "bytes=400-". A 206 answer is appended at that
        // point; a 200 answer carries the file from its start and makes `take` empty the partial
        // file first.
        if (have > 0) request.setRawHeader("Range", "bytes=" + QByteArray::number(have) + "-");
        const std::shared_ptr<bool> alive = _alive;
        QPointer<QNetworkReply> reply = _network->get(request);
        bool started = false;
        bool refused = false;
        bool oversized = false;
        // Runs for each batch of received data and once more at the end. The status is looked at
        // on the first call, before anything is written, because it decides whether the bytes
        // continue the file or replace it.
        const auto take = [&] {
            if (!started) {
                started = true;
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (status == 200 && have > 0) {
                    // The server sends the whole file: start over.
                    file.resize(0);
                    file.seek(0);
                    have = 0;
                } else if (status != 200 && status != 206) {
                    refused = true;
                    return;
                }
            }
            const QByteArray chunk = reply->readAll();
            if (file.write(chunk) != chunk.size()) {
                refused = true;
                reply->abort();
                return;
            }
            have += static_cast<quint64>(chunk.size());
            // Stops a server that sends more than the feed announced, instead of filling the disk
            // until the transfer ends.
            if (have > release.size) {
                oversized = true;
                reply->abort();
                return;
            }
            report(have);
        };
        QObject::connect(reply.data(), &QIODevice::readyRead, reply.data(), take);
        // Aborting makes the reply finish, which wakes the wait below; the cancellation itself is
        // thrown from there. The guarded pointer covers a reply that is already deleted.
        Subscription onCancel = cancel.onCancel([reply] {
            if (reply) reply->abort();
        });
        auto finished = qCoro(reply.data()).waitForFinished();
        co_await finished;
        onCancel.cancel();
        if (!*alive || !reply) fail(QStringLiteral("The update framework went away"));
        QObject::disconnect(reply.data(), &QIODevice::readyRead, nullptr, nullptr);
        // Picks up bytes that arrived after the last signal. It also makes sure that the status is
        // examined when the answer had no body and readyRead never came.
        if (reply->error() == QNetworkReply::NoError && !refused) take();
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        file.flush();
        // A file the server cannot resume, or longer than the feed says, is started afresh.
        if ((refused && status == 416) || oversized) file.remove();
        // Tested before the reply's error, because an abort by the caller sets one too and would
        // otherwise be reported as a failed download.
        if (cancel.isCancelled()) throw CancelledException();
        if (refused || oversized || reply->error() != QNetworkReply::NoError) {
            fail(QStringLiteral("Downloading ") + release.fileName + QStringLiteral(" failed: ") +
                 (reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                           : QStringLiteral("HTTP %1").arg(status)));
        }
    }
    file.close();

    // The package is used only when it is exactly the feed's file.
    QFile check(partial);
    QCryptographicHash sha(QCryptographicHash::Sha256);
    if (!check.open(QIODevice::ReadOnly) || !sha.addData(&check)) fail(QStringLiteral("Cannot read ") + partial);
    const quint64 size = static_cast<quint64>(check.size());
    check.close();
    const QByteArray digest = sha.result().toHex();
    if (size != release.size || digest != release.sha256) {
        // Removed so that the next attempt begins at byte 0; a kept file of full size would skip
        // the download and fail here again.
        QFile::remove(partial);
        fail(QStringLiteral("The package %1 does not match the feed (size %2 of %3, SHA-256 %4)")
                 .arg(release.fileName)
                 .arg(size)
                 .arg(release.size)
                 .arg(digest == release.sha256 ? QStringLiteral("equal") : QStringLiteral("different")));
    }
    // A package that matches the feed but cannot be staged is deleted too, so a retry downloads it
    // again.
    try {
        stage(release, partial);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    QFile::remove(partial);
    onProgress(100);
}

// Unpacks into <version>.staging, moves that to its final name and only then writes the record. A
// stop at any earlier point leaves no new ready.json that vouches for an incomplete folder.
void FeedUpdateFramework::stage(const FeedRelease& release, const QString& package) {
    if (!isPlainName(release.version)) fail(QStringLiteral("Unsafe release version: ") + release.version);
    const QDir releases(QDir(_root).filePath(QStringLiteral("releases")));
    const QString staging = releases.filePath(release.version + QStringLiteral(".staging"));
    const QString target = releases.filePath(release.version);
    const QString running = QFileInfo(QDir(_root).filePath(QStringLiteral("current"))).canonicalFilePath();
    // Has to come before the target is removed further down, which would otherwise delete the
    // program that is running.
    if (QFileInfo(target).canonicalFilePath() == running) fail(QStringLiteral("The release is the running one"));
    // Leftovers of an interrupted attempt would mix with the new files.
    removeTree(staging);
    if (!QDir().mkpath(staging)) fail(QStringLiteral("Cannot create ") + staging);
    try {
        extractZip(package, staging);
        const QFileInfo program(QDir(staging).filePath(_options.executableName));
        if (!program.isFile() || !program.isExecutable()) {
            fail(QStringLiteral("The package has no program ") + _options.executableName);
        }
    } catch (...) {
        removeTree(staging);
        throw;
    }
    removeTree(target);
    if (!QDir().rename(staging, target)) fail(QStringLiteral("Cannot move the staged release to ") + target);
    // QSaveFile writes to a temporary file and renames it on commit, so a reader finds the old
    // record or the complete new one.
    QSaveFile ready(QDir(_root).filePath(QStringLiteral("packages/") + QString::fromLatin1(readyFile)));
    if (!ready.open(QIODevice::WriteOnly)) fail(QStringLiteral("Cannot record the staged release"));
    const std::string text = Json{{"version", release.version.toStdString()}}.dump();
    ready.write(text.data(), static_cast<qint64>(text.size()));
    if (!ready.commit()) fail(QStringLiteral("Cannot record the staged release"));
    // Records of an earlier attempt do not speak for this staging.
    QFile::remove(packageFile(applyingFile));
    QFile::remove(packageFile(failedFile));
}

// Starts the helper detached, so that it outlives this program, and returns without waiting for
// it. The helper is told to wait for a process to end; ending that process is the caller's part.
void FeedUpdateFramework::startHelper(const QString& version) {
    const QString helper = _options.helperPath.isEmpty()
                               ? QCoreApplication::applicationDirPath() + QStringLiteral("/UpdateNix")
                               : _options.helperPath;
    const QFileInfo info(helper);
    if (!info.isFile() || !info.isExecutable()) fail(QStringLiteral("The update helper is missing: ") + helper);
    const qint64 pid = _options.waitForPid.value_or(QCoreApplication::applicationPid());
    const QStringList arguments = {QStringLiteral("--root"),     _root,
                                   QStringLiteral("--version"),  version,
                                   QStringLiteral("--wait-pid"), QString::number(pid),
                                   QStringLiteral("--exec"),     _options.executableName};
    // Noted before the helper runs: should it end without applying, whatever the reason, the next
    // start finds this note beside the staged release and runs the current one.
    QFile::remove(packageFile(failedFile));
    QSaveFile applying(packageFile(applyingFile));
    const std::string note = Json{{"version", version.toStdString()}}.dump();
    if (!applying.open(QIODevice::WriteOnly) || applying.write(note.data(), static_cast<qint64>(note.size())) < 0 ||
        !applying.commit()) {
        fail(QStringLiteral("Cannot record the update's start in ") + packageFile(applyingFile));
    }
    if (!QProcess::startDetached(helper, arguments)) {
        // The note must not stay when nothing was started: the next start would take it for an
        // unfinished attempt and drop the staged release.
        QFile::remove(packageFile(applyingFile));
        fail(QStringLiteral("The update helper did not start"));
    }
}

// Only starts the helper for the staged release. Unlike applyCompletedOnStartup it does not end
// the program.
QCoro::Task<> FeedUpdateFramework::waitExitThenUpdate(bool) {
    const std::optional<QString> staged = stagedVersion();
    if (!staged) fail(QStringLiteral("No release is staged"));
    startHelper(*staged);
    co_return;
}

// Returns true when the helper was started and the program is about to end, false when start-up
// should go on with the current release. The order of the tests matters, as the later ones may
// delete the staged release.
QCoro::Task<bool> FeedUpdateFramework::applyCompletedOnStartup(std::optional<QString> targetVersion) {
    const std::optional<QString> recorded = recordedVersion(readyFile);
    if (!recorded) {
        // Nothing staged: notes of an attempt that went through are of no use.
        for (const char* record : {applyingFile, failedFile}) QFile::remove(packageFile(record));
        co_return false;
    }
    // Comes before whyNotApplicable: a helper still working has left applying.json in place, which
    // would be read as an unfinished attempt and cost the release it is applying.
    if (helperAtWork()) {
        Log::i(QStringLiteral("Desktop update: the update helper is still at work; the staged release stays"));
        co_return false;
    }
    // A staged release the helper cannot apply would stop the program at every start.
    if (const std::optional<QString> why = whyNotApplicable(*recorded)) {
        dropStaged(*recorded, *why);
        co_return false;
    }
    const std::optional<QString> staged = stagedVersion();
    if (!staged) co_return false;
    // Without a version that a policy allows, a staged release stays where it is.
    if (!targetVersion || *staged != *targetVersion) {
        Log::i(QStringLiteral("Desktop update: the staged release ") + *staged +
               QStringLiteral(" is not applied (the policy names ") + targetVersion.value_or(QStringLiteral("no version")) +
               QLatin1Char(')'));
        co_return false;
    }
    startHelper(*staged);
    if (_options.exitProgram) {
        _options.exitProgram();
    } else {
        // Posted rather than called directly, because quit() has no effect before the event loop
        // runs, and start-up may not have reached it yet.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
    }
    co_return true;
}

}  // namespace marvo
