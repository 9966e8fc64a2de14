#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "../sale_screen/sale_screen_fixture.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/shared_ui/styles/app_style.h"
#include "features/product_card/presentation/create/create_product_sheet.h"
#include "features/sale/presentation/widgets/unknown_barcode_dialog.h"
#include "product_card_fixture.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/readable_text.h"
#include "support/screen_files.h"

namespace marvo::test {
namespace {

using namespace product_card;

QString s(const char* text) { return QString::fromUtf8(text); }

void press(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

const QString kCode = s("4780000000123");

// The sale page with the create sheet over the program's repository, the fake back office
// answering the registry, brands and creations.
struct CreatingSale {
    BackOfficeApi api;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<ProductsApiClient> products;
    CardSession session;
    FakeClock clock;
    std::unique_ptr<OutboundIntentService> intents;
    std::unique_ptr<ProductCardRepositoryImpl> repo;
    std::unique_ptr<SaleScreen> sale;

    explicit CreatingSale(const QString& locale = s("en")) {
        HttpClientOptions options;
        options.defaultHeaders = {{"Authorization", "Bearer access-1"}};
        http = std::make_unique<HttpClient>(options);
        products = std::make_unique<ProductsApiClient>(*http, api.urls.baseUrlFor());
        api.server.json("GET", QStringLiteral("/v2/gs1-product"),
                        {{"products", Json::array({{{"name", "Green tea Ahmad 100 g"}, {"sku", "GT-100"}, {"brand_name", "Ahmad Tea"},
                                                    {"ikpu", "02101001001000000"}}})}});
        api.server.json("GET", QStringLiteral("/v2/product-characteristic"),
                        {{"product_characteristics",
                          Json::array({{{"id", "ch-class"}, {"company_id", "C1"}, {"name", "Class code"}, {"system_name", "CLASS_CODE"},
                                        {"is_editable", true}, {"visible_when_deleted", false}, {"is_deletable", false},
                                        {"is_dynamic", true}, {"type", "text"}, {"deleted_at", 0}}})},
                         {"active_count", 1},
                         {"deleted_count", 0}});
        api.server.json("GET", QStringLiteral("/v2/category"), {{"count", 0}, {"categories", Json::array()}});
        api.server.json("POST", QStringLiteral("/v2/brand"), {{"data", {{"id", "brand-new"}, {"name", "Ahmad Tea"}}}});
        api.server.json("POST", QStringLiteral("/v2/product"), {{"id", "srv-tea"}});
        NewSalePage::Options pageOptions;
        pageOptions.productCards.link = [](QWidget*, QString, QString) -> QCoro::Task<std::optional<SaleProductEntity>> { co_return std::nullopt; };
        pageOptions.productCards.create = [this](QWidget* context, QString barcode, QString shopId) {
            auto bloc = std::make_shared<CreateProductBloc>(std::shared_ptr<ProductCardRepository>(repo.get(), [](auto*) {}), shopId);
            return showCreateProductSheet(context, bloc, barcode);
        };
        sale = std::make_unique<SaleScreen>(std::move(pageOptions), locale);
        intents = std::make_unique<OutboundIntentService>(*sale->f.t.db, session,
                                                          OutboundIntentFactory(clock, [] { return QUuid::createUuid().toString(); }));
        repo = std::make_unique<ProductCardRepositoryImpl>(
            ProductCardRepositoryImpl::Parts{*products, nullptr, *sale->f.t.db, *intents, *sale->f.storage, {}, {}});
        MeasurementUnitSnapshot pcs;
        pcs.id = s("unit-pcs");
        pcs.name = s("Piece");
        pcs.shortName = s("pcs");
        runSync(sale->f.t.db->dao<MeasurementUnitDao>().putAll({pcs}));
        sale->cart->quickCreate = true;
        std::map<QString, PermissionEntity> granted{{s("product-create"), active()}, {s("product-edit"), active()}};
        sale->bloc->add(SetSaleSettingsEvent{{.permissions = granted, .gs1Enabled = true, .multipleBarcodesEnabled = true}});
        sale->settle();
    }
    CreateProductSheet* openSheet() {
        sale->scanKeys(kCode);
        UnknownBarcodeDialog* dialog = nullptr;
        waitUntil([&] { return (dialog = sale->dialogContent<UnknownBarcodeDialog>()) != nullptr; });
        if (!dialog) return nullptr;
        press(dialog->createButton());
        CreateProductSheet* sheet = nullptr;
        waitUntil([&] { return (sheet = sale->sheetContent<CreateProductSheet>()) != nullptr; });
        waitUntil([&] {
            auto* modal = sale->window->findChild<ModalSheet*>();
            return sheet && modal && modal->panel()->geometry() == modal->panelTarget() && !sheet->createButton()->params().isDisabled;
        });
        return sheet;
    }
    void fill(CreateProductSheet* sheet) {
        sheet->unitBox()->setCurrentIndex(1);
        QTest::keyClicks(sheet->supplyField()->lineEdit(), s("1"));
        QTest::keyClicks(sheet->retailField()->lineEdit(), s("15000"));
        QTest::keyClicks(sheet->quantityField()->lineEdit(), s("2,5"));
    }
    // Ends the flow the way a cashier does, so nothing waits on a window that is gone.
    void closeAll() {
        for (auto* modal : sale->window->findChildren<ModalSheet*>()) modal->close();
        if (auto* dialog = sale->dialogContent<UnknownBarcodeDialog>()) press(dialog->closeButton());
        waitUntil([&] {
            if (auto* dialog = sale->dialogContent<UnknownBarcodeDialog>()) press(dialog->closeButton());
            return sale->dialogContent<UnknownBarcodeDialog>() == nullptr && sale->window->findChild<ModalSheet*>() == nullptr;
        });
    }
};

// Online: the registry prefills the card, its brand (new to the company) is created, never sent as
// a name, and the created card goes into the cart.
TEST(CreateProductFlow, aCardCreatedFromTheRegistrysRecordGoesIntoTheCart) {
    CreatingSale w;
    auto* sheet = w.openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->nameField()->lineEdit()->text(), s("Green tea Ahmad 100 g"));
    EXPECT_EQ(sheet->skuField()->lineEdit()->text(), s("GT-100"));
    EXPECT_EQ(sheet->barcodeField()->lineEdit()->text(), kCode);
    EXPECT_FALSE(sheet->fullPart()->isVisible()) << "the compact layout first";
    press(sheet->layoutButton());
    ASSERT_TRUE(waitUntil([&] { return sheet->fullPart()->isVisible(); }));
    EXPECT_EQ(sheet->brandBox()->currentText(), s("Ahmad Tea"));
    w.fill(sheet);
    press(sheet->createButton());
    ASSERT_TRUE(waitUntil([&] { return w.sale->quantity(s("srv-tea")) == 1; }, 10000));
    w.sale->settle();
    ASSERT_EQ(w.api.server.hits(QStringLiteral("/v2/brand")), 1);
    const Json body = w.api.server.requests(QStringLiteral("/v2/product")).front().json();
    EXPECT_EQ(body["brand_id"], "brand-new");
    EXPECT_EQ(body["barcode"], kCode.toStdString());
    EXPECT_EQ(body["shipments"][0]["quantity"], 2.5) << "a comma is the decimal point";
    EXPECT_EQ(body["product_custom_fields"], Json::array({{{"product_characteristic_id", "ch-class"}, {"value", "02101001001000000"}}}))
        << "the registry's classification code goes into the company's field for it";
    EXPECT_TRUE(runSync(w.sale->f.t.db->dao<ProductDao>().get(s("srv-tea"))));
}

TEST(CreateProductFlow, withoutAConnectionTheCardIsStoredOfflineAndSold) {
    CreatingSale w;
    runSync(w.sale->f.storage->setInternetConnection(false));
    w.api.server.stopped = true;  // the registry cannot be reached either: the card opens empty
    auto* sheet = w.openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->nameField()->lineEdit()->text().isEmpty());
    QTest::keyClicks(sheet->nameField()->lineEdit(), s("Lemon"));
    press(sheet->skuButton());
    ASSERT_TRUE(waitUntil([&] { return !sheet->skuField()->lineEdit()->text().isEmpty(); }));
    w.fill(sheet);
    press(sheet->createButton());
    ASSERT_TRUE(waitUntil([&] { return !w.sale->state().order.items.empty(); }, 10000));
    w.sale->settle();
    const QString id = w.sale->state().order.items.front().productId.value_or(QString());
    const auto stored = runSync(w.sale->f.t.db->dao<ProductDao>().get(id));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->product().createdOffline.value_or(false));
    EXPECT_EQ(stored->product().barcode, kCode);
}

TEST(CreateProductFlow, aNameAndAUnitAreAskedForBeforeAnythingIsSent) {
    CreatingSale w;
    w.api.server.json("GET", QStringLiteral("/v2/gs1-product"), {{"products", Json::array()}});
    auto* sheet = w.openSheet();
    ASSERT_NE(sheet, nullptr);
    press(sheet->createButton());
    w.sale->settle();
    EXPECT_EQ(w.api.server.hits(QStringLiteral("/v2/product")), 0);
    EXPECT_TRUE(w.sale->sheetContent<CreateProductSheet>());
    w.closeAll();
}

TEST(CreateProductScreens, theCompactAndFullSheetAreReadableInRussianAndEnglishAtBothTillSizes) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    struct Reset {
        ~Reset() { qApp->setStyleSheet(QString()); }
    } reset;
    for (const char* locale : {"ru", "en"}) {
        for (const QSize size : {smallWindow, largeWindow}) {
            SCOPED_TRACE(std::string(locale) + " " + std::to_string(size.width()));
            CreatingSale w(s(locale));
            w.sale->window->resize(size);
            auto* sheet = w.openSheet();
            ASSERT_NE(sheet, nullptr);
            ReadableOptions over;
            over.mayCover = {w.sale->window->findChild<ModalSheet*>()};
            const QString suffix = QStringLiteral("%1_%2x%3").arg(s(locale)).arg(size.width()).arg(size.height());
            expectReadableAt(*w.sale->window, size, over);
            saveScreen(*w.sale->window, QStringLiteral("create_product_compact_") + suffix);
            press(sheet->layoutButton());
            ASSERT_TRUE(waitUntil([&] { return sheet->fullPart()->isVisible(); }));
            expectReadableAt(*w.sale->window, size, over);
            saveScreen(*w.sale->window, QStringLiteral("create_product_full_") + suffix);
            w.closeAll();
        }
    }
}

}  // namespace
}  // namespace marvo::test
