#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace marvo {

// The database of the root scope could not be opened; the file was left as it was.
class DatabaseOpenException : public std::runtime_error {
public:
    DatabaseOpenException(QString path, const std::string& cause, std::exception_ptr original)
        : std::runtime_error("Opening " + path.toStdString() + " failed: " + cause),
          _path(std::move(path)),
          _original(std::move(original)) {}
    [[nodiscard]] const QString& path() const { return _path; }
    [[nodiscard]] const std::exception_ptr& original() const { return _original; }

private:
    QString _path;
    std::exception_ptr _original;
};

}  // namespace marvo
