#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/services/localization/localization.h"
#include "support/source_tree.h"

using namespace marvo;

// A message key reaches the cashier in many shapes: l10n("KEY"), Localization::text(QStringLiteral(
// "KEY"), args), msgKey("KEY"), a ternary inside such a call, a key kept in a controller's state
// (`return {QStringLiteral("KEY"), value}`), a row of a table of notices or errors. This check reads
// every text literal of src/ and treats each UPPER_SNAKE_CASE one as a message key unless the code
// around it shows it names something else: an entry of the environment file, a code that a server
// sends (compared with `==`), a named setting (`constexpr const char* ...Key = "..."`), a log line.
// A stem joined with `+` (the first or last words of a key built at run time) must be covered by
// resources/i18n/composed_keys.txt, which names every key the code composes.

namespace {

struct Literal {
    qsizetype begin = 0;  // the opening quote
    qsizetype end = 0;    // past the closing quote
    QString text;
};

// The source with comments and the contents of literals blanked (positions kept), and its plain
// string literals. Raw strings (SQL, JSON) are blanked and not returned: they hold no message key.
struct Lexed {
    QString code;
    std::vector<Literal> literals;
};

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The identifier or number that ends just before `at` (empty when none).
QStringView wordBefore(const QString& s, qsizetype at) {
    qsizetype from = at;
    while (from > 0 && isWordChar(s[from - 1])) --from;
    return QStringView(s).mid(from, at - from);
}

void blank(QString& code, qsizetype from, qsizetype to) {
    for (qsizetype k = from; k < to && k < code.size(); ++k)
        if (code[k] != u'\n') code[k] = u' ';
}

// Skips a quoted run that starts at `at` (a quote), honouring backslash escapes; returns the
// position of the closing quote (or the end).
qsizetype closingQuote(const QString& s, qsizetype at, QChar quote) {
    qsizetype j = at + 1;
    while (j < s.size() && s[j] != quote && s[j] != u'\n') j += s[j] == u'\\' ? 2 : 1;
    return std::min(j, s.size());
}

Lexed lex(const QString& s) {
    Lexed out{s, {}};
    QString& code = out.code;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'/' && i + 1 < n && s[i + 1] == u'/') {
            qsizetype j = s.indexOf(u'\n', i);
            if (j < 0) j = n;
            blank(code, i, j);
            i = j;
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            qsizetype j = s.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            blank(code, i, j);
            i = j;
            continue;
        }
        if (c == u'"') {
            const QStringView prefix = wordBefore(s, i);
            if (prefix == u"R" || prefix == u"uR" || prefix == u"u8R" || prefix == u"UR" || prefix == u"LR") {
                const qsizetype open = s.indexOf(u'(', i);
                const QString close = u')' + s.mid(i + 1, open - i - 1) + u'"';
                qsizetype j = open < 0 ? -1 : s.indexOf(close, open);
                j = j < 0 ? n : j + close.size();
                blank(code, i, j);
                i = j;
                continue;
            }
            const qsizetype j = closingQuote(s, i, u'"');
            out.literals.push_back({i, j + 1, s.mid(i + 1, j - i - 1)});
            blank(code, i + 1, j);
            i = j + 1;
            continue;
        }
        if (c == u'\'') {
            // A digit separator (1'000) follows a number; anything else opens a character literal
            // (including u'_').
            const QStringView before = wordBefore(s, i);
            if (!before.isEmpty() && before.front().isDigit()) {
                ++i;
                continue;
            }
            const qsizetype j = closingQuote(s, i, u'\'');
            blank(code, i + 1, j);
            i = j + 1;
            continue;
        }
        ++i;
    }
    return out;
}

enum class Use {
    none,     // not shaped like a key, or one plain word outside a localisation call
    named,    // inside l10n(...), Localization::text(...) or msgKey(...)
    stored,   // any other place: state, tables, returns
    prefix,   // the first words of a key built at run time ("SYNC_OP_" + name)
    suffix,   // the last words of a key built at run time (key + "_HINT")
    outside,  // names something other than a message
};

struct Span {
    qsizetype open = 0;
    qsizetype close = 0;
    Use use = Use::none;
};

// The argument lists of the calls that `callee` matches (its match ends at the opening bracket).
void addSpans(const QString& code, const QRegularExpression& callee, Use use, std::vector<Span>& into) {
    for (auto it = callee.globalMatch(code); it.hasNext();) {
        const qsizetype open = it.next().capturedEnd() - 1;
        int depth = 0;
        for (qsizetype j = open; j < code.size(); ++j) {
            if (code[j] == u'(') ++depth;
            if (code[j] == u')' && --depth == 0) {
                into.push_back({open, j, use});
                break;
            }
        }
    }
}

class SourceFile {
public:
    explicit SourceFile(const QString& text) : _lexed(lex(text)) {
        static const QRegularExpression named(QStringLiteral(R"(\b(?:l10n|Localization::text|msgKey)\s*\()"));
        static const QRegularExpression log(QStringLiteral(R"(\bLog::[iwed]\s*\()"));
        static const QRegularExpression env(QStringLiteral(
            R"((?:\b(?:_?env|environment)(?:\(\))?\s*(?:\.|->)\s*value|\bqEnvironmentVariable\w*|\bqgetenv)\s*\()"));
        addSpans(_lexed.code, named, Use::named, _spans);
        addSpans(_lexed.code, log, Use::outside, _spans);
        addSpans(_lexed.code, env, Use::outside, _spans);
    }

    [[nodiscard]] const std::vector<Literal>& literals() const { return _lexed.literals; }
    [[nodiscard]] int lineOf(const Literal& l) const {
        return static_cast<int>(QStringView(_lexed.code).left(l.begin).count(u'\n')) + 1;
    }

    [[nodiscard]] Use useOf(const Literal& l) const {
        static const QRegularExpression keyShape(QStringLiteral(R"(^[A-Z][A-Z0-9]*(?:_[A-Z0-9]+)*$)"));
        static const QRegularExpression stemShape(QStringLiteral(R"(^_?[A-Z][A-Z0-9]*(?:_[A-Z0-9]+)*_?$)"));
        const bool key = keyShape.match(l.text).hasMatch();
        if (!key && !(stemShape.match(l.text).hasMatch() && l.text.contains(u'_'))) return Use::none;

        // The innermost call around the literal decides first: a log line or an environment
        // lookup names no message.
        const Span* inner = nullptr;
        for (const Span& s : _spans)
            if (s.open < l.begin && l.end <= s.close && (!inner || s.open > inner->open)) inner = &s;
        if (inner && inner->use == Use::outside) return Use::outside;

        const QString& code = _lexed.code;
        const QStringView prefixWord = wordBefore(code, l.begin);  // u"...", u8"...", L"..."
        const bool prefixed = prefixWord == u"u" || prefixWord == u"u8" || prefixWord == u"U" || prefixWord == u"L";
        QStringView before = QStringView(code).left(l.begin - (prefixed ? prefixWord.size() : 0)).trimmed();
        QStringView after = QStringView(code).mid(l.end);
        while (!after.isEmpty() && isWordChar(after.front())) after = after.mid(1);  // u"..."_s
        static const QRegularExpression wrapper(QStringLiteral(
            R"((?:QStringLiteral|QLatin1String|QLatin1StringView|QStringView|QString::fromLatin1|QString::fromUtf8|QString|QByteArrayLiteral)\s*\($)"));
        const auto wrapped = wrapper.match(before.right(40));
        if (wrapped.hasMatch()) {
            before = before.left(before.size() - (wrapped.capturedLength())).trimmed();
            after = after.trimmed();
            if (after.startsWith(u')')) after = after.mid(1);
        }
        after = after.trimmed();

        const bool joinedAfter = after.startsWith(u'+') && !after.startsWith(u"++");
        const bool joinedBefore = (before.endsWith(u'+') && !before.endsWith(u"++")) || before.endsWith(u"+=");
        if ((joinedBefore || joinedAfter) && !l.text.contains(u'_')) return Use::none;  // "T" + time + "Z"
        if (l.text.startsWith(u'_') || joinedBefore) return Use::suffix;
        if (l.text.endsWith(u'_') || joinedAfter) return Use::prefix;
        if (inner && inner->use == Use::named) return Use::named;

        // A code from outside compared with what a server or a file sent.
        if (before.endsWith(u"==") || before.endsWith(u"!=") || after.startsWith(u"==") || after.startsWith(u"!="))
            return Use::outside;
        // A named setting or environment entry.
        static const QRegularExpression constant(
            QStringLiteral(R"(\bconstexpr\s+(?:const\s+)?char\s*\*\s*(?:const\s+)?\w+\s*=$)"));
        if (constant.match(before.right(120)).hasMatch()) return Use::outside;
        if (!l.text.contains(u'_')) return Use::none;
        return Use::stored;
    }

private:
    Lexed _lexed;
    std::vector<Span> _spans;
};

struct Found {
    QString text;
    Use use = Use::none;
    QString where;
};

std::vector<Found> scan(const QString& text, const QString& where = {}) {
    const SourceFile file(text);
    std::vector<Found> out;
    for (const Literal& l : file.literals()) {
        const Use use = file.useOf(l);
        if (use != Use::none) out.push_back({l.text, use, QStringLiteral("%1:%2").arg(where).arg(file.lineOf(l))});
    }
    return out;
}

const char* nameOf(Use use) {
    switch (use) {
        case Use::none: return "none";
        case Use::named: return "named";
        case Use::stored: return "stored";
        case Use::prefix: return "prefix";
        case Use::suffix: return "suffix";
        case Use::outside: return "outside";
    }
    return "?";
}

// The keys the code builds at run time, one a line; '#' starts a comment.
QStringList composedKeys() {
    QFile f(marvo::test::sourceDir() + QStringLiteral("/resources/i18n/composed_keys.txt"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList keys;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString key = line.section(u'#', 0, 0).trimmed();
        if (!key.isEmpty()) keys << key;
    }
    return keys;
}

}  // namespace

// The reader of the sources sees every way the code names a key, and nothing else.
TEST(MessageKeyScan, tellsKeysFromOtherNames) {
    struct Case {
        const char* what;
        const char* source;
        std::vector<std::pair<QString, Use>> expected;
    };
    const std::vector<Case> cases{
        {"a text", R"(label->setText(l10n("A_TITLE"));)", {{"A_TITLE", Use::named}}},
        {"one word in a call", R"(button(l10n("SAVE"));)", {{"SAVE", Use::named}}},
        {"a ternary in a call", R"(l10n(on ? "A_ON" : msgKey("A_OFF"));)", {{"A_ON", Use::named}, {"A_OFF", Use::named}}},
        {"with arguments", R"(Localization::text(QStringLiteral("A_LEFT"), {{QStringLiteral("value"), v}});)",
         {{"A_LEFT", Use::named}}},
        {"kept in state", R"(return {QStringLiteral("A_REFUSED"), value, {}};)", {{"A_REFUSED", Use::stored}}},
        {"assigned", R"(if (x) key = QStringLiteral("A_UNSTABLE");)", {{"A_UNSTABLE", Use::stored}}},
        {"a table row", R"({Kind::x, "A_NOTICE"}, {Kind::y, u"A_OTHER"_s},)",
         {{"A_NOTICE", Use::stored}, {"A_OTHER", Use::stored}}},
        {"after a character literal", R"(out += u'_'; text = QStringLiteral("A_AFTER");)", {{"A_AFTER", Use::stored}}},
        {"after a digit separator", R"(int n = 1'000; text = "A_AFTER";)", {{"A_AFTER", Use::stored}}},
        {"comments", "// l10n(\"A_LINE\")\n/* \"A_BLOCK\" */ x = 1;", {}},
        {"a raw string", R"SRC(sql(R"SQL(SELECT "A_COLUMN" FROM t)SQL");)SRC", {}},
        {"a plain word", R"(method = QStringLiteral("DELETE");)", {}},
        {"the environment", R"(env.value(QStringLiteral("MARVO_URL")); qEnvironmentVariable("MARVO_FILE");
                             urls->env().value(dev ? QStringLiteral("MARVO_A") : QStringLiteral("MARVO_B"));)",
         {{"MARVO_URL", Use::outside}, {"MARVO_FILE", Use::outside}, {"MARVO_A", Use::outside}, {"MARVO_B", Use::outside}}},
        {"a log line", R"(Log::i(QStringLiteral("gate=%1").arg(open ? QStringLiteral("A_PAGE") : x));)",
         {{"A_PAGE", Use::outside}}},
        {"a server code", R"(if (code == QLatin1String("ERROR_X") || "ERROR_Y" != code) {})",
         {{"ERROR_X", Use::outside}, {"ERROR_Y", Use::outside}}},
        {"a named setting", R"(inline constexpr const char* urlKey = "MARVO_URL";)", {{"MARVO_URL", Use::outside}}},
        {"stems", R"(QString k = QStringLiteral("SYNC_OP_") + name; k = labelKey(f) + QStringLiteral("_HINT");
                     key += QStringLiteral("_MANY"); p = QStringLiteral("A_HEAD") + tail;)",
         {{"SYNC_OP_", Use::prefix}, {"_HINT", Use::suffix}, {"_MANY", Use::suffix}, {"A_HEAD", Use::prefix}}},
        {"a plain word joined", R"(return text + QStringLiteral("Z");)", {}},
        {"a stem in a call", R"(l10n((name + QStringLiteral("_TOOLTIP")).toUtf8());)", {{"_TOOLTIP", Use::suffix}}},
        {"a text joined to a key's text", R"(l10n("A_TITLE") + QStringLiteral(": ");)", {{"A_TITLE", Use::named}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<QString, Use>> got;
        for (const Found& f : scan(QString::fromUtf8(c.source))) got.emplace_back(f.text, f.use);
        EXPECT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t k = 0; k < std::min(got.size(), c.expected.size()); ++k) {
            EXPECT_EQ(got[k].first, c.expected[k].first) << c.what;
            EXPECT_STREQ(nameOf(got[k].second), nameOf(c.expected[k].second)) << c.what << ": " << got[k].first.toStdString();
        }
    }
}

// Every message key the code can show has a text in ru, en and uz; so has every key the code
// composes, and every stem it composes from belongs to a listed key.
TEST(MessageKeyScan, everyKeyTheCodeCanShowHasItsTexts) {
    const QStringList composed = composedKeys();
    ASSERT_FALSE(composed.isEmpty()) << "resources/i18n/composed_keys.txt is missing or empty";
    const QSet<QString> composedSet(composed.begin(), composed.end());
    const auto inAllLocales = [](const QString& key) {
        return std::all_of(Localization::supportedLocales().begin(), Localization::supportedLocales().end(),
                           [&](const QString& locale) { return Localization::has(locale, key); });
    };

    const QString root = marvo::test::sourceDir();
    QStringList missing;
    QStringList loneStems;
    int keys = 0;
    QDirIterator it(root + QStringLiteral("/src"), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QString where = f.fileName().mid(root.size() + 1);
        for (const Found& found : scan(QString::fromUtf8(f.readAll()), where)) {
            switch (found.use) {
                case Use::named:
                case Use::stored:
                    ++keys;
                    // A stem kept in a variable before it is joined (prefix + "_HEAD").
                    if (!inAllLocales(found.text) &&
                        std::none_of(composed.begin(), composed.end(),
                                     [&](const QString& k) { return k.startsWith(found.text + u'_'); }))
                        missing << found.text + QStringLiteral("  (") + found.where + u')';
                    break;
                case Use::prefix:
                    if (std::none_of(composed.begin(), composed.end(), [&](const QString& k) { return k.startsWith(found.text); }))
                        loneStems << found.text + QStringLiteral("  (") + found.where + u')';
                    break;
                case Use::suffix:
                    if (std::none_of(composed.begin(), composed.end(), [&](const QString& k) { return k.endsWith(found.text); }))
                        loneStems << found.text + QStringLiteral("  (") + found.where + u')';
                    break;
                case Use::none:
                case Use::outside: break;
            }
        }
    }
    ASSERT_GT(keys, 0) << "no key found: the sources under " << root.toStdString() << "/src were not read";
    EXPECT_TRUE(missing.isEmpty()) << "keys the code can show without a text in ru, en and uz:\n"
                                   << missing.join(u'\n').toStdString();
    EXPECT_TRUE(loneStems.isEmpty()) << "parts of keys built at run time that no key of resources/i18n/composed_keys.txt "
                                        "is built from:\n"
                                     << loneStems.join(u'\n').toStdString();
    for (const QString& key : composedSet)
        EXPECT_TRUE(inAllLocales(key)) << key.toStdString() << " (composed_keys.txt) lacks a text in ru, en or uz";
}
