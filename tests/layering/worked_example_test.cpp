#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

#include "support/source_tree.h"

namespace {

// A block of code the design note quotes: the file it names on its first line and the lines it
// quotes from it, "// ..." standing for lines left out.
struct Quote {
    QString file;
    QStringList lines;
    int docLine = 0;  // where the block starts in the note
};

// The quoted blocks of one section of a Markdown text: each ```cpp block whose first line is
// "// <path>" (a path below the checkout).
std::vector<Quote> quotesIn(const QString& markdown, const QString& section) {
    std::vector<Quote> out;
    const QStringList lines = markdown.split(u'\n');
    bool inSection = false;
    bool inBlock = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (!inBlock && line.startsWith(QStringLiteral("## "))) inSection = line == QStringLiteral("## ") + section;
        if (!inSection) continue;
        if (line.trimmed().startsWith(QStringLiteral("```"))) {
            inBlock = !inBlock;
            if (inBlock && line.trimmed() == QStringLiteral("```cpp") && i + 1 < lines.size() &&
                lines[i + 1].startsWith(QStringLiteral("// src/"))) {
                out.push_back({lines[i + 1].mid(3).trimmed(), {}, i + 1});
                ++i;
            } else if (inBlock) {
                out.push_back({});  // a block that quotes no file: its lines are not checked
            }
            continue;
        }
        if (inBlock && !out.empty() && !out.back().file.isEmpty()) out.back().lines << line;
    }
    std::erase_if(out, [](const Quote& q) { return q.file.isEmpty(); });
    return out;
}

// The quoted lines that the file does not hold as whole lines (spaces at either end aside), in
// the order quoted.
QStringList linesNotInFile(const Quote& quote, const QString& fileText) {
    static const QRegularExpression elision(QStringLiteral(R"(^\s*// \.\.\.)"));
    QStringList fileLines = fileText.split(u'\n');
    for (QString& l : fileLines) l = l.trimmed();
    QStringList missing;
    qsizetype from = 0;
    for (const QString& quoted : quote.lines) {
        if (quoted.trimmed().isEmpty() || elision.match(quoted).hasMatch()) continue;
        const qsizetype at = fileLines.indexOf(quoted.trimmed(), from);
        if (at < 0) {
            missing << quoted.trimmed();
            continue;
        }
        from = at + 1;
    }
    return missing;
}

const char* exampleSection = "Screen kit: how to add a screen";

// The reader of the note finds each quoted block and only those.
TEST(WorkedExample, readsTheQuotedBlocksOfItsSection) {
    const QString markdown = QStringLiteral(
        "## Other\n```cpp\n// src/a.cpp\nint other;\n```\n"
        "## Screen kit: how to add a screen\ntext\n```cpp\n// src/b.cpp\nint b;\n// ...\nint c;\n```\n"
        "```cpp\nnot a quote\n```\n```\n// src/plain.cpp\n```\n"
        "## Next\n```cpp\n// src/d.cpp\n```\n");
    const auto quotes = quotesIn(markdown, QString::fromLatin1(exampleSection));
    ASSERT_EQ(quotes.size(), 1U);
    EXPECT_EQ(quotes[0].file, QStringLiteral("src/b.cpp"));
    EXPECT_EQ(quotes[0].lines, (QStringList{QStringLiteral("int b;"), QStringLiteral("// ..."), QStringLiteral("int c;")}));

    const QString file = QStringLiteral("  int b;\nint x;\n    int c;\n");
    EXPECT_TRUE(linesNotInFile(quotes[0], file).isEmpty());
    EXPECT_EQ(linesNotInFile(quotes[0], QStringLiteral("int c;\nint b;\n")), QStringList{QStringLiteral("int c;")})
        << "the lines stand in the order quoted";
    EXPECT_EQ(linesNotInFile(quotes[0], QStringLiteral("int b;\nint c = 1;\n")), QStringList{QStringLiteral("int c;")})
        << "a line is quoted whole";
}

// The screen kit's worked example is the real code of a screen: every line it quotes still stands
// in the file it names, in that order.
TEST(WorkedExample, quotesTheCodeAsItStands) {
    const QString root = marvo::test::sourceDir();
    QFile doc(root + QStringLiteral("/docs/architecture.md"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly)) << doc.fileName().toStdString();
    const auto quotes = quotesIn(QString::fromUtf8(doc.readAll()), QString::fromLatin1(exampleSection));
    ASSERT_GE(quotes.size(), 3U) << "the example quotes its controller, page and route";
    for (const Quote& quote : quotes) {
        QFile file(root + u'/' + quote.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "docs/architecture.md:" << quote.docLine << " quotes " << quote.file.toStdString()
                                                    << ", which does not exist";
        const QStringList missing = linesNotInFile(quote, QString::fromUtf8(file.readAll()));
        EXPECT_TRUE(missing.isEmpty()) << "docs/architecture.md:" << quote.docLine << " quotes lines " << quote.file.toStdString()
                                       << " no longer holds (in that order):\n"
                                       << missing.join(u'\n').toStdString();
    }
}

// README names the screen the example is of, as the note does ("Worked example: the ... (").
TEST(WorkedExample, theReadmeNamesTheScreenOfTheExample) {
    const QString root = marvo::test::sourceDir();
    QFile doc(root + QStringLiteral("/docs/architecture.md"));
    QFile readme(root + QStringLiteral("/README.md"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly) && readme.open(QIODevice::ReadOnly));
    const QString note = QString::fromUtf8(doc.readAll());
    const qsizetype section = note.indexOf(QStringLiteral("## ") + QString::fromLatin1(exampleSection));
    ASSERT_GE(section, 0);
    const auto named = QRegularExpression(QStringLiteral(R"(\nWorked example: ([^(\n]+?) \()")).match(note, section);
    ASSERT_TRUE(named.hasMatch()) << "the section names no worked example";
    const QString pointer = QStringLiteral("(\"%1\": %2").arg(QString::fromLatin1(exampleSection), named.captured(1));
    EXPECT_TRUE(QString::fromUtf8(readme.readAll()).simplified().contains(pointer))
        << "README.md does not point at the example: " << pointer.toStdString();
}

}  // namespace
