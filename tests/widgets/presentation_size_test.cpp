#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <vector>
#include "support/source_tree.h"

// Screens stay readable when copied: a presentation file holds at most 600 lines, none of its
// functions more than 80, and no class has its members defined in more than two of its .cpp
// files (a class that needs more is cut into classes of their own, not spread over files). The
// function bodies are found by a brace-depth scan of the code with comments, literals and
// preprocessor lines blanked out; the tables below prove what it counts.

namespace {

constexpr int mostFileLines = 600;
constexpr int mostFunctionLines = 80;
constexpr int mostFilesPerClass = 2;

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Blanks comments, string and character literals and preprocessor lines, keeping the line breaks,
// so that no brace or semicolon inside them is counted and line numbers stay those of the file.
QString codeOnly(const QString& text) {
    QString out = text;
    const qsizetype n = text.size();
    const auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k)
            if (out[k] != u'\n') out[k] = u' ';
    };
    bool lineStart = true;
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        qsizetype end = -1;
        if (c == u'/' && next == u'/') {
            end = text.indexOf(u'\n', i);
        } else if (c == u'/' && next == u'*') {
            end = text.indexOf(QStringLiteral("*/"), i + 2);
            if (end >= 0) end += 2;
        } else if (c == u'#' && lineStart) {
            // A directive runs to the first line break not escaped by a backslash.
            end = i;
            while ((end = text.indexOf(u'\n', end)) > 0 && text[end - 1] == u'\\') ++end;
        } else if (c == u'R' && next == u'"' && (i == 0 || !isWordChar(text[i - 1]))) {
            const qsizetype open = text.indexOf(u'(', i + 2);
            if (open >= 0) {
                const QString close = u')' + text.mid(i + 2, open - i - 2) + u'"';
                end = text.indexOf(close, open);
                if (end >= 0) end += close.size();
            }
        } else if (c == u'"' || (c == u'\'' && (i == 0 || !text[i - 1].isLetterOrNumber()))) {
            // A quote after a digit is a digit separator, not a character literal.
            end = i + 1;
            while (end < n && text[end] != c && text[end] != u'\n') end += text[end] == u'\\' ? 2 : 1;
            ++end;
        } else {
            if (c == u'\n') lineStart = true;
            else if (!c.isSpace()) lineStart = false;
            ++i;
            continue;
        }
        if (end < 0 || end > n) end = n;
        blank(i, end);
        i = end;
    }
    return out;
}

struct FunctionSpan {
    int line = 0;   // where its declaration starts
    int lines = 0;  // from that line to the closing brace, both counted
    bool operator==(const FunctionSpan&) const = default;
};

// An outermost function body and the declaration it belongs to (code only, comments blanked).
struct FunctionBody {
    FunctionSpan span;
    QString header;
};

void PrintTo(const FunctionSpan& f, std::ostream* os) { *os << "{line " << f.line << ", " << f.lines << " lines}"; }

// The outermost function bodies of a C++ text (lambdas and blocks inside a function are part of it).
// A brace opens a function when the text before it, back to the last semicolon or brace, ends like
// a parameter list (with its qualifiers or trailing return type), a constructor's initialiser list
// or a lambda's capture; class, namespace and enum bodies are walked into; any other brace outside
// a function (an initialiser) is folded into the declaration it belongs to.
std::vector<FunctionBody> functionBodiesIn(const QString& source) {
    using RE = QRegularExpression;
    static const RE parameterListEnd(QStringLiteral(R"(\)\s*(const|override|final|noexcept|mutable|&&|&|->\s*[\w:<>,\s*&]+|\s)*$)"));
    static const RE initialiserList(QStringLiteral(R"(\)\s*(noexcept\s*)?:[^:].*[)}]\s*$)"), RE::DotMatchesEverythingOption);
    static const RE captureEnd(QStringLiteral(R"((^|[=(,{]|\breturn)\s*\[[^\[\]]*\]\s*(mutable\s*)?$)"));
    static const RE scope(QStringLiteral(R"(^(template\s*<.*>\s*)?(class|struct|namespace|enum|union|extern)\b)"),
                          RE::DotMatchesEverythingOption);
    static const RE accessLabel(QStringLiteral(R"(\b(public|protected|private|signals|slots|Q_SIGNALS|Q_SLOTS)\s*$)"));

    enum class Block { function, scope, initialiser, inner };
    struct Open {
        Block kind;
        int line;
        QString header;  // the declaration an initialiser belongs to, taken up again after it
    };
    const QString code = codeOnly(source);
    std::vector<FunctionBody> found;
    std::vector<Open> open;
    int functionsOpen = 0;
    QString header;
    int headerLine = 0;
    int line = 1;
    const auto restart = [&] {
        header.clear();
        headerLine = 0;
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'{') {
            const QString h = header.trimmed();
            Block kind = Block::inner;
            if (functionsOpen == 0) {
                if (h.contains(scope)) kind = Block::scope;
                else if (h.contains(parameterListEnd) || h.contains(initialiserList) || h.contains(captureEnd)) kind = Block::function;
                else kind = Block::initialiser;
            }
            open.push_back({kind, headerLine ? headerLine : line, header});
            if (kind == Block::function) ++functionsOpen;
            restart();
        } else if (c == u'}') {
            if (open.empty()) continue;
            const Open closed = open.back();
            open.pop_back();
            if (closed.kind == Block::function) {
                --functionsOpen;
                if (functionsOpen == 0) found.push_back({{closed.line, line - closed.line + 1}, closed.header.trimmed()});
            }
            if (closed.kind == Block::initialiser) {
                header = closed.header + QStringLiteral("{}");
                headerLine = closed.line;
            } else {
                restart();
            }
        } else if (c == u';') {
            restart();
        } else if (c == u':' && header.contains(accessLabel) && (i + 1 >= code.size() || code[i + 1] != u':')) {
            restart();
        } else {
            if (!headerLine && !c.isSpace()) headerLine = line;
            header += c;
        }
        if (c == u'\n') ++line;
    }
    return found;
}

std::vector<FunctionSpan> functionsIn(const QString& source) {
    std::vector<FunctionSpan> spans;
    for (const FunctionBody& body : functionBodiesIn(source)) spans.push_back(body.span);
    return spans;
}

// The class a function defined out of line belongs to: the qualifier just before its name
// (`Task<> SaleBloc::onAddItem(...)` belongs to SaleBloc, `Page::Page(...) : ...` to Page). A
// free function, a lambda, an operator or a namespace's function (lower-case) belongs to none.
QString ownerOf(const QString& header) {
    static const QRegularExpression qualifiedName(QStringLiteral(R"(\b([A-Z]\w*)(<[^<>()]*>)?::~?\w+\s*$)"));
    const qsizetype parameters = header.indexOf(u'(');
    if (parameters < 0) return {};
    const auto match = qualifiedName.match(header.left(parameters));
    return match.hasMatch() ? match.captured(1) : QString();
}

int lineCount(const QString& text) {
    if (text.isEmpty()) return 0;
    return int(text.count(u'\n')) + (text.endsWith(u'\n') ? 0 : 1);
}

TEST(PresentationSize, theScanFindsEachOutermostFunctionBody) {
    const struct {
        const char* name;
        const char* code;
        std::vector<FunctionSpan> expected;
    } cases[] = {
        {"a free function", "int f(int a) {\n  return a;\n}\n", {{1, 3}}},
        {"a signature over two lines starts at its first",
         "QCoro::Task<> Page::load(int a,\n                         int b) const {\n  co_return;\n}\n", {{1, 4}}},
        {"a trailing return type and qualifiers", "auto f() noexcept -> std::vector<int> {\n  return {};\n}\n", {{1, 3}}},
        {"functions in a namespace and a class, not the scopes themselves",
         "namespace a {\nclass B : public C {\n  Q_OBJECT\npublic:\n  int f() const override {\n    return 1;\n  }\n"
         "  int g() { return 2; }\n};\n}  // namespace a\n",
         {{5, 3}, {8, 1}}},
        {"blocks and lambdas inside a function are part of it",
         "void f() {\n  if (x) {\n    on([this](E e) {\n      g();\n    });\n  }\n  for (;;) {}\n}\nvoid h() {}\n",
         {{1, 8}, {9, 1}}},
        {"a constructor with braces in its initialiser list",
         "Page::Page(W* w)\n    : Base(w), _a{1},\n      _b(2) {\n  run();\n}\nX::X() : _c{3} {\n}\n", {{1, 5}, {6, 2}}},
        {"braces in comments, strings, characters and raw strings are not code",
         "void f() {\n  // }\n  /* } */\n  auto s = \"}\";\n  auto c = '}';\n  auto r = R\"x(}\n)\")x\";\n  auto n = 1'000;\n}\n",
         {{1, 9}}},
        {"a preprocessor line is not code", "#define OPEN {\n#define CLOSE \\\n  }\nvoid f() {\n}\n", {{4, 2}}},
        {"a table and a class's member initialisers are no functions",
         "const Case cases[] = {\n  {1, 2},\n  {3, 4},\n};\nstruct S {\n  int a{0};\n  QString b = QString{};\n};\n", {}},
        {"a lambda kept in a variable", "const auto pick = [](int a) {\n  return a;\n};\nconst auto run = [] {\n};\n",
         {{1, 3}, {4, 2}}},
        {"an enum is a scope", "enum class Kind : int {\n  a,\n  b,\n};\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(functionsIn(QString::fromUtf8(c.code)), c.expected);
    }
}

TEST(PresentationSize, aDefinitionBelongsToTheClassBeforeItsName) {
    const struct {
        const char* code;
        const char* owner;
    } cases[] = {
        {"QCoro::Task<> SaleBloc::onAddItem(AddItemEvent e, Emit emit) {\n}\n", "SaleBloc"},
        {"Page::Page(W* w)\n    : Base(w), _a{1} {\n}\n", "Page"},
        {"Page::~Page() {\n}\n", "Page"},
        {"std::optional<SaleBloc::LineChange> SaleBloc::lineFrom(QString code) const {\n}\n", "SaleBloc"},
        {"QCoro::Task<> marvo::Cart<T>::add(int a) {\n}\n", "Cart"},
        {"int helper(int a) {\n  return Other::value(a);\n}\n", ""},
        {"QString sale_controller::userText(const E& e) {\n}\n", ""},
        {"const auto pick = [](int a) {\n  return a;\n};\n", ""},
        {"bool Money::operator==(const Money& o) const {\n}\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const auto bodies = functionBodiesIn(QString::fromUtf8(c.code));
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(ownerOf(bodies.front().header), QString::fromUtf8(c.owner));
    }
}

// Every folder that holds screens, controllers and their widgets.
bool isPresentationFile(const QString& relative) {
    return relative.startsWith(QLatin1String("src/core/presentation/")) ||
           relative.startsWith(QLatin1String("src/packages/custom_keyboard/")) ||
           relative.startsWith(QLatin1String("src/shared/presentation/")) ||
           (relative.startsWith(QLatin1String("src/features/")) && relative.contains(QLatin1String("/presentation/")));
}

TEST(PresentationSize, noPresentationFileOver600LinesNorFunctionOver80NorClassOverTwoFiles) {
    const QString root = marvo::test::sourceDir() + QStringLiteral("/");
    QStringList found;
    QMap<QString, QStringList> filesOfClass;  // the .cpp files defining each class's members
    int files = 0;
    QDirIterator it(root + QStringLiteral("src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size());
        if (!isPresentationFile(relative)) continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        ++files;
        if (const int lines = lineCount(text); lines > mostFileLines)
            found << QStringLiteral("%1: %2 lines (at most %3)").arg(relative).arg(lines).arg(mostFileLines);
        for (const FunctionBody& body : functionBodiesIn(text)) {
            const FunctionSpan& f = body.span;
            if (f.lines > mostFunctionLines)
                found << QStringLiteral("%1:%2: a function of %3 lines (at most %4)")
                             .arg(relative)
                             .arg(f.line)
                             .arg(f.lines)
                             .arg(mostFunctionLines);
            const QString owner = ownerOf(body.header);
            if (relative.endsWith(QLatin1String(".cpp")) && !owner.isEmpty() && !filesOfClass[owner].contains(relative))
                filesOfClass[owner] << relative;
        }
    }
    for (auto it = filesOfClass.cbegin(); it != filesOfClass.cend(); ++it)
        if (it.value().size() > mostFilesPerClass)
            found << QStringLiteral("%1: defined in %2 .cpp files (at most %3): %4")
                         .arg(it.key())
                         .arg(it.value().size())
                         .arg(mostFilesPerClass)
                         .arg(it.value().join(QStringLiteral(", ")));
    EXPECT_GT(files, 0) << "no presentation file found under " << root.toStdString();
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

}  // namespace
