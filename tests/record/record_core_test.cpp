/*
 * Tests the record layer, where a struct's field list and an enum's description drive JSON,
 * equality, hashing and text. The sample types come first, with compile-time checks that a field
 * list covers its struct. Basket then goes through both JSON forms: the wire form by fromJson and
 * toJson, the saved form by recordFromJson and recordToJson. The saved form refuses a real number
 * for an integer and leaves out keys marked as not belonging to it. A failed reading throws an
 * error that carries the path of the offending key.
 */
#include <gtest/gtest.h>

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/network/json_record.h"
#include "core/record/enum_description.h"
#include "core/record/fields.h"
#include "core/record/json_codec.h"
#include "core/record/value_ops.h"

namespace marvo {

enum class Shade { light, dark, unknown };
template <>
struct EnumDescription<Shade> {
    static constexpr const char* name = "Shade";
    static constexpr std::array values{std::pair{Shade::light, "light"}, std::pair{Shade::dark, "dark"},
                                       std::pair{Shade::unknown, "unknown"}};
    // Declares the fallback that enumUnknown() returns. Size below has none, so for it that
    // function gives an empty optional.
    static constexpr Shade unknown = Shade::unknown;
    // Lets the codec read "DARK" as dark in both forms. enumFromName() does not apply this rule by
    // itself: it matches exactly unless told otherwise.
    static constexpr unsigned rules = ignoreCase;
};
enum class Size { small, large };
// With neither a fallback nor rules, an unlisted name such as "huge" is no error for an optional
// field: it reads as empty.
template <>
struct EnumDescription<Size> {
    static constexpr const char* name = "Size";
    static constexpr std::array values{std::pair{Size::small, "small"}, std::pair{Size::large, "large"}};
};

struct Line {
    QString name;
    // The default matters: a document without this key leaves the count at 0 instead of failing.
    qint64 count = 0;
};
template <>
struct Fields<Line> {
    static constexpr auto name = "Line";
    static constexpr auto fields = entries(field("name", &Line::name), field("count", &Line::count));
};

// One type read in both forms, so that the differences between them show side by side.
struct Basket {
    std::optional<QString> id;
    std::optional<qint64> total;
    std::vector<Line> lines;
    std::optional<Shade> shade;
    std::optional<Size> size;
    std::optional<QString> note;
};
template <>
struct Fields<Basket> {
    using T = Basket;
    static constexpr auto name = "Basket";
    // The order here is the order of the written JSON and of the text form. The last two entries
    // have no member behind them: check() verifies a key's type on the wire without storing it,
    // and fixed() adds a constant to the wire output.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("total", &T::total),
        field("lines", &T::lines),
        field("shade", &T::shade),
        field("size", &T::size),
        field("note", &T::note, lenient | notInJson),
        check("kind", JsonKind::text),
        fixed("source", "desk")
    );
};

// A list that forgets a member, and one whose check() and fixed() entries stand beside every
// member: only field() entries count against the struct.
struct Forgetful {
    QString a;
    QString b;
    QString c;
};
template <>
struct Fields<Forgetful> {
    static constexpr auto name = "Forgetful";
    static constexpr auto fields = entries(field("a", &Forgetful::a), field("b", &Forgetful::b));
};
static_assert(!declaresEveryMember<Forgetful>(), "a forgotten member must be caught");
static_assert(declaresEveryMember<Basket>(), "check() and fixed() entries are not members");
// Eight entries are listed, but check() and fixed() are left out of the count: 8 - 2 = 6.
static_assert(fieldCount<Basket>() == 6);

}  // namespace marvo

using namespace marvo;

namespace {

TEST(RecordEnum, namesReadBackAndUnknownNamesFallBack) {
    EXPECT_STREQ(enumName(Shade::dark), "dark");
    EXPECT_EQ(enumText(Size::large), QStringLiteral("Size.large"));
    EXPECT_EQ(enumFromName<Shade>(QStringLiteral("DARK"), Qt::CaseInsensitive), Shade::dark);
    EXPECT_EQ(enumFromName<Shade>(QStringLiteral("DARK")), std::nullopt) << "names match exactly by default";
    EXPECT_EQ(enumUnknown<Shade>(), Shade::unknown);
    EXPECT_EQ(enumUnknown<Size>(), std::nullopt);
}

TEST(RecordCodec, theTwoFormsReadTheSameDocumentAsTheyShould) {
    struct Case {
        const char* name;
        Json json;
        std::optional<Basket> wire;   // nullopt: the reading fails
        std::optional<Basket> saved;
        std::string failingPath;      // of the form that fails
    };
    // Starts from an empty Basket and applies the change, so a row names just the members it
    // expects to be set.
    const auto basket = [](auto change) {
        Basket b;
        change(b);
        return b;
    };
    // The first row shows the split between the forms: 12.7 becomes 12 on the wire and an error in
    // saved state. Indexes in a path count from zero, so lines[1].name is the name of the second
    // line.
    const Case cases[] = {
        {"real into an integer: the wire truncates, saved state refuses",
         {{"total", 12.7}},
         basket([](Basket& b) { b.total = 12; }),
         std::nullopt,
         "total"},
        {"enum names: listed, other case, unlisted",
         {{"shade", "DARK"}, {"size", "huge"}},
         basket([](Basket& b) {
             b.shade = Shade::dark;
             b.size = std::nullopt;
         }),
         basket([](Basket& b) {
             b.shade = Shade::dark;
             b.size = std::nullopt;
         }),
         ""},
        {"wrong type deep inside a list names the path",
         {{"lines", {{{"name", "a"}, {"count", 1}}, {{"name", 5}}}}},
         std::nullopt,
         std::nullopt,
         "lines[1].name"},
        {"checked key of the wrong type fails the wire only",
         {{"kind", 3}},
         std::nullopt,
         Basket{},
         "kind"},
        {"lenient key: the wire notes it, saved state never reads it",
         {{"note", 42}, {"id", "b1"}},
         basket([](Basket& b) { b.id = QStringLiteral("b1"); }),
         basket([](Basket& b) { b.id = QStringLiteral("b1"); }),
         ""},
    };
    for (const auto& c : cases) {
        // Being a lambda matters for ASSERT_TRUE, which returns from the enclosing function: it
        // ends this one run, and the other form and the remaining rows are still checked.
        const auto run = [&](auto read, const std::optional<Basket>& expected, const char* form) {
            try {
                const Basket got = read(c.json);
                ASSERT_TRUE(expected.has_value()) << c.name << " (" << form << "): read " << toString(got).toStdString();
                EXPECT_EQ(got, *expected) << c.name << " (" << form << ")";
            } catch (const JsonDecodeError& e) {
                // Reached when the reading threw. That is right only if no value was expected, and
                // then the path must match too.
                EXPECT_FALSE(expected.has_value()) << c.name << " (" << form << "): " << e.what();
                EXPECT_EQ(e.path(), c.failingPath) << c.name << " (" << form << ")";
            }
        };
        run([](const Json& j) { return fromJson<Basket>(j); }, c.wire, "wire");
        run([](const Json& j) { return recordFromJson<Basket>(j); }, c.saved, "saved state");
    }
}

TEST(RecordCodec, lenientKeysAreNotedNotFatal) {
    // Has to exist before the reading starts, since the keys skipped during it are collected here
    // and handed over by take().
    IgnoredKeys scope;
    const auto b = fromJson<Basket>(Json{{"note", 42}, {"lines", {{{"name", "x"}}}}});
    EXPECT_EQ(scope.take(), std::vector<std::string>{"note"});
    ASSERT_EQ(b.lines.size(), 1u);
    EXPECT_EQ(b.lines[0].count, 0) << "an absent plain member keeps its default";
}

TEST(RecordCodec, theTwoFormsWriteWhatEachDocumentCarries) {
    Basket b;
    b.id = QStringLiteral("b1");
    b.size = Size::large;
    b.note = QStringLiteral("kept out of saved state");
    // The wire form writes empty optionals as null and an empty list as [], so no field key goes
    // missing. It also adds the fixed source, which saved state omits together with the note.
    const Json wire = toJson(b);
    EXPECT_EQ(wire.dump(),
              R"({"id":"b1","total":null,"lines":[],"shade":null,"size":"large","note":"kept out of saved state","source":"desk"})");
    const Json saved = recordToJson(b);
    EXPECT_EQ(saved.dump(), R"({"id":"b1","total":null,"lines":[],"shade":null,"size":"large"})");
    Basket back = recordFromJson<Basket>(saved);
    // Saved state does not carry the note, so it is put back by hand; without this the comparison
    // would fail on that one member.
    back.note = b.note;
    EXPECT_EQ(back, b);
}

TEST(RecordCodec, topLevelNonObjectIsNamedPerForm) {
    const auto pathOf = [](auto read) {
        try {
            read();
        } catch (const JsonDecodeError& e) {
            return e.path();
        }
        // A text of its own for the case where nothing was thrown, because the empty path is a
        // valid result for saved state.
        return std::string("no error");
    };
    EXPECT_EQ(pathOf([] { (void)fromJson<Basket>(Json::array()); }), "(answer)");
    EXPECT_EQ(pathOf([] { (void)recordFromJson<Basket>(Json::array()); }), "");
}

TEST(RecordValues, equalityHashAndTextFollowTheFieldList) {
    Basket a;
    a.lines = {Line{QStringLiteral("x"), 2}};
    a.shade = Shade::light;
    Basket b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashOf(a), hashOf(b));
    // Changes one number inside a nested line, 2 to 3, and nothing in the basket's own plain
    // members, so equality and hash have to go down into the list.
    b.lines[0].count = 3;
    EXPECT_NE(a, b) << "a nested record compares by its own fields";
    EXPECT_NE(hashOf(a), hashOf(b));
    // The text prints empty optionals as null, puts the type before an enum's name and includes
    // the note. The check() and fixed() entries do not appear.
    EXPECT_EQ(toString(a), QStringLiteral("Basket(id: null, total: null, lines: [Line(name: x, count: 2)], "
                                          "shade: Shade.light, size: null, note: null)"));
}

}  // namespace
