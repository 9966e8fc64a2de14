#pragma once

#include <QString>

#include <map>
#include <vector>

#include "core/services/logging/log.h"
#include "core/services/remote_config/remote_config_service.h"

namespace marvo::test {

// Remote configuration held in memory: the policy text and whether a fetch has completed.
class FakeRemoteConfig final : public RemoteConfigService {
public:
    std::map<QString, QString> values;
    bool fetched = true;
    Stream<bool> notices;

    [[nodiscard]] QString getStringConfigParameter(const QString& key) const override {
        auto found = values.find(key);
        return found == values.end() ? QString() : found->second;
    }
    void setDefaultConfigParameters(std::map<QString, QString> defaults) override {
        for (auto& [k, v] : defaults) values.try_emplace(k, v);
    }
    [[nodiscard]] Stream<bool> watchConfigUpdates() const override { return notices; }
    [[nodiscard]] bool hasFetched() const override { return fetched; }

    void setPolicy(const QString& text) { values[QString::fromLatin1(desktopUpdatePolicyKey)] = text; }
    // Publishes a new policy and tells the listeners, as a fetch would.
    void publish(const QString& text) {
        setPolicy(text);
        notices.add(true);
    }
};

// Log lines written from now on.
class LogCapture {
public:
    LogCapture() : _from(Log::viewer().history().size()) {}
    [[nodiscard]] std::vector<LogEntry> entries() const {
        const auto& history = Log::viewer().history();
        return {history.begin() + static_cast<std::ptrdiff_t>(std::min(_from, history.size())), history.end()};
    }
    [[nodiscard]] int count(const QString& messageStart) const {
        int n = 0;
        for (const auto& e : entries()) n += e.message.startsWith(messageStart) ? 1 : 0;
        return n;
    }

private:
    std::size_t _from;
};

}  // namespace marvo::test
