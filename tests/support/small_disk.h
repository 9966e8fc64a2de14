#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace marvo::test {

// A disk that fills up: a small memory file system mounted in a temporary folder while this lives.
// Mounting needs root; `mounted()` tells whether it worked. A file of the disk the test's process
// still holds open when it goes fails the test (a write that failed on the full disk must give
// its room back), and the disk is then taken away once
// the file is closed.
class SmallDisk {
public:
    explicit SmallDisk(int kib = 256) {
        _at = _folder.filePath(QStringLiteral("disk"));
        QDir().mkpath(_at);
        _mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                              QStringLiteral("size=%1k").arg(kib), QStringLiteral("tmpfs"), _at}) == 0;
    }
    ~SmallDisk() {
        if (!_mounted) return;
        const QStringList open = openFiles();
        EXPECT_TRUE(open.isEmpty()) << "files of the small disk still open: " << open.join(QStringLiteral(", ")).toStdString();
        if (QProcess::execute(QStringLiteral("umount"), {_at}) != 0) QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), _at});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    [[nodiscard]] bool mounted() const { return _mounted; }
    // Fills what room is left with a file of its own.
    void fill() {
        QFile filler(filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly)) return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    [[nodiscard]] QString filePath(const QString& name) const { return _at + QLatin1Char('/') + name; }
    [[nodiscard]] QStringList files() const { return QDir(_at).entryList(QDir::Files | QDir::Hidden); }
    // The files of the disk this process holds open (an unlinked one ends " (deleted)").
    [[nodiscard]] QStringList openFiles() const {
        QStringList open;
        const QDir descriptors(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : descriptors.entryList(QDir::Files | QDir::System)) {
            const QString target = QFile::symLinkTarget(descriptors.filePath(fd));
            if (target.startsWith(_at + QLatin1Char('/'))) open << target;
        }
        return open;
    }

private:
    QTemporaryDir _folder;
    QString _at;
    bool _mounted = false;
};

}  // namespace marvo::test
