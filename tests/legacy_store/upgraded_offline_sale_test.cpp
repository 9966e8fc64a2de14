// A workstation upgraded from an earlier release while the back office is out of reach: the
// earlier release's store file (written with the store's own writer) holds the signed-in session's
// settings and the reference books; the program starts as it does at the till, resumes the session
// and sells one product of the migrated catalogue in cash. The order waits in SQLite for delivery.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/marvo_app.h"
#include "app/startup.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/presentation/app_router.h"
#include "core/services/logging/log.h"
#include "core/services/method_channel/host_channels.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "core/services/session/session_scope_controller.h"
#include "core/shared_ui/styles/app_style.h"
#include "database/app_db/app_db.h"
#include "database/app_db/legacy_app_types.h"
#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/company_types.h"
#include "features/main_window/presentation/main_page.h"
#include "features/main_window/presentation/side_navigation_bar.h"
#include "features/payment/presentation/pages/make_payment_page.h"
#include "features/payment/presentation/widgets/payment_screen_sections.h"
#include "features/payment/public/presentation/widgets/payment_types_widget.h"
#include "features/sale/presentation/pages/new_sale_page.h"
#include "features/sale/presentation/sale_bloc.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_sync_engine.h"
#include "legacy_test_support.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "support/print_question.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

using namespace marvo;
using namespace marvo::legacy;
using namespace marvo::test;

namespace {

const QString companyId = QStringLiteral("company-1");
const QString shopId = QStringLiteral("shop-1");
const QString cashboxId = QStringLiteral("box-1");
const QString cashierId = QStringLiteral("user-1");
const QString productId = QStringLiteral("p-milk");
const QString barcode = QStringLiteral("4780000000017");
const QString cashName = QStringLiteral("Наличные");

template <typename T>
T* findIn(QWidget* root) {
    for (auto* w : root->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<T*>(w); found && found->isVisible()) return found;
    return nullptr;
}

void typeIntoFocus(const QString& text) {
    for (const QChar ch : text) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "no widget holds the keyboard focus";
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &release);
    }
}

void click(QPointer<QWidget> widget) {
    ASSERT_NE(widget, nullptr);
    const QString name = widget->objectName();
    ASSERT_TRUE(waitUntil([&] { return !widget || (widget->isVisible() && widget->isEnabled()); }, 15000))
        << name.toStdString() << " never became clickable";
    ASSERT_TRUE(widget) << name.toStdString() << " was deleted before it could be clicked";
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

QString flashes(QWidget* root) {
    QStringList out;
    for (auto* bar : root->findChildren<AppFlashBar*>()) out << bar->message();
    return out.join(QStringLiteral(" | "));
}

// A loopback port of the test's own that refuses every connection: the back office's address
// while it is down. The socket is bound but never listens, so a connection to it is refused, and
// while it is held no other server (another test's, in a parallel run) can take the port.
class RefusingPort {
public:
    RefusingPort() {
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (_fd < 0) return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(_fd);
            _fd = -1;
            return;
        }
        _port = ntohs(address.sin_port);
    }
    ~RefusingPort() {
        if (_fd >= 0) ::close(_fd);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    // 0 when no socket could be bound.
    [[nodiscard]] quint16 port() const { return _port; }

private:
    int _fd = -1;
    quint16 _port = 0;
};

legacy::Permission permission(const QString& slug) {
    legacy::Permission p;
    p.id = slug;
    p.slug = slug;
    p.name = slug;
    p.isActive = true;
    p.children = std::vector<legacy::Permission>{};
    return p;
}

IsarCompanyPaymentType paymentType(const QString& id, const QString& name, bool cash, qint64 sequence) {
    IsarCompanyPaymentType t;
    t.id = id;
    t.companyId = companyId;
    t.name = name;
    t.paymentType = PaymentType{id + QStringLiteral("-type"), name};
    t.isCashPaymentType = cash;
    t.sequence = sequence;
    t.dontShowInMakePayment = false;
    t.isEditable = false;
    return t;
}

// What the earlier release held for the cashier signed in at shop 1, cashbox 1: the session's
// settings with its tokens, the company, shop and cashbox, the cashier with the permissions, the
// payment types, a unit and one product of the catalogue.
void writeEarlierRelease(LegacyStore& old) {
    old.putAll(std::vector<IsarStorage>{
        {QStringLiteral("companyId"), companyId},
        {QStringLiteral("companyName"), QStringLiteral("Demo")},
        {QStringLiteral("subDomain"), QStringLiteral("demo")},
        {QStringLiteral("serverType"), QStringLiteral("DEV")},
        {QStringLiteral("userId"), cashierId},
        {QStringLiteral("currentShopId"), shopId},
        {QStringLiteral("currentShopName"), QStringLiteral("Shop 1")},
        {QStringLiteral("initialDownload"), QStringLiteral("true")},
        {QStringLiteral("lastUpdateDateProduct"), QStringLiteral("2026-12-01T00:00:00Z")},
        {QString::fromLatin1(LocalStorage::accessTokenKey), QStringLiteral("access-before-upgrade")},
        {QString::fromLatin1(LocalStorage::refreshTokenKey), QStringLiteral("refresh-before-upgrade")},
    });

    IsarCompany company = filled<IsarCompany>(1);
    company.id = companyId;
    company.name = QStringLiteral("Demo");
    company.subdomen = QStringLiteral("demo");
    company.financesEnabled = true;
    company.isActive = true;
    company.isBlocked = false;
    old.put(company);

    IsarShop shop;
    shop.id = shopId;
    shop.companyId = companyId;
    shop.name = QStringLiteral("Shop 1");
    shop.cashBoxes = std::vector<CashBox>{CashBox{cashboxId, QStringLiteral("Cashbox 1"), true, 0, 0}};
    old.put(shop);

    IsarCashbox cashbox;
    cashbox.id = cashboxId;
    cashbox.companyId = companyId;
    cashbox.shopId = shopId;
    cashbox.name = QStringLiteral("Cashbox 1");
    cashbox.ePos = 0;
    PaymentTypes cashEntry;
    cashEntry.id = QStringLiteral("entry-cash");
    cashEntry.isActive = true;
    CompanyPaymentType cash;
    cash.id = QStringLiteral("cpt-cash");
    cash.companyId = companyId;
    cash.name = cashName;
    cash.paymentType = PaymentType{QStringLiteral("cpt-cash-type"), cashName};
    cash.isCashPaymentType = true;
    cash.sequence = 1;
    cash.dontShowInMakePayment = false;
    cashEntry.companyPaymentType = cash;
    cashbox.paymentTypes = std::vector<PaymentTypes>{cashEntry};
    old.put(cashbox);

    IsarUser cashier;
    cashier.id = cashierId;
    cashier.companyId = companyId;
    cashier.firstName = QStringLiteral("Dilnoza");
    cashier.lastName = QStringLiteral("K.");
    cashier.phoneNumber = QStringLiteral("998900000001");
    cashier.isActive = true;
    cashier.currentShopId = shopId;
    cashier.currentCashboxId = cashboxId;
    cashier.shops = std::vector<Shops>{Shops{QStringLiteral("us-1"), shopId, Shop{shopId, QStringLiteral("Shop 1")}}};
    cashier.roles = std::vector<Roles>{};
    old.put(cashier);

    IsarUserPermissions permissions;
    permissions.userId = cashierId;
    legacy::Section sale;
    sale.id = QStringLiteral("section-sale");
    sale.key = QStringLiteral("sale");
    sale.sequenceNumber = 1;
    // As the back office sends them: a section's entries, each with the permissions it grants.
    legacy::Permission selling = permission(QStringLiteral("sale"));
    selling.children = std::vector<legacy::Permission>{permission(QStringLiteral("sale_create")), permission(QStringLiteral("sale_discount"))};
    sale.permissions = std::vector<legacy::Permission>{selling};
    permissions.sections = std::vector<legacy::Section>{sale};
    old.put(permissions);

    old.putAll(std::vector<IsarCompanyPaymentType>{paymentType(QStringLiteral("cpt-cash"), cashName, true, 1),
                                                   paymentType(QStringLiteral("cpt-card"), QStringLiteral("Карта"), false, 2)});

    IsarMeasurementUnit unit;
    unit.id = QStringLiteral("pcs");
    unit.name = QStringLiteral("Piece");
    unit.shortName = QStringLiteral("pcs");
    unit.companyId = companyId;
    unit.precision = QStringLiteral("0");
    unit.isDefault = true;
    old.put(unit);

    IsarProduct milk;
    milk.id = productId;
    milk.companyId = companyId;
    milk.name = QStringLiteral("Milk 1 l");
    milk.barcode = barcode;
    milk.retailPrice = 12000;
    milk.supplyPrice = 9000;
    milk.measurementType = QStringLiteral("pcs");
    milk.measurementUnit = MeasurementUnit{unit.id, unit.name, companyId, unit.shortName, unit.precision, true};
    milk.measurementValues = MeasurementValue{50, 50, 0};
    ShopMeasurementValue stock;
    stock.shopId = shopId;
    stock.totalMeasurementValue = 50;
    stock.totalActiveMeasurementValue = 50;
    milk.shopMeasurementValues = std::vector<ShopMeasurementValue>{stock};
    ShopPrice price;
    price.shopId = shopId;
    price.retailPrice = 12000;
    price.supplyPrice = 9000;
    price.retailCurrency = QStringLiteral("UZS");
    price.supplyCurrency = QStringLiteral("UZS");
    milk.shopPrices = std::vector<ShopPrice>{price};
    milk.isArchived = false;
    milk.deleted = false;
    milk.isScalable = false;
    milk.createdOffline = false;
    old.put(milk);
}

class UpgradedTillOffline : public ::testing::Test {
protected:
    TempFolders folders;
    // Held for the whole test: the back office's port stays refused.
    RefusingPort down;
    HostChannels channels;
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();

    void SetUp() override {
        Log::shutdown();
        ServiceLocator::instance().reset();
        {
            // The earlier release's store, closed before the program starts.
            auto old = AppDB::getInstance(folders.documents());
            writeEarlierRelease(*old);
        }
        // The back office's addresses lead to a port that refuses every connection.
        ASSERT_NE(down.port(), 0) << "no loopback port could be held";
        const QString env = folders.root() + QStringLiteral("/.env");
        QFile file(env);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("MARVO_PLATFORM_ID=7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7\n"
                                  "MARVO_API_URL_DEVELOPMENT=http://127.0.0.1:%1\n"
                                  "MARVO_WS_URL_DEVELOPMENT=ws://127.0.0.1:%1/ws\n"
                                  "MARVO_WEB_SUFFIX_DEVELOPMENT=.dev.example.com\n"
                                  "MARVO_REACHABILITY_PROBE_MS=300\n")
                       .arg(down.port())
                       .toUtf8());
        file.close();
        qputenv("MARVO_ENV_FILE", env.toUtf8());
        AppStyle::install(*qApp);
        window->resize(1390, 860);
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    void TearDown() override {
        window.reset();
        // The outbound engine ends on the event loop: dropping the session scope starts its
        // disposal (it hands its leases back in the store), and the engine goes once that is done.
        std::weak_ptr<OutboundSyncEngine> engine;
        if (ServiceLocator::instance().isCreated<OutboundSyncEngine>()) engine = ServiceLocator::instance().get<OutboundSyncEngine>();
        ServiceLocator::instance().reset();
        EXPECT_TRUE(waitUntil([&] { return engine.expired(); }, 10000)) << "the outbound engine outlived its session";
        qunsetenv("MARVO_ENV_FILE");
        qApp->setStyleSheet(QString());
        Log::shutdown();
    }

    [[nodiscard]] MarvoApp* app() const { return qobject_cast<MarvoApp*>(window->centralWidget()); }
    [[nodiscard]] QString route() const { return app() ? app()->router().currentRoute() : QString(); }
};

PaymentTypeTile* paymentTile(MakePaymentPage* page, const QString& name) {
    for (auto* tile : page->grid()->tiles())
        if (tile->args().name == name) return tile;
    return nullptr;
}

}  // namespace

TEST_F(UpgradedTillOffline, theMigratedBooksLetTheResumedSessionSellInCash) {
    StartupOptions options;
    options.secureStore = std::make_shared<InMemorySecureStore>();
    runSync(startup::startUp(&channels, QPointer<QMainWindow>(window.get()), options));
    ASSERT_NE(app(), nullptr) << "start-up did not show the application";

    // The tokens the earlier release held resume the session: no login while the back office is down.
    auto session = ServiceLocator::instance().get<SessionScopeController>();
    ASSERT_TRUE(waitUntil([&] { return session->state() == SessionState::active; }, 15000)) << route().toStdString();
    // The pages are held weakly: a session that ended meanwhile takes them with it, and the test
    // then fails on the condition instead of reading a deleted page.
    QPointer<MainPage> main;
    ASSERT_TRUE(waitUntil([&] { return (main = findIn<MainPage>(window.get())) != nullptr; }, 15000)) << route().toStdString();
    ASSERT_TRUE(waitUntil([&] { return main && !main->sideBar()->visibleTitles().isEmpty(); }, 15000)) << route().toStdString();

    main->sideBar()->openEntry(0);
    main->sideBar()->choose(AppPagesEnum::newSale);
    QPointer<NewSalePage> sale;
    ASSERT_TRUE(waitUntil([&] { return (sale = findIn<NewSalePage>(window.get())) != nullptr; }, 10000)) << route().toStdString();
    const auto gone = [&] { return "the sale page was closed (session " + std::to_string(static_cast<int>(session->state())) + ", route " +
                                   route().toStdString() + ") " + flashes(window.get()).toStdString(); };
    // The page leaves its loading state once it holds the cashier's permissions and an order.
    ASSERT_TRUE(waitUntil([&] { return !sale || (!saleIsLoading(sale->controller().state()) && sale->controller().state().order.orderId); }, 20000));
    ASSERT_TRUE(sale) << gone();
    ASSERT_TRUE(!saleIsLoading(sale->controller().state()) && sale->controller().state().order.orderId)
        << "permissions held: " << sale->controller().state().permissions.size() << ", gate: "
        << cashboxGateDecision(sale->controller().state()).reason.toStdString() << " " << flashes(window.get()).toStdString();
    const QString orderId = *sale->controller().state().order.orderId;

    // The scanner types the migrated product's barcode and ends it with Enter.
    QApplication::setActiveWindow(window.get());
    sale->searchField()->setFocus();
    ASSERT_NO_FATAL_FAILURE(typeIntoFocus(barcode));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !sale || sale->controller().state().order.quantityOf(productId) == 1.0; }, 10000))
        << flashes(window.get()).toStdString();
    ASSERT_TRUE(sale) << gone();

    // Paid in cash, a payment type the earlier release held.
    ASSERT_NO_FATAL_FAILURE(click(sale->payButton()));
    QPointer<MakePaymentPage> payment;
    ASSERT_TRUE(waitUntil([&] { return !sale || ((payment = findIn<MakePaymentPage>(window.get())) != nullptr && !payment->grid()->tiles().isEmpty()); }, 10000))
        << flashes(window.get()).toStdString();
    ASSERT_TRUE(sale && payment) << gone();
    ASSERT_NO_FATAL_FAILURE(click(paymentTile(payment, cashName)));
    ASSERT_TRUE(waitUntil([&] { return !payment || !payment->buttons()->payButton()->params().isDisabled; }, 5000));
    ASSERT_TRUE(payment) << gone();
    ASSERT_NO_FATAL_FAILURE(click(payment->buttons()->payButton()));
    waitUntil([] {
        CommonAlertDialog* question = test::shownPrintQuestion();
        if (question) QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
        return question != nullptr;
    }, 1500);
    ASSERT_TRUE(waitUntil([&] { return !sale || sale->controller().state().order.orderId != orderId; }, 20000)) << flashes(window.get()).toStdString();
    ASSERT_TRUE(sale) << gone();

    // The order is in SQLite, queued for the back office.
    auto db = ServiceLocator::instance().get<MarvoSqliteDatabase>();
    const auto stored = runSync(db->dao<OrderDao>().get(orderId));
    ASSERT_TRUE(stored && stored->orderDetail) << "the paid order is not in SQLite";
    const OrderDetailRecord& detail = *stored->orderDetail;
    ASSERT_TRUE(detail.orderItems && detail.orderItems->size() == 1u);
    EXPECT_EQ(detail.orderItems->front().productId, productId);
    EXPECT_EQ(detail.totalPrice, 12000.0);
    ASSERT_TRUE(detail.orderPayments && detail.orderPayments->size() == 1u);
    EXPECT_EQ(detail.orderPayments->front().companyPaymentTypeId, QStringLiteral("cpt-cash"));
    EXPECT_EQ(detail.orderPayments->front().paidAmount, 12000.0);
    const auto queued = runSync(db->read([orderId](Sql& sql) {
        return std::get<qint64>(*sql.scalar(QStringLiteral("SELECT COUNT(*) FROM outbound_operations WHERE entity_id = ? AND kind = ?"),
                                            {orderId, QStringLiteral("orderCreate")}));
    }));
    EXPECT_EQ(queued, 1) << "the order is not queued for delivery";
}
