#include "core/database_sqlite/db_exception.h"

namespace marvo {

namespace {
std::string describe(const QString& operation, const QString& message, std::optional<int> code) {
    QString text = message;
    if (code) text += QStringLiteral(" (code %1)").arg(*code);
    if (!operation.isEmpty()) text += QStringLiteral(" while running: ") + operation;
    return text.toStdString();
}
}  // namespace

DbException::DbException(QString operation, const QString& message, std::optional<int> extendedCode,
                         std::exception_ptr cause)
    : std::runtime_error(describe(operation, message, extendedCode)),
      _operation(std::move(operation)),
      _message(message),
      _extendedCode(extendedCode),
      _cause(std::move(cause)) {}

DbException::DbException(const QString& message) : DbException(QString(), message) {}

std::optional<int> DbException::primaryCode() const {
    if (!_extendedCode) return std::nullopt;
    return *_extendedCode & 0xff;
}

}  // namespace marvo
