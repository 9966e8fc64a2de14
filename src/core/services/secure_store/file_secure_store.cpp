/*
 * Keeps the secrets as a map in memory and mirrors it to one JSON object on disk. The first call
 * loads the file into _entries and later calls work from that map, so what another process writes
 * to the file afterwards goes unseen. A change is made on a copy, saved, and only then put in
 * place of the cached map, so when saving throws, memory still matches the old file. None of the
 * coroutines awaits anything: the file work runs on the calling thread.
 */
#include "core/services/secure_store/file_secure_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "core/services/file_permissions.h"

namespace marvo {
namespace {

SecureStoreFileError failure(const QString& what, const QString& path, const QString& reason) {
    return SecureStoreFileError((what + QStringLiteral(" the secrets file ") + path + QStringLiteral(": ") + reason).toStdString());
}

}  // namespace

const QHash<QString, QString>& FileSecureStore::entries() {
    if (_entries) return *_entries;
    QHash<QString, QString> loaded;
    QFile file(_path);
    // A missing file is not an error: the store starts empty and the first save creates the file.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) throw failure(QStringLiteral("Cannot read"), _path, file.errorString());
        file_permissions::makePrivateFile(_path);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        // Throwing here leaves _entries unset, so the next call tries the file again and no write
        // can replace a damaged file with a nearly empty one.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw failure(QStringLiteral("Cannot read"), _path, QStringLiteral("the file is damaged"));
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Values that are not strings are skipped, so the next save drops them from the file.
            if (it.value().isString()) loaded.insert(it.key(), it.value().toString());
        }
    }
    _entries = std::move(loaded);
    return *_entries;
}

void FileSecureStore::save(const QHash<QString, QString>& entries) {
    const QString folder = QFileInfo(_path).absolutePath();
    if (!QDir().mkpath(folder)) throw failure(QStringLiteral("Cannot write"), _path, QStringLiteral("its folder cannot be made"));
    file_permissions::makePrivateFolder(folder);
    QJsonObject object;
    for (auto it = entries.begin(); it != entries.end(); ++it) object.insert(it.key(), it.value());
    // QSaveFile writes to a temporary file that commit() renames over _path; leaving before that
    // keeps the old file.
    QSaveFile file(_path);
    if (!file.open(QIODevice::WriteOnly)) throw failure(QStringLiteral("Cannot write"), _path, file.errorString());
    // The new file is the user's alone before a byte of a secret is in it.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw failure(QStringLiteral("Cannot protect"), _path, file.errorString());
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw failure(QStringLiteral("Cannot write"), _path, file.errorString());
}

QCoro::Task<std::optional<QString>> FileSecureStore::read(QString key) {
    const auto& all = entries();
    const auto it = all.constFind(key);
    if (it == all.constEnd()) co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> FileSecureStore::write(QString key, QString value) {
    QHash<QString, QString> next = entries();
    next.insert(key, value);
    save(next);
    _entries = std::move(next);
    co_return;
}

QCoro::Task<> FileSecureStore::remove(QString key) {
    // An unknown key returns before save(), so the file is neither created nor rewritten.
    if (!entries().contains(key)) co_return;
    QHash<QString, QString> next = entries();
    next.remove(key);
    save(next);
    _entries = std::move(next);
}

}  // namespace marvo
