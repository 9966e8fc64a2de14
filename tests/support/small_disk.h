#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace marvo::test {

// A disk that fills up: a small memory file system mounted in a temporary folder while this lives.
// Mounting needs root; `mounted()` tells whether it worked.
class SmallDisk {
public:
    explicit SmallDisk(int kib = 256) {
        _at = _folder.filePath(QStringLiteral("disk"));
        QDir().mkpath(_at);
        _mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                              QStringLiteral("size=%1k").arg(kib), QStringLiteral("tmpfs"), _at}) == 0;
    }
    ~SmallDisk() {
        if (_mounted) QProcess::execute(QStringLiteral("umount"), {_at});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    [[nodiscard]] bool mounted() const { return _mounted; }
    [[nodiscard]] QString filePath(const QString& name) const { return _at + QLatin1Char('/') + name; }
    [[nodiscard]] QStringList files() const { return QDir(_at).entryList(QDir::Files | QDir::Hidden); }

private:
    QTemporaryDir _folder;
    QString _at;
    bool _mounted = false;
};

}  // namespace marvo::test
