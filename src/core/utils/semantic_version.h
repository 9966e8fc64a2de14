#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace marvo {

// A version under Semantic Versioning 2.0.0: MAJOR.MINOR.PATCH, an optional pre-release after
// "-" and optional build metadata after "+" (ignored by precedence).
class SemanticVersion {
public:
    // Nothing when `text` is not a semantic version (leading zeros, empty identifiers, ...).
    [[nodiscard]] static std::optional<SemanticVersion> tryParse(const QString& text);
    // As tryParse, but a text that is not a version throws std::invalid_argument.
    [[nodiscard]] static SemanticVersion parse(const QString& text);

    // Precedence: below zero when this sorts before `other`, zero when equal, above zero after.
    [[nodiscard]] int compare(const SemanticVersion& other) const;
    bool operator<(const SemanticVersion& other) const { return compare(other) < 0; }
    bool operator>(const SemanticVersion& other) const { return compare(other) > 0; }
    bool operator<=(const SemanticVersion& other) const { return compare(other) <= 0; }
    bool operator>=(const SemanticVersion& other) const { return compare(other) >= 0; }
    // Equal precedence (build metadata ignored).
    [[nodiscard]] bool samePrecedence(const SemanticVersion& other) const { return compare(other) == 0; }

    [[nodiscard]] quint64 major() const { return _major; }
    [[nodiscard]] quint64 minor() const { return _minor; }
    [[nodiscard]] quint64 patch() const { return _patch; }
    [[nodiscard]] const QStringList& preRelease() const { return _preRelease; }

private:
    quint64 _major = 0;
    quint64 _minor = 0;
    quint64 _patch = 0;
    QStringList _preRelease;
    QStringList _build;
};

}  // namespace marvo
