#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
#include <stdexcept>

#include "core/async/stream.h"

namespace marvo {

// A failure of the remote-configuration client: the plugin that raised it, a code and a message.
class RemoteConfigClientException : public std::runtime_error {
public:
    RemoteConfigClientException(QString plugin, QString code, QString message)
        : std::runtime_error(("[" + plugin + "/" + code + "] " + message).toStdString()),
          _plugin(std::move(plugin)),
          _code(std::move(code)),
          _message(std::move(message)) {}
    [[nodiscard]] const QString& plugin() const { return _plugin; }
    [[nodiscard]] const QString& code() const { return _code; }
    [[nodiscard]] const QString& message() const { return _message; }

private:
    QString _plugin;
    QString _code;
    QString _message;
};

// A fetch that took longer than the fetch time-out.
class RemoteConfigTimeoutException : public std::runtime_error {
public:
    explicit RemoteConfigTimeoutException(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// A pushed notice that the server's configuration changed (the keys that changed).
struct RemoteConfigUpdate {
    QStringList updatedKeys;
};

// The platform's remote-configuration client: fetch limits, defaults, fetch and activate, the
// active values, and pushed updates.
class RemoteConfigClient {
public:
    virtual ~RemoteConfigClient() = default;
    virtual void setConfigSettings(std::chrono::seconds fetchTimeout, std::chrono::seconds minimumFetchInterval) = 0;
    virtual void setDefaults(std::map<QString, QString> defaults) = 0;
    // Fetches and activates; true when new values were activated.
    virtual QCoro::Task<bool> fetchAndActivate() = 0;
    // Activates fetched values; true when that changed the active values.
    virtual QCoro::Task<bool> activate() = 0;
    // The active value, else the default, else the empty text.
    [[nodiscard]] virtual QString getString(const QString& key) const = 0;
    // Pushed configuration updates (errors travel on the stream too).
    [[nodiscard]] virtual Stream<RemoteConfigUpdate> onConfigUpdated() = 0;
};

}  // namespace marvo
