#pragma once

#include <QString>

#include <stdexcept>

namespace marvo {

// The legacy store's one error type. `kind` tells callers what went wrong without parsing the
// text; the text names the type and property where a record is concerned.
class LegacyStoreError : public std::runtime_error {
public:
    enum class Kind {
        unknownProperty,  // a one-property read with an id the type does not have
        format,           // a stored record that cannot be decoded (damaged, bad UTF-8, too deep)
        range,            // a value that cannot be written (unpaired surrogate, over the 24-bit limits)
        version,          // a store file of a newer container version
        notRegistered,    // a type the open store was not opened with
        io,               // the store file itself (open, SQL) failed
    };

    LegacyStoreError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString()), _kind(kind), _message(message) {}

    [[nodiscard]] Kind kind() const { return _kind; }
    [[nodiscard]] const QString& message() const { return _message; }

    // The same error with the type and property where it happened in front of its text; only the
    // innermost place is named (an error deep in nested records keeps the first one given).
    [[nodiscard]] LegacyStoreError at(const char* type, const char* property) const {
        if (_located) return *this;
        LegacyStoreError e(_kind, QStringLiteral("%1.%2: %3").arg(QLatin1String(type), QLatin1String(property), _message));
        e._located = true;
        return e;
    }

private:
    Kind _kind;
    QString _message;
    bool _located = false;
};

}  // namespace marvo
