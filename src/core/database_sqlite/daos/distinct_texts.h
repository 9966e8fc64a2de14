#pragma once

#include <QSet>
#include <QStringList>

#include <vector>

namespace marvo {

enum class EmptyTexts { keep, drop };

// The texts without repeats, each at its first position; ids for IN lists and key lookups.
[[nodiscard]] inline std::vector<QString> distinctTexts(const QStringList& values, EmptyTexts empties = EmptyTexts::keep) {
    std::vector<QString> out;
    QSet<QString> seen;
    for (const QString& v : values) {
        if (empties == EmptyTexts::drop && v.isEmpty()) continue;
        if (!seen.contains(v)) {
            seen.insert(v);
            out.push_back(v);
        }
    }
    return out;
}

}  // namespace marvo
