#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "host_environment.h"
#include "support/source_tree.h"

namespace {

// The program's own data folder under the private home (application support on the desktop).
QString appDataFolder(const QTemporaryDir& home) { return home.filePath(".local/share/Marvo/MARVO 2.0 Desktop"); }
QString secretsFile(const QTemporaryDir& home) { return appDataFolder(home) + QStringLiteral("/secure_store.json"); }

// A session bus that does not exist: no secret service can answer.
QProcessEnvironment withoutSecretService(const QTemporaryDir& home) {
    QProcessEnvironment env = privateHostEnvironment(home);
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("no-session-bus"));
    env.remove("DISPLAY");
    env.insert("MARVO_AUTOCLOSE_MS", "100");
    return env;
}

// Starts the program, lets it close its own window and waits for it to end.
QString runOnce(const QProcessEnvironment& env) {
    QProcess host;
    host.setProcessEnvironment(env);
    host.start(marvo::test::hostExecutable(), {});
    if (!host.waitForStarted(10000)) return QStringLiteral("did not start: ") + host.errorString();
    if (!host.waitForFinished(90000)) {
        host.kill();
        host.waitForFinished(10000);
        return QStringLiteral("did not end");
    }
    const QString errors = QString::fromUtf8(host.readAllStandardError());
    if (host.exitStatus() != QProcess::NormalExit || host.exitCode() != 0)
        return QStringLiteral("ended with %1: ").arg(host.exitCode()) + errors;
    return {};
}

QString deviceGuidIn(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("device_guid")).toString();
}

int modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 0777);
}

QString readAllOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList filesBelow(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    return out;
}

}  // namespace

// A till without a secret service (a kiosk, a minimal desktop) keeps its secrets across restarts in
// a file of its data folder that only the user reads; the device stays the same device.
TEST(HostProcess, withoutASecretServiceTheSecretsOutliveARestartInAFileOnlyTheUserReads) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QProcessEnvironment env = withoutSecretService(home);

    const QString first = runOnce(env);
    ASSERT_TRUE(first.isEmpty()) << first.toStdString();
    const QString guid = deviceGuidIn(secretsFile(home));
    ASSERT_EQ(guid.size(), 36) << filesBelow(home.path()).join(", ").toStdString();
    EXPECT_EQ(modeOf(secretsFile(home)), 0600);

    const QString second = runOnce(env);
    ASSERT_TRUE(second.isEmpty()) << second.toStdString();
    EXPECT_EQ(deviceGuidIn(secretsFile(home)), guid) << "the device GUID changed with the restart";

    // Never in the database or the logs; the log says once per start where the secrets are.
    const QByteArray database = [&] {
        QFile f(home.filePath("Documents/marvo.sqlite"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(database.isEmpty());
    EXPECT_FALSE(database.contains(guid.toUtf8()));
    QString logs;
    for (const QString& file : filesBelow(home.filePath("Documents/marvo_logs"))) logs += readAllOf(file);
    EXPECT_FALSE(logs.contains(guid));
    EXPECT_EQ(logs.count(QStringLiteral("secrets are kept in ") + secretsFile(home)), 2) << logs.toStdString();
}

// Every file the program keeps (database, logs, captures, secrets) is the user's alone, also the
// files an earlier release left readable by everyone.
TEST(HostProcess, theProgramsFilesAndFoldersAreReadableByTheUserAlone) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QProcessEnvironment env = withoutSecretService(home);
    const QString first = runOnce(env);
    ASSERT_TRUE(first.isEmpty()) << first.toStdString();

    const QString documents = home.filePath("Documents");
    const QStringList folders = {documents + "/marvo_logs", documents + "/network_logs", appDataFolder(home)};
    // As an earlier release left them.
    for (const QString& folder : folders) ::chmod(QFile::encodeName(folder).constData(), 0755);
    QStringList files = filesBelow(appDataFolder(home)) + filesBelow(documents + "/marvo_logs") +
                        filesBelow(documents + "/network_logs");
    files << documents + "/marvo.sqlite";
    for (const QString& file : files) ::chmod(QFile::encodeName(file).constData(), 0644);

    const QString second = runOnce(env);
    ASSERT_TRUE(second.isEmpty()) << second.toStdString();
    for (const QString& folder : folders) EXPECT_EQ(modeOf(folder), 0700) << folder.toStdString();
    files = filesBelow(appDataFolder(home)) + filesBelow(documents + "/marvo_logs") + filesBelow(documents + "/network_logs");
    for (const QString& file : QDir(documents).entryList({"marvo*"}, QDir::Files)) files << documents + "/" + file;
    EXPECT_TRUE(files.contains(documents + "/marvo.sqlite")) << files.join(", ").toStdString();
    EXPECT_GT(files.size(), 3);
    for (const QString& file : files) EXPECT_EQ(modeOf(file), 0600) << file.toStdString();
}

// A documents folder the program cannot write in is named with what is wrong; nothing claims
// that another program runs.
TEST(HostProcess, aDocumentsFolderThatCannotBeWrittenIsNamedInsteadOfAnotherProgramRunning) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = privateHostEnvironment(home);
    env.insert("LANG", "en_US.UTF-8");
    QFile notAFolder(home.filePath("Documents"));  // where the folder should be, a file
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();

    QProcess host;
    host.setProcessEnvironment(env);
    host.start(marvo::test::hostExecutable(), {});
    ASSERT_TRUE(host.waitForStarted(10000)) << host.errorString().toStdString();
    QString errors;
    QElapsedTimer clock;
    clock.start();
    while (!errors.contains("cannot write") && !errors.contains("already running") && clock.elapsed() < 60000 &&
           host.state() == QProcess::Running) {
        host.waitForReadyRead(200);
        errors += QString::fromUtf8(host.readAllStandardError());
    }
    if (host.state() == QProcess::Running) {
        host.terminate();
        host.waitForFinished(30000);
    }
    errors += QString::fromUtf8(host.readAllStandardError());
    EXPECT_FALSE(errors.contains("already running")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("MARVO cannot write in " + home.filePath("Documents"))) << errors.toStdString();
}
