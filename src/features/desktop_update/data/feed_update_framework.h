#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "core/network/http/request_deadlines.h"
#include "features/desktop_update/data/update_framework.h"

class QNetworkAccessManager;

namespace marvo {

// The self-update framework of the Linux build, over a release feed of our own.
//
// Installation: a root folder holding `releases/<version>/` (one folder per release, the program
// and the UpdateNix helper inside), `current`, a symbolic link to the running release's folder,
// and `packages/` for downloads. The feed is <feed>/releases.<channel>.json:
//   {"releases": [{"version", "notes", "fileName", "size", "sha256"}, ...]}
// and a package is the zip file <feed>/<fileName> of a release's folder.
//
// A download resumes a partial file with a range request (starting over when the server sends the
// whole file), and the package is used only when its size and SHA-256 equal the feed's record;
// otherwise the file is removed and the download fails. A checked package is unpacked into
// releases/<version> and recorded in packages/ready.json; UpdateNix later waits for the program
// to exit, points `current` at that folder in one rename and starts the new release.
class FeedUpdateFramework final : public UpdateFramework {
public:
    struct Options {
        // The installation's root; empty: the folder two levels above the running program when
        // that is laid out as above.
        QString installRoot;
        // The running release's version.
        QString installedVersion;
        // The program's file name inside a release folder.
        QString executableName = QStringLiteral("MARVO_2_0_Desktop");
        // The helper; empty: "UpdateNix" beside the running program.
        QString helperPath;
        // Further certificate authorities to trust besides the system's (a private feed's).
        QList<QSslCertificate> extraCaCertificates;
        // Ends the program after the helper has been started at start-up; default: quit the
        // application on a later turn of the event loop.
        std::function<void()> exitProgram;
        // The process the helper waits for; default: this one.
        std::optional<qint64> waitForPid;
        // How long reading the feed may take in all (its `page`); a test sets a shorter one.
        RequestDeadlines deadlines;
    };

    explicit FeedUpdateFramework(Options options);
    ~FeedUpdateFramework() override;

    void initialise(QUrl feed, QString channel, bool option) override;
    QCoro::Task<QString> currentVersion() override;
    QCoro::Task<std::optional<UpdateInfo>> latestUpdateInfo(bool allowDowngrade, QString targetVersion,
                                                            std::optional<QString> unset) override;
    QCoro::Task<> checkAndDownload(bool allowDowngrade, std::optional<QString> unset,
                                   std::function<void(int)> onProgress, CancellationToken cancel) override;
    QCoro::Task<> waitExitThenUpdate(bool allowDowngrade) override;
    QCoro::Task<bool> applyCompletedOnStartup(std::optional<QString> targetVersion) override;

    [[nodiscard]] const QString& installRoot() const { return _root; }
    // The version recorded in packages/ready.json, if a release is staged with its program.
    [[nodiscard]] std::optional<QString> stagedVersion() const;

    // A release entry of the feed.
    struct FeedRelease {
        QString version;
        QString notes;
        QString fileName;
        quint64 size = 0;
        QByteArray sha256;  // lower-case hex
    };

private:
    QCoro::Task<QByteArray> get(QUrl url);
    QCoro::Task<> fetchPackage(FeedRelease release, std::function<void(int)> onProgress, CancellationToken cancel);
    void stage(const FeedRelease& release, const QString& package);
    void startHelper(const QString& version);
    [[nodiscard]] QString packageFile(const char* name) const;
    // A record of packages/: none when the file is absent, an empty object when it is unreadable.
    [[nodiscard]] std::optional<nlohmann::ordered_json> readRecord(const char* name) const;
    // The record's "version"; the empty text when it has none.
    [[nodiscard]] std::optional<QString> recordedVersion(const char* name) const;
    // The helper holds its lock: it is applying (or waiting to apply) a release.
    [[nodiscard]] bool helperAtWork() const;
    // Why the staged `version` cannot be handed to the helper, or none.
    [[nodiscard]] std::optional<QString> whyNotApplicable(const QString& version) const;
    // Forgets the staged release and removes its folder (never the running one), saying why.
    void dropStaged(const QString& version, const QString& reason);

    Options _options;
    QString _root;
    QUrl _feed;
    QString _channel;
    bool _initialised = false;
    std::unique_ptr<QNetworkAccessManager> _network;
    std::optional<FeedRelease> _selected;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace marvo
