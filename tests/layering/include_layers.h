#pragma once

#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace marvo::test {

// The layer table of src/ (src/layers.txt): the layers in order with what each may include, the
// pattern that puts each file in its layer (first match wins), folder pairs refused even inside
// the matrix, the public faces of units (features) and the single edges let through until their
// owner removes them.
class LayerTable {
public:
    struct Rule {
        QString pattern;
        QRegularExpression regex;
        QString layer;
    };
    struct Never {
        QRegularExpression from;
        QRegularExpression to;
        QString text;  // "<from> <to>" as written
    };
    // "face <units> <folder> <composers> <composition>": every folder matching `units` is a unit;
    // a file outside a unit includes its files only below "<unit>/<folder>/". A file matching
    // `composers` (the root composition) may also include the unit's files that match
    // "<unit>/<composition>" (its composition headers). A unit's own composition (its di/ folder)
    // is inside the unit: it reaches its own files and the other units' faces, nothing else.
    struct Face {
        QRegularExpression units;
        QString folder;
        QRegularExpression composers;
        QString composition;  // a pattern below the unit's folder
    };

    // Throws std::runtime_error naming the line that cannot be read.
    static LayerTable parse(const QString& text);
    static LayerTable load(const QString& path);

    // The layer of a path below src/ ("core/async/stream.h"); none when no pattern matches.
    [[nodiscard]] std::optional<QString> layerOf(const QString& path) const;
    [[nodiscard]] bool mayInclude(const QString& from, const QString& to) const;
    // The "never" line that refuses this edge, if any.
    [[nodiscard]] std::optional<QString> refusedBy(const QString& from, const QString& to) const;
    [[nodiscard]] bool isLetThrough(const QString& from, const QString& to) const;
    // What an include from `from` to `to` misses ("features/sale/public/", and for a composer
    // " and the composition headers features/sale/di/*.h"), if it reaches into another unit's
    // insides.
    [[nodiscard]] std::optional<QString> missedFace(const QString& from, const QString& to) const;
    // The unit (for example "features/sale") of a path under the faces' unit patterns; none when
    // the path is in no unit.
    [[nodiscard]] std::optional<QString> unitOf(const QString& path) const;

    [[nodiscard]] const QStringList& layers() const { return _layers; }
    [[nodiscard]] const std::vector<Rule>& rules() const { return _rules; }
    [[nodiscard]] const std::vector<Face>& faces() const { return _faces; }
    [[nodiscard]] const std::vector<std::pair<QString, QString>>& letThrough() const { return _letThrough; }
    [[nodiscard]] QStringList allowed(const QString& layer) const { return _allowed.value(layer); }

    // A pattern of the table ('*', '**/', a final '**') as an anchored regular expression.
    static QRegularExpression patternRegex(const QString& pattern);

private:
    QStringList _layers;
    QMap<QString, QStringList> _allowed;
    std::vector<Rule> _rules;
    std::vector<Never> _never;
    std::vector<Face> _faces;
    std::vector<std::pair<QString, QString>> _letThrough;
};

struct IncludeEdge {
    QString file;    // below the source root
    int line = 0;
    QString target;  // below the source root
};

// Every #include "..." below `sourceRoot` that names a file there (resolved like the compiler:
// beside the including file first, then from the root); includes of other files are skipped.
std::vector<IncludeEdge> includeEdges(const QString& sourceRoot);

// Every .h/.cpp below `sourceRoot`, relative to it.
QStringList sourceFiles(const QString& sourceRoot);

// One line per problem: an include the table refuses ("<file>:<line>: includes <target>: layer
// <a> may not include layer <b>", "... refused by \"never <from> <to>\"", "... outside the public
// face features/<x>/public/", for the root composition "... and the composition headers
// features/<x>/di/*.h"), a file that no pattern places, or an "allow" line that no include
// uses any more.
QStringList layerViolations(const QString& sourceRoot, const LayerTable& table);

// Cycles among the units of the table's faces (feature folders): each group of units that reach
// each other through includes, directly or through others, as one line naming a cycle and the
// include that makes each of its steps ("features/a -> features/b (features/a/x.h:3) -> ...").
// Includes of files outside every unit (the root composition) are followed to the units behind
// them: a step through them names the chain ("(features/a/di/r.cpp:2 via app/di/list.h:5)").
QStringList unitCycles(const std::vector<IncludeEdge>& edges, const LayerTable& table);

// Problems of the table itself: a layer that may include a layer not declared before it (the
// libraries must link in one direction), a pattern that names an unknown layer.
QStringList tableProblems(const LayerTable& table);

}  // namespace marvo::test
