#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QPointer>
#include <QTest>

#include "../sale_screen/sale_screen_fixture.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"
#include "features/product_card/domain/product_codes.h"
#include "features/product_card/presentation/card_number_field.h"
#include "features/product_card/presentation/card_refusal_text.h"
#include "features/product_card/presentation/create/create_product_sheet.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "features/product_card/presentation/create/product_characteristics_part.h"
#include "features/product_card/presentation/create/product_photo_section.h"
#include "features/product_card/presentation/create/product_free_price_card.h"
#include "features/product_card/presentation/product_form_frame.h"
#include <QScrollBar>
#include "features/product_card/presentation/create/description_editor.h"
#include <QTextCursor>
#include <QTextEdit>
#include "shared/presentation/buttons/widget_button.h"
#include "support/loop_gaps.h"
#include "support/temp_folders.h"
#include "core/database_sqlite/daos/application/application_dao.h"
#include "features/product_card/presentation/create/add_custom_field_dialog.h"
#include "features/product_card/presentation/create/category_box.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "features/product_card/presentation/create/product_custom_field_select.h"
#include "features/product_card/presentation/create/shop_stock_table.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/buttons/touch_check_box.h"
#include "shared/presentation/text_fields/multi_selectable_search.h"
#include "features/till/presentation/unknown_barcode_dialog.h"
#include "product_card_fixture.h"
#include "support/number_field_cases.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/readable_text.h"
#include "support/screen_files.h"

namespace marvo::test::create_product_test {
namespace {

using namespace product_card;

QString s(const char* text) { return QString::fromUtf8(text); }

void press(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

const QString kCode = s("4780000000123");

// A figure written with a comma before its fraction, as the current language writes it.
QString decimal(const char* text) { return s(text).replace(QLatin1Char(','), ParseExtensions::fieldDecimalSeparator()); }

// The sale page with the create sheet over the program's repository, the fake back office
// answering the registry, brands and creations.
struct CreatingSale {
    BackOfficeApi api;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<ProductsApiClient> products;
    std::unique_ptr<FilesApiClient> files;
    CardSession session;
    FakeClock clock;
    std::unique_ptr<OutboundIntentService> intents;
    std::unique_ptr<ProductCardRepositoryImpl> repo;
    std::unique_ptr<SaleScreen> sale;

    explicit CreatingSale(const QString& locale = s("en"), int answerTimeoutMs = 60'000) {
        HttpClientOptions options;
        options.connectTimeoutMs = answerTimeoutMs;  // until the first bytes of an answer
        options.receiveTimeoutMs = answerTimeoutMs;
        options.defaultHeaders = {{"Authorization", "Bearer access-1"}};
        http = std::make_unique<HttpClient>(options);
        products = std::make_unique<ProductsApiClient>(*http, api.urls.baseUrlFor());
        files = std::make_unique<FilesApiClient>(*http, api.urls.baseUrlFor());
        // The n-th upload is "f<n>.png"; the second names no file (its photo fails).
        api.server.route("POST", QStringLiteral("/v1/upload"), [this](const SeenRequest&) {
            const int n = api.server.hits(QStringLiteral("/v1/upload"));
            if (n == 2) return FakeReply::json({{"filename", ""}});
            return FakeReply::json({{"filename", "f" + std::to_string(n) + ".png"}, {"file_url", "https://files/f" + std::to_string(n) + ".png"}});
        });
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
        auto category = [](const char* id, const char* name, Json children) {
            return Json{{"id", id}, {"name", name}, {"parent_id", ""}, {"product_count", 0}, {"company_id", "C1"},
                        {"is_open", false}, {"level_number", 0}, {"from_parent", false}, {"super_parent_id", ""},
                        {"deleted_at", 0}, {"subRows", children}};
        };
        api.server.json("GET", QStringLiteral("/v2/category"),
                        {{"count", 2},
                         {"categories", Json::array({category("k-d", "Drinks", Json::array({category("k-t", "Tea", Json::array())})),
                                                     category("k-s", "Sweets", Json::array())})}});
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
            ProductCardRepositoryImpl::Parts{*products, files.get(), *sale->f.t.db, *intents, *sale->f.storage, {}, {}});
        MeasurementUnitSnapshot pcs;
        pcs.id = s("unit-pcs");
        pcs.name = s("Piece");
        pcs.shortName = s("pcs");
        runSync(sale->f.t.db->dao<MeasurementUnitDao>().putAll({pcs}));
        sale->references->quickCreate = true;
        std::map<QString, PermissionEntity> granted{{s("product-create"), active()}, {s("product-edit"), active()}};
        sale->tell(granted, TillSwitches{.gs1Enabled = true, .multipleBarcodesEnabled = true});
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
            return sheet && modal && modal->panel()->geometry() == modal->panelTarget() && sheet->unitBox()->count() > 0;
        });
        return sheet;
    }
    void fill(CreateProductSheet* sheet) {
        sheet->unitBox()->setCurrentIndex(1);
        QTest::keyClicks(sheet->supplyField()->lineEdit(), s("12000"));
        sheet->retailField()->lineEdit()->selectAll();  // the cost the supply price wrote there
        QTest::keyClicks(sheet->retailField()->lineEdit(), s("15000"));
        QTest::keyClicks(sheet->quantityField()->lineEdit(), decimal("2,5"));
    }
    // Presses Create. A card that should not be made sends nothing and leaves the cart empty (the
    // sheet is closed then); one that should reaches the cart. Answers whether it did.
    [[nodiscard]] bool created(CreateProductSheet* sheet, bool expected) {
        press(sheet->createButton());
        if (!expected) {
            sale->settle();
            EXPECT_EQ(api.server.hits(QStringLiteral("/v2/product")), 0);
            EXPECT_TRUE(sale->state().order.items.empty());
            closeAll();
            return false;
        }
        const bool inCart = waitUntil([&] { return sale->quantity(QStringLiteral("srv-tea")) == 1; }, 10000);
        EXPECT_TRUE(inCart) << "the card did not reach the cart";
        sale->settle();
        return inCart;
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
    ASSERT_EQ(sheet->characteristics()->brandPicker()->chosen().size(), 1u);
    EXPECT_EQ(sheet->characteristics()->brandPicker()->chosen().front().name, s("Ahmad Tea"));
    w.fill(sheet);
    press(sheet->createButton());
    ASSERT_TRUE(waitUntil([&] { return w.sale->quantity(s("srv-tea")) == 1; }, 10000));
    w.sale->settle();
    ASSERT_EQ(w.api.server.hits(QStringLiteral("/v2/brand")), 1);
    const Json body = w.api.server.requests(QStringLiteral("/v2/product")).front().json();
    EXPECT_EQ(body["brand_id"], "brand-new");
    EXPECT_EQ(body["barcode"], kCode.toStdString());
    EXPECT_EQ(body["shipments"][0]["quantity"], 2.5) << "the language's separator before the fraction";
    EXPECT_EQ(body["product_custom_fields"], Json::array({{{"product_characteristic_id", "ch-class"}, {"value", "02101001001000000"}}}))
        << "the registry's classification code goes into the company's field for it";
    const auto stored = runSync(w.sale->f.t.db->dao<ProductDao>().get(s("srv-tea")));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->customFields().size(), 1u);
    EXPECT_EQ(stored->customFields()[0].customFieldSystemName, s("CLASS_CODE"))
        << "the fiscal module finds the class code although no characteristic is stored here";
}

// The sheet keeps its prices in step as the edit page does: the supply price and the markup
// write the retail price, and the card goes out with the price the field then shows.
TEST(CreateProductFlow, theRetailPriceFollowsTheSupplyPriceAndTheMarkupAsTheyAreTyped) {
    CreatingSale w;
    auto* sheet = w.openSheet();
    ASSERT_NE(sheet, nullptr);
    press(sheet->layoutButton());
    ASSERT_TRUE(waitUntil([&] { return sheet->fullPart()->isVisible(); }));
    sheet->unitBox()->setCurrentIndex(1);
    QTest::keyClicks(sheet->supplyField()->lineEdit(), s("12000"));
    EXPECT_EQ(sheet->retailField()->lineEdit()->text(), s("12 000")) << "no markup yet: the cost";
    QTest::keyClicks(sheet->markupField()->lineEdit(), s("25"));
    EXPECT_EQ(sheet->retailField()->lineEdit()->text(), s("15 000"));
    QTest::keyClicks(sheet->quantityField()->lineEdit(), s("1"));
    press(sheet->createButton());
    ASSERT_TRUE(waitUntil([&] { return w.sale->quantity(s("srv-tea")) == 1; }, 10000));
    w.sale->settle();
    const Json body = w.api.server.requests(QStringLiteral("/v2/product")).front().json();
    EXPECT_EQ(body["retail_price"], 15000);
    EXPECT_EQ(body["supply_price"], 12000);
    EXPECT_EQ(body["profit_margin"], 25);
}

// The full layout's pickers over the fake back office: a supplier made from the form, a custom
// field's values loaded when its picker opens, a category under a parent that had to be opened, and
// a weighed card with a drawn PLU, all in the body sent.
TEST(CreateProductFlow, theFullLayoutSendsWhatItsPickersChose) {
    CreatingSale w;
    w.api.server.json("GET", QStringLiteral("/v2/product-characteristic"),
                      {{"product_characteristics",
                        Json::array({{{"id", "ch-colour"}, {"company_id", "C1"}, {"name", "Colour"}, {"system_name", ""},
                                      {"is_editable", true}, {"visible_when_deleted", false}, {"is_deletable", true},
                                      {"is_dynamic", true}, {"type", "text"}, {"deleted_at", 0}}})},
                       {"active_count", 1},
                       {"deleted_count", 0}});
    w.api.server.json("GET", QStringLiteral("/v2/product-custom-field-value"),
                      {{"product_custom_fields", Json::array({{{"id", "v-1"}, {"value", "Red"}}})}});
    auto node = [](const char* id, const char* name, Json children = Json::array()) {
        return Json{{"id", id}, {"name", name}, {"parent_id", ""}, {"product_count", 0}, {"company_id", "C1"}, {"is_open", false},
                    {"level_number", 0}, {"from_parent", false}, {"super_parent_id", ""}, {"deleted_at", 0}, {"subRows", children}};
    };
    w.api.server.json("GET", QStringLiteral("/v2/category"),
                      {{"count", 1}, {"categories", Json::array({node("k-1", "Drinks", Json::array({node("k-2", "Tea")}))})}});
    w.api.server.json("POST", QStringLiteral("/v1/supplier"), {{"data", {{"id", "sup-new"}, {"name", "Tea House"}}}});
    w.api.server.json("GET", QStringLiteral("/v2/plu-codes/generate"), {{"plu_code", Json::array({"42"})}});
    ApplicationTableData scales;
    scales.id = s("b1ab72a1-1327-449f-b669-3ac34cfcadd2");
    scales.appCompanyStatus = 1;
    runSync(w.sale->f.t.db->dao<ApplicationDao>().replaceAll({scales}));

    auto* sheet = w.openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->scalesPart()->isVisible()) << "label scales are installed";
    EXPECT_FALSE(sheet->pluField()->isVisible()) << "the PLU only for a weighed card";
    auto* yes = sheet->scalableSwitch();
    QTest::mouseClick(yes, Qt::LeftButton, {}, QPoint(yes->width() / 4, yes->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return sheet->pluField()->isVisible(); }));
    press(sheet->pluButton());
    ASSERT_TRUE(waitUntil([&] { return sheet->pluField()->lineEdit()->text() == s("42"); }));

    press(sheet->layoutButton());
    ASSERT_TRUE(waitUntil([&] { return sheet->fullPart()->isVisible(); }));
    auto* part = sheet->characteristics();
    part->supplierPicker()->field()->lineEdit()->setFocus();
    QTest::keyClicks(part->supplierPicker()->field()->lineEdit(), s("Tea House"));
    QTest::keyClick(part->supplierPicker()->field()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return part->supplierPicker()->chosen().size() == 1; }));
    EXPECT_EQ(part->supplierPicker()->chosen().front().key, s("sup-new"));
    EXPECT_EQ(w.api.server.hits(QStringLiteral("/v1/supplier")), 1);

    ASSERT_EQ(part->fieldPickers().size(), 1u);
    ProductCustomFieldSelect* colour = nullptr;
    for (auto* picker : part->fieldPickers())
        if (picker->fieldId() == s("ch-colour")) colour = picker;
    ASSERT_NE(colour, nullptr);
    // Values are asked for once the picker opens: the keys come to it from the supplier's (the
    // window has them back when the supplier's question closes), or a click.
    colour->field()->lineEdit()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return w.api.server.hits(QStringLiteral("/v2/product-custom-field-value")) == 1; }));
    QTest::keyClicks(colour->field()->lineEdit(), s("red"));
    QTest::keyClick(colour->field()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(colour->value(), s("red"));

    auto* categories = part->categoryBox();
    EXPECT_EQ(categories->shownIds(), std::vector<QString>{s("k-1")}) << "children wait for their parent to open";
    press(categories->findChild<QWidget*>(s("categoryArrow_k-1")));
    ASSERT_TRUE(waitUntil([&] { return categories->shownIds() == std::vector<QString>{s("k-1"), s("k-2")}; }));
    auto* teaRow = categories->findChild<QWidget*>(s("categoryRow_k-2"));
    ASSERT_NE(teaRow, nullptr);
    press(teaRow->findChild<TouchCheckBox*>());
    EXPECT_EQ(categories->selectedIds(), std::vector<QString>{s("k-2")});

    w.fill(sheet);
    press(sheet->createButton());
    ASSERT_TRUE(waitUntil([&] { return w.sale->quantity(s("srv-tea")) > 0; }, 10000));
    w.sale->settle();
    const Json body = w.api.server.requests(QStringLiteral("/v2/product")).front().json();
    EXPECT_EQ(body["supplier_ids"], Json::array({"sup-new"}));
    EXPECT_EQ(body["category_ids"], Json::array({"k-2"}));
    EXPECT_EQ(body["is_scalable"], true);
    EXPECT_EQ(body["scale_plu"], 42);
    EXPECT_EQ(body["product_custom_fields"], Json::array({{{"product_characteristic_id", "ch-colour"}, {"value", "red"}}}))
        << "the company has no class-code field now, so the registry's code has nowhere to go";
}

// A real picture file for the photo chooser to answer with.
QString pictureFile(const QString& folder, const QString& name, Qt::GlobalColor colour = Qt::darkCyan) {
    QImage image(QSize(300, 200), QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

void hover(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    QEnterEvent enter(at, w->mapTo(w->window(), at), w->mapToGlobal(at));
    QApplication::sendEvent(w, &enter);
}

// Presses a tile and lets go over another: the strip's drag. The pointer's places are taken on
// the screen before anything moves, as a hand's are.
void drag(QWidget* tile, QWidget* onto) {
    const QPoint fromGlobal = tile->mapToGlobal(tile->rect().center());
    const QPoint toGlobal = onto->mapToGlobal(onto->rect().center());
    auto send = [tile](QEvent::Type type, QPoint global, Qt::MouseButton b, Qt::MouseButtons held) {
        const QPointF local = tile->mapFromGlobal(QPointF(global));
        QMouseEvent e(type, local, tile->window()->mapFromGlobal(QPointF(global)), QPointF(global), b, held, {});
        QApplication::sendEvent(tile, &e);
    };
    send(QEvent::MouseButtonPress, fromGlobal, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, (fromGlobal + toGlobal) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, toGlobal, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, toGlobal, Qt::LeftButton, Qt::NoButton);
}

// The strip shows what it is given: ten of twelve, the tall drop zone only when empty, every
// tile's actions reported by id and a drag reported as the controller counts it.
// A photo of 5600x5600 (near the largest the image reader takes) in a tile: the window's thread
// goes on turning while its thumbnail is read (a timer on it keeps firing), then the tile shows it.
TEST(CreateProductPhotoStrip, aLargePhotoIsReadOffTheWindowsThread) {
    TempFolders folders;
    const QString file = folders.documents() + s("/large.png");
    {
        QImage large(5600, 5600, QImage::Format_RGB32);
        large.fill(Qt::darkCyan);
        ASSERT_TRUE(large.save(file, "PNG"));
    }
    ProductPhotoSection section({});
    section.resize(1400, 400);
    section.show();
    QCoreApplication::processEvents();
    marvo::test::LoopGaps gaps;
    section.present({{s("photo_1"), file, {}, {}, true, ProductPhotoStatus::uploaded}});
    ASSERT_EQ(section.thumbnails().size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return section.thumbnails()[0]->pictureShown(); }, 30000));
    const qint64 longest = gaps.stop();
    // Generous: the worker's read takes several times this on a loaded machine.
    EXPECT_LT(longest, 250) << "the window's thread waited " << longest << " ms";
}

TEST(CreateProductPhotoStrip, showsTheFirstTenAndReportsEachActionByPhotoId) {
    TempFolders folders;
    std::vector<std::pair<QString, QString>> reported;
    std::vector<std::pair<int, int>> moves;
    int adds = 0;
    ProductPhotoSection section({.add = [&] { ++adds; },
                                 .remove = [&](const QString& id) { reported.emplace_back(s("remove"), id); },
                                 .setMain = [&](const QString& id) { reported.emplace_back(s("main"), id); },
                                 .replace = [&](const QString& id) { reported.emplace_back(s("replace"), id); },
                                 .reorder = [&](int from, int to) { moves.emplace_back(from, to); }});
    section.resize(1400, 400);
    section.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(section.guide()->isVisible());
    EXPECT_EQ(section.dropzone()->height(), 192);
    press(section.dropzone());
    EXPECT_EQ(adds, 1);

    const QString picture = pictureFile(folders.documents(), s("tea.png"));
    std::vector<ProductPhotoEntity> photos;
    for (int i = 0; i < 12; ++i)
        photos.push_back({QStringLiteral("photo_%1").arg(i), picture, {}, {}, i == 0, ProductPhotoStatus::uploaded});
    photos[1].status = ProductPhotoStatus::uploading;
    photos[2].status = ProductPhotoStatus::failed;
    photos[3].localPath = folders.documents() + s("/gone.png");
    section.present(photos);
    QCoreApplication::processEvents();
    ASSERT_EQ(section.thumbnails().size(), 10u);
    EXPECT_TRUE(section.guide()->isVisible());
    EXPECT_EQ(section.dropzone()->height(), 120);
    auto tiles = section.thumbnails();
    // (Read on a worker thread.)
    EXPECT_TRUE(QTest::qWaitFor([&] { return tiles[0]->pictureShown(); }, 5000));
    EXPECT_FALSE(tiles[3]->pictureShown()) << "a file that is gone shows the broken picture";
    EXPECT_TRUE(tiles[1]->spinner()->isVisible());

    hover(tiles[0]);
    EXPECT_FALSE(tiles[0]->mainButton()->isVisible()) << "the main photo offers no make-main";
    EXPECT_TRUE(tiles[0]->deleteButton()->isVisible());
    hover(tiles[1]);
    EXPECT_FALSE(tiles[1]->replaceButton()->isVisible()) << "nothing is offered while it uploads";
    hover(tiles[2]);
    ASSERT_TRUE(tiles[2]->replaceButton()->isVisible()) << "a failed photo may be replaced";
    press(tiles[2]->replaceButton());
    press(tiles[2]->mainButton());
    press(tiles[2]->deleteButton());
    EXPECT_EQ(reported, (std::vector<std::pair<QString, QString>>{
                            {s("replace"), s("photo_2")}, {s("main"), s("photo_2")}, {s("remove"), s("photo_2")}}));

    drag(tiles[0], tiles[2]);
    drag(tiles[2], tiles[0]);
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{0, 3}, {2, 0}})) << "a later place counts before the tile is taken out";

    photos.erase(photos.begin() + 4);
    section.present(photos);
    ASSERT_EQ(section.thumbnails().size(), 10u);
    EXPECT_EQ(section.thumbnails().back()->photo().id, s("photo_10")) << "the eleventh comes into the strip";
    section.present({});
    EXPECT_TRUE(section.thumbnails().empty());
    EXPECT_EQ(section.dropzone()->height(), 192);
}

// In the sheet: the chooser's files become tiles (name order, the first main), each uploads, a
// drag reorders them, one is replaced, and the card goes out with the photos the server took.
TEST(CreateProductFlow, photosPickedInTheSheetAreUploadedReorderedAndSentWithTheCard) {
    CreatingSale w;
    TempFolders folders;
    auto* sheet = w.openSheet();
    ASSERT_NE(sheet, nullptr);
    QStringList answer{pictureFile(folders.documents(), s("b.png")), pictureFile(folders.documents(), s("a.png"), Qt::darkRed)};
    std::vector<bool> asked;
    sheet->setPhotoChooser([&](QWidget*, bool several) -> QCoro::Task<QStringList> {
        asked.push_back(several);
        co_return answer;
    });
    press(sheet->layoutButton());
    ASSERT_TRUE(waitUntil([&] { return sheet->photoSection()->isVisible(); }));
    runSync(w.sale->f.storage->setInternetConnection(false));
    EXPECT_TRUE(waitUntil([&] { return !sheet->photoSection()->isVisible(); })) << "offline the card takes no photos";
    runSync(w.sale->f.storage->setInternetConnection(true));
    ASSERT_TRUE(waitUntil([&] { return sheet->photoSection()->isVisible(); }));
    press(sheet->photoSection()->dropzone());
    ASSERT_TRUE(waitUntil([&] {
        auto tiles = sheet->photoSection()->thumbnails();
        return tiles.size() == 2 && tiles[0]->photo().status != ProductPhotoStatus::uploading &&
               tiles[1]->photo().status != ProductPhotoStatus::uploading;
    }));
    auto tiles = sheet->photoSection()->thumbnails();
    EXPECT_TRUE(tiles[0]->photo().localPath.endsWith(s("/a.png")));
    EXPECT_TRUE(tiles[0]->photo().isMain);
    EXPECT_EQ(tiles[0]->photo().status, ProductPhotoStatus::uploaded);
    EXPECT_EQ(tiles[1]->photo().status, ProductPhotoStatus::failed) << "the server named no file for the second";

    drag(tiles[0], tiles[1]);
    ASSERT_TRUE(waitUntil([&] { return sheet->photoSection()->thumbnails()[0]->photo().localPath.endsWith(s("/b.png")); }));
    answer = {pictureFile(folders.documents(), s("c.png"), Qt::darkGreen)};
    auto* failed = sheet->photoSection()->thumbnails()[0];
    hover(failed);
    press(failed->replaceButton());
    ASSERT_TRUE(waitUntil([&] {
        const auto& p = sheet->photoSection()->thumbnails()[0]->photo();
        return p.localPath.endsWith(s("/c.png")) && p.status == ProductPhotoStatus::uploaded;
    }));
    EXPECT_EQ(asked, (std::vector<bool>{true, false})) << "several files to add, one to replace";

    w.fill(sheet);
    press(sheet->createButton());
    ASSERT_TRUE(waitUntil([&] { return w.sale->quantity(s("srv-tea")) > 0; }, 10000));
    w.sale->settle();
    const Json body = w.api.server.requests(QStringLiteral("/v2/product")).front().json();
    ASSERT_EQ(body["images"].size(), 2u);
    EXPECT_EQ(body["images"][0]["image"], "f3.png");  // the replacement, now first
    EXPECT_EQ(body["images"][0]["is_main"], false);
    EXPECT_EQ(body["images"][1]["image"], "f1.png");
    EXPECT_EQ(body["images"][1]["is_main"], true);
}

// The label scales installed while the sheet is open bring the weighed switch; removed, they take
// it away with the PLU, and the card goes out as not weighed.
TEST(CreateProductFlow, theWeighedRowFollowsTheScalesApplicationWhileTheSheetIsOpen) {
    CreatingSale w;
    auto* sheet = w.openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->scalesPart()->isVisible());
    ApplicationTableData scales;
    scales.id = s("b1ab72a1-1327-449f-b669-3ac34cfcadd2");
    scales.appCompanyStatus = 1;
    runSync(w.sale->f.t.db->dao<ApplicationDao>().replaceAll({scales}));
    ASSERT_TRUE(waitUntil([&] { return sheet->scalesPart()->isVisible(); }));
    auto* yes = sheet->scalableSwitch();
    QTest::mouseClick(yes, Qt::LeftButton, {}, QPoint(yes->width() / 4, yes->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return sheet->pluField()->isVisible(); }));
    QTest::keyClicks(sheet->pluField()->lineEdit(), s("77"));

    scales.appCompanyStatus = 0;  // switched off in the back office
    runSync(w.sale->f.t.db->dao<ApplicationDao>().replaceAll({scales}));
    ASSERT_TRUE(waitUntil([&] { return !sheet->scalesPart()->isVisible(); }));
    EXPECT_EQ(sheet->pluField()->lineEdit()->text(), QString());
    w.fill(sheet);
    press(sheet->createButton());
    ASSERT_TRUE(waitUntil([&] { return w.api.server.hits(QStringLiteral("/v2/product")) == 1; }, 10000));
    const Json body = w.api.server.requests(QStringLiteral("/v2/product")).front().json();
    EXPECT_EQ(body["is_scalable"], false);
    EXPECT_TRUE(body["scale_plu"].is_null());
    ASSERT_TRUE(waitUntil([&] { return w.sale->quantity(s("srv-tea")) > 0; }, 10000));
    w.sale->settle();
}

// A field named in the sheet's dialog is made on the back office and gets its picker at once; a
// blank name is refused by the dialog itself.
TEST(CreateProductFlow, aFieldNamedInTheSheetIsMadeOnTheBackOfficeAndGetsItsPicker) {
    CreatingSale w;
    w.api.server.json("POST", QStringLiteral("/v2/product-characteristic"), {{"id", "ch-new"}});
    auto* sheet = w.openSheet();
    ASSERT_NE(sheet, nullptr);
    press(sheet->layoutButton());
    auto* part = sheet->characteristics();
    ASSERT_TRUE(waitUntil([&] { return part->fieldPickers().size() == 1u; }));
    press(part->addFieldButton());
    AddCustomFieldDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = w.sale->dialogContent<AddCustomFieldDialog>()) != nullptr; }));
    EXPECT_TRUE(dialog->addButton()->params().isDisabled);
    QTest::keyClicks(dialog->nameField()->lineEdit(), s("   "));
    EXPECT_TRUE(dialog->addButton()->params().isDisabled) << "blanks are no name";
    QTest::keyClick(dialog->nameField()->lineEdit(), Qt::Key_Return);
    w.sale->settle();
    ASSERT_NE(w.sale->dialogContent<AddCustomFieldDialog>(), nullptr) << "Enter does nothing without a name";
    QTest::keyClicks(dialog->nameField()->lineEdit(), s("Colour  "));
    EXPECT_FALSE(dialog->addButton()->params().isDisabled);
    press(dialog->addButton());
    ASSERT_TRUE(waitUntil([&] { return part->fieldPickers().size() == 2u; }, 10000));
    EXPECT_EQ(part->fieldPickers().back()->fieldId(), s("ch-new"));
    Json made;
    for (const auto& request : w.api.server.requests(QStringLiteral("/v2/product-characteristic")))
        if (request.method == "POST") made = request.json();
    EXPECT_EQ(made["name"], "Colour");
    w.closeAll();
}

TEST(CreateProductStocks, aColumnDiffersWhenAnyShopHoldsAnotherValue) {
    EXPECT_TRUE(differsSomewhere({s("5"), s("")}, s("5")));
    EXPECT_FALSE(differsSomewhere({s("5"), s(" 5 ")}, s("5")));
    EXPECT_TRUE(differsSomewhere({s("5"), s("5,0")}, s("5"))) << "texts, compared exactly";
}

// A stock cell takes an amount and nothing else: digits and one decimal separator, a comma or a
// point alike, shown as the language's; what it holds is read as the shop's stock. Anything else
// stays as typed (blanks go) and reads as no stock: dropping the refused keys made "-3" a stock of
// 3 and "4e2" one of 42.
TEST(CreateProductStocks, aStockCellTakesDigitsAndOneDecimalSeparatorOnly) {
    struct Case {
        const char* locale;
        const char* typed;
        const char* shown;
        std::optional<double> read;
    };
    const Case cases[] = {
        {"en", "12", "12", 12},           {"en", "2.25", "2.25", 2.25},        {"en", ".5", ".5", 0.5},
        {"en", "1,5", "1.5", 1.5},        {"en", "1,500", "1.500", 1.5},       {"en", "1.5.2", "1.5.2", std::nullopt},
        {"en", "-3", "-3", std::nullopt},   {"en", "4e2", "4e2", std::nullopt},     {"en", "7 kg", "7kg", std::nullopt},
        {"en", "abc", "abc", std::nullopt},
        {"ru", "1,5", "1,5", 1.5},        {"ru", ",5", ",5", 0.5},             {"ru", "1 000,25", "1000,25", 1000.25},
        {"ru", "2.25", "2,25", 2.25},     {"ru", "1,5,2", "1,5,2", std::nullopt}, {"ru", "1.5,2", "1,5,2", std::nullopt},
        {"uz", "2.25", "2,25", 2.25},     {"uz", "1,2.3", "1,2.3", std::nullopt},
    };
    ShopStockTable table;
    table.setShops({ShopItemEntity{s("S1"), s("Markaz")}});
    table.show();
    auto* cell = table.cell(s("S1"), ShopStockTable::Column::quantity);
    ASSERT_NE(cell, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + ": " + c.typed);
        Localization::initialize(s(c.locale));
        cell->setText(QString());
        cell->lineEdit()->setFocus();
        QTest::keyClicks(cell->lineEdit(), s(c.typed));
        EXPECT_EQ(cell->text(), s(c.shown));
        const FieldNumber read = table.readings().front().quantity;
        EXPECT_EQ(read.isNumber(), c.read.has_value());
        if (c.read) EXPECT_DOUBLE_EQ(read.value, *c.read);
        EXPECT_EQ(table.input(s("S1"), ShopStockTable::Column::quantity)->message()->isVisible(), !c.read.has_value());
    }
}

// Every shop's stock in the full layout: a value put into every shop of its column by the button
// that shows while the cell has the focus, the other column untouched, decimals with a comma.
TEST(CreateProductFlow, theStockOfEveryShopIsSentAndApplyToAllFillsOneColumn) {
    CreatingSale w;
    const QString here = s("S1");  // the sale's shop
    CompanyTableData company;
    company.id = s("C1");
    runSync(w.sale->f.t.db->dao<CompanyDao>().replace(company));
    runSync(w.sale->f.t.db->dao<ShopDao>().replaceAll({aShop(here, s("Markaz")), aShop(s("S-2"), s("Chilonzor")),
                                                       aShop(s("S-3"), s("Yunusobod"))}));
    auto* sheet = w.openSheet();
    ASSERT_NE(sheet, nullptr);
    press(sheet->layoutButton());
    auto* table = sheet->stockTable();
    ASSERT_TRUE(waitUntil([&] { return table->cell(s("S-3"), ShopStockTable::Column::quantity) != nullptr; }));
    QApplication::setActiveWindow(w.sale->window.get());
    auto* cell = table->cell(s("S-2"), ShopStockTable::Column::quantity);
    cell->lineEdit()->setFocus();
    QTest::keyClicks(cell->lineEdit(), decimal("2,5"));
    ASSERT_TRUE(waitUntil([&] { return table->applyButton()->isVisible(); })) << "other shops hold no 2.5";
    QTest::mousePress(table->applyButton(), Qt::LeftButton);
    for (const auto& shop : {here, s("S-2"), s("S-3")})
        EXPECT_EQ(table->cell(shop, ShopStockTable::Column::quantity)->text(), decimal("2,5")) << shop.toStdString();
    EXPECT_FALSE(table->applyButton()->isVisible()) << "nothing differs any more";
    EXPECT_TRUE(table->cell(s("S-2"), ShopStockTable::Column::minimum)->text().isEmpty()) << "the other column is untouched";
    auto* low = table->cell(s("S-3"), ShopStockTable::Column::minimum);
    low->lineEdit()->setFocus();
    QTest::keyClicks(low->lineEdit(), s("1"));
    ASSERT_TRUE(waitUntil([&] { return table->applyButton()->isVisible(); }));
    EXPECT_LT(table->applyButton()->y(), low->mapTo(table, QPoint(0, 0)).y()) << "in the last row the button stands above the cell";

    w.fill(sheet);
    press(sheet->createButton());
    ASSERT_TRUE(waitUntil([&] { return w.sale->quantity(s("srv-tea")) > 0; }, 10000));
    w.sale->settle();
    const Json body = w.api.server.requests(QStringLiteral("/v2/product")).front().json();
    std::map<std::string, std::pair<double, double>> sent;
    for (const auto& shipment : body["shipments"])
        sent[shipment["shop_id"].get<std::string>()] = {shipment["quantity"].get<double>(), shipment["small_left_measurement_value"].get<double>()};
    EXPECT_EQ(sent[here.toStdString()], (std::pair<double, double>{2.5, 0}));
    EXPECT_EQ(sent["S-2"], (std::pair<double, double>{2.5, 0}));
    EXPECT_EQ(sent["S-3"], (std::pair<double, double>{2.5, 1}));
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
    EXPECT_FALSE(sheet->frame()->navigation()->isVisible()) << "the compact layout has no sections to go to";
    press(sheet->layoutButton());
    ASSERT_TRUE(waitUntil([&] { return sheet->frame()->navigation()->isVisible(); }));
    QScrollBar* bar = sheet->frame()->scroller()->verticalScrollBar();
    EXPECT_TRUE(waitUntil([&] {  // once the full form is laid out
        bar->setValue(bar->maximum());
        return sheet->frame()->activeSection() == 3;
    }));
    press(sheet->createButton());
    w.sale->settle();
    EXPECT_TRUE(waitUntil([&] { return bar->value() == 0; })) << "the form goes up to the name it asks for";
    EXPECT_EQ(sheet->frame()->activeSection(), 0);
    EXPECT_EQ(w.api.server.hits(QStringLiteral("/v2/product")), 0);
    EXPECT_TRUE(w.sale->sheetContent<CreateProductSheet>());
    w.closeAll();
}

// The pill asks for the other value and moves only when its owner gives it.
TEST(CreateProductFreePrice, thePillAsksForTheOtherValueAndMovesOnlyWhenGivenIt) {
    for (const bool start : {false, true}) {
        SCOPED_TRACE(start);
        std::vector<bool> asked;
        ProductPillToggle pill(start, [&](bool v) { asked.push_back(v); });
        pill.show();
        QTest::mouseClick(&pill, Qt::LeftButton, {}, pill.rect().center());
        EXPECT_EQ(asked, std::vector<bool>{!start});
        EXPECT_EQ(pill.value(), start) << "the owner has not given the new value";
        EXPECT_EQ(pill.knobPosition(), start ? 1.0 : 0.0);
        pill.setValue(!start);
        EXPECT_TRUE(waitUntil([&] { return pill.knobPosition() == (start ? 0.0 : 1.0); }));
    }
}

// Online and offline alike the card marked in the full layout is one sold at a typed price; one
// left unmarked is not.
TEST(CreateProductFreePrice, aCardMarkedForAFreePriceIsCreatedSoOnlineAndOffline) {
    struct Case {
        bool online;
        bool marked;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(std::string(c.online ? "online" : "offline") + (c.marked ? " marked" : " unmarked"));
        CreatingSale w;
        if (!c.online) {
            runSync(w.sale->f.storage->setInternetConnection(false));
            w.api.server.stopped = true;
        }
        auto* sheet = w.openSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_FALSE(sheet->freePriceCard()->isVisible()) << "the compact layout has no free-price card";
        press(sheet->layoutButton());
        ASSERT_TRUE(waitUntil([&] { return sheet->freePriceCard()->isVisible(); }));
        if (c.marked) press(sheet->freePriceCard()->toggle());
        EXPECT_EQ(sheet->freePriceCard()->toggle()->value(), c.marked);
        if (!c.online) {
            QTest::keyClicks(sheet->nameField()->lineEdit(), s("Lemon"));
            QTest::keyClicks(sheet->skuField()->lineEdit(), s("LEM-10001"));
        }
        w.fill(sheet);
        press(sheet->createButton());
        ASSERT_TRUE(waitUntil([&] { return !w.sale->state().order.items.empty(); }, 10000));
        w.sale->settle();
        if (c.online) {
            const Json body = w.api.server.requests(QStringLiteral("/v2/product")).front().json();
            EXPECT_EQ(body["free_price"], c.marked);
            ASSERT_FALSE(body["shop_free_prices"].empty());
            for (const auto& shop : body["shop_free_prices"]) EXPECT_EQ(shop["sell_with_free_price"], c.marked);
        } else {
            const QString id = w.sale->state().order.items.front().productId.value_or(QString());
            const auto stored = runSync(w.sale->f.t.db->dao<ProductDao>().get(id));
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->product().freePrice.value_or(false), c.marked);
        }
    }
}

// The header carries "Create" in both layouts and the way back only in the full one; going back
// keeps only the current shop's stock and an unweighed card, and keeps what else was typed.
TEST(CreateProductHeader, collapsingKeepsTheCurrentShopsStockAndUnweighsTheCard) {
    CreatingSale w;
    const QString here = s("S1");
    CompanyTableData company;
    company.id = s("C1");
    runSync(w.sale->f.t.db->dao<CompanyDao>().replace(company));
    runSync(w.sale->f.t.db->dao<ShopDao>().replaceAll({aShop(here, s("Markaz")), aShop(s("S-2"), s("Chilonzor"))}));
    ApplicationTableData scales;
    scales.id = s("b1ab72a1-1327-449f-b669-3ac34cfcadd2");
    scales.appCompanyStatus = 1;
    runSync(w.sale->f.t.db->dao<ApplicationDao>().replaceAll({scales}));
    auto* sheet = w.openSheet();
    ASSERT_NE(sheet, nullptr);
    auto inHeader = [&](QWidget* b) { return b->isVisible() && b->mapTo(sheet, QPoint(0, 0)).y() < sheet->frame()->scroller()->mapTo(sheet, QPoint(0, 0)).y(); };
    EXPECT_TRUE(inHeader(sheet->createButton()));
    EXPECT_FALSE(sheet->collapseButton()->isVisible());
    EXPECT_TRUE(sheet->layoutButton()->isVisible());
    press(sheet->layoutButton());
    ASSERT_TRUE(waitUntil([&] { return sheet->collapseButton()->isVisible(); }));
    EXPECT_TRUE(inHeader(sheet->collapseButton()));
    EXPECT_TRUE(inHeader(sheet->createButton()));
    EXPECT_LT(sheet->collapseButton()->x(), sheet->createButton()->x()) << "the way back stands before Create";
    EXPECT_FALSE(sheet->layoutButton()->isVisible());

    auto* yes = sheet->scalableSwitch();
    QTest::mouseClick(yes, Qt::LeftButton, {}, QPoint(yes->width() / 4, yes->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return sheet->pluField()->isVisible(); }));
    QTest::keyClicks(sheet->pluField()->lineEdit(), s("77"));
    auto* table = sheet->stockTable();
    ASSERT_TRUE(waitUntil([&] { return table->cell(s("S-2"), ShopStockTable::Column::quantity) != nullptr; }));
    table->cell(here, ShopStockTable::Column::quantity)->setText(s("4"));
    table->cell(s("S-2"), ShopStockTable::Column::quantity)->setText(s("3"));
    table->cell(s("S-2"), ShopStockTable::Column::minimum)->setText(s("1"));
    press(sheet->freePriceCard()->toggle());

    press(sheet->collapseButton());
    ASSERT_TRUE(waitUntil([&] { return !sheet->frame()->navigation()->isVisible(); }));
    EXPECT_FALSE(sheet->collapseButton()->isVisible());
    EXPECT_TRUE(sheet->layoutButton()->isVisible());
    EXPECT_TRUE(sheet->createButton()->isVisible());
    EXPECT_EQ(table->cell(here, ShopStockTable::Column::quantity)->text(), s("4"));
    EXPECT_TRUE(table->cell(s("S-2"), ShopStockTable::Column::quantity)->text().isEmpty());
    EXPECT_TRUE(table->cell(s("S-2"), ShopStockTable::Column::minimum)->text().isEmpty());
    EXPECT_TRUE(sheet->pluField()->lineEdit()->text().isEmpty());
    EXPECT_FALSE(sheet->pluField()->isVisible()) << "the card is no longer weighed";

    w.fill(sheet);
    press(sheet->createButton());
    ASSERT_TRUE(waitUntil([&] { return w.sale->quantity(s("srv-tea")) > 0; }, 10000));
    w.sale->settle();
    const Json body = w.api.server.requests(QStringLiteral("/v2/product")).front().json();
    EXPECT_EQ(body["is_scalable"], false);
    EXPECT_EQ(body["free_price"], true) << "what else was typed in the full layout is still sent";
}

// "Create" is never greyed for missing fields (the controller marks them); while the card is being
// made it is busy and a second press sends nothing.
TEST(CreateProductHeader, createIsBusyWhileTheCardIsMadeAndASecondPressSendsNothing) {
    CreatingSale w;
    auto* sheet = w.openSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->nameField()->setText(QString());
    EXPECT_FALSE(sheet->createButton()->params().isDisabled);
    press(sheet->createButton());
    w.sale->settle();
    EXPECT_EQ(sheet->nameField()->body()->frameColor(), QColor::fromRgba(AppColors::error)) << "the press reached the controller";
    EXPECT_FALSE(sheet->createButton()->params().isLoading);

    QTest::keyClicks(sheet->nameField()->lineEdit(), s("Green tea"));
    w.fill(sheet);
    w.api.server.holdNext("POST", QStringLiteral("/v2/product"));
    press(sheet->createButton());
    ASSERT_TRUE(waitUntil([&] { return sheet->createButton()->params().isLoading; }));
    ASSERT_TRUE(waitUntil([&] { return w.api.server.heldAnswers() == 1; }));
    press(sheet->createButton());
    w.sale->settle();
    EXPECT_EQ(w.api.server.hits(QStringLiteral("/v2/product")), 1);
    EXPECT_FALSE(sheet->createButton()->params().isDisabled) << "busy, not greyed";
    // The answer comes while the till stands (an answer cut off by the test's end would be a lost
    // one, settled against a database already gone).
    QPointer<CreateProductSheet> open(sheet);
    w.api.server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !open || !open->createButton()->params().isLoading; }));
    EXPECT_EQ(w.api.server.hits(QStringLiteral("/v2/product")), 1);
    w.closeAll();
}

// While the registry is slow to answer the sheet's lookup, "Create" is usable: a press shows it busy,
// waits for the lists, and then creates the card with what was typed and the unit the form opens with.
TEST(CreateProductHeader, aPressWhileTheListsLoadIsAnsweredOnceTheyAreIn) {
    CreatingSale w(s("en"), 1500);
    MeasurementUnitSnapshot pcs;
    pcs.id = s("unit-pcs");
    pcs.name = s("Piece");
    pcs.shortName = s("pcs");
    pcs.isDefault = true;
    runSync(w.sale->f.t.db->dao<MeasurementUnitDao>().putAll({pcs}));
    w.sale->scanKeys(kCode);
    UnknownBarcodeDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = w.sale->dialogContent<UnknownBarcodeDialog>()) != nullptr && !dialog->lookingUp(); }));
    w.api.server.hangNext(QStringLiteral("/v2/gs1-product"));  // the sheet's own lookup
    press(dialog->createButton());
    CreateProductSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = w.sale->sheetContent<CreateProductSheet>();
        auto* modal = w.sale->window->findChild<ModalSheet*>();
        return sheet && modal && modal->panel()->geometry() == modal->panelTarget();
    }));
    ASSERT_EQ(sheet->unitBox()->count(), 0) << "the lists are still loading";
    QApplication::setActiveWindow(w.sale->window.get());
    QTest::keyClicks(sheet->nameField()->lineEdit(), s("Lemon tea"));
    QTest::keyClicks(sheet->skuField()->lineEdit(), s("LT-1"));
    QTest::keyClicks(sheet->supplyField()->lineEdit(), s("12000"));
    sheet->retailField()->lineEdit()->selectAll();  // the supply price has written the cost there
    QTest::keyClicks(sheet->retailField()->lineEdit(), s("15000"));
    QTest::keyClicks(sheet->quantityField()->lineEdit(), s("3"));
    EXPECT_FALSE(sheet->createButton()->params().isDisabled);
    press(sheet->createButton());
    ASSERT_TRUE(waitUntil([&] { return sheet->createButton()->params().isLoading; })) << "the press is taken and waits";
    press(sheet->createButton());  // a second press while it waits adds nothing
    ASSERT_TRUE(waitUntil([&] { return w.sale->quantity(s("srv-tea")) == 1; }, 10000))
        << "unit " << sheet->unitBox()->currentText().toStdString() << " busy " << sheet->createButton()->params().isLoading
        << " name error " << (sheet->nameField()->body()->frameColor() == QColor::fromRgba(AppColors::error)) << " posts "
        << w.api.server.hits(QStringLiteral("/v2/product")) << " lookups " << w.api.server.hits(QStringLiteral("/v2/gs1-product"));
    w.sale->settle();
    ASSERT_EQ(w.api.server.hits(QStringLiteral("/v2/product")), 1);
    const Json body = w.api.server.requests(QStringLiteral("/v2/product")).front().json();
    EXPECT_EQ(body["name"], "Lemon tea");
    EXPECT_EQ(body["measurement_unit_id"], "unit-pcs");
    EXPECT_EQ(body["retail_price"], 15000);
}

// Every number field of the full sheet, with the current shop's stock cells.
std::vector<std::pair<const char*, CardNumberField*>> numberFields(CreateProductSheet* sheet) {
    return {{"supply", sheet->supplyInput()},
            {"retail", sheet->retailInput()},
            {"markup", sheet->markupInput()},
            {"wholesale", sheet->wholesaleInput()},
            {"quantity", sheet->quantityInput()},
            {"stock", sheet->stockTable()->input(s("S1"), ShopStockTable::Column::quantity)},
            {"minimum", sheet->stockTable()->input(s("S1"), ShopStockTable::Column::minimum)}};
}

// The sheet for the sale's shop in its full layout, every number field filled with what it reads.
CreateProductSheet* openFullSheet(CreatingSale& w) {
    CompanyTableData company;
    company.id = s("C1");
    runSync(w.sale->f.t.db->dao<CompanyDao>().replace(company));
    runSync(w.sale->f.t.db->dao<ShopDao>().replaceAll({aShop(s("S1"), s("Markaz"))}));
    auto* sheet = w.openSheet();
    if (!sheet) return nullptr;
    press(sheet->layoutButton());
    waitUntil([&] { return sheet->fullPart()->isVisible() && sheet->stockTable()->input(s("S1"), ShopStockTable::Column::minimum); });
    sheet->unitBox()->setCurrentIndex(1);
    QApplication::setActiveWindow(w.sale->window.get());
    return sheet;
}

void fillNumbers(CreateProductSheet* sheet) {
    const char* values[] = {"12000", "15000", "25", "14000", "3", "3", "1"};
    int i = 0;
    for (const auto& [name, input] : numberFields(sheet)) input->field()->setText(s(values[i++]));
}

// A number field of the card took anything: "abc" then "15000" in the sale price went out as
// another price, "abc" alone as a price of 0; and a key it refused was dropped with the rest kept
// ("12a5" read 125, "-5" read 5) and no word once the next key came. Now a text with anything but
// digits and one decimal separator stays as typed or pasted and the field says what it takes; a
// text it holds but cannot read (a lone separator, more than the amount fields take) is marked
// once the field is left; either keeps Create greyed while it is a price the card needs, and the
// controller refuses it. The back office receives nothing until the card reads, and then the
// price as typed.
TEST(CreateProductNumbers, aTextANumberFieldCannotReadIsRefusedWithItsMessageAndNothingIsCreated) {
    CreatingSale w;
    auto* sheet = openFullSheet(w);
    ASSERT_NE(sheet, nullptr);
    const QString digitsOnly = l10n("NUMBER_NOT_A_NUMBER");
    const QString tooLarge = s("The number is too large: a field takes at most 999 999 999 999");
    const char* refused[] = {"abc", "12a", "1e5", "1.2.3", "1,5,0", "1,2.3", "--5", "0x1F", "5-", "+7", "\u0661\u0662"};
    for (const auto& [name, input] : numberFields(sheet)) {
        for (const char* text : refused) {
            SCOPED_TRACE(std::string(name) + " <- " + text);
            fillNumbers(sheet);
            QLineEdit* edit = input->field()->lineEdit();
            edit->setFocus();
            edit->selectAll();
            edit->insert(s(text));  // pasted, or a scanner's burst
            EXPECT_EQ(input->field()->text(), s(text)) << "held as it came, never made into another number";
            EXPECT_TRUE(input->message()->isVisible());
            EXPECT_EQ(input->message()->text(), digitsOnly);
            EXPECT_TRUE(input->unreadable());
        }
    }
    struct Held {
        const char* text;
        const QString& message;
    };
    for (const auto& [name, input] : numberFields(sheet)) {
        const bool price = input == sheet->supplyInput() || input == sheet->retailInput();
        std::vector<Held> held{{".", digitsOnly}, {",", digitsOnly}, {"1234567890123", tooLarge}};
        if (input == sheet->markupInput()) held.push_back({"-", digitsOnly});
        for (const Held& c : held) {
            SCOPED_TRACE(std::string(name) + " <- " + c.text);
            fillNumbers(sheet);
            QLineEdit* edit = input->field()->lineEdit();
            edit->setFocus();
            edit->selectAll();
            edit->insert(s(c.text));
            sheet->nameField()->lineEdit()->setFocus();
            EXPECT_EQ(input->field()->text(), ParseExtensions::withFieldDecimalSeparator(s(c.text))) << "either separator shows as the language's";
            EXPECT_TRUE(input->message()->isVisible());
            EXPECT_EQ(input->message()->text(), c.message);
            EXPECT_EQ(sheet->createButton()->params().isDisabled, price);
            for (auto* bar : w.sale->window->findChildren<AppFlashBar*>()) bar->dismiss();
            press(sheet->createButton());
            w.sale->settle();
            if (!price) {
                bool said = false;
                for (auto* bar : w.sale->window->findChildren<AppFlashBar*>()) said = said || bar->message() == c.message;
                EXPECT_TRUE(said) << "the controller refuses what the field cannot read";
            }
            EXPECT_EQ(w.api.server.hits(s("/v2/product")), 0);
        }
    }
    EXPECT_TRUE(w.sale->state().order.items.empty());

    // The cashier's keys: a letter stays with the digits after it, and so does a minus; the field
    // says so until it is put right.
    fillNumbers(sheet);
    QLineEdit* retail = sheet->retailField()->lineEdit();
    for (const auto& [typed, message] : {std::pair{"12a5", digitsOnly}, std::pair{"-5", l10n("NUMBER_BELOW_ZERO")}}) {
        SCOPED_TRACE(typed);
        retail->setFocus();
        retail->selectAll();
        QTest::keyClick(retail, Qt::Key_Backspace);
        QTest::keyClicks(retail, s(typed));
        EXPECT_EQ(retail->text(), s(typed));
        EXPECT_TRUE(sheet->retailInput()->message()->isVisible());
        EXPECT_EQ(sheet->retailInput()->message()->text(), message);
        EXPECT_TRUE(sheet->createButton()->params().isDisabled);
    }
    retail->selectAll();
    QTest::keyClick(retail, Qt::Key_Backspace);
    QTest::keyClicks(retail, s("15000"));
    EXPECT_EQ(retail->text(), s("15000"));
    EXPECT_FALSE(sheet->retailInput()->message()->isVisible());
    EXPECT_FALSE(sheet->createButton()->params().isDisabled);
    press(sheet->createButton());
    ASSERT_TRUE(waitUntil([&] { return w.sale->quantity(s("srv-tea")) == 1; }, 10000));
    w.sale->settle();
    ASSERT_EQ(w.api.server.hits(s("/v2/product")), 1);
    const Json body = w.api.server.requests(s("/v2/product")).front().json();
    EXPECT_EQ(body["retail_price"], 15000);
    EXPECT_EQ(body["supply_price"], 12000);
    EXPECT_EQ(body["profit_margin"], 25);
}

// Every number field of the card typed with the table of texts an amount or quantity field meets:
// it reads the number typed (below zero only the markup, which falls under the cost), or holds the
// text as typed with its message and reads no number.
TEST(CreateProductNumbers, eachNumberFieldReadsTheNumberTypedOrSaysWhyNot) {
    CreatingSale w;
    auto* sheet = openFullSheet(w);
    ASSERT_NE(sheet, nullptr);
    for (const auto& [name, input] : numberFields(sheet)) {
        const double min = input == sheet->markupInput() ? -ParseExtensions::maxFieldNumber : 0;
        for (const auto& c : numberFieldCases()) {
            SCOPED_TRACE(std::string(name) + ": " + c.name);
            fillNumbers(sheet);
            typeCase(input->field()->lineEdit(), c.text);
            sheet->nameField()->lineEdit()->setFocus();
            const FieldNumber read = input->reading();
            if (const auto taken = takenFrom(c, min)) {
                EXPECT_TRUE(read.isNumber());
                EXPECT_EQ(read.value, *taken);
                EXPECT_FALSE(input->message()->isVisible());
                continue;
            }
            EXPECT_EQ(separatorBlind(input->field()->text()), separatorBlind(c.text)) << "held as typed";
            EXPECT_FALSE(read.isNumber());
            EXPECT_TRUE(input->unreadable());
            const QString refusal = refusalFrom(c, min);
            EXPECT_TRUE(input->message()->isVisible());
            EXPECT_EQ(input->message()->text(), l10n(refusal));
        }
    }
}

// The card an unknown barcode opens, its prices typed in Russian, Uzbek and English, with a comma
// or a point alike before a fraction. Each price field is the card's number field: it shows what
// was typed (blanks go, the separator the language's) or what the coupling wrote with that same
// separator, and says why it refuses a text; a refused price greys Create and nothing is made of
// it. Before, a Russian or Uzbek card refused "1.5" that every other amount field took, and the
// other fields refused "1,5" that the card took.
TEST(CreateProductNumbers, thePricesOfTheUnknownBarcodesCardReadACommaAndAPointAlike) {
    const char* notANumberEn = "Only digits, with «,» or «.» before a fraction";
    const char* notANumberRu = "Только цифры, дробная часть — после «,» или «.»";
    const char* notANumberUz = "Faqat raqamlar, kasr qismi «,» yoki «.» dan keyin";
    struct Case {
        const char* locale;
        const char* supply;  // typed key by key into the purchase price,
        const char* retail;  // then over what the coupling wrote into the sale price (none: left so)
        const char* shownSupply;
        const char* shownRetail;
        const char* supplyRefusal;  // the message under the field; none when it reads
        const char* retailRefusal;
        std::optional<double> storedSupply;  // the card made, at these prices; none: nothing made
        std::optional<double> storedRetail;
    };
    const Case cases[] = {
        {"en", "12abc,34.5.6", "-100", "12abc,34.5.6", "-100", notANumberEn, "The number cannot be below zero", {}, {}},
        {"en", "12,5", "15000", "12.5", "15000", nullptr, nullptr, 12.5, 15000},
        {"en", "12", "15,75", "12", "15.75", nullptr, nullptr, 12, 15.75},
        {"en", "12.5", "1,2.3", "12.5", "1.2.3", nullptr, notANumberEn, {}, {}},
        {"en", "12 000", "15 000.5", "12000", "15000.5", nullptr, nullptr, 12000, 15000.5},
        {"en", "1234,5678", nullptr, "1234.5678", "1 234.568", nullptr, nullptr, 1234.5678, 1234.568},
        {"ru", "12abc,34.5.6", "-100", "12abc,34.5.6", "-100", notANumberRu, "Число не может быть меньше нуля", {}, {}},
        {"ru", "12.5", "15000", "12,5", "15000", nullptr, nullptr, 12.5, 15000},
        {"ru", "12000", "15000.5", "12000", "15000,5", nullptr, nullptr, 12000, 15000.5},
        {"ru", "12,5", "15,75", "12,5", "15,75", nullptr, nullptr, 12.5, 15.75},
        {"ru", "1,2,3", "15000", "1,2,3", "15000", notANumberRu, nullptr, {}, {}},
        {"ru", "1234.5678", nullptr, "1234,5678", "1 234,568", nullptr, nullptr, 1234.5678, 1234.568},
        {"uz", "12.5", "15,75", "12,5", "15,75", nullptr, nullptr, 12.5, 15.75},
        {"uz", "12000", "1.2.3", "12000", "1,2.3", nullptr, notANumberUz, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + ": " + c.supply + " / " + (c.retail ? c.retail : "(coupled)"));
        CreatingSale w(s(c.locale));
        auto* sheet = w.openSheet();
        ASSERT_NE(sheet, nullptr);
        QApplication::setActiveWindow(w.sale->window.get());
        sheet->unitBox()->setCurrentIndex(1);
        QLineEdit* supply = sheet->supplyField()->lineEdit();
        QLineEdit* retail = sheet->retailField()->lineEdit();
        supply->setFocus();
        QTest::keyClicks(supply, s(c.supply));
        if (c.retail) {
            retail->setFocus();
            retail->selectAll();
            QTest::keyClicks(retail, s(c.retail));
        }
        sheet->quantityField()->lineEdit()->setFocus();  // the price left: its marks stand
        QTest::keyClicks(sheet->quantityField()->lineEdit(), s("1"));
        EXPECT_EQ(supply->text(), s(c.shownSupply));
        EXPECT_EQ(retail->text(), s(c.shownRetail));
        for (const auto& [input, refusal] : {std::pair{sheet->supplyInput(), c.supplyRefusal}, std::pair{sheet->retailInput(), c.retailRefusal}}) {
            EXPECT_EQ(input->message()->isVisible(), refusal != nullptr);
            EXPECT_EQ(input->message()->text(), refusal ? s(refusal) : QString());
        }
        const bool made = c.storedSupply.has_value();
        EXPECT_EQ(sheet->createButton()->params().isDisabled, !made) << "a refused price greys Create";
        if (!w.created(sheet, made)) continue;
        ASSERT_EQ(w.api.server.hits(s("/v2/product")), 1);
        const Json body = w.api.server.requests(s("/v2/product")).front().json();
        EXPECT_DOUBLE_EQ(body["supply_price"].get<double>(), *c.storedSupply);
        EXPECT_DOUBLE_EQ(body["retail_price"].get<double>(), *c.storedRetail);
        const auto stored = runSync(w.sale->f.t.db->dao<ProductDao>().get(s("srv-tea")));
        ASSERT_TRUE(stored);
        EXPECT_DOUBLE_EQ(stored->product().supplyPrice.value_or(-1), *c.storedSupply);
        EXPECT_DOUBLE_EQ(stored->product().retailPrice.value_or(-1), *c.storedRetail);
    }
}

// What a price field says it holds the figure in (its suffix); none when it says nothing.
QString suffixOf(CustomTextField* field) {
    auto* label = field->findChild<QLabel*>(QStringLiteral("CustomTextFieldSuffix"));
    return label && label->isVisibleTo(field) ? label->text() : QString();
}

// A company buying in dollars and selling in sum: the purchase price typed on the unknown code's
// card is converted at its rate, and each price field says its currency, so 1 250 is seen to be
// dollars, not a sale price of 15 875 000 sum out of nowhere. The sale price the coupling writes is
// the one the card is made, stored and sold at, in every language; a purchase price the card
// refuses leaves no sale price behind (the one written from "12" stood as 152 400 beside it).
TEST(CreateProductNumbers, theCoupledSalePriceIsTheOneTheCardIsStoredAndSoldAt) {
    struct Case {
        const char* locale;
        const char* supply;  // typed key by key, the sale price left as the coupling writes it
        const char* shownRetail;
        std::optional<double> sold;  // none: no card is made
    };
    const Case cases[] = {
        {"ru", "1250", "15 875 000", 15875000},       {"ru", "0,12345", "1 567,815", 1567.815},
        {"ru", "12abc,34.5.6", "", std::nullopt},     {"uz", "1250", "15 875 000", 15875000},
        {"uz", "12500,5", "158 756 350", 158756350},   {"uz", "12abc,34.5.6", "", std::nullopt},
        {"en", "1250", "15 875 000", 15875000},       {"en", "0.12345", "1 567.815", 1567.815},
        {"en", "12abc,34.5.6", "", std::nullopt},    {"ru", "0.12345", "1 567,815", 1567.815},
        {"en", "0,12345", "1 567.815", 1567.815},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + ": " + c.supply);
        CreatingSale w(s(c.locale));
        CompanyCurrencySnapshot currencies;
        currencies.companyId = s("C1");
        currencies.currencyRates.push_back({s("USD"), s("UZS"), 12700});
        ASSERT_TRUE(runSync(w.sale->f.t.db->dao<CompanyCurrencyDao>().replace(currencies)));
        runSync(w.sale->f.storage->setSupplyCurrency(s("USD")));
        runSync(w.sale->f.storage->setRetailCurrency(s("UZS")));
        auto* sheet = w.openSheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(waitUntil([&] { return sheet->controller().state().exchangeRate == 12700; }));
        EXPECT_EQ(suffixOf(sheet->supplyField()), s("USD"));
        EXPECT_EQ(suffixOf(sheet->retailField()), s("UZS"));
        EXPECT_EQ(suffixOf(sheet->markupField()), s("%"));
        EXPECT_EQ(suffixOf(sheet->wholesaleField()), s("UZS"));
        QApplication::setActiveWindow(w.sale->window.get());
        sheet->unitBox()->setCurrentIndex(1);
        sheet->supplyField()->lineEdit()->setFocus();
        QTest::keyClicks(sheet->supplyField()->lineEdit(), s(c.supply));
        sheet->quantityField()->lineEdit()->setFocus();
        QTest::keyClicks(sheet->quantityField()->lineEdit(), s("1"));
        const QString shown = sheet->retailField()->lineEdit()->text();
        EXPECT_EQ(shown, s(c.shownRetail));
        EXPECT_EQ(sheet->createButton()->params().isDisabled, !c.sold) << "a refused purchase price greys Create";
        if (!w.created(sheet, c.sold.has_value())) continue;
        const double readBack = ParseExtensions::readFieldNumber(shown, 0).value;
        EXPECT_DOUBLE_EQ(readBack, *c.sold) << "the figure shown reads back as itself";
        const Json body = w.api.server.requests(s("/v2/product")).front().json();
        EXPECT_DOUBLE_EQ(body["retail_price"].get<double>(), *c.sold);
        EXPECT_DOUBLE_EQ(body["shop_prices"][0]["retail_price"].get<double>(), *c.sold);
        EXPECT_EQ(body["shop_prices"][0]["supply_currency"], "USD");
        EXPECT_EQ(body["shop_prices"][0]["retail_currency"], "UZS");
        const auto stored = runSync(w.sale->f.t.db->dao<ProductDao>().get(s("srv-tea")));
        ASSERT_TRUE(stored);
        EXPECT_DOUBLE_EQ(stored->product().retailPrice.value_or(-1), *c.sold);
        ASSERT_EQ(w.sale->state().order.items.size(), 1u);
        EXPECT_DOUBLE_EQ(w.sale->state().order.items.front().price.value_or(Num(-1)).toDouble(), *c.sold) << "the cart sells it so";
    }
}

// A company selling in sum that buys in sum, and one that buys in dollars at 12 700 (both keep the
// dollar's rate): the card asks the purchase price in the currency the card's price row keeps it
// in, and the figure typed gives the sale price at the rate only when that currency is another. The
// card stores the purchase price with that currency.
TEST(CreateProductNumbers, thePurchasePriceIsAskedAndConvertedInTheCurrencyItIsKeptIn) {
    struct Case {
        const char* what;
        const char* supplyCurrency;
        const char* typed;
        const char* shownRetail;
        double sold;
    };
    const Case cases[] = {
        {"buying in sum", "UZS", "9600", "9 600", 9600},
        {"buying in dollars", "USD", "1,25", "15 875", 15875},
    };
    for (const char* locale : {"ru", "en"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + ", " + c.what);
            CreatingSale w(s(locale));
            CompanyCurrencySnapshot currencies;
            currencies.companyId = s("C1");
            currencies.currencyRates.push_back({s("USD"), s("UZS"), 12700});
            ASSERT_TRUE(runSync(w.sale->f.t.db->dao<CompanyCurrencyDao>().replace(currencies)));
            runSync(w.sale->f.storage->setSupplyCurrency(s(c.supplyCurrency)));
            runSync(w.sale->f.storage->setRetailCurrency(s("UZS")));
            auto* sheet = w.openSheet();
            ASSERT_NE(sheet, nullptr);
            // The card's lists and its rate come with one answer.
            ASSERT_TRUE(waitUntil([&] { return !sheet->controller().state().units.empty(); }));
            EXPECT_EQ(suffixOf(sheet->supplyField()), s(c.supplyCurrency));
            EXPECT_EQ(suffixOf(sheet->retailField()), s("UZS"));
            QApplication::setActiveWindow(w.sale->window.get());
            sheet->unitBox()->setCurrentIndex(1);
            sheet->supplyField()->lineEdit()->setFocus();
            QTest::keyClicks(sheet->supplyField()->lineEdit(),
                             s(c.typed).replace(u',', ParseExtensions::fieldDecimalSeparator()));
            sheet->quantityField()->lineEdit()->setFocus();
            QTest::keyClicks(sheet->quantityField()->lineEdit(), s("1"));
            EXPECT_EQ(sheet->retailField()->lineEdit()->text(), s(c.shownRetail));
            if (!w.created(sheet, true)) continue;
            const Json body = w.api.server.requests(s("/v2/product")).front().json();
            EXPECT_DOUBLE_EQ(body["shop_prices"][0]["retail_price"].get<double>(), c.sold);
            EXPECT_EQ(body["shop_prices"][0]["supply_currency"], c.supplyCurrency);
            const auto stored = runSync(w.sale->f.t.db->dao<ProductDao>().get(s("srv-tea")));
            ASSERT_TRUE(stored);
            ASSERT_FALSE(stored->shopPrices().empty());
            EXPECT_EQ(stored->shopPrices().front().supplyCurrency, s(c.supplyCurrency)) << "kept with its currency";
        }
    }
}

// A required price left empty is no price of 0: nothing is sent, and the cashier is told why.
TEST(CreateProductNumbers, aCardWithoutItsPricesIsNotSent) {
    CreatingSale w;
    auto* sheet = w.openSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->unitBox()->setCurrentIndex(1);
    QTest::keyClicks(sheet->quantityField()->lineEdit(), s("1"));
    for (const auto& [supply, retail] : {std::pair{"", ""}, std::pair{"12000", ""}, std::pair{"", "15000"}, std::pair{"0", "15000"}}) {
        SCOPED_TRACE(std::string(supply) + " / " + retail);
        sheet->supplyField()->setText(s(supply));
        sheet->retailField()->setText(s(retail));
        for (auto* bar : w.sale->window->findChildren<AppFlashBar*>()) bar->dismiss();
        press(sheet->createButton());
        w.sale->settle();
        ASSERT_EQ(w.api.server.hits(s("/v2/product")), 0);
        bool said = false;
        for (auto* bar : w.sale->window->findChildren<AppFlashBar*>()) said = said || bar->message() == l10n("FILL_ALL_FIELDS");
        EXPECT_TRUE(said);
    }
    EXPECT_TRUE(w.sale->state().order.items.empty());
    sheet->supplyField()->setText(s("12000"));
    sheet->retailField()->setText(s("15000"));
    press(sheet->createButton());
    ASSERT_TRUE(waitUntil([&] { return w.sale->quantity(s("srv-tea")) == 1; }, 10000));
    w.sale->settle();
    EXPECT_EQ(w.api.server.requests(s("/v2/product")).front().json()["retail_price"], 15000);
}

QString textOf(QWidget* w) {
    QString all;
    for (auto* label : w->findChildren<QLabel*>()) all += label->text() + QLatin1Char('\n');
    return all;
}

const QString kTaken = s("4780000000999");

// The holder of `kTaken`: a card of the till's catalogue, or one only the back office knows (as an
// additional barcode of a card from another shop).
void holdTaken(CreatingSale& w, bool local) {
    if (local) {
        auto black = saleProduct(s("BLACK"), 18000, 5);
        auto row = black.product();
        row.name = s("Black tea 200 g");
        row.barcode = kTaken;
        w.sale->f.addProduct(ProductSnapshot(row, {}, black.shopStocks(), black.shopPrices()));
    } else {
        w.api.server.json("GET", s("/v2/product-search"),
                          {{"products", Json::array({{{"id", "srv-black"}, {"name", "Black tea 200 g"}, {"sku", "BT-200"},
                                                      {"barcode", "4780000000111"},
                                                      {"additional_barcodes", Json::array({{{"barcode", kTaken.toStdString()}}})}}})},
                           {"count", 1}});
    }
}

CommonAlertDialog* askedAboutTheBarcode(CreatingSale& w) {
    CommonAlertDialog* ask = nullptr;
    waitUntil([&] { return (ask = w.sale->dialogContent<CommonAlertDialog>()) != nullptr; });
    w.sale->settle();
    return ask;
}

// A barcode another product held was given to a second card without a word, and every scan of it
// then asked which of the two. The sheet now names the product that holds it (from the till's
// catalogue, or online from the back office's answer) and asks: Cancel sends nothing and keeps
// the form, agreeing makes the second card.
TEST(CreateProductBarcode, aBarcodeAnotherProductHoldsIsNamedAndAskedAboutBeforeASecondCard) {
    for (const bool local : {true, false}) {
        SCOPED_TRACE(local ? "the till's catalogue" : "the back office");
        CreatingSale w;
        holdTaken(w, local);
        auto* sheet = w.openSheet();
        ASSERT_NE(sheet, nullptr);
        sheet->barcodeField()->setText(kTaken);
        w.fill(sheet);
        press(sheet->createButton());
        CommonAlertDialog* ask = askedAboutTheBarcode(w);
        ASSERT_NE(ask, nullptr);
        EXPECT_TRUE(textOf(ask).contains(s("«Black tea 200 g»"))) << textOf(ask).toStdString();
        EXPECT_TRUE(textOf(ask).contains(kTaken));
        EXPECT_EQ(w.api.server.hits(s("/v2/product")), 0);
        press(ask->cancelButton());
        ASSERT_TRUE(waitUntil([&] { return w.sale->dialogContent<CommonAlertDialog>() == nullptr; }));
        w.sale->settle();
        EXPECT_EQ(w.api.server.hits(s("/v2/product")), 0);
        ASSERT_EQ(w.sale->sheetContent<CreateProductSheet>(), sheet) << "the form stays with what was typed";
        EXPECT_FALSE(sheet->createButton()->params().isLoading);

        press(sheet->createButton());
        ask = askedAboutTheBarcode(w);
        ASSERT_NE(ask, nullptr);
        press(ask->confirmButton());
        ASSERT_TRUE(waitUntil([&] { return w.sale->quantity(s("srv-tea")) == 1; }, 10000));
        w.sale->settle();
        ASSERT_EQ(w.api.server.hits(s("/v2/product")), 1);
        EXPECT_EQ(w.api.server.requests(s("/v2/product")).front().json()["barcode"], kTaken.toStdString());
    }
}

// The back office made the card but this computer could not store it: it was only logged, and
// the cashier sold a card the till's catalogue lacked without knowing. Now it is said, over the
// sale, once the sheet is gone.
TEST(CreateProductFlow, aCardTheServerMadeButThisComputerCouldNotStoreIsSaid) {
    CreatingSale w;
    auto* sheet = w.openSheet();
    ASSERT_NE(sheet, nullptr);
    runSync(w.sale->f.t.db->write(TableNames(QStringList{s("products")}), [](Sql& sql) {
        sql.exec(s("CREATE TRIGGER refuse_cards BEFORE INSERT ON products BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    }));
    w.fill(sheet);
    press(sheet->createButton());
    ASSERT_TRUE(waitUntil([&] { return w.sale->sheetContent<CreateProductSheet>() == nullptr; }, 10000));
    w.sale->settle();
    EXPECT_EQ(w.api.server.hits(s("/v2/product")), 1);
    EXPECT_EQ(std::get<qint64>(w.sale->f.t.scalar(s("SELECT COUNT(*) FROM products"))), 0);
    bool said = false;
    for (auto* bar : w.sale->window->findChildren<AppFlashBar*>())
        said = said || (bar->isVisible() && bar->message() == l10n("PRODUCT_CREATED_NOT_STORED"));
    EXPECT_TRUE(said);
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
            CompanyTableData company;
            company.id = s("C1");
            runSync(w.sale->f.t.db->dao<CompanyDao>().replace(company));
            runSync(w.sale->f.t.db->dao<ShopDao>().replaceAll(
                {aShop(s("S1"), s("Markaz")), aShop(s("S-2"), s("Chilonzor")), aShop(s("S-3"), s("Yunusobod"))}));
            w.sale->window->resize(size);
            auto* sheet = w.openSheet();
            ASSERT_NE(sheet, nullptr);
            ASSERT_TRUE(waitUntil([&] { return sheet->stockTable()->cell(s("S-3"), ShopStockTable::Column::quantity) != nullptr; }))
                << "the stock table shows the shops, not its spinner";
            ReadableOptions over;
            over.mayCover = {w.sale->window->findChild<ModalSheet*>()};
            const QString suffix = QStringLiteral("%1_%2x%3").arg(s(locale)).arg(size.width()).arg(size.height());
            expectReadableAt(*w.sale->window, size, over);
            saveScreen(*w.sale->window, QStringLiteral("create_product_compact_") + suffix);
            press(sheet->layoutButton());
            ASSERT_TRUE(waitUntil([&] { return sheet->fullPart()->isVisible(); }));
            expectReadableAt(*w.sale->window, size, over);
            saveScreen(*w.sale->window, QStringLiteral("create_product_full_") + suffix);
            auto* scroller = sheet->findChild<QScrollArea*>();
            ASSERT_NE(scroller, nullptr);
            press(sheet->freePriceCard()->toggle());
            scroller->ensureWidgetVisible(sheet->freePriceCard(), 0, 0);
            ASSERT_TRUE(waitUntil([&] { return sheet->freePriceCard()->toggle()->knobPosition() == 1.0; }));
            w.sale->settle();
            expectReadableAt(*w.sale->window, size, over);
            saveScreen(*w.sale->window, QStringLiteral("create_product_prices_") + suffix);
            scroller->ensureWidgetVisible(sheet->stockTable(), 0, 0);
            w.sale->settle();
            expectReadableAt(*w.sale->window, size, over);
            saveScreen(*w.sale->window, QStringLiteral("create_product_stocks_") + suffix);
            // Three photos picked: the first main, the second refused by the file service.
            TempFolders folders;
            const QStringList pictures{pictureFile(folders.documents(), s("1.png"), Qt::darkCyan),
                                       pictureFile(folders.documents(), s("2.png"), Qt::darkYellow),
                                       pictureFile(folders.documents(), s("3.png"), Qt::darkMagenta)};
            sheet->setPhotoChooser([pictures](QWidget*, bool) -> QCoro::Task<QStringList> { co_return pictures; });
            press(sheet->photoSection()->dropzone());
            ASSERT_TRUE(waitUntil([&] {
                auto tiles = sheet->photoSection()->thumbnails();
                return tiles.size() == 3 && std::none_of(tiles.begin(), tiles.end(), [](auto* t) {
                           return t->photo().status == ProductPhotoStatus::uploading;
                       });
            }));
            scroller->ensureWidgetVisible(sheet->photoSection(), 0, 0);
            w.sale->settle();
            expectReadableAt(*w.sale->window, size, over);
            saveScreen(*w.sale->window, QStringLiteral("create_product_photos_") + suffix);
            // Further down: brand, supplier, the registry's class code, categories.
            scroller->ensureWidgetVisible(sheet->characteristics()->categoryBox(), 0, 0);
            w.sale->settle();
            expectReadableAt(*w.sale->window, size, over);
            saveScreen(*w.sale->window, QStringLiteral("create_product_characteristics_") + suffix);
            // The description with a heading, a list and a centred line, the caret in the bold word.
            auto* description = sheet->characteristics()->description();
            description->setHtml(s("<h2>Green tea</h2><p>Loose leaf, <strong>100 g</strong></p><ul><li>Boil</li><li>Steep 3 min</li></ul>"
                                   "<p class=\"ql-align-center\">Keep dry</p>"));
            QTextCursor caret = description->textEdit()->textCursor();
            caret.setPosition(23);
            description->textEdit()->setTextCursor(caret);
            scroller->ensureWidgetVisible(description, 0, 0);
            w.sale->settle();
            expectReadableAt(*w.sale->window, size, over);
            saveScreen(*w.sale->window, QStringLiteral("create_product_description_") + suffix);
            press(sheet->characteristics()->addFieldButton());
            AddCustomFieldDialog* dialog = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (dialog = w.sale->dialogContent<AddCustomFieldDialog>()) != nullptr; }));
            w.sale->settle();
            ReadableOptions underDialog = over;
            underDialog.mayCover.push_back(dialog->window());
            expectReadableAt(*w.sale->window, size, underDialog);
            saveScreen(*dialog->window(), QStringLiteral("add_custom_field_dialog_") + suffix);
            press(dialog->cancelButton());
            ASSERT_TRUE(waitUntil([&] { return w.sale->dialogContent<AddCustomFieldDialog>() == nullptr; }));
            w.closeAll();
        }
    }
}


// A price the card cannot read and a barcode another product holds, as the cashier sees them.
TEST(CreateProductScreens, aRefusedPriceAndATakenBarcodeAreReadableInRussianAndEnglishAtBothTillSizes) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    struct Reset {
        ~Reset() { qApp->setStyleSheet(QString()); }
    } reset;
    for (const char* locale : {"ru", "en"}) {
        for (const QSize size : {smallWindow, largeWindow}) {
            SCOPED_TRACE(std::string(locale) + " " + std::to_string(size.width()));
            CreatingSale w(s(locale));
            holdTaken(w, true);
            w.sale->window->resize(size);
            auto* sheet = w.openSheet();
            ASSERT_NE(sheet, nullptr);
            QApplication::setActiveWindow(w.sale->window.get());
            sheet->unitBox()->setCurrentIndex(1);
            QTest::keyClicks(sheet->quantityField()->lineEdit(), s("2"));
            QLineEdit* supply = sheet->supplyField()->lineEdit();
            supply->setFocus();
            QTest::keyClicks(supply, s("12000,5.5"));  // a second separator
            QLineEdit* retail = sheet->retailField()->lineEdit();
            retail->setFocus();
            retail->selectAll();
            QTest::keyClicks(retail, s("15000abc"));
            w.sale->settle();
            ASSERT_TRUE(sheet->supplyInput()->message()->isVisible());
            ASSERT_TRUE(sheet->retailInput()->message()->isVisible());
            ASSERT_TRUE(sheet->createButton()->params().isDisabled);
            ReadableOptions over;
            over.mayCover = {w.sale->window->findChild<ModalSheet*>()};
            const QString suffix = QStringLiteral("%1_%2x%3").arg(s(locale)).arg(size.width()).arg(size.height());
            expectReadableAt(*w.sale->window, size, over);
            saveScreen(*w.sale->window, QStringLiteral("create_product_refused_price_") + suffix);

            supply->selectAll();
            QTest::keyClicks(supply, s("12000"));
            sheet->retailField()->setText(s("15000"));
            sheet->barcodeField()->setText(kTaken);
            press(sheet->createButton());
            CommonAlertDialog* ask = askedAboutTheBarcode(w);
            ASSERT_NE(ask, nullptr);
            ReadableOptions underDialog = over;
            underDialog.mayCover.push_back(ask->window());
            expectReadableAt(*w.sale->window, size, underDialog);
            saveScreen(*ask->window(), QStringLiteral("create_product_barcode_taken_") + suffix);
            press(ask->confirmButton());  // the flow ends with the card, as a cashier's does
            ASSERT_TRUE(waitUntil([&] { return w.sale->quantity(s("srv-tea")) == 1; }, 10000));
            w.sale->settle();
        }
    }
}

}  // namespace
}  // namespace marvo::test::create_product_test
