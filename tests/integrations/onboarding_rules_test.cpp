/*
 * Checks the onboarding rules as tables of inputs and expected results: masking ids and secrets,
 * naming the fields that make a row invalid, and choosing which shops are listed or sent. Stored
 * configurations and shops, built by two helpers, go in as plain values, so the tests share no
 * state. Order and trimming are part of what is compared.
 */
#include <gtest/gtest.h>

#include "features/integrations/domain/connected_shops.h"
#include "features/integrations/domain/marvo_pay_onboarding_rules.h"

namespace marvo::test {
namespace {

using Field = MarvoPayIntegrationField;

ShopEntity shop(const char* id, std::optional<QString> name) {
    ShopEntity s;
    s.id = QString::fromLatin1(id);
    s.name = std::move(name);
    return s;
}

// The click id is the third argument here but the second field of the entity. Everything after it
// defaults to an empty string, so a case spells out only what it is about.
MarvoPayShopConfigEntity config(const char* shopId, MarvoPayShopStatus status, const char* click,
                                const char* paymeId = "", const char* secret = "", const char* ikpu = "",
                                const char* package = "") {
    return {QString::fromLatin1(shopId), QString::fromLatin1(click), status, QString::fromLatin1(paymeId),
            QString::fromLatin1(secret), QString::fromLatin1(ikpu), QString::fromLatin1(package)};
}

TEST(MaskIntegrationId, keepsFourCharactersAtEachEndAndTheDashes) {
    struct Case {
        QString in, out;
    };
    // The four characters kept at each end include dashes: ab-cd-ef-gh keeps "ab-c" and "f-gh",
    // and in the middle "d-e" only the letters become stars. Up to eight characters the two ends
    // cover everything; nine is the first length with a star.
    const Case cases[] = {
        {QStringLiteral("6f1c2a44-93b1-4c55-8d1e-0a9b8c7d6e5f"), QStringLiteral("6f1c****-****-****-****-********6e5f")},
        {QStringLiteral("12345678"), QStringLiteral("12345678")},
        {QStringLiteral("123456789"), QStringLiteral("1234*6789")},
        {QStringLiteral("ab-cd-ef-gh"), QStringLiteral("ab-c*-*f-gh")},
        {QString(), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(maskIntegrationId(c.in), c.out) << c.in.toStdString();
}

TEST(MaskSecret, aShortSecretIsHiddenWholly) {
    // Up to fifteen characters every one becomes a star, dashes too. From sixteen on the masking
    // is that of an id: sixteen-chars-xy shows both ends and its middle dash, which leaves seven
    // stars.
    const std::pair<const char*, const char*> cases[] = {
        {"pass1234", "********"},
        {"a", "*"},
        {"", ""},
        {"pass12345", "*********"},  // nine: the ends would show eight of them
        {"longsecret", "**********"},
        {"fifteen-chars-x", "***************"},
        {"sixteen-chars-xy", "sixt***-****s-xy"},
        {"a-very-long-payme-secret", "a-ve**-****-*****-**cret"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(maskSecret(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(InvalidFields, theTableOfRows) {
    const QString uuid = QStringLiteral("6F1c2a44-93b1-4C55-8d1e-0a9b8c7d6e5f");
    struct Case {
        const char* name;
        QString click, id, secret;
        QSet<Field> invalid;
    };
    // A blank click id is invalid only while both Payme fields are blank as well; with one of them
    // filled, the other is the missing field. A click id that is filled in must still be a dashed
    // UUID, so "x" beside a lone Payme id yields two fields.
    const Case cases[] = {
        {"uuid with blanks around, mixed case", QStringLiteral("  ") + uuid + QStringLiteral(" "), {}, {}, {}},
        {"the digits without dashes", QStringLiteral("6f1c2a4493b14c558d1e0a9b8c7d6e5f"), {}, {}, {Field::clickUzumId}},
        {"a letter beyond f", QStringLiteral("6f1c2a44-93b1-4c55-8d1e-0a9b8c7d6e5g"), {}, {}, {Field::clickUzumId}},
        {"two lines", uuid + QStringLiteral("\n") + uuid, {}, {}, {Field::clickUzumId}},
        {"nothing at all", {}, {}, {}, {Field::clickUzumId, Field::paymeId, Field::paymeSecret}},
        {"blanks only", QStringLiteral("  "), QStringLiteral(" "), QStringLiteral("\t"),
         {Field::clickUzumId, Field::paymeId, Field::paymeSecret}},
        {"payme id without secret", {}, QStringLiteral("cash-1"), QStringLiteral("  "), {Field::paymeSecret}},
        {"secret without payme id", {}, {}, QStringLiteral("s3cr3t"), {Field::paymeId}},
        {"payme pair alone", {}, QStringLiteral("cash-1"), QStringLiteral("s3cr3t"), {}},
        {"both providers", uuid, QStringLiteral("cash-1"), QStringLiteral("s3cr3t"), {}},
        {"bad click beside half a pair", QStringLiteral("x"), QStringLiteral("cash"), {}, {Field::clickUzumId, Field::paymeSecret}},
    };
    for (const auto& c : cases) {
        MarvoPayOnboardingRow row{QStringLiteral("s1"), {}, c.click, c.id, c.secret, {}};
        EXPECT_EQ(invalidFieldsOf(row), c.invalid) << c.name;
    }
}

TEST(ResolveConnectedShops, listsTheCompanysConfiguredShopsInItsOrder) {
    // B has neither a click id nor a whole Payme pair, X matches no shop, and D's second entry
    // replaces the one whose id would have listed it. C stays for its pair alone, A for its click
    // id alone.
    const std::vector<MarvoPayShopConfigEntity> configs = {
        config("B", MarvoPayShopStatus::active, "", "pay-b"),                     // a Payme id without secret
        config("A", MarvoPayShopStatus::inactive, "m-a"),                          // inactive still listed
        config("C", MarvoPayShopStatus::active, "  ", "pay-c", "sec-c"),          // blank click, whole pair
        config("X", MarvoPayShopStatus::active, "m-x"),                            // not a company shop
        config("D", MarvoPayShopStatus::active, "old"), config("D", MarvoPayShopStatus::active, ""),  // later wins
    };
    const std::vector<ShopEntity> shops = {shop("C", QStringLiteral("Chilonzor")), shop("A", std::nullopt),
                                           shop("B", QStringLiteral("Bektemir")), shop("D", QStringLiteral("Darxon"))};
    // The order is that of shops (C, A), not of configs. A missing name becomes an empty one, and
    // C's blank click id comes back untrimmed.
    const std::vector<ConnectedShop> want = {{QStringLiteral("Chilonzor"), QStringLiteral("pay-c"),
                                              QStringLiteral("sec-c"), QStringLiteral("  ")},
                                             {QString(), QString(), QString(), QStringLiteral("m-a")}};
    EXPECT_EQ(resolveConnectedShops(configs, shops), want);
    EXPECT_TRUE(resolveConnectedShops({}, shops).empty());
}

TEST(FiscalDefaults, untouchedKeepsEachShopsOwnCodeEditedGivesEveryShopTheTypedOne) {
    const std::vector<MarvoPayShopConfigEntity> configured = {
        config("s1", MarvoPayShopStatus::active, "", "p", "s", "  ", "pkg-1"),
        config("s1", MarvoPayShopStatus::inactive, "", "", "", "ikpu-late"),
        config("s2", MarvoPayShopStatus::active, "", "p", "s", " ikpu-2 ", ""),
    };
    const auto ikpu = [](const MarvoPayShopConfigEntity& c) { return c.defaultIkpu; };
    struct Case {
        const char* name;
        bool edited;
        const char* shopId;
        QString fallback;
        QString want;
    };
    // Unedited, a stored code wins over the fallback, and s1 shows that even an inactive entry can
    // supply it. Edited, the fallback wins although s2 has its own code. The result is trimmed
    // either way.
    const Case cases[] = {
        {"a blank stored code takes the next stored one", false, "s1", QStringLiteral("typed"), QStringLiteral("ikpu-late")},
        {"own code kept, trimmed", false, "s2", QStringLiteral("typed"), QStringLiteral("ikpu-2")},
        {"no configuration: the wizard's value", false, "s3", QStringLiteral(" wiz "), QStringLiteral("wiz")},
        {"edited: the typed value for everybody", true, "s2", QStringLiteral(" typed "), QStringLiteral("typed")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fiscalFor(c.edited, ikpu, configured, QString::fromLatin1(c.shopId), c.fallback), c.want) << c.name;
}

TEST(SubmitList, rowsFirstThenTheShopsThatLeaveAsInactive) {
    MarvoPayOnboardingDraft d;
    // Only keep, which is also among the rows, and gone, which is active but missing from them,
    // may reach the list. off is already inactive, and empty has no id to send.
    d.configured = {config("keep", MarvoPayShopStatus::active, "m-keep", "", "", "ik-keep", "pk-keep"),
                    config("gone", MarvoPayShopStatus::active, "", "pay-g", "sec-g", "ik-g", "pk-g"),
                    config("off", MarvoPayShopStatus::inactive, "m-off"),
                    config("empty", MarvoPayShopStatus::active, "")};
    d.rows = {{QStringLiteral("new"), {}, QStringLiteral(" m-new "), QStringLiteral(" pay-n "), QStringLiteral(" sec-n "), {}},
              {QStringLiteral("keep"), {}, QStringLiteral("m-keep"), {}, {}, {}}};
    d.defaultIkpu = QStringLiteral(" ik-wiz ");
    d.defaultPackageCode = QStringLiteral("pk-wiz");
    const auto list = onboardingSaveList(d);
    // ASSERT ends the test on a wrong size; EXPECT would go on and index past the end.
    ASSERT_EQ(list.size(), 3u);
    // One row with Payme is enough for all shops sent to carry fiscal codes: new has none stored
    // and takes the draft's, trimmed, while keep holds on to its own.
    EXPECT_EQ(list[0], config("new", MarvoPayShopStatus::active, "m-new", "pay-n", "sec-n", "ik-wiz", "pk-wiz"));
    EXPECT_EQ(list[1], config("keep", MarvoPayShopStatus::active, "m-keep", "", "", "ik-keep", "pk-keep"));
    EXPECT_EQ(list[2], config("gone", MarvoPayShopStatus::inactive, "", "pay-g", "sec-g", "ik-g", "pk-g"))
        << "a shop left out goes inactive with its stored ids; an inactive or unconfigured one is not sent";

    // Now no row has Payme, and the pair stored for gone does not count, so even keep loses its
    // stored ik-keep.
    d.rows[0].paymeId.clear();
    d.rows[0].paymeSecret.clear();
    const auto noPayme = onboardingSaveList(d);
    EXPECT_EQ(noPayme[1].defaultIkpu, QString()) << "without Payme no shop gets fiscal codes";
    EXPECT_EQ(noPayme[0].defaultPackageCode, QString());
}

TEST(ConnectedRows, onlyActiveConfiguredShopsAreChosenAtStart) {
    // s3 has half a Payme pair and no click id, so it is left out like the inactive s2. zz is not
    // in the shop list and still gets a row, unlike in resolveConnectedShops.
    const auto rows = connectedRows({config("s1", MarvoPayShopStatus::active, "m1"),
                                     config("s2", MarvoPayShopStatus::inactive, "m2"),
                                     config("s3", MarvoPayShopStatus::active, "", "p", ""),
                                     config("zz", MarvoPayShopStatus::active, "", "p3", "sec3")},
                                    {shop("s1", QStringLiteral("One"))});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].shopName, QStringLiteral("One"));
    EXPECT_EQ(rows[1].shopId, QStringLiteral("zz"));
    EXPECT_EQ(rows[1].shopName, QString());
    EXPECT_FALSE(toString(rows[1]).contains(QStringLiteral("sec3")));
}

}  // namespace
}  // namespace marvo::test
