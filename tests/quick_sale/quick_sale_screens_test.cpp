/*
 * Walks one quick sale page through its screens, in Russian and then in English, and has shoot
 * check each of them at both till sizes. The function arrange fills the world with a believable
 * shop before the page opens, and a small HTTP server inside the test serves the one picture that
 * a tile and a cart line share. The page is not rebuilt between screens, so a step has to close
 * its dialog, clear its text or give back its rights before the next one begins. Screens that
 * depend on a search, a picture or an animation wait for it first, since a picture taken too early
 * would show a half-finished state.
 */
#include <QBuffer>
#include <QDialog>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QPainter>
#include <QVariantAnimation>

#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "features/main_window/data/app_settings_repository_impl.h"
#include "features/printer_settings/public/printer_settings_repository.h"
#include "features/printer_settings/presentation/printer_settings_page.h"
#include "features/quick_sale/presentation/cart_line_sheet.h"
#include "features/quick_sale/presentation/cart_panel.h"
#include "features/quick_sale/presentation/confirm_sheets.h"
#include "features/quick_sale/presentation/favourite_search_page.h"
#include "features/quick_sale/presentation/favourites_editor.h"
#include "features/quick_sale/presentation/favourites_panel.h"
#include "features/quick_sale/presentation/quick_sale_number_input.h"
#include "features/quick_sale/presentation/same_barcode_chooser.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "quick_sale_page_fixture.h"
#include "shared/presentation/widgets/custom_cached_network_image.h"
#include "shared/presentation/widgets/image_preview.h"
#include "support/number_field_cases.h"
#include "support/temp_folders.h"
#include "support/window_sizes.h"

namespace marvo::test::quick_sale_screens_test {
namespace {

// Builds on goods and adds what the screens show: a name, a barcode of 4780 followed by the id (01
// gives 478001) and a unit with its precision. The unit is always set, so callers may change its
// precision without checking the optional first.
SaleProductEntity product(const char* id, const char* name, double stock, double price, const char* unit = "шт") {
    SaleProductEntity p = goods(QString::fromLatin1(id), stock, price);
    // Names and units are Cyrillic text in UTF-8, so fromLatin1, which is enough for the ids,
    // would garble them.
    p.name = QString::fromUtf8(name);
    p.barcode = QStringLiteral("4780%1").arg(QString::fromLatin1(id));
    SaleMeasurementUnitEntity u;
    u.shortName = QString::fromUtf8(unit);
    u.precision = QStringLiteral("1");
    p.measurementUnit = u;
    return p;
}

// A picture of a bottle of milk, as the back office serves it.
QByteArray milkPicture() {
    QImage image(240, 240, QImage::Format_ARGB32);
    image.fill(QColor(0xFF, 0xF3, 0xE0));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1F, 0x78, 0xFF));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRect(80, 40, 80, 170), 24, 24);
    p.setBrush(Qt::white);
    p.drawRect(QRect(92, 100, 56, 50));
    // The painter has to finish before the image is saved, because it still works on the image
    // until then.
    p.end();
    QByteArray bytes;
    // The buffer writes into bytes and is declared after it, so it is gone before bytes is
    // destroyed.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file extension from which it could be chosen.
    image.save(&buffer, "PNG");
    return bytes;
}
// The till's printer settings: receipts are printed after every sale.
class StoredPrintMode final : public PrinterSettingsRepository {
public:
    // Hands out default preferences at every call, and the save methods below drop what they are
    // given. A choice made on the page therefore never changes what the next read returns.
    QCoro::Task<PrintingPreferencesEntity> getPreferences() override { co_return PrintingPreferencesEntity{}; }
    QCoro::Task<> saveReceiptPrinter(QString) override { co_return; }
    QCoro::Task<> savePriceTagPrinter(QString) override { co_return; }
    QCoro::Task<> savePaperSize(int) override { co_return; }
    QCoro::Task<> saveReceiptPrintMode(ReceiptPrintMode) override { co_return; }
};

// A checkout scale that never answers: the cards show their scale buttons ready.
class SilentScale final : public ScaleWeightRepository {
public:
    QCoro::Task<> start() override { co_return; }
    // Completes at once with 0.0, so a reading never holds up a screen and never brings in a
    // weight.
    QCoro::Task<double> readStableWeight() override { co_return 0.0; }
    QCoro::Task<> close() override { co_return; }
};

// The window at both till sizes, as expectReadableAtBothSizes draws it; it must take each size:
// a page that asks for more height than the screen has makes the window taller instead.
void shoot(QWidget& window, const QString& name) {
    // The size check runs inside the callback, once for each size that is drawn. It is an EXPECT,
    // so one page that does not fit is reported and the remaining screens are still drawn.
    expectReadableAtBothSizes(window, name, {}, [&window](QSize size) {
        EXPECT_EQ(window.size(), size) << "the window is not the size of the till's screen";
    });
}

// A shop's morning: twelve favourites and a category, two open cheques, one with a discount.
void arrange(QuickSalePageWorld& t, const QString& milkAddress) {
    // The order matters. The favourites, payment types and user data must be in the fakes before
    // the sale opens and the load events run. The discount and the customer go to whichever cheque
    // is active, so they are added before the second cheque is created.
    const std::vector<SaleProductEntity> goodsList{
        product("01", "Молоко 3,2% 1 л", 40, 14500),  product("02", "Хлеб пшеничный", 25, 4000),
        product("03", "Яйца С1, 10 шт", 12, 21000),   product("04", "Сахар 1 кг", 60, 13900, "кг"),
        product("05", "Чай чёрный 100 г", 8, 18000),  product("06", "Кефир 1%", -2, 11000),
        product("07", "Масло сливочное", 15, 32000),  product("08", "Рис девзира", 30, 24000, "кг"),
        product("09", "Вода 1,5 л", 100, 3500),       product("10", "Сыр российский", 6, 89000, "кг"),
        product("11", "Печенье овсяное", 20, 9500),   product("12", "Макароны", 45, 7800)};
    for (const auto& p : goodsList) {
        GroceryFavorite f;
        f.entityId = *p.id;
        f.product = p;
        // Only this copy of the milk gets the picture; the entry in goodsList stays without one.
        // The other tiles show how a product without a picture looks.
        if (f.entityId == QStringLiteral("01")) f.product->image = milkAddress;
        t.w.favourites.stored.push_back(f);
    }
    // Stored last on purpose: the test later finds this category with favorites.back().
    GroceryFavorite fruit;
    fruit.type = GroceryFavorite::Type::category;
    fruit.entityId = QStringLiteral("fruit");
    fruit.category = GroceryCategoryEntity{QStringLiteral("fruit"), QStringLiteral("Фрукты"), 3, std::nullopt};
    t.w.favourites.stored.push_back(fruit);
    t.w.favourites.server = t.w.favourites.stored;
    // Filed under the same id as the category, so that opening its tile finds these three
    // products.
    t.w.favourites.productsOf[QStringLiteral("fruit")] = {product("21", "Яблоки голден", 30, 18000, "кг"),
                                                           product("22", "Бананы", 22, 21000, "кг"),
                                                           product("23", "Апельсины", 14, 19500, "кг")};
    PaymentTypeEntity cash;
    cash.id = QStringLiteral("cash");
    cash.name = QStringLiteral("Наличные");
    cash.isCashPaymentType = true;
    cash.isActive = true;
    PaymentTypeEntity uzcard;
    uzcard.id = QStringLiteral("uzcard");
    uzcard.name = QStringLiteral("Uzcard");
    uzcard.paymentTypeId = QStringLiteral("a0ed9cff-9576-432f-849b-7bbcc2fed641");
    uzcard.isActive = true;
    t.w.references.types = {cash, uzcard};
    // The cashier at the first till of the Chorsu shop.
    t.w.context.user->firstName = QString::fromUtf8("Дилноза");
    t.w.context.user->lastName = QString::fromUtf8("Рашидова");
    t.w.context.shop.name = QString::fromUtf8("Чорсу");
    CashboxEntity till;
    till.id = QStringLiteral("cashbox-A");
    till.name = QString::fromUtf8("Касса 1");
    t.w.context.cashBoxes = {till};
    t.w.open();
    t.w.favouritesBloc->add(GroceryLoadFavouritesEvent{});
    t.w.bloc->add(GroceryGetPaymentTypesEvent{QStringLiteral("cashbox-A")});
    // A copy, because goodsList is const and its milk has no picture.
    SaleProductEntity milk = goodsList[0];
    milk.image = milkAddress;  // its picture on the cart's line too
    t.w.addProduct(milk, 2);
    t.w.addProduct(goodsList[3], 3);
    t.w.addProduct(goodsList[9]);
    // The cheque holds 2 x 14500, 3 x 13900 and 1 x 89000, together 159700; five percent of that
    // is 7985. The screen thus has a discount with a real amount to show.
    t.w.discounts->add(GroceryChequeDiscountEvent{5, DiscountType::percent});
    // A regular customer with money on her balance.
    CustomerEntity regular;
    regular.id = QStringLiteral("c7");
    regular.firstName = QString::fromUtf8("Малика");
    regular.lastName = QString::fromUtf8("Юсупова");
    regular.phoneNumbers = std::vector<QString>{QStringLiteral("+998 93 555 12 34")};
    regular.balance = Num(125000);
    t.w.bloc->add(GroceryAddClientEvent{regular});
    t.w.bloc->add(GroceryCreateChequeEvent{});
    // The new cheque must be active before the bread is added, or the bread would land on the
    // first one.
    t.w.settle();
    t.w.addProduct(goodsList[1]);
    // Back to the first cheque, which has the lines, the discount and the customer; the second one
    // remains as another tab.
    t.w.bloc->add(GrocerySwitchChequeEvent{0});
    t.w.settle();
}

TEST(QuickSaleScreens, readableInRussianAndEnglishAtBothSizes) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    // Puts the application's style sheet and language back when the test ends, also when an ASSERT
    // leaves it early. Both are global and would otherwise leak into the tests that run
    // afterwards.
    struct Reset {
        ~Reset() {
            qApp->setStyleSheet(QString());
            Localization::initialize(QStringLiteral("ru"));
        }
    } reset;
    TempFolders folders;
    // Lives outside the language loop, so one address serves both turns. It answers from this
    // thread's event loop, so the test must keep events running while it waits for a picture.
    QHttpServer pictures;
    pictures.route("/milk.png", [] { return QHttpServerResponse("image/png", milkPicture()); });
    // Port 0 lets the system pick a free port, so parallel runs do not collide. A result of 0
    // means that the server could not listen.
    const quint16 port = pictures.listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);
    const QString milkAddress = QStringLiteral("http://127.0.0.1:%1/milk.png").arg(port);
    for (const char* locale : {"ru", "en"}) {
        // The language is set before the page is built, so the texts made in its constructors are
        // already in the right one.
        Localization::initialize(QString::fromLatin1(locale));
        const QString tail = QString::fromLatin1(locale);
        StoredPrintMode printing;  // outlives the page's chooser
        SilentScale silent;        // and the scale's reader outlives the page
        WeightScaleCubit reader(silent);
        QuickSalePageWorld t;
        t.host.settings = t.w.settings.get();
        // Answers that no customer was created, so the client page has a working hook without a
        // second form opening over it.
        t.host.createCustomer = [](QWidget*, QString, QString) -> QCoro::Task<std::optional<CustomerEntity>> { co_return std::nullopt; };
        t.host.printModeSetting = [&printing]() -> QWidget* { return new ReceiptPrintModePreferences(printing); };
        // The till weighs from its scale: weighed lines carry their scale buttons.
        runSync(t.w.t.db->dao<AppSettingsDao>().writeReadScaleWeight(true));
        t.host.appSettings = std::make_shared<AppSettingsCubit>(std::make_shared<AppSettingsRepositoryImpl>(t.w.t.db->dao<AppSettingsDao>()));
        runSync(t.host.appSettings->loadSettings());
        t.host.scale = &reader;
        arrange(t, milkAddress);
        QuickSalePage& page = t.open(largeWindow);
        // The tile and the cart line keep their pictures separately, so both are waited for, up to
        // 5 seconds. Each attempt repaints the two views, which gives their delegates a fresh
        // paint pass while the picture is being fetched.
        ASSERT_TRUE(waitUntil([&] {
            page.products()->grid()->viewport()->repaint();
            page.cart()->lineList()->viewport()->repaint();
            return page.products()->tileDelegate()->picture(milkAddress).has_value() &&
                   page.cart()->lineDelegate()->pictures().picture(milkAddress).has_value();
        }, 5000));
        shoot(*t.window, QStringLiteral("quick_sale_grid_") + tail);

        // The milk's picture, tapped on its tile.
        {
            // Row 0 is the milk, the first favourite stored. The click is aimed at the centre of
            // the picture's own rectangle, because the test wants the preview and not another cart
            // line.
            QListView& grid = *page.products()->grid();
            const QRect cell = grid.visualRect(grid.model()->index(0, 0));
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QuickSaleTileDelegate::imageRect(cell).center());
            t.settle();
            auto* preview = t.window->findChild<ImagePreviewOverlay*>();
            ASSERT_NE(preview, nullptr);
            // Waits only for the loading to end; whatever the preview shows after that is what
            // gets drawn.
            ASSERT_TRUE(waitUntil([&] { return preview->image()->shown() != CustomCachedNetworkImage::Shown::loading; }, 5000));
            shoot(*t.window, QStringLiteral("quick_sale_picture_preview_") + tail);
            preview->dismiss();
            t.settle();
        }

        t.w.favouritesBloc->add(GroceryOpenFavoriteCategoryEvent{*t.w.favouritesState().favorites.back().category});
        t.settle();
        shoot(*t.window, QStringLiteral("quick_sale_category_") + tail);
        // Closes the category, so the search below starts from the full grid again.
        t.w.favouritesBloc->add(GroceryCloseFavoriteCategoryEvent{});

        // The answer is fixed in advance, so the typed word does not have to match the names;
        // Latin letters are used because keyClicks types them reliably.
        t.w.lookups.searchAnswer = {product("31", "Молоко топлёное", 5, 16000), product("32", "Молоко 2,5%", 9, 13000)};
        page.searchEdit()->setFocus();
        QTest::keyClicks(page.searchEdit(), QStringLiteral("moloko"));
        ASSERT_TRUE(waitUntil([&] { return t.w.searchState().searchItems.size() == 2; }, 3000));
        t.settle();
        shoot(*t.window, QStringLiteral("quick_sale_search_") + tail);
        page.searchEdit()->clear();

        t.w.bloc->add(GroceryScreenKeyboardToggleEvent{});
        t.settle();
        shoot(*t.window, QStringLiteral("quick_sale_keyboard_") + tail);
        // The second toggle hides the keyboard again; without it the menus below would be drawn
        // with the keyboard still open.
        t.w.bloc->add(GroceryScreenKeyboardToggleEvent{});

        page.showLeftPage(QuickSaleLeftPage::actions);
        t.settle();
        shoot(*t.window, QStringLiteral("quick_sale_action_menu_") + tail);
        // The menu of a cashier who may neither take returns nor work the cash shift.
        t.w.live.rights.add(std::map<QString, PermissionEntity>{});
        t.settle();
        shoot(*t.window, QStringLiteral("quick_sale_action_menu_no_rights_") + tail);
        t.w.live.rights.add(cashierRights());

        page.showLeftPage(QuickSaleLeftPage::favouritesEdit);
        t.settle();
        shoot(*t.window, QStringLiteral("quick_sale_favourites_editor_") + tail);
        // The favourite search beside the editor: products found, then categories.
        FavouriteSearchPage& search = *page.favouriteSearch();
        search.searchField()->lineEdit()->setFocus();
        QTest::keyClicks(search.searchField()->lineEdit(), QStringLiteral("moloko"));
        // The condition settles the page on each attempt, so the search's delayed work gets its
        // chance to run between two looks at the content.
        ASSERT_TRUE(waitUntil([&] {
            t.settle();
            return search.shownContent() == QStringLiteral("results");
        }, 3000));
        shoot(*t.window, QStringLiteral("quick_sale_favourite_search_") + tail);
        // Added only now, for the second half of the favourite search. The fruit category is taken
        // from the loaded favourites, so it is the same one that already has a tile.
        t.w.favourites.categories[QStringLiteral("milk")] =
            GroceryCategoryEntity{QStringLiteral("milk"), QString::fromUtf8("Молочные продукты"), 24, std::nullopt};
        t.w.favourites.categories[QStringLiteral("fruit")] = *t.w.favouritesState().favorites.back().category;
        // Emptied before the tab changes; otherwise the word from the product search would be used
        // for the categories too.
        search.searchField()->lineEdit()->clear();
        search.selectTab(FavouriteSearchTab::categories);
        // A Cyrillic letter that occurs in both category names, in "продукты" and in "Фрукты", so
        // two results are expected.
        search.screenKey(QString::fromUtf8("р"));
        ASSERT_TRUE(waitUntil([&] {
            t.settle();
            // The content was already "results" after the product search, so that alone would let
            // stale rows through; the count of two belongs to the categories.
            return search.shownContent() == QStringLiteral("results") && search.tiles().rowCount() == 2;
        }, 3000));
        shoot(*t.window, QStringLiteral("quick_sale_favourite_search_categories_") + tail);
        page.favouritesEditor()->dismiss();
        t.settle();

        CustomerEntity client;
        client.id = QStringLiteral("c1");
        client.firstName = QStringLiteral("Азиза");
        client.lastName = QStringLiteral("Каримова");
        client.phoneNumbers = std::vector<QString>{QStringLiteral("+998 90 123 45 67")};
        t.w.lookups.clients = {client};
        page.showLeftPage(QuickSaleLeftPage::client);
        t.settle();
        shoot(*t.window, QStringLiteral("quick_sale_client_create_") + tail);
        // The first two letters of the customer's first name. The picture above was taken before
        // them, while the field was still empty.
        page.clientEdit()->setText(QStringLiteral("Аз"));
        ASSERT_TRUE(waitUntil([&] { return !t.w.clientBloc->state().clientSearchResults.empty(); }, 3000));
        t.settle();
        shoot(*t.window, QStringLiteral("quick_sale_client_") + tail);
        // The cheque-discount button of a cashier without the right to give discounts.
        auto noDiscounts = cashierRights();
        noDiscounts.erase(QStringLiteral("manual-discount"));
        t.w.live.rights.add(noDiscounts);
        page.showLeftPage(QuickSaleLeftPage::products);
        t.settle();
        auto* discountButton = page.findChild<CustomButton*>(QStringLiteral("grocery_section_discount"));
        ASSERT_NE(discountButton, nullptr);
        QTest::mouseClick(discountButton, Qt::LeftButton, {}, discountButton->rect().center());
        t.settle();
        // The refused button must leave the products in place; if the discount page had opened,
        // the picture would show the wrong screen.
        ASSERT_EQ(page.leftPage(), QuickSaleLeftPage::products);
        shoot(*t.window, QStringLiteral("quick_sale_discount_no_access_") + tail);
        // The notice would otherwise still lie over the next pictures.
        for (auto* bar : t.window->findChildren<AppFlashBar*>()) bar->dismiss();
        t.settle();
        // Asks the page for the section directly instead of pressing the button, because the right
        // to give discounts is still missing at this point.
        page.showLeftPage(QuickSaleLeftPage::chequeDiscount);
        t.settle();
        shoot(*t.window, QStringLiteral("quick_sale_cheque_discount_") + tail);
        page.showLeftPage(QuickSaleLeftPage::notes);
        t.settle();
        shoot(*t.window, QStringLiteral("quick_sale_notes_") + tail);
        page.showLeftPage(QuickSaleLeftPage::products);

        // The page is passed as a parameter and not captured: parameters are copied into the
        // coroutine's frame, while the captures of this temporary lambda would be gone as soon as
        // the statement ends.
        startDetached([](QWidget* over) -> QCoro::Task<> { co_await confirmLineDeletion(over); }(&page),
                      QStringLiteral("screens"));
        t.settle();
        shoot(*t.window, QStringLiteral("quick_sale_delete_line_") + tail);
        // Rejecting the dialog lets the waiting coroutine finish and clears the screen for the
        // next question.
        for (auto* d : dialogsOver(*t.window)) d->reject();
        startDetached([](QWidget* over) -> QCoro::Task<> { co_await confirmChequeClearing(over); }(&page),
                      QStringLiteral("screens"));
        t.settle();
        shoot(*t.window, QStringLiteral("quick_sale_clear_cheque_") + tail);
        for (auto* d : dialogsOver(*t.window)) d->reject();
        t.settle();
        startDetached([](QWidget* over) -> QCoro::Task<> { co_await showScaleDisconnected(over); }(&page), QStringLiteral("screens"));
        t.settle();
        // Without a dialog the picture would show the bare page and could still pass as readable.
        ASSERT_FALSE(dialogsOver(*t.window).isEmpty());
        shoot(*t.window, QStringLiteral("quick_sale_scale_disconnected_") + tail);
        for (auto* d : dialogsOver(*t.window)) d->reject();
        t.settle();
        // Two drinks share one barcode: the chooser, its first row chosen.
        startDetached(
            [](QWidget* over, std::vector<SaleProductEntity> same) -> QCoro::Task<> {
                co_await chooseSameBarcodeProduct(over, std::move(same), false);
            }(&page, {product("51", "Кока-кола 0,5 л", 24, 8000), product("52", "Кока-кола Зеро 0,5 л без сахара", 12, 8500)}),
            QStringLiteral("screens"));
        t.settle();
        ASSERT_FALSE(dialogsOver(*t.window).isEmpty());
        shoot(*t.window, QStringLiteral("quick_sale_same_barcode_") + tail);
        for (auto* d : dialogsOver(*t.window)) d->reject();
        t.settle();

        // The line sheet of a cheese sold by weight at a free price, with each of its tabs.
        PermissionEntity manual;
        manual.isActive = true;
        // Replaces the reduced rights from above with a map holding just this one, which the
        // sheet's discount tab is about.
        t.w.live.rights.add(std::map<QString, PermissionEntity>{{QStringLiteral("manual-discount"), manual}});
        SaleProductEntity cheese = product("41", "Сыр моцарелла весовой", 8, 96000, "кг");
        // With kilograms as the unit, 0.001 is one gram, so the sheet has to deal with fractions
        // instead of whole pieces.
        cheese.measurementUnit->precision = QStringLiteral("0.001");
        cheese.freePrice = true;
        t.w.addProduct(cheese);
        t.w.lines->add(GrocerySelectLineEvent{QStringLiteral("41")});
        t.settle();
        // Enter opens the line's sheet only when the search field is empty, which it has been
        // since it was cleared after the search screen. The cheese must be selected before that,
        // because the sheet opens for the selected line.
        page.searchEdit()->setFocus();
        t.press(Qt::Key_Return);
        CartLineSheet* sheet = nullptr;
        // The sheet opens from a coroutine, so it is looked for again until it appears. The
        // pointer found here is good only until the dialogs are rejected at the end of this part.
        ASSERT_TRUE(waitUntil([&] {
            for (auto* d : dialogsOver(*t.window))
                if (auto* found = d->findChild<CartLineSheet*>()) sheet = found;
            return sheet != nullptr;
        }));
        const std::pair<InputFieldTab, const char*> tabs[] = {{InputFieldTab::count, "count"},
                                                              {InputFieldTab::discount, "discount"},
                                                              {InputFieldTab::freePrice, "free_price"}};
        for (const auto& [tab, name] : tabs) {
            sheet->chooseTab(tab);
            // The tab's knob has come to rest on the tab chosen.
            ASSERT_TRUE(waitUntil([&] {
                // No animation object counts as being at rest, just like a stopped one, so the
                // wait also ends when the switch has not animated at all.
                const auto* move = sheet->tabSwitch()->findChild<QVariantAnimation*>();
                return !move || move->state() == QAbstractAnimation::Stopped;
            }));
            t.settle();
            shoot(*t.window, QStringLiteral("quick_sale_line_sheet_%1_").arg(QString::fromLatin1(name)) + tail);
        }
        // A count the sheet refuses: held as typed, the reason said under the fields.
        sheet->chooseTab(InputFieldTab::count);
        ASSERT_TRUE(waitUntil([&] {
            const auto* move = sheet->tabSwitch()->findChild<QVariantAnimation*>();
            return !move || move->state() == QAbstractAnimation::Stopped;
        }));
        t.settle();
        typeCase(sheet->countField(), QStringLiteral("1a5"));
        t.settle();
        ASSERT_TRUE(sheet->refusalLine()->isVisible());
        // Compared with the text of the current language, so the reason must be right in both
        // turns of the loop.
        EXPECT_EQ(sheet->refusalLine()->text(), l10n("NUMBER_NOT_A_NUMBER"));
        shoot(*t.window, QStringLiteral("quick_sale_line_sheet_refused_") + tail);
        for (auto* d : dialogsOver(*t.window)) d->reject();
        t.settle();

        // A customer brings back two packs of tea from yesterday's sale.
        OrderEntity sold;
        sold.id = QStringLiteral("parent-1");
        sold.orderNumber = QStringLiteral("P-77");
        OrderDetailEntity detail;
        detail.cashboxId = QStringLiteral("cashbox-A");
        OrderItemEntity tea = soldLine(QStringLiteral("05"), 3, 18000);
        tea.name = QString::fromUtf8("Чай чёрный 100 г");
        detail.orderItems = std::vector{tea};
        sold.orderDetail = detail;
        // A copy of the sold line, so the return refers to the same product at the same price;
        // only the quantity changes, from the 3 sold to the 2 brought back.
        OrderItemEntity back = tea;
        back.measurementValue = Num(2);
        t.w.returns->add(GroceryCreateReturnEvent{{back}, sold, {}, false});
        // The return becomes the active cheque only after its event has been handled; drawing
        // before that would show the old sale.
        ASSERT_TRUE(waitUntil([&] {
            t.settle();
            return t.w.active().saleType == ChequeSaleType::returnSale;
        }, 3000));
        shoot(*t.window, QStringLiteral("quick_sale_return_cheque_") + tail);
        // The customer takes a loaf of bread in exchange.
        t.w.addProduct(product("02", "Хлеб пшеничный", 25, 4000));
        t.settle();
        shoot(*t.window, QStringLiteral("quick_sale_exchange_cheque_") + tail);

        t.w.bloc->add(GroceryCreateChequeEvent{});
        ASSERT_TRUE(waitUntil([&] {
            t.settle();
            // Both conditions together identify the new cheque: the exchange before it has lines
            // and is not a plain sale.
            return t.w.active().items.empty() && t.w.active().saleType == ChequeSaleType::sale;
        }, 3000));
        shoot(*t.window, QStringLiteral("quick_sale_empty_cheque_") + tail);
    }
}

}  // namespace
}  // namespace marvo::test::quick_sale_screens_test
