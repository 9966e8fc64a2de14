#include <QDir>
#include <QFileInfo>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

#include "support/source_tree.h"

namespace {

// The files and folders of a checkout, as paths relative to its top ("src/app/run_app.cpp",
// "src/app"), and its top-level folders.
struct Tree {
    QSet<QString> files;
    QSet<QString> folders;
    QStringList topFolders;
};

Tree treeOf(const QStringList& files) {
    Tree tree;
    QSet<QString> tops;
    for (const QString& file : files) {
        tree.files.insert(file);
        QString folder = file;
        for (qsizetype slash = folder.lastIndexOf(u'/'); slash > 0; slash = folder.lastIndexOf(u'/')) {
            folder.truncate(slash);
            tree.folders.insert(folder);
        }
        if (const qsizetype slash = file.indexOf(u'/'); slash > 0) tops.insert(file.left(slash));
    }
    tree.topFolders = tops.values();
    tree.topFolders.sort();
    return tree;
}

// The checkout's own files: build trees, which live inside it, and git's folder are not its files.
Tree checkout(const QString& root) {
    QStringList files;
    const QDir top(root);
    for (const QString& entry : top.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry == QStringLiteral(".git") || entry.startsWith(QStringLiteral("build"))) continue;
        QDirIterator it(top.filePath(entry), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) files << top.relativeFilePath(it.next());
    }
    for (const QString& entry : top.entryList(QDir::Files | QDir::Hidden)) files << entry;
    return treeOf(files);
}

// A name in a note: where it stands and what it says.
struct Named {
    QString path;
    int line = 0;
    bool isLink = false;  // a Markdown link's target: relative to the note's own folder
};

// What reads as a path of the checkout: a name below one of its top-level folders, or a file name
// of the kinds the checkout is made of. Names of what the program writes at run time (its JSON
// state files, its logs) and placeholders ("<root>/packages/", "tests_*") are not checked.
bool looksLikeAPath(const QString& token, const QStringList& topFolders) {
    static const QRegularExpression pathChars(QStringLiteral(R"(^[\w./+-]+$)"));
    static const QRegularExpression sourceFile(QStringLiteral(R"(\.(h|cpp|sh|md|cmake|py|ppd|qrc)$)"));
    if (!pathChars.match(token).hasMatch() || (token.startsWith(u'.') && !token.startsWith(QStringLiteral(".ci/")))) return false;
    for (const QString& top : topFolders)
        if (token.startsWith(top + u'/')) return true;
    return sourceFile.match(token).hasMatch();
}

// The paths a Markdown note names: in code spans, as link targets, and written out in its text
// from a top-level folder ("under tests/support"). A line number after a file ("a.cpp:12-20") is
// not part of its path.
QList<Named> pathsNamedIn(const QString& markdown, const QStringList& topFolders) {
    static const QRegularExpression codeSpan(QStringLiteral("`([^`\\n]+)`"));
    static const QRegularExpression link(QStringLiteral(R"(\]\(([^)\s#]+)(#[^)\s]*)?\))"));
    static const QRegularExpression separators(QStringLiteral(R"([\s,;]+)"));
    static const QRegularExpression lineNumbers(QStringLiteral(R"(:\d+(-\d+)?$)"));
    QList<Named> out;
    const auto lineAt = [&markdown](qsizetype at) { return int(markdown.left(at).count(u'\n')) + 1; };
    const auto add = [&](QString token, int line, bool isLink) {
        while (!token.isEmpty() && QStringLiteral("\"'():,").contains(token.front())) token.remove(0, 1);
        while (!token.isEmpty() && QStringLiteral("\"'():.,").contains(token.back())) token.chop(1);
        token.remove(lineNumbers);
        if (token.startsWith(QStringLiteral("./"))) token.remove(0, 2);
        if (isLink ? !token.startsWith(QStringLiteral("http")) && !token.contains(u':') : looksLikeAPath(token, topFolders))
            out.push_back({token, line, isLink});
    };
    for (auto m = codeSpan.globalMatch(markdown); m.hasNext();) {
        const auto match = m.next();
        for (const QString& token : match.captured(1).split(separators, Qt::SkipEmptyParts)) add(token, lineAt(match.capturedStart()), false);
    }
    for (auto m = link.globalMatch(markdown); m.hasNext();) {
        const auto match = m.next();
        add(match.captured(1), lineAt(match.capturedStart()), true);
    }
    // The text outside code spans, which keeps its lines (a span never crosses one).
    QString prose = markdown;
    prose.replace(codeSpan, QString());
    prose.replace(link, QStringLiteral("]()"));
    QStringList tops;
    for (const QString& top : topFolders) tops << QRegularExpression::escape(top);
    const QRegularExpression written(QStringLiteral(R"((?<![\w/.<])((?:%1)/[\w./+-]*))").arg(tops.join(u'|')));
    for (auto m = written.globalMatch(prose); m.hasNext();) {
        const auto match = m.next();
        add(match.captured(1), int(prose.left(match.capturedStart()).count(u'\n')) + 1, false);
    }
    return out;
}

// Whether a name stands for something of the tree. A name from a top-level folder is a path from
// the top; without its extension it names a program or a header with its source
// ("bench/sale_cart_bench", "src/app/marvo_app"). A shorter name is the end of a path
// ("presentation/unknown_barcode_dialog.h", "run_app.cpp"). A link is relative to the note's folder.
bool standsInTheTree(const Named& named, const QString& noteFolder, const Tree& tree) {
    const auto exists = [&tree](const QString& path) {
        const QString p = path.endsWith(u'/') ? path.chopped(1) : path;
        if (p.isEmpty()) return true;
        if (tree.files.contains(p) || tree.folders.contains(p)) return true;
        for (const char* ext : {".h", ".cpp", ".sh", ".py"})
            if (tree.files.contains(p + QLatin1String(ext))) return true;
        return false;
    };
    if (named.isLink) return exists(QDir::cleanPath(noteFolder.isEmpty() ? named.path : noteFolder + u'/' + named.path));
    if (exists(named.path)) return true;
    for (const QString& top : tree.topFolders)
        if (named.path.startsWith(top + u'/')) return false;
    const QString end = u'/' + (named.path.endsWith(u'/') ? named.path.chopped(1) : named.path);
    const auto endsIt = [&end](const QSet<QString>& paths) {
        return std::any_of(paths.begin(), paths.end(), [&end](const QString& p) { return p.endsWith(end); });
    };
    return endsIt(tree.files) || endsIt(tree.folders);
}

TEST(NamedPaths, aNoteIsReadForThePathsItNames) {
    const Tree tree = treeOf({QStringLiteral("src/app/marvo_app.cpp"), QStringLiteral("src/app/marvo_app.h"),
                              QStringLiteral("src/features/till/presentation/unknown_barcode_dialog.h"),
                              QStringLiteral("bench/sale_cart_bench.cpp"), QStringLiteral("docs/performance.md"),
                              QStringLiteral("README.md")});
    struct Case {
        const char* markdown;
        const char* noteFolder;
        bool stands;
    };
    const Case cases[] = {
        {"`src/app/marvo_app.cpp:12-20`", "", true},
        {"(`src/app/marvo_app`) registers", "", true},
        {"- `bench/sale_cart_bench`: scan to line", "", true},
        {"`presentation/unknown_barcode_dialog.h`", "", true},
        {"`unknown_barcode_dialog.h`", "", true},
        {"see [the figures](performance.md#current-figures)", "docs", true},
        {"see [the README](../README.md)", "docs", true},
        {"written out: under src/app/ and src/features/till.", "", true},
        {"`widgets/unknown_barcode_dialog.h`", "", false},
        {"`core/database_sqlite/tables/coupon_table.h`", "", false},
        {"`src/app/run_app.cpp`", "", false},
        {"`app/marvo_app.cpp`, `src/app/gone.h`", "", false},
        {"see [the figures](docs/performance.md)", "docs", false},
        {"written out: under src/app/gone/ here", "", false},
    };
    for (const Case& c : cases) {
        const QList<Named> named = pathsNamedIn(QString::fromUtf8(c.markdown), tree.topFolders);
        ASSERT_FALSE(named.isEmpty()) << c.markdown;
        const bool stands = std::all_of(named.begin(), named.end(), [&](const Named& n) {
            return standsInTheTree(n, QString::fromLatin1(c.noteFolder), tree);
        });
        EXPECT_EQ(stands, c.stands) << c.markdown;
    }
    // What the program writes at run time, placeholders, addresses and plain words are no paths.
    for (const char* text : {"`remote_config.json`", "`<root>/packages/`", "`tests_*`", "[site](https://example.org/a.h)",
                             "`ready.json` and `1.5`", "`Qt::Key_Period`", "`e.g.`"})
        EXPECT_TRUE(pathsNamedIn(QString::fromUtf8(text), tree.topFolders).isEmpty()) << text;
}

// The README and the design note send a reader to files: each one they name is in the checkout.
TEST(NamedPaths, everyPathTheReadmeAndTheDesignNoteNameExists) {
    const QString root = marvo::test::sourceDir();
    const Tree tree = checkout(root);
    ASSERT_TRUE(tree.files.contains(QStringLiteral("src/app/run_app.cpp"))) << "the checkout was not read from " << root.toStdString();
    for (const QString& note : {QStringLiteral("README.md"), QStringLiteral("docs/architecture.md")}) {
        QFile file(root + u'/' + note);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << note.toStdString();
        const QString folder = QFileInfo(note).path() == QStringLiteral(".") ? QString() : QFileInfo(note).path();
        QStringList missing;
        for (const Named& named : pathsNamedIn(QString::fromUtf8(file.readAll()), tree.topFolders))
            if (!standsInTheTree(named, folder, tree)) missing << QStringLiteral("%1:%2 %3").arg(note).arg(named.line).arg(named.path);
        EXPECT_TRUE(missing.isEmpty()) << "named, but not in the checkout:\n" << missing.join(u'\n').toStdString();
    }
}

}  // namespace
