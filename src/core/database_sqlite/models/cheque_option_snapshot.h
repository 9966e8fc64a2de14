/*
 * Describes one kind of receipt block, with every field optional and compared as such.
 */
#pragma once

#include <QString>

#include <optional>

namespace marvo {

struct ChequeOptionSnapshot {
    std::optional<QString> id;
    std::optional<QString> blockType;
    std::optional<QString> name;
    std::optional<qint64> sequenceNumber;
    bool operator==(const ChequeOptionSnapshot&) const = default;
};

}  // namespace marvo
