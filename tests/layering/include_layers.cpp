/*
 * Reads a plain-text table of layers, path patterns and exceptions, and checks the quoted includes
 * of a source tree against it. Parsing turns path patterns into anchored regular expressions, and
 * scanning yields one edge per include that resolves inside the tree. The checks join the two and
 * return problems as text, where an empty list means that none was found; a malformed table line
 * or an unreadable file throws instead. Paths are relative to the source root with forward
 * slashes, the form the patterns are matched against.
 */
#include "include_layers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <stdexcept>

namespace marvo::test {
namespace {

// A dash or a backslash is not in the alphabet, so a table entry that holds one is refused while
// parsing.
const QRegularExpression& patternAlphabet() {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_./*]+$"));
    return re;
}

QString fail(int lineNo, const QString& line) {
    return QStringLiteral("layers table, line %1: cannot read \"%2\"").arg(lineNo).arg(line);
}

}  // namespace

QRegularExpression LayerTable::patternRegex(const QString& pattern) {
    QString rx;
    for (qsizetype i = 0; i < pattern.size();) {
        if (pattern.mid(i, 3) == QLatin1String("**/")) {
            rx += QStringLiteral("(.*/)?");
            i += 3;
        } else if (pattern.mid(i, 2) == QLatin1String("**")) {
            rx += QStringLiteral(".*");
            i += 2;
        } else if (pattern[i] == QLatin1Char('*')) {
            rx += QStringLiteral("[^/]*");
            ++i;
        } else {
            rx += QRegularExpression::escape(QString(pattern[i]));
            ++i;
        }
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(rx));
}

// Line order matters twice: layerOf tries the pattern rules from the top, and tableProblems wants
// a layer declared before those that may include it. The first line that cannot be read ends the
// parse with its number, counted from one.
LayerTable LayerTable::parse(const QString& text) {
    LayerTable table;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        // Trimming also drops a carriage return and keeps the split below from yielding empty
        // fields at the ends.
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
        const QString head = fields.takeFirst();
        if (head == QLatin1String("layer")) {
            if (fields.isEmpty()) throw std::runtime_error(fail(n + 1, line).toStdString());
            const QString name = fields.takeFirst();
            table._layers << name;
            table._allowed[name] = fields;
        } else if (head == QLatin1String("face")) {
            // The public folder may not hold a star, since missedFace joins it to the unit as
            // plain text and compares it as a path prefix.
            if (fields.size() != 4 || !patternAlphabet().match(fields[0]).hasMatch() ||
                !patternAlphabet().match(fields[1]).hasMatch() || fields[1].contains(QLatin1Char('*')))
                throw std::runtime_error(fail(n + 1, line).toStdString());
            if (!patternAlphabet().match(fields[2]).hasMatch() || !patternAlphabet().match(fields[3]).hasMatch())
                throw std::runtime_error(fail(n + 1, line).toStdString());
            // The composition pattern stays text because it is relative to a unit; missedFace
            // compiles it once the unit is known.
            table._faces.push_back({patternRegex(fields[0]), fields[1], patternRegex(fields[2]), fields[3]});
        } else if (head == QLatin1String("never") || head == QLatin1String("allow")) {
            if (fields.size() != 2 || !patternAlphabet().match(fields[0]).hasMatch() ||
                !patternAlphabet().match(fields[1]).hasMatch())
                throw std::runtime_error(fail(n + 1, line).toStdString());
            if (head == QLatin1String("never"))
                table._never.push_back({patternRegex(fields[0]), patternRegex(fields[1]), fields.join(QLatin1Char(' '))});
            else
                table._letThrough.emplace_back(fields[0], fields[1]);
        } else {
            // Any other first word is itself a path pattern, followed by its layer. Whether that
            // layer exists is left to tableProblems.
            if (fields.size() != 1 || !patternAlphabet().match(head).hasMatch())
                throw std::runtime_error(fail(n + 1, line).toStdString());
            table._rules.push_back({head, patternRegex(head), fields[0]});
        }
    }
    return table;
}

LayerTable LayerTable::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return parse(QString::fromUtf8(file.readAll()));
}

// The first matching rule decides, so a narrow pattern has to stand above a broader one that
// covers the same path.
std::optional<QString> LayerTable::layerOf(const QString& path) const {
    for (const Rule& rule : _rules)
        if (rule.regex.match(path).hasMatch()) return rule.layer;
    return std::nullopt;
}

// Permission is not passed on: if app lists domain and domain lists base, app may include base
// only if it lists base too. An unknown layer has an empty list and may include only itself.
bool LayerTable::mayInclude(const QString& from, const QString& to) const {
    return from == to || _allowed.value(from).contains(to);
}

std::optional<QString> LayerTable::refusedBy(const QString& from, const QString& to) const {
    for (const Never& never : _never)
        if (never.from.match(from).hasMatch() && never.to.match(to).hasMatch()) return never.text;
    return std::nullopt;
}

bool LayerTable::isLetThrough(const QString& from, const QString& to) const {
    for (const auto& [file, target] : _letThrough)
        if (file == from && target == to) return true;
    return false;
}

namespace {

// The unit of a path: its shortest leading folder that the pattern names.
std::optional<QString> unitUnder(const QRegularExpression& units, const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'));
    for (qsizetype k = 1; k < parts.size(); ++k) {
        const QString folder = parts.first(k).join(QLatin1Char('/'));
        if (units.match(folder).hasMatch()) return folder;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> LayerTable::unitOf(const QString& path) const {
    for (const Face& face : _faces)
        if (auto unit = unitUnder(face.units, path)) return unit;
    return std::nullopt;
}

std::optional<QString> LayerTable::missedFace(const QString& from, const QString& to) const {
    for (const Face& face : _faces) {
        const auto unit = unitUnder(face.units, to);
        // Includes within one unit are free. A file in no unit compares unequal to any unit, so
        // the face applies to it as well.
        if (!unit || unitUnder(face.units, from) == unit) continue;
        // The closing slash keeps a sibling folder api2 from passing for api.
        const QString publicFolder = *unit + QLatin1Char('/') + face.folder + QLatin1Char('/');
        if (to.startsWith(publicFolder)) continue;
        if (!face.composers.match(from).hasMatch()) return publicFolder;
        // The root composition also takes each unit's composition headers.
        const QString composition = *unit + QLatin1Char('/') + face.composition;
        if (!patternRegex(composition).match(to).hasMatch())
            return publicFolder + QStringLiteral(" and the composition headers ") + composition;
    }
    return std::nullopt;
}

QStringList unitCycles(const std::vector<IncludeEdge>& edges, const LayerTable& table) {
    // The unit graph, with the first include that makes each of its edges.
    // A file outside every unit (the root composition, shared code) ties the units it is included
    // by to the units it includes, directly or through other such files: its includes are followed
    // until they reach a unit.
    QMap<QString, std::vector<const IncludeEdge*>> includesOf;
    // These pointers lead into edges, which stays unchanged for the whole call.
    for (const IncludeEdge& edge : edges) includesOf[edge.file].push_back(&edge);
    const auto unitsBehind = [&](const QString& outside) {
        // Each unit reached, with the chain of includes that leads to it.
        QMap<QString, QString> reached;
        // Holds the chain to each file and also marks it as seen, which ends the walk when shared
        // files include one another.
        QMap<QString, QString> via{{outside, QString()}};
        QStringList queue{outside};
        for (qsizetype i = 0; i < queue.size(); ++i) {
            // A copy, because appending to the queue below may move its elements.
            const QString at = queue[i];
            for (const IncludeEdge* next : includesOf.value(at)) {
                const QString step = via.value(at) + QStringLiteral(" via %1:%2").arg(next->file).arg(next->line);
                // The walk stops at a unit; what that unit includes enters the graph through its
                // own edges.
                if (const auto unit = table.unitOf(next->target)) {
                    if (!reached.contains(*unit)) reached.insert(*unit, step);
                } else if (!via.contains(next->target)) {
                    via.insert(next->target, step);
                    queue << next->target;
                }
            }
        }
        return reached;
    };
    QMap<QString, QMap<QString, QString>> graph;
    QHash<QString, QMap<QString, QString>> behind;
    for (const IncludeEdge& edge : edges) {
        const auto from = table.unitOf(edge.file);
        if (!from) continue;
        const QString where = QStringLiteral("%1:%2").arg(edge.file).arg(edge.line);
        auto& out = graph[*from];
        if (const auto to = table.unitOf(edge.target)) {
            if (to != from && !out.contains(*to)) out.insert(*to, where);
            continue;
        }
        if (!behind.contains(edge.target)) behind.insert(edge.target, unitsBehind(edge.target));
        // Kept in a local so that both iterators below belong to the same map; value() returns a
        // new one at each call.
        const QMap<QString, QString> reached = behind.value(edge.target);
        // The text of such an edge reads like "a/x.h:3 via shared/s.h:7". A chain that comes back
        // to its own unit adds no edge.
        for (auto to = reached.cbegin(); to != reached.cend(); ++to)
            if (to.key() != *from && !out.contains(to.key())) out.insert(to.key(), where + to.value());
    }
    // Each unit that some path leads back to: the shortest such path (breadth first), reported
    // once per group of units it passes through.
    QStringList cycles;
    QSet<QString> reported;
    for (auto start = graph.cbegin(); start != graph.cend(); ++start) {
        if (reported.contains(start.key())) continue;
        QMap<QString, QString> cameFrom;
        QStringList queue{start.key()};
        bool closed = false;
        QString last;
        for (qsizetype i = 0; i < queue.size() && !closed; ++i) {
            const QString at = queue[i];
            const QMap<QString, QString> out = graph.value(at);
            for (auto next = out.cbegin(); next != out.cend(); ++next) {
                if (next.key() == start.key()) {
                    closed = true;
                    last = at;
                    break;
                }
                if (cameFrom.contains(next.key())) continue;
                cameFrom.insert(next.key(), at);
                queue << next.key();
            }
        }
        if (!closed) continue;
        QStringList path{start.key()};
        // Walks back from the unit that closed the cycle, and inserting at index 1 turns the order
        // round. For a -> b -> c -> a, last is c, so the path grows from a to a, c and then a, b,
        // c before start is added again.
        for (QString at = last; at != start.key(); at = cameFrom.value(at)) path.insert(1, at);
        path << start.key();
        QString text = path.first();
        for (qsizetype k = 1; k < path.size(); ++k) {
            text += QStringLiteral(" -> %1 (%2)").arg(path[k], graph.value(path[k - 1]).value(path[k]));
            // start is also the last element of the path, so it is marked along with the others.
            reported.insert(path[k]);
        }
        cycles << text;
    }
    return cycles;
}

QStringList sourceFiles(const QString& sourceRoot) {
    QStringList files;
    const QDir root(sourceRoot);
    QDirIterator it(sourceRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << root.relativeFilePath(it.next());
    // QDirIterator promises no order; sorting keeps the reports the same from run to run.
    files.sort();
    return files;
}

std::vector<IncludeEdge> includeEdges(const QString& sourceRoot) {
    // Angle-bracket includes do not match. Lines are read without regard to #if, so an include in
    // a branch that is not compiled still counts.
    static const QRegularExpression includeLine(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    const QDir root(sourceRoot);
    std::vector<IncludeEdge> edges;
    for (const QString& file : sourceFiles(sourceRoot)) {
        QFile in(root.filePath(file));
        if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + file.toStdString());
        const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
        for (int n = 0; n < lines.size(); ++n) {
            const auto match = includeLine.match(lines[n]);
            if (!match.hasMatch()) continue;
            const QString named = match.captured(1);
            // Quoted includes look beside the including file first, then along the include path.
            const QString beside = QDir::cleanPath(QFileInfo(file).path() + QLatin1Char('/') + named);
            // Stays empty when the header is neither beside the file nor under the root, and the
            // include is then dropped. For a/b/x.h that names "../y.h", beside is a/y.h.
            QString target;
            if (!beside.startsWith(QLatin1String("../")) && QFileInfo::exists(root.filePath(beside)))
                target = beside;
            else if (QFileInfo::exists(root.filePath(QDir::cleanPath(named))))
                target = QDir::cleanPath(named);
            if (target.isEmpty() || target.startsWith(QLatin1String("../"))) continue;
            edges.push_back({file, n + 1, target});
        }
    }
    return edges;
}

QStringList layerViolations(const QString& sourceRoot, const LayerTable& table) {
    QStringList problems;
    QHash<QString, std::optional<QString>> layers;
    for (const QString& file : sourceFiles(sourceRoot)) {
        layers.insert(file, table.layerOf(file));
        if (!layers.value(file)) problems << QStringLiteral("%1: in no layer of the table").arg(file);
    }
    QSet<QString> letThroughUsed;
    for (const IncludeEdge& edge : includeEdges(sourceRoot)) {
        const auto from = layers.value(edge.file);
        // A target that sourceFiles does not list, say one with another extension, has no entry
        // here and gives nullopt, so the layer checks skip it.
        const auto to = layers.value(edge.target);
        // An exception comes before the other rules and silences them all for this include. It
        // counts as used as long as the include exists.
        if (table.isLetThrough(edge.file, edge.target)) {
            letThroughUsed.insert(edge.file + QLatin1Char(' ') + edge.target);
            continue;
        }
        if (!from || !to) continue;
        const QString where = QStringLiteral("%1:%2: includes %3: ").arg(edge.file).arg(edge.line).arg(edge.target);
        if (!table.mayInclude(*from, *to))
            problems << where + QStringLiteral("layer %1 may not include layer %2").arg(*from, *to);
        else if (const auto never = table.refusedBy(edge.file, edge.target))
            problems << where + QStringLiteral("refused by \"never %1\"").arg(*never);
        else if (const auto face = table.missedFace(edge.file, edge.target))
            problems << where + QStringLiteral("outside the public face %1").arg(*face);
    }
    for (const auto& [file, target] : table.letThrough())
        if (!letThroughUsed.contains(file + QLatin1Char(' ') + target))
            problems << QStringLiteral("\"allow %1 %2\": no such include any more; remove the line").arg(file, target);
    return problems;
}

QStringList tableProblems(const LayerTable& table) {
    QStringList problems;
    // Holds the layers declared so far. As a layer may list only those, permissions cannot form a
    // circle; one that lists itself is reported too, since it is added after its own check.
    QSet<QString> before;
    for (const QString& layer : table.layers()) {
        for (const QString& lower : table.allowed(layer))
            if (!before.contains(lower))
                problems << QStringLiteral("layer %1 may include %2, which is not declared before it").arg(layer, lower);
        before.insert(layer);
    }
    for (const LayerTable::Rule& rule : table.rules())
        if (!table.layers().contains(rule.layer))
            problems << QStringLiteral("pattern %1 names the unknown layer %2").arg(rule.pattern, rule.layer);
    return problems;
}

}  // namespace marvo::test
