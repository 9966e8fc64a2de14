#pragma once

#include "support/counting_receipt_printer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QCoroSignal>

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "../sale/sale_test_support.h"
#include "../sale/told_references.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/network/websocket/early_answer_cache.h"
#include "core/services/localization/localization.h"
#include "features/till/data/discount_limit_repository.h"
#include "features/till/data/sale_product_lookup.h"
#include "features/till/data/sale_reference_data.h"
#include "features/till/data/sale_repository_impl.h"
#include "features/sale/presentation/pages/new_sale_page.h"
#include "features/till/data/till_session_lookups.h"
#include "features/till/data/till_session_orders.h"
#include "features/till/data/till_session_references.h"
#include "features/till/data/till_session_shift.h"
#include "features/till/data/shift_answer_waiter.h"
#include "features/till/presentation/marking_code_dialog.h"
#include "features/till/presentation/postpone_sheet.h"
#include "features/till/presentation/unknown_barcode_dialog.h"
#include "features/sale/presentation/widgets/cart_line_widget.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "support/run_sync.h"

namespace marvo::test {

// The session's real cash shift, with the signed-in user in shop S1 at cashbox CB1 and the
// server calls of the shift arranged by the test.
class ScreenShift : public TillSessionShift {
public:
    using TillSessionShift::TillSessionShift;
    // While set, the user's read waits for the timer to fire (the test starts it).
    QTimer* userSelfGate = nullptr;
    QCoro::Task<UserEntity> getUserSelf(bool) override {
        if (userSelfGate) co_await qCoro(userSelfGate, &QTimer::timeout);
        UserEntity u;
        u.id = QStringLiteral("U1");
        u.firstName = QStringLiteral("Anna");
        u.currentShopId = QStringLiteral("S1");
        u.currentCashboxId = cashboxId;
        co_return u;
    }
    QString cashboxId = QStringLiteral("CB1");
    bool exitFails = false;
    int exitCalls = 0;
    QCoro::Task<> leaveShift(QString) override {
        ++exitCalls;
        if (exitFails) throw std::runtime_error("the back office refused");
        co_return;
    }
};

// The session's real reference data, with the sync counts, analytics, the quick-create flag and
// the cashbox's payment types arranged by the test.
class ScreenReferences : public ToldReferences<TillSessionReferences> {
public:
    using ToldReferences::ToldReferences;
    OrderSyncCounts counts;
    QCoro::Task<OrderSyncCounts> getOrderSyncCounts() override { co_return counts; }
    std::vector<QString> analytics;
    void sendAnalytics(QString event) override { analytics.push_back(event); }
    bool quickCreate = false;  // the "sales-quick-create-product" flag
    bool isSalesQuickCreateProductEnabled() override { return quickCreate; }
    // The cashbox's payment types when the test gives them; the session's otherwise.
    std::optional<std::vector<PaymentTypeEntity>> paymentTypes;
    QCoro::Task<std::vector<PaymentTypeEntity>> getCompanyPaymentTypes(QString cashboxId) override {
        if (paymentTypes) co_return *paymentTypes;
        auto read = TillSessionReferences::getCompanyPaymentTypes(cashboxId);
        co_return co_await std::move(read);
    }
};

// The screen's services over the same database: the real catalogue search (failing on demand),
// the real customer search, arranged shops and cashboxes, a websocket the test feeds.
class ScreenServices final : public SaleScreenServices {
public:
    ScreenServices(MarvoSqliteDatabase& db, LocalStorage& storage)
        : _db(db), _storage(storage), _lookup(std::make_shared<SaleProductLookup>(db, storage)) {}
    bool failSearch = false;
    bool failCustomers = false;
    std::vector<qint64> customerPages;  // the page of every customer search asked, in order
    int searches = 0;
    std::vector<ShopEntity> shopList;
    std::vector<CashboxEntity> cashboxList;
    std::vector<QString> changeRequests;
    Stream<Json> socket;
    std::shared_ptr<EarlyAnswerCache> answers = std::make_shared<EarlyAnswerCache>();
    // A move is confirmed as the session confirms it, over the websocket the test feeds.
    ShiftAnswerWaiter shiftAnswers{socket, answers, TimerSource::instance()};
    bool online = true;
    Stream<bool> onlineChanges;

    QCoro::Task<SearchResultPage<SaleProductEntity>> searchProducts(QString query, qint64 page,
                                                                    std::optional<QString> shopId) override {
        ++searches;
        if (failSearch) throw std::runtime_error("database is locked");
        auto step = _lookup->searchProductsOrThrow(page, std::move(query), kPageSize, std::move(shopId), false);
        auto found = co_await std::move(step);
        co_return SearchResultPage<SaleProductEntity>{found.total, std::move(found.products)};
    }
    QCoro::Task<SearchResultPage<CustomerEntity>> searchCustomers(QString query, qint64 page) override {
        customerPages.push_back(page);
        if (failCustomers) throw std::runtime_error("database is locked");
        auto step = _db.dao<CustomerDao>().fullTextSearch(std::move(query), static_cast<int>(page));
        auto found = co_await std::move(step);
        SearchResultPage<CustomerEntity> out;
        out.total = found.first;
        for (const auto& c : found.second) {
            CustomerEntity e;
            e.id = c.id;
            e.firstName = c.firstName;
            e.lastName = c.lastName;
            out.rows.push_back(e);
        }
        co_return out;
    }
    QCoro::Task<std::vector<ShopEntity>> shops() override { co_return shopList; }
    QCoro::Task<std::vector<CashboxEntity>> cashBoxes(QStringList, QString shopId) override {
        std::vector<CashboxEntity> out;
        for (const auto& c : cashboxList)
            if (c.shopId == shopId) out.push_back(c);
        co_return out;
    }
    QCoro::Task<CashboxChange> changeCashBox(QString cashboxId, std::chrono::milliseconds wait,
                                             CancellationToken cancel) override {
        changeRequests.push_back(cashboxId);
        auto answer = shiftAnswers.cashboxChange(QStringLiteral("corr-%1").arg(changeRequests.size()), wait, std::move(cancel));
        co_return co_await std::move(answer);
    }
    bool isOnline() override { return online; }
    Stream<bool> connectivityChanges() override { return onlineChanges; }
    LocalStorage& storage() override { return _storage; }

private:
    MarvoSqliteDatabase& _db;
    LocalStorage& _storage;
    std::shared_ptr<SaleProductLookup> _lookup;
};

// Types `text` into `w` as key presses, one per character, without any pause between them (what
// a scanner does); works for any layout's characters.
inline void typeKeys(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// Types like a scanner that acts as a keyboard: every character at once, the group separator
// between the fields of a marking code as the control character Ctrl+] gives.
inline void typeScan(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        const bool separator = ch == QChar(0x1D);
        const int key = separator ? int(Qt::Key_BracketRight) : 0;
        const Qt::KeyboardModifiers modifiers = separator ? Qt::ControlModifier : Qt::NoModifier;
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// A user of the store who works in shop S1 (the sale's shop): the sale's seller list holds them.
inline UserSnapshot shopUser(const QString& id, const QString& first, const QString& last) {
    UserSnapshot u = saleUser(id, first, last);
    UserShopSnapshot shop;
    shop.shopId = QStringLiteral("S1");
    u.shops.push_back(shop);
    return u;
}

// A sold order of shop S1 at cashbox CB1 with one line of two P1 (100 each) going back.
inline SaleReturnPick soldPick() {
    OrderEntity sold;
    sold.id = QStringLiteral("O1");
    sold.orderNumber = QStringLiteral("N-7");
    sold.orderDetail = OrderDetailEntity{};
    sold.orderDetail->cashboxId = QStringLiteral("CB1");
    OrderItemEntity line;
    line.id = QStringLiteral("O1-L1");
    line.productId = QStringLiteral("P1");
    line.product.id = QStringLiteral("P1");
    line.product.name = QStringLiteral("Product P1");
    line.measurementValue = Num(2);
    line.price = Num(100);
    line.totalPrice = Num(200);
    return SaleReturnPick{sold, {line}};
}

inline PermissionEntity active() {
    PermissionEntity p;
    p.isActive = true;
    return p;
}

// A sale page in a real window over a real database: the controller, the cart writes, the
// catalogue search are the program's own; the window is offscreen.
struct SaleScreen {
    SaleFixture f;
    std::shared_ptr<SaleDbClient> client = std::make_shared<SaleDbClient>(*f.t.db, *f.storage, f.queue, f.ids, f.clock);
    std::unique_ptr<TillSessionLookups> lookups;
    std::unique_ptr<TillSessionOrders> orders;
    std::unique_ptr<ScreenReferences> references;
    std::unique_ptr<ScreenShift> shift;
    std::unique_ptr<ScreenServices> screen;
    std::shared_ptr<SaleBloc> bloc;
    std::shared_ptr<SaleShiftGateBloc> gate;  // tied to bloc, the cart
    std::unique_ptr<QMainWindow> window;
    NewSalePage* page = nullptr;
    std::vector<SaleHandOver> handOvers;
    // The receipts the page's checkout printed (unless the test gave its own receipt printing).
    CountedReceipts printing;
    Subscription handOverSub;

    explicit SaleScreen(NewSalePage::Options options = {}, const QString& locale = QStringLiteral("en"),
                        NewSalePageArgument argument = {}, QString cashboxId = QStringLiteral("CB1")) {
        Localization::initialize(locale);
        auto reference = std::make_shared<SaleReferenceData>(*f.t.db, *f.storage);
        auto discountLimits = std::make_shared<DiscountLimitRepository>(*f.t.db, *f.storage);
        lookups = std::make_unique<TillSessionLookups>(TillSessionLookups::Parts{
            std::make_shared<SaleProductLookup>(*f.t.db, *f.storage), reference, discountLimits, f.t.db.get(), f.storage.get()});
        orders = std::make_unique<TillSessionOrders>(
            TillSessionOrders::Parts{std::make_shared<SaleRepositoryImpl>(client), client, f.t.db.get(), nullptr, reference});
        references = std::make_unique<ScreenReferences>(TillSessionReferences::Parts{reference, discountLimits, f.storage.get()});
        screen = std::make_unique<ScreenServices>(*f.t.db, *f.storage);
        shift = std::make_unique<ScreenShift>(TillSessionShift::Parts{
            nullptr, reference, std::make_shared<ShiftAnswerWaiter>(Stream<Json>{}, screen->answers, TimerSource::instance())});
        shift->cashboxId = cashboxId;
        bloc = std::make_shared<SaleBloc>(SaleBloc::Inputs{*lookups, *orders, *references, *shift, *f.storage, *f.kv,
                                                           argument.financeEnabled, false, nullptr});
        std::map<QString, PermissionEntity> permissions{{QStringLiteral("manual-discount"), active()},
                                                        {QStringLiteral("order-return"), active()},
                                                        {QStringLiteral("cashbox-shifts"), active()}};
        references->toldPermissions.add(permissions);
        window = std::make_unique<QMainWindow>();
        window->resize(1390, 860);
        if (!options.receipts) options.receipts = printing.cubit();
        gate = makeSaleShiftGate(*bloc, *shift, *f.storage, *f.kv);
        page = new NewSalePage(SaleControllers{bloc, makeSalePromotions(*bloc, *orders), gate,
                                               makeSaleCustomers(*bloc, *lookups, *orders, *references),
                                               makeSaleReturns(*bloc, *orders, *references)},
                               *screen, argument, std::move(options));
        window->setCentralWidget(page);
        handOverSub = page->handOvers().listen([this](const SaleHandOver& h) { handOvers.push_back(h); });
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        if (argument.financeEnabled) return;  // the test drives the shift gate itself
        EXPECT_TRUE(waitUntil([&] { return state().createOrderStatus == RequestStatus::success && page->stack()->currentIndex() == 2; }, 20000));
        settle();
    }
    ~SaleScreen() {
        settle();
        for (auto* sheet : window->findChildren<ModalSheet*>()) sheet->close();
        waitUntil([] { return false; }, 20);
        handOverSub.cancel();
        window.reset();
        gate.reset();
        bloc.reset();
    }
    const SaleState& state() const { return bloc->state(); }
    [[nodiscard]] const std::vector<QString>& receipts() const { return printing.printed(); }
    // A sheet or dialog took the activation: give it back so that focus changes reach the page.
    void activate() {
        QApplication::setActiveWindow(window.get());
        waitUntil([] { return false; }, 20);
    }
    // What the session's live sources tell, as when it changes there.
    void tell(const std::map<QString, PermissionEntity>& permissions, const TillSwitches& switches) {
        references->toldPermissions.add(permissions);
        references->toldSwitches.add(switches);
    }
    void settle() {
        for (int round = 0; round < 3; ++round) {
            waitUntil([&] {
                return bloc->runningHandlers() == 0 && gate->runningHandlers() == 0 &&
                       (!page || (page->customers().runningHandlers() == 0 && page->returns().runningHandlers() == 0)) &&
                       f.queue.busyOrders() == 0;
            }, 20000);
            waitUntil([] { return false; }, 20);
        }
    }
    double quantity(const QString& productId) const { return state().order.quantityOf(productId); }
    std::vector<QString> flashes() const {
        std::vector<QString> out;
        for (auto* bar : window->findChildren<AppFlashBar*>()) out.push_back(bar->message());
        return out;
    }
    bool flashed(const QString& text) const {
        for (const auto& m : flashes())
            if (m == text) return true;
        return false;
    }
    // The views are plain widgets without meta-objects of their own: found by their dynamic type.
    template <typename T>
    static T* find(const QWidget* root) {
        for (auto* w : root->findChildren<QWidget*>())
            if (auto* content = dynamic_cast<T*>(w)) return content;
        return nullptr;
    }
    template <typename T>
    T* sheetContent() const {
        for (auto* sheet : window->findChildren<ModalSheet*>())
            if (auto* content = find<T>(sheet)) return content;
        return nullptr;
    }
    template <typename T>
    T* dialogContent() const {
        for (auto* w : QApplication::topLevelWidgets())
            if (auto* content = find<T>(w); content && content->isVisible()) return content;
        return nullptr;
    }
    // Types like a scanner: every key at once, then Enter.
    void scanKeys(const QString& code) {
        page->searchField()->setFocus();
        typeKeys(page->searchField(), code);
        QTest::keyClick(page->searchField(), Qt::Key_Return);
        settle();
    }
    void addProduct(const char* id, double retail = 100, double stock = 10) {
        f.addProduct(saleProduct(QString::fromLatin1(id), retail, stock));
    }
    // Sends a key to the widget that holds the focus (the page itself when nothing does).
    void key(int k) {
        QWidget* target = QApplication::focusWidget();
        if (!target || !page->isAncestorOf(target)) target = page;
        QTest::keyClick(target, static_cast<Qt::Key>(k));
    }
};

}  // namespace marvo::test
