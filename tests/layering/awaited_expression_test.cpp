// GCC 12 destroys a braced aggregate or a lambda built inside a full-expression that suspends
// twice: `co_await memory.remember({card.barcode, card.name, at})` released the card's barcode and
// name once too often, and the optimised program corrupted its heap when a card was created. Clang
// compiles the same lines soundly, so no test run on one compiler sees it. The shape is kept out of
// the sources instead: the value is built first, then the task, then the task is awaited.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "support/source_tree.h"

namespace marvo::test::awaited_expression_test {
namespace {

// The text with its comments and its string and character literals blanked (lines kept), so that
// a brace or a bracket in them counts for nothing.
QString codeOnly(const QString& text) {
    QString out = text;
    enum class In { code, line, block, string, character, raw } in = In::code;
    QString rawEnd;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (in) {
        case In::code:
            if (c == u'/' && next == u'/') {
                in = In::line;
                out[i] = u' ';
            } else if (c == u'/' && next == u'*') {
                in = In::block;
                out[i] = u' ';
            } else if (c == u'R' && next == u'"' && (i == 0 || !out[i - 1].isLetterOrNumber())) {
                const qsizetype open = out.indexOf(u'(', i + 2);
                if (open < 0) break;
                rawEnd = u')' + out.mid(i + 2, open - i - 2) + u'"';
                in = In::raw;
                i = open;
            } else if (c == u'"') {
                in = In::string;
            } else if (c == u'\'' && !(i > 0 && out[i - 1].isDigit())) {  // not a digit separator
                in = In::character;
            }
            break;
        case In::line:
            if (c == u'\n') in = In::code;
            else out[i] = u' ';
            break;
        case In::block:
            if (c == u'*' && next == u'/') {
                out[i] = out[i + 1] = u' ';
                ++i;
                in = In::code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        case In::string:
        case In::character:
            if (c == u'\\') {
                out[i] = u' ';
                if (i + 1 < out.size() && out[i + 1] != u'\n') out[++i] = u' ';
            } else if ((in == In::string && c == u'"') || (in == In::character && c == u'\'')) {
                in = In::code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        case In::raw:
            if (out.mid(i, rawEnd.size()) == rawEnd) {
                i += rawEnd.size() - 1;
                in = In::code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        }
    }
    return out;
}

struct Finding {
    int line;
    QString what;
};

// Every `co_await` whose awaited expression builds a braced value or a lambda: from the keyword
// to the end of the expression (a `;` outside brackets, or the bracket that closes around it).
std::vector<Finding> awaitedTemporaries(const QString& source) {
    const QString code = codeOnly(source);
    std::vector<Finding> found;
    static const QRegularExpression keyword(QStringLiteral(R"(\bco_await\b)"));
    for (auto it = keyword.globalMatch(code); it.hasNext();) {
        const auto match = it.next();
        int depth = 0;  // brackets of any kind opened inside the expression
        QChar before;   // the last character that is not blank
        for (qsizetype i = match.capturedEnd(); i < code.size(); ++i) {
            const QChar c = code[i];
            if (c.isSpace()) continue;
            if (c == u';' && depth == 0) break;
            if (c == u'(' || c == u'[' || c == u'{') {
                // A brace after a name or `>` is a braced value (`T{…}`); after `(` or `,` it is
                // one for a parameter (`f({…})`); a `[` where a value starts opens a lambda.
                // An empty `{}` builds an empty value, which owns nothing to release twice.
                qsizetype after = i + 1;
                while (after < code.size() && code[after].isSpace()) ++after;
                const bool empty = c == u'{' && after < code.size() && code[after] == u'}';
                const bool braced = c == u'{' && !empty &&
                                    (before.isLetterOrNumber() || before == u'_' || before == u'>' || before == u'(' ||
                                     before == u',');
                const bool lambda = c == u'[' && (before == u'(' || before == u',' || before.isNull());
                if (braced || lambda) {
                    found.push_back({int(code.left(match.capturedStart()).count(u'\n')) + 1,
                                     braced ? QStringLiteral("a braced value") : QStringLiteral("a lambda")});
                    break;
                }
                ++depth;
            } else if (c == u')' || c == u']' || c == u'}') {
                if (--depth < 0) break;
            }
            before = c;
        }
    }
    return found;
}

TEST(AwaitedExpressions, theScannerSeesABracedValueOrALambdaInsideAnAwaitedExpression) {
    struct Case {
        const char* name;
        const char* code;
        const char* found;  // null: nothing
    };
    const Case cases[] = {
        {"the card's memory, as it crashed", "co_await memory.remember({card.barcode.trimmed(), card.name, sentAt});",
         "a braced value"},
        {"a named aggregate", "co_await refresh(toJson(RefreshTokenRequest{token}));", "a braced value"},
        {"over lines", "const bool done = co_await emit.track(\n  &S::status, std::move(t),\n  [&event](S& s) { s.x = 1; });",
         "a lambda"},
        {"a lambda for a function parameter", "co_await run(db, [s] { return s; });", "a lambda"},
        {"started first, then awaited", "auto remembering = memory.remember({a, b});\nco_await std::move(remembering);", nullptr},
        {"the handler's guard", "const auto found = co_await emit.guard(std::move(lookup));", nullptr},
        {"inside a condition", "if (co_await std::move(flag)) { x = Item{1, 2}; }", nullptr},
        {"a subscript is no lambda", "co_await steps[i];", nullptr},
        {"an empty value for a parameter", "co_await call(\"POST\", path, {}, std::move(body));", nullptr},
        {"a brace in a comment or a string", "co_await show(text /* {a} */, \"{b}\"); // [c]() {", nullptr},
        {"the value after the await", "co_return co_await std::move(reading);\nreturn Item{1};", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = awaitedTemporaries(QString::fromUtf8(c.code));
        if (!c.found) {
            EXPECT_TRUE(found.empty()) << found.front().what.toStdString();
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front().what, QString::fromLatin1(c.found));
        EXPECT_EQ(found.front().line, 1);
    }
}

TEST(AwaitedExpressions, noAwaitedExpressionInTheProgramBuildsABracedValueOrALambda) {
    QStringList refused;
    int files = 0;
    for (const char* folder : {"src", "runner", "tools"}) {
        QDirIterator it(sourceDir() + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            if (!text.contains(QStringLiteral("co_await"))) continue;
            ++files;
            for (const Finding& f : awaitedTemporaries(text))
                refused << path.mid(sourceDir().size() + 1) + QLatin1Char(':') + QString::number(f.line) + QStringLiteral(": ") + f.what;
        }
    }
    EXPECT_GT(files, 0) << "no coroutine was found under " << sourceDir().toStdString();
    EXPECT_TRUE(refused.isEmpty()) << "awaited expressions that build a temporary GCC 12 destroys twice (start the task "
                                      "into a named variable, then await it):\n"
                                   << refused.join(u'\n').toStdString();
}

}  // namespace
}  // namespace marvo::test::awaited_expression_test
