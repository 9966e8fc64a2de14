// What the cart's cards show of a cheque over the real cart on a database file: the scale button
// of a weighed line, the customer's balance and the cheque discount's share and sum, a line's
// total before a discount struck through, the payment types as their icons; and, on the products
// side, the matches of a search and the cue that the grid scrolls on.
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include <deque>
#include <memory>

#include "core/async/completer.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/di/service_locator.h"
#include "core/shared_ui/styles/app_colors.h"
#include "features/main_window/data/app_settings_repository_impl.h"
#include "features/quick_sale/di/quick_sale_registration.h"
#include "features/quick_sale/presentation/cart_line_sheet.h"
#include "features/quick_sale/presentation/cart_panel.h"
#include "features/quick_sale/presentation/favourites_panel.h"
#include "quick_sale_over_sale.h"
#include "shared/presentation/buttons/widget_button.h"
#include "support/window_sizes.h"

namespace marvo::test::cart_cards_test {
namespace {

// A checkout scale whose every read waits until the test answers it.
class HeldScale final : public ScaleWeightRepository {
public:
    std::deque<Completer<double>> reads;
    int started = 0;
    QCoro::Task<> start() override {
        ++started;
        co_return;
    }
    QCoro::Task<double> readStableWeight() override {
        reads.emplace_back();
        return reads.back().future();
    }
    QCoro::Task<> close() override { co_return; }
    void answer(double kg) {
        auto next = reads.front();
        reads.pop_front();
        next.complete(kg);
    }
};

// Cheese of shop-1 sold by the kilogram at 80 000, 10 kg on the shelf.
ProductSnapshot weighedCheese() {
    ProductTableData row;
    row.id = QStringLiteral("p-cheese");
    row.name = QStringLiteral("Cheese");
    row.barcode = QStringLiteral("4780999");
    row.measurementUnitId = QStringLiteral("kg");
    row.measurementUnitShortName = QStringLiteral("кг");
    row.measurementUnitPrecision = QStringLiteral("0.001");
    ProductShopPriceTableData price;
    price.productId = row.id;
    price.shopId = QStringLiteral("shop-1");
    price.retailPrice = 80000;
    ProductShopStockTableData stock;
    stock.productId = row.id;
    stock.shopId = QStringLiteral("shop-1");
    stock.totalActiveMeasurementValue = 10;
    return ProductSnapshot(row, {}, {stock}, {price});
}

// The quick sale over the database file with the device settings and the scale's reader lent.
struct ScaleWorld {
    // The reader outlives the page that listens to it.
    HeldScale scale;
    WeightScaleCubit reader{scale};
    std::shared_ptr<AppSettingsCubit> settings;
    QuickSaleOverSale w;

    explicit ScaleWorld(bool readsWeights) {
        auto& dao = w.store.db->dao<AppSettingsDao>();
        runSync(dao.writeReadScaleWeight(readsWeights));
        settings = std::make_shared<AppSettingsCubit>(std::make_shared<AppSettingsRepositoryImpl>(dao));
        runSync(settings->loadSettings());
        w.hostSetup = [this](QuickSaleHost& host) {
            host.scale = &reader;
            host.appSettings = settings;
        };
        w.store.put(weighedCheese());
        w.openPage();
        w.scan(QStringLiteral("4780999"));
    }
    [[nodiscard]] const CartLineView& card() const { return w.page->cart()->lines().at(0); }
    // A click where the first card draws its scale button.
    void clickScale() {
        QListView& list = *w.page->cart()->lineList();
        const QRect row = list.visualRect(list.model()->index(0, 0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CartLineDelegate::scaleRect(row).center());
        w.settle();
    }
};

// The scale button of a weighed line reads the scale for that line: it spins while the scale
// weighs, the weight becomes the line's quantity and the button shows it done; the line's sheet
// does not open.
TEST(QuickSaleCartScale, aWeighedLinesButtonReadsTheScaleIntoTheLine) {
    ScaleWorld t(true);
    ASSERT_EQ(t.w.state().activeCheque()->items.size(), 1U);
    ASSERT_EQ(t.card().scale, CartLineView::Scale::idle) << "no scale button on a weighed line";
    t.clickScale();
    ASSERT_EQ(t.scale.reads.size(), 1U) << "the button did not ask the scale";
    EXPECT_EQ(t.card().scale, CartLineView::Scale::loading);
    t.clickScale();  // pressed again while it weighs: one read
    EXPECT_EQ(t.scale.reads.size(), 1U);
    t.scale.answer(0.745);
    ASSERT_TRUE(waitUntil([&] {
        t.w.settle();
        return valueOf(t.w.state().activeCheque()->items.front().measurementValue) == 0.745;
    }, 5000));
    EXPECT_EQ(t.card().scale, CartLineView::Scale::success);
    EXPECT_TRUE(dialogsOver(*t.w.window).isEmpty()) << "the scale button opened the line's sheet";
    // The hold over, the button is ready for the next weighing.
    ASSERT_TRUE(waitUntil([&] {
        t.w.settle();
        return t.card().scale == CartLineView::Scale::idle;
    }, 5000));
}

// With the till not reading weights, a weighed line has no scale button.
TEST(QuickSaleCartScale, noButtonWhileTheTillDoesNotReadTheScale) {
    ScaleWorld t(false);
    EXPECT_EQ(t.card().scale, CartLineView::Scale::none);
    // Switched on from the menu's setting, the button comes.
    runSync(t.settings->setReadScaleWeight(true));
    ASSERT_TRUE(waitUntil([&] {
        t.w.settle();
        return t.card().scale == CartLineView::Scale::idle;
    }, 3000));
}

// The program keeps one reader of the scale, over one scale service: every page finds the same.
TEST(QuickSaleCartScale, oneReaderForTheWholeProgram) {
    ServiceLocator locator;
    int built = 0;
    std::vector<std::shared_ptr<HeldScale>> scales;
    locator.registerFactory<ScaleWeightRepository>([&]() -> std::shared_ptr<ScaleWeightRepository> {
        ++built;
        scales.push_back(std::make_shared<HeldScale>());
        return scales.back();
    });
    registerWeightScaleReader(locator);
    const auto first = locator.get<WeightScaleCubit>();
    const auto second = locator.get<WeightScaleCubit>();
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(built, 1);
    ASSERT_EQ(scales.size(), 1U);
    EXPECT_EQ(scales.front()->started, 1) << "the scale is searched for once";
}

QStringList texts(QWidget& root) {
    QStringList out;
    for (auto* label : root.findChildren<QLabel*>()) out << label->text();
    return out;
}

QString labelText(QWidget& root, const char* name) {
    auto* label = root.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// The customer's card tells the balance; a cheque discount's card its share and the money it
// takes off; each line under the discount its total before it, struck through.
TEST(QuickSaleCartSummary, theCardsTellTheBalanceTheDiscountAndTheTotalBefore) {
    QuickSaleOverSale w;
    w.store.put(shelfProduct(QStringLiteral("p-tea"), QStringLiteral("4780111"), 20));
    w.openPage();
    w.scan(QStringLiteral("4780111"));
    w.scan(QStringLiteral("4780111"));
    CustomerEntity aziza;
    aziza.id = QStringLiteral("c1");
    aziza.firstName = QStringLiteral("Aziza");
    aziza.balance = Num(15000);
    w.bloc->add(GroceryAddClientEvent{aziza});
    w.discounts->add(GroceryChequeDiscountEvent{10, DiscountType::percent});
    w.settle();
    CartPanel& cart = *w.page->cart();
    auto* customer = cart.findChild<WidgetButton*>(QStringLiteral("grocery_customer_card"));
    ASSERT_NE(customer, nullptr);
    EXPECT_TRUE(customer->isVisible());
    EXPECT_EQ(labelText(*customer, "grocery_customer_balance"), QStringLiteral("15 000 UZS"));
    EXPECT_TRUE(texts(*customer).contains(l10n("GROCERY_CUSTOMER_BALANCE")));
    auto* discount = cart.findChild<WidgetButton*>(QStringLiteral("grocery_discount_card"));
    ASSERT_NE(discount, nullptr);
    EXPECT_EQ(labelText(*discount, "grocery_discount_share"), QStringLiteral("10%"));
    EXPECT_EQ(labelText(*discount, "grocery_discount_amount"), QStringLiteral("20 UZS"));
    EXPECT_TRUE(texts(*discount).contains(l10n("GROCERY_DISCOUNT_AMOUNT_LABEL")));
    ASSERT_EQ(cart.lines().rowCount(), 1);
    EXPECT_EQ(cart.lines().at(0).total, QStringLiteral("180 UZS"));
    EXPECT_EQ(cart.lines().at(0).undiscounted, QStringLiteral("200 UZS"));
    // The discount removed, the line shows its one total again.
    w.discounts->add(GroceryRemoveChequeDiscountEvent{});
    w.settle();
    EXPECT_TRUE(cart.lines().at(0).undiscounted.isEmpty());
    EXPECT_EQ(cart.findChild<WidgetButton*>(QStringLiteral("grocery_discount_card")), nullptr);
}

PaymentTypeEntity payment(const char* id, const char* typeId, bool cash) {
    PaymentTypeEntity t;
    t.id = QString::fromLatin1(id);
    t.name = QString::fromLatin1(id);
    t.paymentTypeId = QString::fromLatin1(typeId);
    t.isCashPaymentType = cash;
    t.isActive = true;
    return t;
}

// The cart offers the quick payment types as their icons, each named in its tooltip; a tap
// chooses the type.
TEST(QuickSaleCartPayments, thePaymentTypesShowAsIconsAndATapChoosesOne) {
    QuickSalePageWorld t;
    t.w.references.types = {payment("cash", "cash-global", true), payment("uzcard", "a0ed9cff-9576-432f-849b-7bbcc2fed641", false),
                         payment("humo", "f0ed9cff-9576-432f-849b-7bbcc2fed646", false)};
    t.w.open();
    t.w.bloc->add(GroceryGetPaymentTypesEvent{QStringLiteral("cashbox-A")});
    t.w.addProduct(goods(QStringLiteral("tea"), 5, 1000));
    t.open();
    auto icons = t.page->cart()->paymentButtons();
    ASSERT_EQ(icons.size(), 3);
    QStringList tips;
    for (auto* icon : icons) {
        EXPECT_TRUE(icon->isVisible());
        tips << icon->toolTip();
    }
    EXPECT_EQ(tips, (QStringList{l10n("PAYMENT_CASH"), QStringLiteral("Uzcard"), QStringLiteral("Humo")}));
    QTest::mouseClick(icons[2], Qt::LeftButton, {}, icons[2]->rect().center());
    t.settle();
    EXPECT_EQ(t.w.state().selectedPaymentIndex, 2);
}

// The name of the first tile of the grid, as drawn: whether any of it is in the accent colour.
bool nameDrawnWithAccent(QListView& grid) {
    const QRect cell = grid.visualRect(grid.model()->index(0, 0));
    const QImage drawn = grid.viewport()->grab().toImage();
    const QRect avatar = QuickSaleTileDelegate::imageRect(cell);
    const QRect name(cell.left() + 16, avatar.bottom() + 6, cell.width() - 32, 36);
    const QColor accent = AppColors::color(AppColors::primary);
    const qreal ratio = drawn.devicePixelRatio();
    for (int y = name.top(); y <= name.bottom(); ++y)
        for (int x = name.left(); x <= name.right(); ++x) {
            const QColor c = drawn.pixelColor(int(x * ratio), int(y * ratio));
            if (std::abs(c.red() - accent.red()) < 40 && std::abs(c.green() - accent.green()) < 40 &&
                std::abs(c.blue() - accent.blue()) < 40 && c.blue() > 200)
                return true;
        }
    return false;
}

// What the cashier typed is drawn in the accent colour in the names of the products found.
TEST(QuickSaleSearchMatches, theTypedTextIsHighlightedInTheProductsFound) {
    const std::pair<const char*, bool> cases[] = {{"MILK", true}, {"zzz", false}};
    for (const auto& [typed, highlighted] : cases) {
        SCOPED_TRACE(typed);
        QuickSalePageWorld t;
        SaleProductEntity milk = goods(QStringLiteral("milk"), 5, 1000);
        milk.name = QStringLiteral("Milk and milk");
        t.w.lookups.searchAnswer = {milk};
        t.w.open();
        t.open();
        t.search().setFocus();
        QTest::keyClicks(&t.search(), QString::fromLatin1(typed));
        ASSERT_TRUE(waitUntil([&] { return !t.w.searchState().searchItems.empty(); }, 3000));
        t.settle();
        QListView& grid = *t.page->products()->grid();
        ASSERT_EQ(grid.model()->rowCount(), 1);
        EXPECT_EQ(nameDrawnWithAccent(grid), highlighted);
    }
}

// A grid longer than the panel shows a cue at its foot until it is scrolled to the end.
TEST(QuickSaleFavouritesGrid, aGridThatScrollsShowsTheCueUntilItsEnd) {
    struct Case {
        const char* what;
        int favourites;
        bool cue;
    };
    const Case cases[] = {{"thirty favourites at the small till", 30, true}, {"three favourites", 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuickSalePageWorld t;
        for (int i = 0; i < c.favourites; ++i) {
            GroceryFavorite f;
            f.entityId = QStringLiteral("p%1").arg(i);
            f.product = goods(f.entityId, 5, 1000);
            t.w.favourites.stored.push_back(f);
        }
        t.w.favourites.server = t.w.favourites.stored;
        t.w.open();
        t.w.favouritesBloc->add(GroceryLoadFavouritesEvent{});
        t.w.settle();
        t.open(smallWindow);
        ProductsPanel& products = *t.page->products();
        ASSERT_EQ(products.shownContent(), QStringLiteral("favourites"));
        EXPECT_EQ(products.scrollCue()->isVisible(), c.cue);
        if (!c.cue) continue;
        const QRect port = products.grid()->viewport()->geometry();
        EXPECT_EQ(products.scrollCue()->geometry().bottom(), port.bottom()) << "the cue stands elsewhere than the grid's foot";
        QScrollBar* bar = products.grid()->verticalScrollBar();
        bar->setValue(bar->maximum());
        t.settle();
        EXPECT_FALSE(products.scrollCue()->isVisible()) << "the cue stays at the grid's end";
    }
}

// The line sheet of a weighed product names its stock as the stock, not as a bare weight.
TEST(QuickSaleLineSheet, theStockBesideTheSkuIsNamedAsTheStock) {
    QuickSalePageWorld t;
    t.host.settings = t.w.settings.get();
    SaleProductEntity cheese = goods(QStringLiteral("cheese"), 0, 80000);
    cheese.sku = QStringLiteral("SKU-7");
    cheese.measurementUnit = SaleMeasurementUnitEntity{QStringLiteral("кг"), QStringLiteral("0.001")};
    t.w.set(QStringLiteral("allowNegativeBalance"), QStringLiteral("true"));
    t.w.open();
    t.w.addProduct(cheese);
    t.open();
    t.search().setFocus();
    t.press(Qt::Key_Return);
    CartLineSheet* sheet = sheetOver<CartLineSheet>(*t.window);
    ASSERT_NE(sheet, nullptr);
    auto* details = sheet->findChild<QLabel*>(QStringLiteral("grocery_line_details"));
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->text().startsWith(QStringLiteral("SKU-7 / ")));
    EXPECT_TRUE(details->text().contains(l10n("STOCK") + QStringLiteral(": ")))
        << details->text().toStdString();
    for (auto* d : dialogsOver(*t.window)) d->reject();
    t.settle();
}

}  // namespace
}  // namespace marvo::test::cart_cards_test
