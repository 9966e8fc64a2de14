/*
 * Parses KEY=VALUE lines into a map and answers lookups from it.
 */
#include "core/config/env_config.h"

#include <QFile>
#include <QTextStream>

namespace marvo {

EnvConfig EnvConfig::fromFile(const QString& path) {
    std::map<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return EnvConfig(std::move(values));
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips a line without '=' and one that starts with it, which would have no key.
        if (eq <= 0) continue;
        QString value = line.mid(eq + 1).trimmed();
        // The size check keeps a lone quote character as a value. Only one matching outer pair is
        // removed: A = "x y" stores x y under A.
        if (value.size() >= 2 && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) ||
                                  (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
            value = value.mid(1, value.size() - 2);
        // A key that occurs twice keeps its last value.
        values[line.left(eq).trimmed()] = value;
    }
    return EnvConfig(std::move(values));
}

QString EnvConfig::value(const QString& key, const QString& fallback) const {
    const auto it = _values.find(key);
    return it == _values.end() ? fallback : it->second;
}

}  // namespace marvo
