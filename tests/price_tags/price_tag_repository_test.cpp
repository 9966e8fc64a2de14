/*
 * Drives the price-tag repository against a scripted back-office server and a temporary database,
 * to pin down when the server is asked and when the stored copy answers. The fixture registers the
 * replies, a test calls the repository, and the hit count per path then shows where the data came
 * from. The last test puts the print dialog on top of the same repository and the settings table,
 * so a second dialog has to find what the first one stored.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/network/clients/price_tags/price_tag_api_client.h"
#include "core/services/localization/localization.h"
#include "features/main_window/data/app_settings_repository_impl.h"
#include "features/price_tags/data/app_settings_price_tag_choices.h"
#include "features/price_tags/data/price_tag_printer.h"
#include "features/price_tags/data/price_tag_repository_impl.h"
#include "features/price_tags/presentation/price_tag_print_dialog.h"
#include "features/price_tags/presentation/widgets/price_tag_widgets.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/search_option.h"
#include "features/printing/data/cups_print_service.h"
#include "price_tags/price_tag_fixtures.h"
#include "support/back_office_api.h"
#include "support/qt_printers.h"
#include "../database/database_test_support.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// The full layout reply for pt-2. The values asserted below come from here: two properties, EAN13,
// and centred alignment on the first property only.
const Json layout = Json::parse(R"({
  "id": "pt-2", "name": "Shelf 58 x 40", "width": 58.0, "length": 40.0, "barcode_type": "EAN13",
  "properties": [
    {"id": "p1", "name": "product_name", "type": "text", "x_axis": 2.0, "y_axis": 3.5, "width": 54.0, "length": 8.0,
     "font_size": 12.0, "is_bold": true, "alignment_type": "center"},
    {"id": "p2", "name": "barcode", "type": "barcode", "x_axis": 4.0, "y_axis": 20.0, "width": 50.0, "length": 14.0}
  ]
})");

// The order of the members matters. The base class supplies `client` and `urls`, `dao` is taken
// out of `t.db`, and `repository` is built from `api` and `dao`, so each member needs the ones
// above it to be constructed already.
struct PriceTagRepositoryTest : ::testing::Test, BackOfficeApi {
    TempDatabase t;
    PriceTagTemplateDao& dao = t.db->dao<PriceTagTemplateDao>();
    PriceTagApiClient api{*client, urls.baseUrlFor()};
    PriceTagRepositoryImpl repository{api, dao};

    void SetUp() override {
        // The list carries summaries only, an id and a name; a layout has to come from the
        // template's own path.
        server.json("GET", QStringLiteral("/v1/price-tag"),
                    Json{{"price_tags", Json::array({{{"id", "pt-1"}, {"name", "Small"}},
                                                     {{"id", "pt-2"}, {"name", "Shelf 58 x 40"}},
                                                     {{"id", "pt-3"}, {"name", "Big"}}})}});
        // pt-2 is the one template with a layout registered. The dialog test relies on pt-1 having
        // none.
        server.json("GET", QStringLiteral("/v1/price-tag/pt-2"), layout);
    }
};

TEST_F(PriceTagRepositoryTest, anEmptyCacheIsFilledFromTheServerOnce) {
    const auto templates = runSync(repository.getTemplates());
    ASSERT_EQ(templates.size(), 3u);
    EXPECT_EQ(templates[0].id, QStringLiteral("pt-1"));
    EXPECT_EQ(templates[2].name, QStringLiteral("Big"));
    EXPECT_FALSE(templates[1].isUsable()) << "a summary has no layout yet";
    const auto again = runSync(repository.getTemplates());
    EXPECT_EQ(again.size(), 3u);
    EXPECT_EQ(server.hits(QStringLiteral("/v1/price-tag")), 1) << "the second list comes from the cache";
}

TEST_F(PriceTagRepositoryTest, aLayoutIsFetchedOnceAndKeptWithItsPlace) {
    (void)runSync(repository.getTemplates());
    // The list call has stored pt-2 as a summary without a layout, so this call must go to the
    // server. The same call further down must then be answered from the database, which leaves the
    // hit count at 1.
    const auto tag = runSync(repository.getTemplate(QStringLiteral("pt-2")));
    ASSERT_TRUE(tag.has_value());
    EXPECT_TRUE(tag->isUsable());
    EXPECT_EQ(tag->barcodeType, PriceTagBarcodeType::ean13);
    ASSERT_EQ(tag->properties.size(), 2u);
    const auto cached = runSync(repository.getTemplate(QStringLiteral("pt-2")));
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->properties.size(), 2u);
    // Looks at a value inside the cached property, not just the number of properties, so that a
    // loss on the way through the database shows up.
    EXPECT_EQ(cached->properties[0].alignment, PriceTagAlignment::center);
    EXPECT_EQ(server.hits(QStringLiteral("/v1/price-tag/pt-2")), 1);
    const auto list = runSync(repository.getTemplates());
    EXPECT_EQ(list[1].id, QStringLiteral("pt-2")) << "the layout keeps the template's place";
    EXPECT_TRUE(list[1].isUsable());
}

TEST_F(PriceTagRepositoryTest, aDamagedCachedLayoutIsFetchedAgain) {
    // Written through the DAO, past the repository, to plant a row whose size and barcode type are
    // fine but whose property text cannot be parsed.
    runSync(dao.writeLayout(QStringLiteral("pt-2"), QStringLiteral("Shelf"), 58.0, 40.0, QStringLiteral("EAN13"),
                            QStringLiteral("{not json"), std::nullopt));
    const auto tag = runSync(repository.getTemplate(QStringLiteral("pt-2")));
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(tag->properties.size(), 2u);
    // One request proves that the unreadable text was treated as a missing layout, and was neither
    // raised as an error nor returned as an empty template.
    EXPECT_EQ(server.hits(QStringLiteral("/v1/price-tag/pt-2")), 1);
}

TEST_F(PriceTagRepositoryTest, noCacheAndNoServerIsAFailure) {
    // Takes the place of the list reply from SetUp. The database is new for each test, so there is
    // no stored list to fall back on and the error must reach the caller instead of an empty list.
    server.json("GET", QStringLiteral("/v1/price-tag"), Json{{"message", "down"}}, 500);
    EXPECT_ANY_THROW((void)runSync(repository.getTemplates()));
}

// The dialog lists the server's templates, fetches a layout when its template is chosen and
// remembers the choice on this device.
TEST_F(PriceTagRepositoryTest, theDialogStartsWithTheTemplateAndModeChosenLastTime) {
    // Set before the dialog exists, because the problem it shows is compared with the localized
    // text below.
    Localization::initialize(QStringLiteral("en"));
    CupsPrintService cups;
    PriceTagPrinter printer(cups, nullptr);
    AppSettingsDao& settings = t.db->dao<AppSettingsDao>();
    AppSettingsRepositoryImpl appSettings(settings);
    AppSettingsPriceTagChoices choices(appSettings);
    PriceTagPrintDialog first(repository, &choices, {shelfProduct(QStringLiteral("Tea"), QStringLiteral("4780000000014"))},
                              QStringLiteral("shop-1"), QStringLiteral("UZS"), printer, nullptr);
    // Says only that no loading is in progress, so each wait below also names the result it
    // expects.
    const auto settled = [](const PriceTagPrintDialog& d) {
        const auto& s = d.controller().state();
        return !s.isLoadingTemplates() && !s.isLoadingTemplate;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(first) && first.controller().state().templates.size() == 3; }, 10000));
    // Nothing remembered: the first is asked for; the server has no layout for it, which is said.
    EXPECT_EQ(server.hits(QStringLiteral("/v1/price-tag/pt-1")), 1);
    EXPECT_FALSE(first.controller().state().selected.has_value());
    // The message is waited for separately, since the state can settle before the dialog has shown
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.shownProblems() == 1; }, 10000));
    EXPECT_EQ(first.lastProblem(), l10n("PRICE_TAG_TEMPLATE_LOAD_FAILED"));

    // The cashier picks the shelf template and the typed count; the next opening starts there.
    first.templatePicker()->picker()->select({QStringLiteral("pt-2"), QStringLiteral("Shelf 58 x 40"), std::nullopt});
    // `selected` is tested before it is dereferenced: it is empty here until the pick takes
    // effect, because loading pt-1 failed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(first) && first.controller().state().selected &&
                                          first.controller().state().selected->id == QStringLiteral("pt-2"); }, 10000));
    QCoreApplication::processEvents();  // the dialog draws the state on the next turn of the event loop
    EXPECT_TRUE(first.preview()->canvas()->isVisibleTo(first.preview()));
    first.controller().add(PriceTagPrintQuantityModeChanged{PriceTagQuantityMode::manual});
    // Polls the stored setting and not the controller's state. The second dialog reads its start
    // values from storage, so it must not be created before this write has landed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runSync(settings.readPriceTagQuantityMode()) == QStringLiteral("manual"); }, 5000));
    EXPECT_EQ(runSync(settings.readPriceTagId()), QStringLiteral("pt-2"));

    // Opened while the first dialog still exists. The two share the repository and the stored
    // choices, so the template and mode checked below can only have come through those.
    PriceTagPrintDialog second(repository, &choices, {shelfProduct(QStringLiteral("Tea"), QStringLiteral("4780000000014"))},
                               QStringLiteral("shop-1"), QStringLiteral("UZS"), printer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(second) && second.controller().state().selected.has_value(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(second.templatePicker()->picker()->field()->text(), QStringLiteral("Shelf 58 x 40"));
    EXPECT_EQ(second.controller().state().quantityMode, PriceTagQuantityMode::manual);
    EXPECT_EQ(server.hits(QStringLiteral("/v1/price-tag/pt-2")), 1) << "the layout is fetched once";
}

}  // namespace
