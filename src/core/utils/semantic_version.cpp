/*
 * Parses version text from its end toward its front and orders the results. The build part is cut
 * off first, then the pre-release, and what remains must be exactly three numbers. Bad text gives
 * nothing from tryParse and an exception from parse, which is built on it. Comparison leaves the
 * build part out, so 1.0.0+a and 1.0.0+b compare as 0 although they hold different data.
 */
#include "core/utils/semantic_version.h"

#include <QRegularExpression>

namespace marvo {
namespace {

// Accepts ASCII digits only; an empty part is not a number.
bool isNumeric(const QString& part) {
    if (part.isEmpty()) return false;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

std::optional<quint64> number(const QString& part) {
    // "0" passes but "01" does not. A value beyond 64 bits is refused by the conversion check
    // below.
    if (!isNumeric(part) || (part.size() > 1 && part.front() == QLatin1Char('0'))) return std::nullopt;
    bool ok = false;
    const quint64 value = part.toULongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

bool validIdentifiers(const QStringList& parts, bool numericWithoutLeadingZero) {
    static const QRegularExpression allowed(QStringLiteral("^[0-9A-Za-z-]+$"));
    for (const QString& part : parts) {
        // The pattern needs at least one character, so the empty part in "1.0.0-a..b" is refused
        // here.
        if (!allowed.match(part).hasMatch()) return false;
        if (numericWithoutLeadingZero && isNumeric(part) && part.size() > 1 && part.front() == QLatin1Char('0')) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::tryParse(const QString& text) {
    QString rest = text;
    SemanticVersion version;
    // The plus is looked for before the dash because the build part may hold dashes: in
    // "1.2.3+a-b" there is no pre-release.
    if (const qsizetype plus = rest.indexOf(QLatin1Char('+')); plus >= 0) {
        version._build = rest.mid(plus + 1).split(QLatin1Char('.'));
        if (!validIdentifiers(version._build, false)) return std::nullopt;
        rest.truncate(plus);
    }
    // Only the first dash separates, so "1.0.0-x-y" has the pre-release "x-y".
    if (const qsizetype dash = rest.indexOf(QLatin1Char('-')); dash >= 0) {
        version._preRelease = rest.mid(dash + 1).split(QLatin1Char('.'));
        if (!validIdentifiers(version._preRelease, true)) return std::nullopt;
        rest.truncate(dash);
    }
    const QStringList core = rest.split(QLatin1Char('.'));
    if (core.size() != 3) return std::nullopt;
    const auto major = number(core[0]);
    const auto minor = number(core[1]);
    const auto patch = number(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version._major = *major;
    version._minor = *minor;
    version._patch = *patch;
    return version;
}

SemanticVersion SemanticVersion::parse(const QString& text) {
    auto version = tryParse(text);
    if (!version) throw std::invalid_argument("Not a semantic version: " + text.toStdString());
    return *version;
}

int SemanticVersion::compare(const SemanticVersion& other) const {
    if (_major != other._major) return _major < other._major ? -1 : 1;
    if (_minor != other._minor) return _minor < other._minor ? -1 : 1;
    if (_patch != other._patch) return _patch < other._patch ? -1 : 1;
    // A pre-release sorts before its release.
    if (_preRelease.isEmpty() || other._preRelease.isEmpty()) {
        if (_preRelease.isEmpty() == other._preRelease.isEmpty()) return 0;
        return _preRelease.isEmpty() ? 1 : -1;
    }
    // The first differing identifier decides. Numeric ones compare by value, so alpha.2 sorts
    // before alpha.10, which a text comparison would reverse.
    const qsizetype common = std::min(_preRelease.size(), other._preRelease.size());
    for (qsizetype i = 0; i < common; ++i) {
        const QString& a = _preRelease[i];
        const QString& b = other._preRelease[i];
        const bool aNum = isNumeric(a);
        const bool bNum = isNumeric(b);
        if (aNum && bNum) {
            const quint64 x = a.toULongLong();
            const quint64 y = b.toULongLong();
            if (x != y) return x < y ? -1 : 1;
        } else if (aNum != bNum) {
            return aNum ? -1 : 1;  // numeric identifiers sort before alphanumeric ones
        } else if (const int c = QString::compare(a, b, Qt::CaseSensitive); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    // With equal leading identifiers the shorter list sorts first: alpha before alpha.1.
    if (_preRelease.size() == other._preRelease.size()) return 0;
    return _preRelease.size() < other._preRelease.size() ? -1 : 1;
}

}  // namespace marvo
