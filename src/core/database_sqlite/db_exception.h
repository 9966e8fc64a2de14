#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace marvo {

// A failure of the local database. `operation` names what was being done (usually the SQL text);
// `extendedCode` is SQLite's extended result code when SQLite reported the failure. An error that
// crossed the worker boundary keeps the original as `cause`, so callers can unwrap it.
class DbException : public std::runtime_error {
public:
    // A failure described by text only (a data layer that wraps another error).
    explicit DbException(const QString& message);
    DbException(QString operation, const QString& message, std::optional<int> extendedCode = std::nullopt,
                std::exception_ptr cause = nullptr);

    [[nodiscard]] const QString& operation() const { return _operation; }
    [[nodiscard]] const QString& message() const { return _message; }
    [[nodiscard]] std::optional<int> extendedCode() const { return _extendedCode; }
    // The low 8 bits of the extended code: SQLITE_CORRUPT, SQLITE_NOTADB, SQLITE_BUSY, ...
    [[nodiscard]] std::optional<int> primaryCode() const;
    [[nodiscard]] const std::exception_ptr& cause() const { return _cause; }
    // "DbException{message: <message>}", the form user-facing error texts quote.
    [[nodiscard]] QString toString() const { return QStringLiteral("DbException{message: %1}").arg(_message); }

private:
    QString _operation;
    QString _message;
    std::optional<int> _extendedCode;
    std::exception_ptr _cause;
};

}  // namespace marvo
