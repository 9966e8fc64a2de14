// The record format byte by byte: golden records derived by hand from the format, the key and
// schema-id hashes, the surrogate rule, the 24-bit limits and damaged records.

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "database/legacy/legacy_hash.h"
#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/company_types.h"
#include "database/legacy/types/customer_types.h"
#include "database/legacy/types/order_types.h"
#include "legacy_test_support.h"

using namespace marvo;
using namespace marvo::legacy;
using namespace marvo::test;
using Kind = LegacyStoreError::Kind;

namespace {

TEST(LegacyFastHash, MatchesKnownKeys) {
    const struct {
        QString text;
        qint64 key;
    } cases[] = {
        {QString(), -3750763034362895579LL},  // the offset basis itself
        {QStringLiteral(""), -3750763034362895579LL},
        {QStringLiteral("a"), 590647783936702426LL},
        {QStringLiteral("abc"), -1983763625871892739LL},
        {QStringLiteral("12345"), -4154040350172568406LL},
        {QStringLiteral("null"), -3399128235631205276LL},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), -2815969640426254288LL},  // one surrogate pair
        {QString::fromUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), -1297419946577640933LL},
    };
    for (const auto& c : cases) EXPECT_EQ(fastHash(c.text), c.key) << c.text.toStdString();
    EXPECT_NE(fastHash(QStringLiteral("ABC")), fastHash(QStringLiteral("abc")));
}

TEST(LegacyNameId, IsXxh3OfTheName) {
    EXPECT_EQ(legacyNameId("IsarOrder"), 1544355436237365092LL);
    EXPECT_EQ(legacyNameId("Debt"), -7488304698004590828LL);
    EXPECT_EQ(legacyNameId("companyId"), 482756417767355356LL);
    EXPECT_EQ(legacyNameId("PaymentType"), -8906001774600029052LL);
}

// IsarBrand: companyId @2, id @5, logo @8, name @11, S = 14.
TEST(LegacyGoldenRecord, AWholeBrandWithEmptyAbsentAndNonBmpTexts) {
    IsarBrand brand;
    brand.id = QStringLiteral("b1");
    brand.name = QString::fromUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");  // é € 😀
    brand.companyId = QString();                                             // present, empty
    const auto layouts = layoutsOf<IsarBrand>();
    const QByteArray golden = hex(
        "0e00"
        "0e0000" "110000" "000000" "160000"  // companyId, id, logo (absent), name
        "000000"                             // companyId: 0 bytes
        "020000" "6231"                      // id: "b1"
        "090000" "c3a9e282acf09f9880");      // name: 9 bytes of UTF-8
    EXPECT_EQ(encode(brand, layouts).toHex(), golden.toHex());
    EXPECT_EQ(decode<IsarBrand>(golden, layouts), brand);
    // S + (3 + 0) + (3 + 3 * 2) + (3 + 3 * 4): four UTF-16 units in the name.
    EXPECT_EQ(estimateSize(brand, layouts), 14U + 3 + 9 + 15);
    EXPECT_GE(estimateSize(brand, layouts), std::size_t(golden.size()));
}

// IsarProductPromo: discountType @2, discountValue @5, externalId @13, id @16, name @19,
// shopIds @22, S = 25.
TEST(LegacyGoldenRecord, StringListsKeepEmptyElementsAndReadNullElementsAsEmpty) {
    IsarProductPromo promo;
    promo.shopIds = std::vector<QString>{QString(), QStringLiteral("ab")};
    const auto layouts = layoutsOf<IsarProductPromo>();
    const QByteArray written = hex(
        "1900" "000000" "000000000000f8ff" "000000" "000000" "000000" "190000"
        "020000" "010000" "030000" "6162");
    EXPECT_EQ(encode(promo, layouts).toHex(), written.toHex());

    // [null, "", "ab"]: the null element reads as the empty text.
    const QByteArray withNull = hex(
        "1900" "000000" "000000000000f8ff" "000000" "000000" "000000" "190000"
        "030000" "000000" "010000" "030000" "6162");
    const auto read = decode<IsarProductPromo>(withNull, layouts);
    ASSERT_TRUE(read.shopIds);
    EXPECT_EQ(*read.shopIds, (std::vector<QString>{QString(), QString(), QStringLiteral("ab")}));
    EXPECT_FALSE(read.discountValue);

    // An absent list is slot 0; an empty one a count of 0.
    IsarProductPromo empty;
    empty.shopIds = std::vector<QString>{};
    EXPECT_TRUE(encode(empty, layouts).toHex().endsWith("190000000000"));
    EXPECT_EQ(decode<IsarProductPromo>(encode(empty, layouts), layouts).shopIds, std::vector<QString>{});
    EXPECT_EQ(decode<IsarProductPromo>(encode(IsarProductPromo{}, layouts), layouts).shopIds, std::nullopt);
}

// IsarCompanyCurrency: companyId @2, currencyRates @5, retailCurrency @8, supplyCurrencies @11,
// S = 14. CurrencyRate: rate @2, sourceCurrency @10, targetCurrency @13, S = 16. RetailCurrency:
// code @2, precision @5, type @13, S = 16.
TEST(LegacyGoldenRecord, NestedObjectAndObjectListStartWithTheirOwnStaticSize) {
    IsarCompanyCurrency c;
    c.companyId = QStringLiteral("c");
    c.currencyRates = std::vector<CurrencyRate>{CurrencyRate{std::nullopt, std::nullopt, 1.5}};
    c.retailCurrency = RetailCurrency{std::nullopt, QStringLiteral("UZS"), std::nullopt};
    const auto layouts = layoutsOf<IsarCompanyCurrency>();
    const QByteArray golden = hex(
        "0e00" "0e0000" "120000" "280000" "000000"
        "010000" "63"                                                      // companyId "c" at 14
        "010000" "110000"                                                  // one rate, 16 + 1 bytes
        "1000" "000000000000f83f" "000000" "000000"                        // CurrencyRate{rate 1.5}
        "160000"                                                           // retailCurrency: 22 bytes
        "1000" "100000" "0000000000000080" "000000" "030000" "555a53");    // code "UZS", precision null
    EXPECT_EQ(encode(c, layouts).toHex(), golden.toHex());
    EXPECT_EQ(decode<IsarCompanyCurrency>(golden, layouts), c);

    // supplyCurrencies [null, {code "a"}]: the null element reads as an object with every field absent.
    QByteArray withNullElement = golden;
    withNullElement[11] = char(golden.size());
    withNullElement += hex("020000" "000000" "0d0000" "0800" "080000" "000000" "010000" "61");
    const auto read = decode<IsarCompanyCurrency>(withNullElement, layouts);
    ASSERT_TRUE(read.supplyCurrencies);
    EXPECT_EQ(*read.supplyCurrencies, (std::vector<SupplyCurrency>{SupplyCurrency{}, SupplyCurrency{std::nullopt, QStringLiteral("a")}}));
}

TEST(LegacyGoldenRecord, NullNumbersAndBooleans) {
    // Card: code @2, id @5, isActive @8, name @9, S = 12.
    const auto cards = layoutsOf<Card>();
    Card active;
    active.isActive = true;
    EXPECT_EQ(encode(active, cards).toHex(), hex("0c00" "000000" "000000" "02" "000000").toHex());
    Card inactive;
    inactive.isActive = false;
    EXPECT_EQ(encode(inactive, cards).toHex(), hex("0c00" "000000" "000000" "01" "000000").toHex());
    for (int b = 3; b < 256; ++b) {
        QByteArray bytes = hex("0c00" "000000" "000000" "00" "000000");
        bytes[8] = char(b);
        EXPECT_FALSE(decode<Card>(bytes, cards).isActive) << b;
    }

    // CurrencyRate: any NaN reads absent; an absent rate is written as 0xFFF8000000000000.
    const auto rates = layoutsOf<CurrencyRate>();
    EXPECT_EQ(encode(CurrencyRate{}, rates).toHex(), hex("1000" "000000000000f8ff" "000000" "000000").toHex());
    EXPECT_EQ(encode(CurrencyRate{std::nullopt, std::nullopt, std::nan("")}, rates).size(), 16);
    EXPECT_FALSE(decode<CurrencyRate>(hex("1000" "010000000000f07f" "000000" "000000"), rates).rate);
    EXPECT_EQ(decode<CurrencyRate>(hex("1000" "0000000000000000" "000000" "000000"), rates).rate, 0.0);

    // RetailCurrency: INT64_MIN is null, so that value itself reads back absent.
    const auto retail = layoutsOf<RetailCurrency>();
    RetailCurrency min;
    min.precision = std::numeric_limits<qint64>::min();
    EXPECT_EQ(encode(min, retail), encode(RetailCurrency{}, retail));
    EXPECT_FALSE(decode<RetailCurrency>(encode(min, retail), retail).precision);
    min.precision = 0;
    EXPECT_EQ(decode<RetailCurrency>(encode(min, retail), retail).precision, 0);
}

TEST(LegacyEstimate, CountsThreeBytesPerUnitAndNeverFallsShort) {
    const auto created = layoutsOf<CreatedBy>();
    const std::size_t s = created.of(legacyType<CreatedBy>()).staticSize;
    CreatedBy four{QStringLiteral("a"), QStringLiteral("bc"), QString(), QStringLiteral("defgh")};
    EXPECT_EQ(estimateSize(four, created), s + 3 * 8 + 12);
    EXPECT_EQ(estimateSize(CreatedBy{}, created), s);

    const auto epos = layoutsOf<EposInfo>();
    const std::size_t es = epos.of(legacyType<EposInfo>()).staticSize;
    EXPECT_EQ(estimateSize(EposInfo{}, epos), es);
    EposInfo sign;
    sign.fiscalSign = QStringLiteral("abc");
    EXPECT_EQ(estimateSize(sign, epos), es + 12);

    // Three-byte characters are the worst case per unit; a surrogate pair takes 4 bytes for two.
    CreatedBy wide{QString(1000, QChar(0x20AC)), QString::fromUtf8("\xF0\x9F\x98\x80").repeated(500), {}, {}};
    EXPECT_GE(estimateSize(wide, created), std::size_t(encode(wide, created).size()));
}

TEST(LegacyWrite, AnUnpairedSurrogateFailsWithTheRangeError) {
    const auto layouts = layoutsOf<CreatedBy>();
    const QString cases[] = {
        QString(QChar(0xD83D)),                                   // high surrogate at the end
        QString(QChar(0xD83D)) + QStringLiteral("x"),              // high followed by a normal unit
        QString(QChar(0xDE00)),                                   // lone low surrogate
        QStringLiteral("ok") + QChar(0xDE00) + QChar(0xD83D),     // low before high
    };
    for (const auto& text : cases) {
        CreatedBy c;
        c.name = text;
        EXPECT_EQ(errorKind([&] { (void)encode(c, layouts); }), Kind::range);
    }
    CreatedBy paired;
    paired.name = QString(QChar(0xD83D)) + QChar(0xDE00);
    EXPECT_EQ(decode<CreatedBy>(encode(paired, layouts), layouts), paired);
}

TEST(LegacyWrite, ARecordOverThe24BitLimitsFailsInsteadOfWrapping) {
    const auto layouts = layoutsOf<CreatedBy>();
    CreatedBy huge;
    huge.name = QString(0x800000 + 1, QChar(0xE9));  // 2 bytes each: one byte over 2^24 - 1
    EXPECT_EQ(errorKind([&] { (void)encode(huge, layouts); }), Kind::range);

    // Each text fits, the record does not.
    Seller seller;
    seller.roles = std::vector<QString>(5, QString(0x380000, QChar('r')));
    const auto sellers = layoutsOf<Seller>();
    EXPECT_EQ(errorKind([&] { (void)encode(seller, sellers); }), Kind::range);
}

// ---- damaged records ----

Kind readKind(const QByteArray& bytes, const std::function<void(const QByteArray&)>& read) {
    const auto kind = errorKind([&] { read(bytes); });
    return kind ? *kind : Kind::io;  // io stands for "no error" in these expectations
}

TEST(LegacyDamagedRecord, EveryTruncationIsAFormatError) {
    const auto layouts = layoutsOf<IsarCompanyCurrency>();
    IsarCompanyCurrency c;
    c.companyId = QStringLiteral("company");
    c.currencyRates = std::vector<CurrencyRate>{CurrencyRate{QStringLiteral("USD"), QStringLiteral("UZS"), 12600.0}, CurrencyRate{}};
    c.retailCurrency = RetailCurrency{QStringLiteral("national"), QStringLiteral("UZS"), 2};
    c.supplyCurrencies = std::vector<SupplyCurrency>{SupplyCurrency{QStringLiteral("t"), QStringLiteral("USD")}};
    const QByteArray whole = encode(c, layouts);
    for (int length = 0; length < whole.size(); ++length) {
        EXPECT_EQ(readKind(whole.left(length), [&](const QByteArray& b) { (void)decode<IsarCompanyCurrency>(b, layouts); }),
                  Kind::format)
            << "length " << length;
    }
    EXPECT_EQ(decode<IsarCompanyCurrency>(whole, layouts), c);
}

TEST(LegacyDamagedRecord, BadSizesOffsetsCountsAndTextsAreFormatErrors) {
    const auto layouts = layoutsOf<IsarProductPromo>();
    const auto read = [&](const QByteArray& b) { (void)decode<IsarProductPromo>(b, layouts); };
    const QByteArray base = hex("1900" "000000" "000000000000f8ff" "000000" "000000" "000000" "000000");
    const auto with = [&](int at, const char* bytes, const char* tail = "") {
        QByteArray b = base;
        const QByteArray patch = hex(bytes);
        b.replace(at, patch.size(), patch);
        return b + hex(tail);
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"static size 0", with(0, "0000")},
        {"static size 1", with(0, "0100")},
        {"static size past the end", with(0, "1a00")},
        {"offset into the static part", with(19, "050000")},
        {"offset past the end", with(19, "ff0000")},
        {"text longer than the record", with(19, "190000", "050000" "6162")},
        {"list count 0xFFFFFF in 20 bytes", with(22, "190000", "ffffff" "010000")},
        {"list entry past the end", with(22, "190000", "010000" "090000" "6162")},
        {"truncated two-byte sequence", with(19, "190000", "010000" "c3")},
        {"invalid continuation", with(19, "190000", "020000" "c328")},
        {"overlong encoding", with(19, "190000", "020000" "c080")},
        {"encoded surrogate", with(19, "190000", "030000" "eda080")},
        {"past U+10FFFF", with(19, "190000", "040000" "f4908080")},
        {"stray continuation byte", with(19, "190000", "010000" "80")},
        {"truncated sequence after a run of ASCII", with(19, "190000", "0a0000" "616263646566676869" "c3")},
        {"stray continuation byte inside an eight-byte word", with(19, "190000", "0a0000" "616263806465666768" "69")},
    };
    for (const auto& c : cases) EXPECT_EQ(readKind(c.bytes, read), Kind::format) << c.what;
    EXPECT_EQ(readKind(base, read), Kind::io) << "the undamaged record reads";

    QString message;
    errorKind([&] { read(with(19, "190000", "020000" "c328")); }, &message);
    EXPECT_TRUE(message.startsWith(QStringLiteral("IsarProductPromo.name: "))) << message.toStdString();
}

// A Permission record whose children nest `depth` levels: each level is a static part whose
// children slot points at a one-element list holding the next level. Built front to back in one
// buffer, so neither building nor a refused read needs a deep stack or quadratic copying.
QByteArray nestedPermissions(int depth, const LegacyLayouts& layouts) {
    const LegacyLayout& layout = layouts.of(legacyType<Permission>());
    const int s = int(layout.staticSize);
    const auto put24 = [](QByteArray& b, int at, quint32 v) {
        b[at] = char(v & 0xFF);
        b[at + 1] = char((v >> 8) & 0xFF);
        b[at + 2] = char((v >> 16) & 0xFF);
    };
    const auto staticPart = [&](bool withChild) {
        QByteArray r(s, '\0');
        r[0] = char(s & 0xFF);
        r[1] = char(s >> 8);
        r[int(layout.offsets[8]) + 7] = '\x80';  // sequenceNumber null
        if (withChild) put24(r, int(layout.offsets[0]), quint32(s));
        return r;
    };
    QByteArray out;
    out.reserve((s + 6) * (depth + 1));
    for (int level = depth; level > 0; --level) {
        const quint32 inner = quint32(s) + quint32(s + 6) * quint32(level - 1);  // length of the next level
        QByteArray head = staticPart(true) + QByteArray(6, '\0');
        put24(head, s, 1);
        put24(head, s + 3, inner + 1);
        out += head;
    }
    out += staticPart(false);
    return out;
}

TEST(LegacyDamagedRecord, PermissionNestingIsBoundedAt64Levels) {
    const auto layouts = layoutsOf<IsarUserPermissions>();
    const auto readPermission = [&](const QByteArray& b) { (void)decode<Permission>(b, layouts); };
    EXPECT_EQ(readKind(nestedPermissions(10000, layouts), readPermission), Kind::format);
    EXPECT_EQ(readKind(nestedPermissions(65, layouts), readPermission), Kind::format);
    EXPECT_EQ(readKind(nestedPermissions(64, layouts), readPermission), Kind::io);

    // Writing a tree deeper than the bound fails the same way instead of running out of stack.
    Permission root;
    Permission* at = &root;
    for (int i = 0; i < 100; ++i) {
        at->children = std::vector<Permission>(1);
        at = &at->children->front();
    }
    EXPECT_EQ(errorKind([&] { (void)estimateSize(root, layouts); }), Kind::format);
    const auto perms = layoutsOf<Permission>();
    QByteArray buffer(1 << 16, '\0');
    RecordWriter writer(reinterpret_cast<quint8*>(buffer.data()), std::size_t(buffer.size()), perms.of(legacyType<Permission>()).staticSize);
    EXPECT_EQ(errorKind([&] { serialize(root, writer, perms); }), Kind::format);
}

}  // namespace

namespace {

// Texts as a record stores them: a string list in the slot at byte 2 of a static part of 5.
QByteArray recordOfTexts(const std::vector<QString>& texts) {
    std::size_t size = 5 + 3 + 3 * texts.size();
    for (const auto& t : texts) size += 3 * std::size_t(t.size());
    QByteArray buffer(qsizetype(size), '\0');
    RecordWriter writer(reinterpret_cast<quint8*>(buffer.data()), std::size_t(buffer.size()), 5);
    writer.writeStringList(2, &texts);
    buffer.truncate(qsizetype(writer.length()));
    return buffer;
}

std::vector<QString> readTexts(const QByteArray& record, RecordTextBuffer* texts) {
    const RecordReader reader(reinterpret_cast<const quint8*>(record.constData()), std::size_t(record.size()), 0, texts);
    return *reader.readStringList(2);
}

// Empty, ASCII around the eight-byte runs (a character of two, three and four bytes at every
// position of the first sixteen), Cyrillic, characters beyond the BMP, texts of about a block and
// past it, and thousands of random ones, so texts start new blocks again and again.
std::vector<QString> textTable() {
    const QString pieces[] = {QStringLiteral("a"), QStringLiteral("shop-1"), QString::fromUtf8("молоко"),
                              QString::fromUtf8("€"), QString::fromUtf8("😀"), QStringLiteral("0")};
    const auto block = int(RecordTextBuffer::blockUnits);
    std::vector<QString> texts{QString(), QStringLiteral("a"), QStringLiteral("12345678"), QStringLiteral("123456789"),
                               QString::fromUtf8("Сыр плавленый «Дружба»"), QString::fromUtf8("😀😀😀"),
                               QString(block - 1, u'x'), QString(block, u'x'), QString(block + 1, u'x'),
                               QString(block / 2, QChar(0x0439)) + QStringLiteral("!")};
    for (const char* wide : {"é", "€", "😀"}) {
        for (int at = 0; at <= 16; ++at) texts.push_back(QString(at, u'a') + QString::fromUtf8(wide) + QString(16 - at, u'b'));
    }
    std::mt19937 random(18122026);
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int parts = int(random() % 12);
        for (int p = 0; p < parts; ++p) text += pieces[random() % std::size(pieces)];
        text += QString::number(random() % 3000);
        texts.push_back(text);
    }
    return texts;
}

// Texts read through a record's text buffer are the texts stored, read the same without it, and
// outlive the buffer, the reader and the record's bytes, each zero-terminated as QString keeps
// its data (the sanitizer sees any read of freed or foreign memory).
TEST(LegacyTextBuffer, TextsSharingBlocksAreTheTextsStoredAndOutliveTheirRecord) {
    const std::vector<QString> texts = textTable();
    std::vector<QString> shared;
    {
        const QByteArray record = recordOfTexts(texts);
        ASSERT_EQ(readTexts(record, nullptr), texts);
        RecordTextBuffer buffer(std::size_t(record.size()));
        shared = readTexts(record, &buffer);
    }
    ASSERT_EQ(shared.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(shared[i], texts[i]) << i;
        const char16_t* u = reinterpret_cast<const char16_t*>(shared[i].utf16());
        ASSERT_EQ(std::char_traits<char16_t>::length(u), std::size_t(texts[i].size())) << i;
    }
    // Short texts share a block; a text too long for one has its own string.
    const auto blockOf = [&](std::size_t i) { return shared[i].data_ptr().d; };
    EXPECT_EQ(blockOf(1), blockOf(2));
    EXPECT_EQ(blockOf(2), blockOf(3));
    EXPECT_NE(blockOf(8), blockOf(9));
    EXPECT_NE(blockOf(8), blockOf(6));
}

// A text changed while others share its block leaves them as they were, and the last text left
// of a block grows in place over the texts gone before it.
TEST(LegacyTextBuffer, ChangingATextLeavesTheOthersOfItsBlock) {
    const std::vector<QString> texts{QStringLiteral("first"), QString::fromUtf8("второй"), QStringLiteral("third"),
                                     QString::fromUtf8("😀 fourth")};
    const QByteArray record = recordOfTexts(texts);
    std::vector<QString> read;
    {
        RecordTextBuffer buffer(std::size_t(record.size()));
        read = readTexts(record, &buffer);
    }
    read[1].append(QStringLiteral(" and more"));
    read[2][0] = u'T';
    read[0].prepend(QStringLiteral("the "));
    EXPECT_EQ(read[0], QStringLiteral("the first"));
    EXPECT_EQ(read[1], QString::fromUtf8("второй and more"));
    EXPECT_EQ(read[2], QStringLiteral("Third"));
    EXPECT_EQ(read[3], texts[3]);

    QString last = read[3];
    read.clear();
    for (int i = 0; i < 200; ++i) last += QStringLiteral("-%1").arg(i);
    EXPECT_TRUE(last.startsWith(texts[3]));
    EXPECT_TRUE(last.endsWith(QStringLiteral("-198-199")));
}

}  // namespace
