/*
 * Picks the path of the environment file and checks that the file exists, opens and holds some
 * text before EnvConfig reads it, so that these three failures reach start-up as one exception
 * type.
 */
#include "app/environment_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace marvo {

QString environmentFilePath() {
    const QString chosen = qEnvironmentVariable("MARVO_ENV_FILE");
    // A variable set to an empty text counts as not set.
    if (!chosen.isEmpty()) return chosen;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(".env"));
}

EnvConfig loadEnvironmentFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) throw EnvironmentFileException(("Environment file .env not found: " + path).toStdString());
    if (!file.open(QIODevice::ReadOnly))
        throw EnvironmentFileException(("Environment file .env cannot be read: " + path).toStdString());
    if (file.readAll().trimmed().isEmpty())
        throw EnvironmentFileException(("Environment file .env is empty: " + path).toStdString());
    file.close();
    return EnvConfig::fromFile(path);
}

}  // namespace marvo
