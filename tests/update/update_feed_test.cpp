/*
 * Runs the self-update end to end on Linux: a release feed and package served over HTTPS, a real
 * folder tree as the installation, and the helper program that swaps releases. UpdateSite supplies
 * this scene, and a test drives it in the order the code needs: initialize, check, download, then
 * restart or apply at startup. A download only stages a release; the "current" link moves later,
 * once the program has ended. The last tests join the update controller to the remote policy and
 * map the host's answers before a shutdown to failure kinds.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <zip.h>

#include <filesystem>
#include <random>

#include <sys/file.h>

#include "core/services/method_channel/method_channel.h"
#include "core/utils/ordered_json.h"
#include "features/desktop_update/data/feed_update_framework.h"
#include "core/services/remote_config/http_remote_config_client.h"
#include "features/desktop_update/data/velopack_desktop_update_repository.h"
#include "features/desktop_update/di/desktop_update_composition.h"
#include "features/desktop_update/public/desktop_update_cubit.h"
#include "support/fake_back_office.h"
#include "support/loop_gaps.h"
#include "support/run_sync.h"
#include "update/tls_front.h"
#include "update/update_test_support.h"
#include "support/source_tree.h"

namespace marvo {
namespace {

using test::LogCapture;
using test::runSync;
using test::waitUntil;

const QString feedPath = QStringLiteral("/marvo-desktop/velopack/pilot/linux");
// The feed entry, the download route and the name of the partial file all use this name and have
// to agree.
const QString packageName = QStringLiteral("marvo-2.0.0-linux-x64.zip");

// The new release's program: it notes that it started, beside the installation.
const QByteArray newProgram = "#!/bin/sh\necho \"$0\" > \"$(dirname \"$0\")/../../started.txt\"\n";

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A missing file reads as empty, so where the difference matters the tests also ask whether
    // the file exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing flushes the bytes, so a script is complete on disk before it is marked executable
    // and may be run.
    f.close();
    if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// A release package: the program (executable) and enough incompressible data for several
// progress steps.
QByteArray makePackage(const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("package.zip"));
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // Filled on the first call and kept, so later packages carry the same bytes. The fixed seed
    // also gives the same data in each run.
    static QByteArray data;
    if (data.isEmpty()) {
        std::mt19937 random(7);
        data.resize(400 * 1024);
        for (auto& byte : data) byte = static_cast<char>(random());
    }
    const auto add = [archive](const char* name, const QByteArray& bytes, unsigned mode) {
        // The last argument 0 leaves the buffer with the caller: libzip neither copies nor frees
        // it, so it has to live until zip_close.
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_OVERWRITE);
        // Stored without compression, so the package is at least as large as the 400 KiB of data
        // and arrives in several pieces.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        // Zip keeps Unix permissions in the upper 16 bits of the external attributes. For the
        // program, 0100000 (a regular file) together with 0755 gives 0100755, from which unpacking
        // can restore the executable bit.
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, (0100000u | mode) << 16);
    };
    add("MARVO_2_0_Desktop", newProgram, 0755);
    const QByteArray helper = "#!/bin/sh\n";  // libzip reads the buffers at zip_close
    add("UpdateNix", helper, 0755);
    add("data/blob.bin", data, 0644);
    zip_close(archive);
    // Read only after zip_close, which is what writes the archive to disk.
    return readAll(path);
}

// An installation of 1.0.0, a fake back office serving the feed and 2.0.0's package over HTTPS.
struct UpdateSite {
    // The front needs the port of the server, so server has to be declared before front among the
    // fields.
    UpdateSite() : front(static_cast<quint16>(QUrl(server.apiBase()).port())) {
        QDir(root.path()).mkpath(QStringLiteral("releases/1.0.0"));
        writeFile(root.filePath(QStringLiteral("releases/1.0.0/MARVO_2_0_Desktop")), "#!/bin/sh\n", true);
        // The link is relative to the root. currentTarget() returns this very text, which is why
        // the tests compare with "releases/1.0.0" and not with a full path.
        QFile::link(QStringLiteral("releases/1.0.0"), root.filePath(QStringLiteral("current")));
        package = makePackage(work.path());
        // A test may corrupt served while package stays as it was; the feed takes its size and
        // hash from package, so the two then disagree.
        served = package;
        server.publicPrefixes = {QStringLiteral("/marvo-desktop")};
        server.route("GET", feedPath + QStringLiteral("/releases.pilot-linux-x64.json"), [this](const test::SeenRequest&) {
            // Both versions point to the same package, which is enough because 0.9.0 is only ever
            // looked up and not downloaded.
            return test::FakeReply::json({{"releases", nlohmann::ordered_json::array({release("2.0.0"), release("0.9.0")})}});
        });
        server.route("GET", feedPath + QLatin1Char('/') + packageName, [this](const test::SeenRequest& request) {
            // One element for each package request, empty when the request had no Range header.
            // Requests for the feed are not recorded.
            ranges.push_back(request.header("Range"));
            const QByteArray range = request.header("Range");
            test::FakeReply reply{200, served, "application/zip", {}};
            if (honourRange && range.startsWith("bytes=")) {
                // For "bytes=1000-" the dash is at index 10, so four characters from index 6 give
                // 1000. The reply then carries the bytes from 1000 to the end and names that span
                // in Content-Range.
                const qint64 from = range.mid(6, range.indexOf('-') - 6).toLongLong();
                reply.status = 206;
                reply.body = served.mid(from);
                reply.headers = {{"Content-Range", "bytes " + QByteArray::number(from) + "-" +
                                                       QByteArray::number(served.size() - 1) + "/" +
                                                       QByteArray::number(served.size())}};
            }
            return reply;
        });
    }

    nlohmann::ordered_json release(const char* version) const {
        return {{"version", version},
                {"notes", "Faster receipts"},
                {"fileName", packageName.toStdString()},
                {"size", package.size()},
                {"sha256", QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex().toStdString()}};
    }

    // Builds a new framework on the same folders at each call. What one framework staged is known
    // to the next only through the files below the root.
    std::shared_ptr<FeedUpdateFramework> framework(std::function<void()> exitProgram = {}, qint64 waitPid = 0) {
        FeedUpdateFramework::Options options;
        options.installRoot = root.path();
        options.installedVersion = QStringLiteral("1.0.0");
        options.helperPath = helperPath;
        // The front's certificate is self-signed, so without this addition the HTTPS connection
        // would be refused.
        options.extraCaCertificates = {test::loopbackCertificate()};
        options.exitProgram = std::move(exitProgram);
        // Zero keeps the default of the options; a test that lets the helper work passes the id of
        // a process it controls.
        if (waitPid > 0) options.waitForPid = waitPid;
        return std::make_shared<FeedUpdateFramework>(options);
    }
    std::shared_ptr<VelopackDesktopUpdateRepository> repository(std::shared_ptr<FeedUpdateFramework> over = nullptr) {
        auto repo = std::make_shared<VelopackDesktopUpdateRepository>(over ? over : framework(), feedUrl());
        // initialize has run by the time the repository is returned, so callers can go straight to
        // check.
        runSync(repo->initialize(DesktopDistribution::pilot));
        return repo;
    }
    [[nodiscard]] QString feedUrl() const { return front.base() + feedPath; }
    [[nodiscard]] QString partialFile() const {
        return root.filePath(QStringLiteral("packages/") + packageName + QStringLiteral(".partial"));
    }
    [[nodiscard]] QString currentTarget() const {
        // The form with an error code returns an empty path when the link is missing, where the
        // other form would throw.
        std::error_code error;
        return QString::fromStdString(std::filesystem::read_symlink(root.filePath(QStringLiteral("current")).toStdString(), error).string());
    }

    QTemporaryDir root;
    QTemporaryDir work;
    // This server must stay above front: fields are built in the order of declaration and
    // destroyed in reverse, so the front never outlives the server behind it.
    test::FakeBackOffice server;
    test::TlsFront front;
    QByteArray package;
    QByteArray served;
    bool honourRange = true;
    std::vector<QByteArray> ranges;
    QString helperPath = marvo::test::updateHelperExecutable();
};

// Downloads `update`, collecting the percentages; the failure kind when it fails.
std::optional<DesktopUpdateFailure> download(VelopackDesktopUpdateRepository& repo, const DesktopUpdate& update,
                                             std::vector<int>& progress) {
    // Success gives an empty optional, so EXPECT_FALSE(download(...)) states that the download
    // worked. The percentages are appended, and a vector used for two downloads holds both.
    try {
        runSync(repo.download(update, [&progress](int p) { progress.push_back(p); }, {}));
        return std::nullopt;
    } catch (const DesktopUpdateError& error) {
        return error.kind();
    }
}

TEST(UpdateFeed, downloadsOverHttpsWithProgressAndStagesTheRelease) {
    UpdateSite site;
    auto framework = site.framework();
    auto repo = site.repository(framework);
    // check comes first because the repository remembers what it found and download accepts
    // nothing else.
    const auto update = runSync(repo->check(false, QStringLiteral("2.0.0")));
    ASSERT_TRUE(update);
    EXPECT_EQ(*update, (DesktopUpdate{"2.0.0", "Faster receipts", site.package.size(), std::nullopt}));

    std::vector<int> progress;
    EXPECT_FALSE(download(*repo, *update, progress));
    // Several steps are needed to show that progress comes along the way and not only at the end.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 100), 1);

    const QFileInfo program(site.root.filePath(QStringLiteral("releases/2.0.0/MARVO_2_0_Desktop")));
    EXPECT_TRUE(program.isExecutable());
    EXPECT_EQ(readAll(program.filePath()), newProgram);
    // The release is unpacked and marked as staged, and the partial file is gone, but the running
    // version is still in place.
    EXPECT_EQ(framework->stagedVersion(), QStringLiteral("2.0.0"));
    EXPECT_FALSE(QFileInfo::exists(site.partialFile()));
    EXPECT_EQ(site.currentTarget(), QStringLiteral("releases/1.0.0"));  // applied only after the exit
}

TEST(UpdateFeed, aPackageThatDiffersFromTheFeedIsRefusedAndRemoved) {
    struct Case {
        const char* name;
        std::function<QByteArray(QByteArray)> corrupt;
    };
    // The changed byte leaves the length right, so only the hash can reveal it; the other two
    // packages differ from the announced size as well. An exclusive or with a nonzero value always
    // changes the byte.
    const Case cases[] = {
        {"one byte changed", [](QByteArray b) { b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x5a); return b; }},
        {"cut short", [](QByteArray b) { return b.left(b.size() - 100); }},
        {"longer", [](QByteArray b) { return b + "tail"; }},
    };
    for (const auto& c : cases) {
        UpdateSite site;
        // Only the bytes on the wire change; the feed still describes the intact package.
        site.served = c.corrupt(site.package);
        auto framework = site.framework();
        auto repo = site.repository(framework);
        const auto update = runSync(repo->check(false, QStringLiteral("2.0.0")));
        ASSERT_TRUE(update);
        LogCapture log;
        std::vector<int> progress;
        EXPECT_EQ(download(*repo, *update, progress), DesktopUpdateFailure::nativeOperation) << c.name;
        // In the first case as many bytes arrive as announced and still no 100 is reported, so 100
        // stands for a verified package and not for the last byte.
        EXPECT_EQ(std::count(progress.begin(), progress.end(), 100), 0) << c.name;
        EXPECT_EQ(log.count(QStringLiteral("Velopack download failed")), 1) << c.name;
        // If the bad bytes stayed, the next attempt would resume from them and fail again.
        EXPECT_FALSE(QFileInfo::exists(site.partialFile())) << c.name;
        EXPECT_FALSE(framework->stagedVersion()) << c.name;
        EXPECT_FALSE(QFileInfo::exists(site.root.filePath(QStringLiteral("releases/2.0.0")))) << c.name;
    }
}

TEST(UpdateFeed, anInterruptedDownloadResumesWhereItStopped) {
    UpdateSite site;
    auto framework = site.framework();
    auto repo = site.repository(framework);
    const auto update = runSync(repo->check(false, QStringLiteral("2.0.0")));
    ASSERT_TRUE(update);
    // Set after check, so that the answer with the feed does not use up the budget. Response
    // headers count towards it too, so the part kept on disk is not exactly half; the test
    // therefore asks only that it is neither empty nor complete.
    site.front.cutAfter(site.package.size() / 2);
    std::vector<int> first;
    EXPECT_EQ(download(*repo, *update, first), DesktopUpdateFailure::nativeOperation);
    const qint64 kept = QFileInfo(site.partialFile()).size();
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, site.package.size());

    std::vector<int> second;
    EXPECT_FALSE(download(*repo, *update, second));
    ASSERT_EQ(site.ranges.size(), 2u);
    // The second request starts at the first missing byte: with 1000 bytes kept, that is
    // "bytes=1000-".
    EXPECT_EQ(site.ranges[1], "bytes=" + QByteArray::number(kept) + "-");
    // Progress goes on from the kept share and does not fall back to zero.
    EXPECT_GE(second.front(), static_cast<int>(kept * 100 / site.package.size()));
    EXPECT_EQ(second.back(), 100);
    EXPECT_EQ(framework->stagedVersion(), QStringLiteral("2.0.0"));
}

TEST(UpdateFeed, aDamagedOrUnresumablePartialFileStartsOverCleanly) {
    // A server without ranges answers the whole file: the partial file is replaced.
    {
        UpdateSite site;
        site.honourRange = false;
        auto framework = site.framework();
        auto repo = site.repository(framework);
        const auto update = runSync(repo->check(false, QStringLiteral("2.0.0")));
        // These bytes do not belong to the package. They stand for a leftover whose content is
        // wrong but whose length looks like an honest partial download.
        writeFile(site.partialFile(), QByteArray(1000, 'x'));
        std::vector<int> progress;
        EXPECT_FALSE(download(*repo, *update, progress));
        // The range was asked for, but a 200 answer carries the whole file, so appending it to the
        // leftover would damage the package.
        EXPECT_EQ(site.ranges.front(), QByteArray("bytes=1000-"));
        EXPECT_EQ(framework->stagedVersion(), QStringLiteral("2.0.0"));
    }
    // A damaged partial file resumed by range fails the check once, then downloads whole.
    {
        UpdateSite site;
        auto framework = site.framework();
        auto repo = site.repository(framework);
        const auto update = runSync(repo->check(false, QStringLiteral("2.0.0")));
        writeFile(site.partialFile(), QByteArray(1000, 'x'));
        std::vector<int> progress;
        // The server honours the range, so the 1000 wrong bytes are joined to a good rest and the
        // finished file fails its check.
        EXPECT_EQ(download(*repo, *update, progress), DesktopUpdateFailure::nativeOperation);
        EXPECT_FALSE(QFileInfo::exists(site.partialFile()));
        EXPECT_FALSE(download(*repo, *update, progress));
        // The last request had no Range header: with the damaged file removed, the download began
        // at the first byte.
        EXPECT_EQ(site.ranges.back(), QByteArray());
        EXPECT_EQ(framework->stagedVersion(), QStringLiteral("2.0.0"));
    }
}

TEST(UpdateFeed, theHelperSwapsTheInstallationAfterTheProgramExitsAndStartsTheNewRelease) {
    UpdateSite site;
    QProcess program;  // stands in for the running program
    program.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(program.waitForStarted());
    // The helper waits for this process id, so the test decides when "the program" ends.
    auto framework = site.framework({}, program.processId());
    auto repo = site.repository(framework);
    const auto update = runSync(repo->check(false, QStringLiteral("2.0.0")));
    std::vector<int> progress;
    ASSERT_FALSE(download(*repo, *update, progress));

    runSync(repo->scheduleRestart());
    // Time in which a helper that did not wait would have moved the link.
    QTest::qWait(300);
    EXPECT_EQ(site.currentTarget(), QStringLiteral("releases/1.0.0"));  // the program still runs

    program.kill();
    // Also reaps the child; until then a killed process keeps its id as a zombie.
    program.waitForFinished();
    // The new program is started as <root>/current/MARVO_2_0_Desktop. The system follows the link
    // before it applies "..", so two levels above current/ is above releases/2.0.0, which is the
    // root itself.
    const QString started = site.root.filePath(QStringLiteral("started.txt"));
    // The shell creates the file before echo fills it, so existence alone would be too early a
    // sign.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(started) && !readAll(started).isEmpty(); }, 10000));
    EXPECT_EQ(site.currentTarget(), QStringLiteral("releases/2.0.0"));
    EXPECT_TRUE(readAll(started).trimmed().endsWith("current/MARVO_2_0_Desktop"));
    EXPECT_FALSE(framework->stagedVersion());
}

TEST(UpdateFeed, aStagedReleaseIsAppliedAtStartOnlyForTheVersionAPolicyAllows) {
    UpdateSite site;
    int exits = 0;
    QProcess gone;  // the program that the helper waits for has already ended
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForStarted());
    // The id is taken while the process object still has it; after the end there is nothing left
    // for the helper to wait for.
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    auto framework = site.framework([&exits] { ++exits; }, pid);
    auto repo = site.repository(framework);
    const auto update = runSync(repo->check(false, QStringLiteral("2.0.0")));
    std::vector<int> progress;
    ASSERT_FALSE(download(*repo, *update, progress));

    // Neither a missing policy nor one for another version may apply the staged release, and the
    // release stays staged for a later start that allows it.
    EXPECT_FALSE(runSync(repo->applyCompletedAtStartup(std::nullopt)));
    EXPECT_FALSE(runSync(repo->applyCompletedAtStartup(QStringLiteral("2.1.0"))));
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(framework->stagedVersion(), QStringLiteral("2.0.0"));

    EXPECT_TRUE(runSync(repo->applyCompletedAtStartup(QStringLiteral("2.0.0"))));
    // The callback replaces the real exit, so the test lives on and can see the helper, a process
    // of its own, move the link afterwards.
    EXPECT_EQ(exits, 1);
    ASSERT_TRUE(waitUntil([&] { return site.currentTarget() == QStringLiteral("releases/2.0.0"); }, 10000));
}

// Whether the helper's lock on the installation is free (the helper has ended).
bool helperLockFree(const QString& root) {
    QFile lock(QDir(root).filePath(QStringLiteral("packages/apply.lock")));
    // Without a lock file there is nothing that could be held, so this counts as free.
    if (!lock.open(QIODevice::ReadOnly)) return true;
    // LOCK_NB makes the attempt return at once. The lock is a probe only and is released again, so
    // a later helper is not kept waiting.
    if (::flock(lock.handle(), LOCK_EX | LOCK_NB) != 0) return false;
    ::flock(lock.handle(), LOCK_UN);
    return true;
}

// A staged release the helper cannot apply is handed to it at most once: the next start runs the
// current release, drops the staged one and says why.
TEST(UpdateFeed, aStagedReleaseTheHelperCannotApplyIsDroppedAndTheCurrentReleaseRuns) {
    struct Case {
        const char* name;
        bool withProgram;                          // the staged folder holds the program
        std::function<void(UpdateSite&)> arrange;  // before the first start
        bool helperFirst;                          // the helper ran (and failed) before this start
        QByteArray helperScript;                   // empty: the real helper
        bool firstStartApplies;                    // the first start hands the release over
        const char* why;
    };
    // The four ways to fail: the start itself sees that the program is missing; a helper that ran
    // earlier left its reason; a non-empty folder at current.new blocks the switch; and a script
    // that ends with 3 leaves no reason. The script finds the root in "$2" because the helper is
    // called with --root first.
    const Case cases[] = {
        {"no program in the staged folder", false, {}, false, {}, false, "releases/2.0.0 has no program MARVO_2_0_Desktop"},
        {"the helper found no program", false, {}, true, {}, false,
         "the update helper could not apply it (exit 65): no staged release with the program MARVO_2_0_Desktop"},
        {"the helper cannot switch the installation",
         true, [](UpdateSite& s) { QDir(s.root.path()).mkpath(QStringLiteral("current.new/in-the-way")); }, false, {}, true,
         "the update helper could not apply it (exit 74): cannot create "},
        {"the helper ends without a word", true, {}, false,
         "#!/bin/sh\ntouch \"$2/packages/helper-ran\"\nexit 3\n", true,
         "the update helper was started for it and did not finish"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateSite site;
        const QString release = site.root.filePath(QStringLiteral("releases/2.0.0"));
        writeFile(release + QStringLiteral("/data/blob.bin"), "data");
        if (c.withProgram) writeFile(release + QStringLiteral("/MARVO_2_0_Desktop"), newProgram, true);
        const QString ready = site.root.filePath(QStringLiteral("packages/ready.json"));
        // This file marks 2.0.0 as staged. The test writes it and the folder by hand, since a real
        // download would always bring the program along.
        writeFile(ready, R"({"version":"2.0.0"})");
        if (c.arrange) c.arrange(site);
        QString helper = marvo::test::updateHelperExecutable();
        if (!c.helperScript.isEmpty()) {
            helper = site.work.filePath(QStringLiteral("UpdateNix"));
            writeFile(helper, c.helperScript, true);
        }
        QProcess gone;  // the program that the helper waits for has already ended
        gone.start(QStringLiteral("true"));
        ASSERT_TRUE(gone.waitForStarted());
        const qint64 pid = gone.processId();
        ASSERT_TRUE(gone.waitForFinished());
        if (c.helperFirst) {
            // execute waits for the helper to end and returns its exit code. The expected 65 is
            // also the number quoted in the reason for this case.
            EXPECT_EQ(QProcess::execute(helper, {"--root", site.root.path(), "--version", "2.0.0", "--wait-pid",
                                                 QString::number(pid)}),
                      65);
        }
        int exits = 0;
        // Imitates one start of the program with a new framework and repository, so whatever is
        // known about an earlier attempt has to come from disk.
        const auto start = [&] {
            auto framework = site.framework([&exits] { ++exits; }, pid);
            auto repo = std::make_shared<VelopackDesktopUpdateRepository>(framework, site.feedUrl());
            runSync(repo->initialize(DesktopDistribution::pilot));
            return runSync(repo->applyCompletedAtStartup(QStringLiteral("2.0.0")));
        };
        // The framework of each start takes the helper from its options.
        site.helperPath = helper;

        LogCapture log;
        EXPECT_EQ(start(), c.firstStartApplies);
        if (c.firstStartApplies) {
            EXPECT_EQ(exits, 1);
            // A file that proves the helper got far enough: the real one records its failure, and
            // the script touches a file of its own.
            const QString trace = site.root.filePath(c.helperScript.isEmpty() ? QStringLiteral("packages/apply-failed.json")
                                                                              : QStringLiteral("packages/helper-ran"));
            // The trace can appear shortly before the helper ends, so the lock must be free too; a
            // start made earlier could meet a helper still at work.
            ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(trace) && helperLockFree(site.root.path()); }, 10000));
            // The start that hands the release over does not yet judge it; dropping and logging
            // are left to the next one.
            EXPECT_EQ(log.count(QStringLiteral("Desktop update: the staged release")), 0);
            EXPECT_FALSE(start()) << "the next start runs the current release";
        }
        EXPECT_EQ(exits, c.firstStartApplies ? 1 : 0);
        EXPECT_EQ(site.currentTarget(), QStringLiteral("releases/1.0.0"));
        // Both the mark and the folder are removed; either one left behind could bring the release
        // up again at a later start.
        EXPECT_FALSE(QFileInfo::exists(ready));
        EXPECT_FALSE(QFileInfo::exists(release));
        const auto dropped = log.entries();
        ASSERT_EQ(log.count(QStringLiteral("Desktop update: the staged release 2.0.0 is dropped, ")), 1);
        for (const auto& e : dropped) {
            if (e.message.startsWith(QStringLiteral("Desktop update: the staged release 2.0.0 is dropped, "))) {
                EXPECT_EQ(e.level, LogLevel::warning);
                EXPECT_TRUE(e.message.contains(QString::fromLatin1(c.why))) << e.message.toStdString();
                EXPECT_TRUE(e.message.endsWith(QStringLiteral("; the current release 1.0.0 runs"))) << e.message.toStdString();
            }
        }
        // Offline, with the same cached policy: nothing is handed over again.
        EXPECT_FALSE(start());
        EXPECT_EQ(exits, c.firstStartApplies ? 1 : 0);
        // Still one message after the extra start, so the dropped release leaves nothing to report
        // again.
        EXPECT_EQ(log.count(QStringLiteral("Desktop update: the staged release")), 1);
    }
}

TEST(UpdateFeed, offersOnlyTheExactTargetAndADowngradeOnlyWhenAllowed) {
    UpdateSite site;
    auto repo = site.repository();
    LogCapture log;
    // 2.0.0 is on the feed and newer than the installed version, but it is not offered in place of
    // the requested 2.0.1.
    EXPECT_FALSE(runSync(repo->check(false, QStringLiteral("2.0.1"))));  // not on the feed
    EXPECT_FALSE(runSync(repo->check(false, QStringLiteral("0.9.0"))));
    EXPECT_EQ(log.count(QStringLiteral("Desktop update: the policy allows a downgrade")), 0);
    // The same target as in the line before the log check; only the first argument, which allows a
    // downgrade, has changed.
    const auto older = runSync(repo->check(true, QStringLiteral("0.9.0")));
    ASSERT_TRUE(older);
    EXPECT_EQ(older->version, QStringLiteral("0.9.0"));
    EXPECT_EQ(log.count(QStringLiteral("Desktop update: the policy allows a downgrade from 1.0.0 to 0.9.0")), 1);
}

// A long feed is read off the window's thread: while it is read, the window's event loop keeps
// turning, and the target is still found.
TEST(UpdateFeed, aLongFeedIsReadOffTheWindowsThread) {
    UpdateSite site;
    // What reading costs grows with the values, while the bytes only cost the transfer.
    QByteArray numbers = "[";
    while (numbers.size() < 8 * 1024 * 1024) numbers += "1234567,";
    numbers += "0]";
    // The padding stands before the releases, so a reader has to get through all the numbers to
    // reach the target.
    const QByteArray feed = R"({"padding": )" + numbers + R"(, "releases": [)" +
                            QByteArray::fromStdString(site.release("2.0.0").dump()) + "]}";
    site.server.route("GET", feedPath + QStringLiteral("/releases.pilot-linux-x64.json"),
                      [&feed](const test::SeenRequest&) { return test::FakeReply{200, feed}; });
    auto repo = site.repository();
    // Created after initialize, so only the event loop's turns during check are measured.
    test::LoopCpuGaps loop;
    const auto found = runSync(repo->check(false, QStringLiteral("2.0.0")));
    EXPECT_LT(loop.longestMs(), 100) << "reading the feed held the window's thread";
    ASSERT_TRUE(found);
    EXPECT_EQ(found->version, QStringLiteral("2.0.0"));
}

TEST(UpdateFeed, initializeRefusesWhatTheFrameworkCannotServe) {
    UpdateSite site;
    struct Case {
        const char* name;
        DesktopDistribution distribution;
        QString feed;
        QString runtime;
        QString root;
        DesktopUpdateFailure kind;
    };
    const QString good = site.feedUrl();
    // Each row spoils one thing in an otherwise good setup. Wrong distributions, addresses and
    // runtimes are unsupported, while a folder without an installation is a failed native
    // operation.
    const Case cases[] = {
        {"legacy", DesktopDistribution::legacy, good, "linux-x64", site.root.path(), DesktopUpdateFailure::unsupported},
        {"plain http", DesktopDistribution::pilot, QString(good).replace("https:", "http:"), "linux-x64", site.root.path(),
         DesktopUpdateFailure::unsupported},
        {"query", DesktopDistribution::pilot, good + "?x=1", "linux-x64", site.root.path(), DesktopUpdateFailure::unsupported},
        {"user", DesktopDistribution::pilot, QString(good).replace("https://", "https://me@"), "linux-x64",
         site.root.path(), DesktopUpdateFailure::unsupported},
        {"runtime", DesktopDistribution::pilot, good, "linux-arm64", site.root.path(), DesktopUpdateFailure::unsupported},
        {"not installed", DesktopDistribution::pilot, good, "linux-x64", site.work.path(),
         DesktopUpdateFailure::nativeOperation},
    };
    for (const auto& c : cases) {
        FeedUpdateFramework::Options options;
        options.installRoot = c.root;
        options.installedVersion = QStringLiteral("1.0.0");
        VelopackDesktopUpdateRepository repo(std::make_shared<FeedUpdateFramework>(options), c.feed,
                                             UpdateOperationLogger::toLog(), c.runtime);
        LogCapture log;
        try {
            runSync(repo.initialize(c.distribution));
            ADD_FAILURE() << c.name << " should fail";
        } catch (const DesktopUpdateError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name;
        }
        EXPECT_EQ(log.count(QStringLiteral("Velopack initialize failed")), 1) << c.name;
    }
}

TEST(UpdateFeed, downloadingAnotherUpdateThanTheLastFoundIsNoSelection) {
    UpdateSite site;
    auto repo = site.repository();
    const auto update = runSync(repo->check(false, QStringLiteral("2.0.0")));
    ASSERT_TRUE(update);
    DesktopUpdate other = *update;
    other.version = QStringLiteral("2.0.1");
    LogCapture log;
    std::vector<int> progress;
    // The version differs from the one that check found, so nothing is fetched for it.
    EXPECT_EQ(download(*repo, other, progress), DesktopUpdateFailure::noSelection);
    EXPECT_EQ(log.count(QStringLiteral("Velopack download failed")), 1);
    (void)runSync(repo->check(false, QStringLiteral("2.0.1")));  // finds none
    // The update was valid before, but a check that finds nothing also clears the selection.
    EXPECT_EQ(download(*repo, *update, progress), DesktopUpdateFailure::noSelection);
}

TEST(UpdateFeed, deltaSizesAddUpOnlyWithABaseRelease) {
    using Info = UpdateFramework::UpdateInfo;
    const UpdateFramework::Release target{"2.0.0", "n", 9000};
    // With a base release the deltas add up: 3000 + 4000 = 7000. Deltas without a base, or a base
    // without deltas, give no size at all rather than zero.
    const Info withBase{target, UpdateFramework::Release{"1.0.0", "", 8000}, {{"d1", "", 3000}, {"d2", "", 4000}}};
    EXPECT_EQ(VelopackUpdateMapper::toEntity(withBase).deltaBytes, 7000);
    EXPECT_FALSE(VelopackUpdateMapper::toEntity(Info{target, std::nullopt, {{"d1", "", 3000}}}).deltaBytes);
    EXPECT_FALSE(VelopackUpdateMapper::toEntity(Info{target, target, {}}).deltaBytes);
}

TEST(UpdateFeed, theStartedControllerFollowsTheRemotePolicyToAStagedRelease) {
    UpdateSite site;
    // The remote configuration on the same fake back office: auto-download 2.0.0 for everyone.
    const nlohmann::ordered_json policy = nlohmann::ordered_json::array(
        {{{"platform", "linux"}, {"channel", "pilot"}, {"architecture", "x64"}, {"updatesEnabled", true},
          {"isAutoDownload", true}, {"isForceUpdate", false}, {"allowDowngrade", false}, {"targetVersion", "2.0.0"},
          {"rollout", 100}}});
    // Appended and not assigned, because the feed's own prefix is still needed.
    site.server.publicPrefixes.append(QStringLiteral("/remote-config"));
    site.server.route("GET", QStringLiteral("/remote-config.json"), [&policy](const test::SeenRequest&) {
        // The policy is a JSON text inside a JSON string, hence the dump() within the reply.
        return test::FakeReply::json({{"desktop_update_policy", policy.dump()}});
    });
    auto framework = site.framework();
    auto repo = site.repository(framework);
    auto client = std::make_shared<HttpRemoteConfigClient>(site.server.fileUrl(QStringLiteral("/remote-config.json")),
                                                           site.work.filePath(QStringLiteral("config.json")));
    MethodChannel channel(QStringLiteral("marvo/desktop_update"));
    // From here on the test calls neither check nor download: fetching the configuration, choosing
    // the entry, downloading and staging must all follow from the started controller.
    auto cubit = runSync(initializeDesktopUpdateCubit(DesktopDistribution::pilot, repo, client, channel,
                                                      QStringLiteral("device-1"), site.work.path()));
    ASSERT_TRUE(cubit);
    EXPECT_TRUE(cubit->state().started);
    // Waits up to 15 seconds and prints the state on failure, which shows the phase in which the
    // chain stopped.
    ASSERT_TRUE(waitUntil([&] { return cubit->state().phase == DesktopUpdatePhase::ready; }, 15000))
        << toText(cubit->state()).toStdString();
    EXPECT_EQ(framework->stagedVersion(), QStringLiteral("2.0.0"));
    EXPECT_EQ(cubit->state().progress, 100);
    cubit->close();
}

// The back office steers Linux installations by their own policy entries.
TEST(UpdateFeed, theLinuxBuildFollowsThePolicyEntryForLinux) {
    const auto entry = [](const char* platform, const char* version) {
        return nlohmann::ordered_json{{"platform", platform},    {"channel", "pilot"},     {"architecture", "x64"},
                                      {"updatesEnabled", true},  {"isAutoDownload", false}, {"isForceUpdate", false},
                                      {"allowDowngrade", false}, {"targetVersion", version}, {"rollout", 100}};
    };
    using Array = nlohmann::ordered_json;
    struct Case {
        const char* name;
        nlohmann::ordered_json policy;
        std::optional<QString> target;
    };
    // Entries for the other systems name 0.9.0 wherever Linux has its own, so picking the wrong
    // entry would show up as a wrong target. In the last case the version is right but the
    // platform is not, and nothing may be selected.
    const Case cases[] = {
        {"entries for macos and linux", Array::array({entry("macos", "0.9.0"), entry("linux", "2.0.0")}), "2.0.0"},
        {"entries for windows and linux", Array::array({entry("linux", "2.0.0"), entry("windows", "0.9.0")}), "2.0.0"},
        {"an entry for macos only", Array::array({entry("macos", "2.0.0")}), std::nullopt},
    };
    for (const Case& c : cases) {
        UpdateSite site;
        MethodChannel channel(QStringLiteral("marvo/desktop_update"));
        auto config = std::make_shared<test::FakeRemoteConfig>();
        config->setPolicy(QString::fromStdString(c.policy.dump()));
        auto cubit = createDesktopUpdateCubit(QStringLiteral("device-1"), DesktopDistribution::pilot, false, {}, config,
                                              site.repository(), channel);
        runSync(cubit->check(false));
        const auto& state = cubit->state();
        EXPECT_EQ(state.selectedPolicy ? std::optional<QString>(state.selectedPolicy->targetVersion) : std::nullopt, c.target)
            << c.name;
        // The phase stops at available because isAutoDownload is false in these entries.
        EXPECT_EQ(state.phase, c.target ? DesktopUpdatePhase::available : DesktopUpdatePhase::idle) << c.name;
        cubit->close();
    }
}

TEST(UpdateFeed, onlyThePilotDistributionGetsAController) {
    UpdateSite site;
    MethodChannel channel(QStringLiteral("marvo/desktop_update"));
    auto config = std::make_shared<test::FakeRemoteConfig>();
    // The refusal is a std::logic_error and not a DesktopUpdateError: asking for this distribution
    // is a mistake of the caller, not a failed update.
    try {
        (void)createDesktopUpdateCubit(QStringLiteral("device-1"), DesktopDistribution::legacy, false, {}, config,
                                       site.repository(), channel);
        FAIL() << "the legacy distribution must not get a controller";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(),
                     "Velopack stable updates are disabled until a production shutdown coordinator is available.");
    }
    int disposed = 0;
    auto cubit = createDesktopUpdateCubit(QStringLiteral("device-1"), DesktopDistribution::pilot, true,
                                          [&disposed] { ++disposed; }, config, site.repository(), channel);
    EXPECT_TRUE(cubit->state().internalUpdates);
    // The controller was not closed before, so its destruction alone has to run the callback, and
    // exactly once.
    cubit.reset();
    EXPECT_EQ(disposed, 1);
}

TEST(UpdateShutdown, theHostsAnswersMapToFailureKinds) {
    struct Case {
        const char* name;
        // An empty optional installs no handler at all, which differs from a handler that answers
        // without a value: the first is a nativeOperation failure, the second shutdownNotReady.
        std::optional<MethodReply> reply;  // none: no handler
        std::optional<DesktopUpdateFailure> kind;
    };
    const Case cases[] = {
        {"ready", MethodReply::success(true), std::nullopt},
        {"refuses", MethodReply::success(false), DesktopUpdateFailure::shutdownNotReady},
        {"no answer", MethodReply::success(), DesktopUpdateFailure::shutdownNotReady},
        {"unpackaged", MethodReply::error("unpackaged", "Velopack helper is missing"), DesktopUpdateFailure::nativeOperation},
        {"no handler", std::nullopt, DesktopUpdateFailure::nativeOperation},
    };
    for (const auto& c : cases) {
        MethodChannel channel(QStringLiteral("marvo/desktop_update"));
        // The reply is copied into the handler, so the handler does not depend on the loop
        // variable.
        if (c.reply) channel.setMethodCallHandler([reply = *c.reply](const MethodCall&) { return reply; });
        MacosPilotShutdownCoordinator coordinator(channel);
        try {
            runSync(coordinator.prepare());
            // Reached only when prepare returned normally, so a case that expects a failure kind
            // fails here if nothing was thrown. Only an explicit true counts as ready.
            EXPECT_FALSE(c.kind) << c.name;
        } catch (const DesktopUpdateError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name;
        }
    }
}

}  // namespace
}  // namespace marvo
