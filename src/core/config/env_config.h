#pragma once

#include <QString>

#include <map>

namespace marvo {

// The values of the environment file (KEY=VALUE lines; '#' starts a comment line). Endpoints and
// keys of the build live there, never in the code.
class EnvConfig {
public:
    EnvConfig() = default;
    explicit EnvConfig(std::map<QString, QString> values) : _values(std::move(values)) {}
    // Reads the file; a missing file gives an empty configuration.
    static EnvConfig fromFile(const QString& path);

    [[nodiscard]] QString value(const QString& key, const QString& fallback = {}) const;
    [[nodiscard]] bool has(const QString& key) const { return _values.contains(key); }

private:
    std::map<QString, QString> _values;
};

}  // namespace marvo
