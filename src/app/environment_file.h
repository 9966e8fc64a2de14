#pragma once

#include <QString>

#include <stdexcept>

#include "core/config/env_config.h"

namespace marvo {

// The environment file could not be used: missing, unreadable or empty.
class EnvironmentFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the program's environment file ".env" lives: the file named by MARVO_ENV_FILE when that
// is set, else ".env" in the folder of the running executable (the build puts one there).
QString environmentFilePath();

// Loads the environment file. A missing, unreadable or empty file (nothing but blanks) throws
// EnvironmentFileException; its values are never part of the message.
EnvConfig loadEnvironmentFile(const QString& path);

}  // namespace marvo
