// A cashier's day, end to end: the program composed exactly as it starts (start-up, root and
// session composition) against the demo back office on loopback, with a real SQLite file, driven
// through its real widgets. Screens are written under $MARVO_SCREENS_DIR/day when that is set:
//   MARVO_SCREENS_DIR=$PWD/docs/screens build/test/tests/tests_day_e2e
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <map>

#include "app/marvo_app.h"
#include "app/startup.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/presentation/app_router.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/services/method_channel/host_channels.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "core/services/session/session_scope_controller.h"
#include "demo_company.h"
#include "demo_options.h"
#include "features/auth/presentation/auth_pages.h"
#include "shared/presentation/buttons/custom_button.h"
#include "features/main_window/presentation/main_page.h"
#include "features/main_window/presentation/side_navigation_bar.h"
#include "features/sale/presentation/pages/new_sale_page.h"
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_event.h"
#include "features/sale/presentation/widgets/product_search_overlay.h"
#include "features/sale/presentation/widgets/cart_line_widget.h"
#include "features/sale/presentation/widgets/sale_dialogs.h"
#include "features/payment/presentation/pages/make_payment_page.h"
#include "features/payment/presentation/widgets/payment_screen_sections.h"
#include "features/payment/presentation/widgets/payment_types_widget.h"
#include "features/payment/presentation/widgets/selected_payment_types_widget.h"
#include "features/draft_postpone/presentation/pages/draft_postpone_pages.h"
#include "printing/pdf_readers.h"
#include "printing/test_cups_server.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_gate.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_view.h"
#include "shared/presentation/components/phone/custom_multi_phone_field.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/fake_back_office.h"
#include "support/fake_fiscal_service.h"
#include "support/run_sync.h"
#include "support/sqlite_file.h"
#include "support/temp_folders.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Keys as a keyboard (or a barcode scanner, which is one) sends them: to the widget holding the
// focus, each with its text, so Cyrillic reaches the field as typed.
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
void pressEnterAtFocus() {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key_Return);
}

// EAN-13 with its check digit.
QString ean13(const QString& twelve) {
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += twelve[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    return twelve + QString::number((10 - sum % 10) % 10);
}

template <typename T>
T* findIn(QWidget* root) {
    for (auto* w : root->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<T*>(w); found && found->isVisible()) return found;
    return nullptr;
}

QString seen(const FakeBackOffice& server) {
    QStringList out;
    for (const auto& r : server.allRequests()) out << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
    return out.join(QStringLiteral(", "));
}

int fiscalCalls(const FakeFiscalService& fiscal, const char* method) {
    int n = 0;
    for (const auto& body : fiscal.received)
        if (body.is_object() && body.value("method", std::string()) == method) ++n;
    return n;
}

// A number of a transfer object; null or missing counts as 0.
double number(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

const SaleOrderItemEntity& lineOf(const SaleState& state, const QString& productId) {
    static const SaleOrderItemEntity none;
    for (const auto& line : state.order.items)
        if (line.productId == productId) return line;
    return none;
}

PaymentTypeTile* paymentTile(MakePaymentPage* page, const QString& name) {
    for (auto* tile : page->grid()->tiles())
        if (tile->args().name == name) return tile;
    return nullptr;
}

SelectedPaymentTypeTile* chosenTile(MakePaymentPage* page, const QString& name) {
    for (auto* tile : page->grid()->tiles())
        if (tile->args().name == name) return page->chosen()->tile(tile->args().id);
    return nullptr;
}

// Answers "print the receipt?" with yes when the print mode asks.
void answerPrintQuestion() {
    waitUntil([] {
        for (auto* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                box->button(QMessageBox::Yes)->click();
                return true;
            }
        return false;
    }, 1500);
}

QString flashes(QWidget* root) {
    QStringList out;
    for (auto* bar : root->findChildren<AppFlashBar*>()) out << bar->message();
    return out.join(QStringLiteral(" | "));
}

QString firstLoadText(QWidget* root) {
    QStringList out;
    for (auto* widget : root->findChildren<QWidget*>())
        if (auto* view = dynamic_cast<FirstLoadView*>(widget))
        out << view->stageLabel()->text() << view->messageLabel()->text() << view->failureLabel()->text()
            << view->attemptsLabel()->text();
    return out.join(QStringLiteral(" | "));
}

class CashierDay : public ::testing::TestWithParam<const char*> {
protected:
    TempFolders folders;
    FakeBackOffice server;
    FakeFiscalService fiscal;
    demo::DemoCompany company{server, QString::fromLatin1(demo::defaultCashierPassword),
                              QString::fromLatin1(demo::defaultAdminPassword)};
    std::unique_ptr<TestCupsServer> cups = std::make_unique<TestCupsServer>();
    HostChannels channels;
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    QElapsedTimer clock;
    int screenNumber = 0;

    void SetUp() override {
        clock.start();
        // The receipt printer: a queue of the test's own print system that writes each job to a file.
        ASSERT_TRUE(cups->running()) << cups->problem().toStdString();
        ASSERT_TRUE(hasTool("pdftotext")) << "pdftotext is not installed (poppler-utils)";
        cups->addQueue(QStringLiteral("receipts"), QStringLiteral("Receipt printer"), true);
        Log::shutdown();
        ServiceLocator::instance().reset();
        // The program's environment file, as scripts/run.sh --demo writes it: the development
        // installation points at the demo back office and its fiscal service.
        const QString env = folders.root() + QStringLiteral("/.env");
        QFile file(env);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("MARVO_PLATFORM_ID=7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7\n"
                                  "MARVO_API_URL_DEVELOPMENT=%1\nMARVO_WS_URL_DEVELOPMENT=%2\n"
                                  "MARVO_WEB_SUFFIX_DEVELOPMENT=.dev.example.com\n"
                                  "MARVO_EPOS_DEV_URL=http://127.0.0.1:%3/v1/send-epos\n"
                                  "MARVO_EPOS_TOKEN=QWPLM85TR4073911KZVB6\n")
                       .arg(server.apiBase(), server.wsUrl())
                       .arg(fiscal.port())
                       .toUtf8());
        file.close();
        qputenv("MARVO_ENV_FILE", env.toUtf8());
        window->resize(1390, 860);
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    void TearDown() override {
        window.reset();
        cups.reset();
        ServiceLocator::instance().reset();
        qunsetenv("MARVO_ENV_FILE");
        Log::shutdown();
        std::printf("[ day      ] %s took %lld ms\n", GetParam(), static_cast<long long>(clock.elapsed()));
    }

    [[nodiscard]] MarvoApp* app() const { return qobject_cast<MarvoApp*>(window->centralWidget()); }
    [[nodiscard]] QString route() const { return app() ? app()->router().currentRoute() : QString(); }
    void settle(int ms = 50) { waitUntil([] { return false; }, ms); }

    // How long each part of the day took, printed as it ends.
    qint64 lastPhase = 0;
    void phase(const char* name) {
        const qint64 now = clock.elapsed();
        std::printf("[ day      ] %s: %s %lld ms\n", GetParam(), name, static_cast<long long>(now - lastPhase));
        lastPhase = now;
    }

    // The window as the cashier sees it, under docs/screens/day when screens are asked for.
    void screen(const char* name) {
        settle(150);
        const QString dir = qEnvironmentVariable("MARVO_SCREENS_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir + QStringLiteral("/day"));
        const QString path = QStringLiteral("%1/day/%2_%3_%4.png")
                                 .arg(dir)
                                 .arg(++screenNumber, 2, 10, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(name), QString::fromLatin1(GetParam()));
        EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
    }
};

}  // namespace

TEST_P(CashierDay, opensTheShiftSellsPrintsAndTheOrderReachesTheBackOffice) {
    const QString locale = QString::fromLatin1(GetParam());
    StartupOptions options;
    options.secureStore = std::make_shared<InMemorySecureStore>();
    runSync(startup::startUp(&channels, QPointer<QMainWindow>(window.get()), options));
    ASSERT_NE(app(), nullptr) << "start-up did not show the application";
    ASSERT_TRUE(waitUntil([&] { return route() == QStringLiteral("/authDomain"); })) << route().toStdString();
    if (locale != Localization::locale()) {
        Localization::setLocale(locale);
        app()->router().reload(QStringLiteral("/authDomain"));
    }

    // Log in: the company, then phone and password.
    AuthDomainPage* domain = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (domain = findIn<AuthDomainPage>(window.get())) != nullptr; }));
    domain->companyField()->lineEdit()->setFocus();
    typeIntoFocus(QStringLiteral("dev:demo"));
    screen("login_company");
    pressEnterAtFocus();
    ASSERT_TRUE(waitUntil([&] { return route() == QStringLiteral("/authPassword"); }, 10000)) << flashes(window.get()).toStdString();
    AuthPasswordPage* password = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (password = findIn<AuthPasswordPage>(window.get())) != nullptr; }));
    password->phoneField()->setNumber(QStringLiteral("900000001"));
    password->passwordField()->lineEdit()->setFocus();
    typeIntoFocus(QString::fromLatin1(demo::defaultCashierPassword));
    screen("login_password");
    QTest::mouseClick(password->signInButton(), Qt::LeftButton);
    auto session = ServiceLocator::instance().get<SessionScopeController>();
    ASSERT_TRUE(waitUntil([&] { return session->state() == SessionState::active; }, 15000))
        << flashes(window.get()).toStdString() << "\nrequests: " << seen(server).toStdString() << "\nfocus: "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    MainPage* main = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (main = findIn<MainPage>(window.get())) != nullptr; }, 15000)) << route().toStdString();
    EXPECT_EQ(server.requests(QStringLiteral("/v2/auth/standard/login")).size(), 1u);
    EXPECT_EQ(ServiceLocator::instance().get<LocalStorage>()->companyId(), company.companyId());

    // The first load: the session's inbound engine fills the database while the dashboard shows
    // its progress; the dashboard takes its place when the load is done.
    FirstLoadGate* gate = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (gate = findIn<FirstLoadGate>(window.get())) != nullptr; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return gate->showsFirstLoad(); }, 10000));
    screen("first_load");
    ASSERT_TRUE(waitUntil([&] { return !gate->showsFirstLoad(); }, 60000))
        << firstLoadText(window.get()).toStdString() << "\nrequests: " << seen(server).toStdString();
    ASSERT_TRUE(waitUntil([&] { return !main->sideBar()->visibleTitles().isEmpty(); }, 10000));
    screen("main_window");
    phase("login and first load");

    // The morning: the sale page shows the shift page in its place; the cashier picks the cashbox,
    // types the opening cash and opens the shift (the fiscal module opens its Z-report first).
    main->sideBar()->openEntry(0);
    main->sideBar()->choose(AppPagesEnum::newSale);
    NewSalePage* sale = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sale = findIn<NewSalePage>(window.get())) != nullptr; }, 10000)) << route().toStdString();
    QWidget* shift = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (shift = sale->shiftPage()) != nullptr && shift->isVisible(); }, 15000))
        << cashboxGateDecision(sale->controller().state()).reason.toStdString();
    auto* picker = shift->findChild<QComboBox*>(QStringLiteral("open_cashbox_select"));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return picker->findText(company.cashboxName(0)) >= 0; }, 10000));
    if (picker->currentText() != company.cashboxName(0)) {
        picker->setCurrentIndex(picker->findText(company.cashboxName(0)));
        Q_EMIT picker->activated(picker->currentIndex());
    }
    auto* opening = shift->findChild<CustomTextField*>(QStringLiteral("open_cashbox_amount"));
    ASSERT_NE(opening, nullptr);
    QApplication::setActiveWindow(window.get());
    opening->lineEdit()->setFocus();
    typeIntoFocus(QStringLiteral("100000"));
    screen("shift_open");
    auto* open = shift->findChild<QWidget*>(QStringLiteral("open_cashbox_button"));
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return cashboxGateDecision(sale->controller().state()).reason == QStringLiteral("ready"); }, 15000))
        << cashboxGateDecision(sale->controller().state()).reason.toStdString() << " " << flashes(window.get()).toStdString();
    EXPECT_TRUE(company.shiftOpen(company.cashboxId(0)));
    EXPECT_EQ(fiscalCalls(fiscal, "openZreport"), 1);
    ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId.has_value(); }, 10000));
    screen("sale_empty");
    phase("shift opened");

    // Scan: the scanner types the code into whatever holds the focus and ends it with Enter.
    const Json& first = company.firstProduct(false, false);
    const Json& second = company.firstProduct(false, false, 10);
    for (const Json* product : {&first, &second}) {
        QApplication::setActiveWindow(window.get());
        sale->searchField()->setFocus();
        typeIntoFocus(QString::fromStdString((*product)["barcode"].get<std::string>()));
        pressEnterAtFocus();
        const QString id = QString::fromStdString((*product)["id"].get<std::string>());
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.quantityOf(id) == 1.0; }, 10000))
            << (*product)["name"] << " " << flashes(window.get()).toStdString();
    }
    EXPECT_FALSE(saleIsLoading(sale->controller().state()));

    // A weighted product's scale label: "20", the scale code, the weight in grams, the check digit.
    const Json& weighed = company.firstProduct(true, false);
    const QString label = ean13(QStringLiteral("20%1%2").arg(weighed["scale_code"].get<int>(), 5, 10, QLatin1Char('0')).arg(1234, 5, 10, QLatin1Char('0')));
    sale->searchField()->setFocus();
    typeIntoFocus(label);
    pressEnterAtFocus();
    const QString weighedId = QString::fromStdString(weighed["id"].get<std::string>());
    ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.quantityOf(weighedId) == 1.234; }, 10000))
        << label.toStdString() << " " << sale->controller().state().order.quantityOf(weighedId) << " " << flashes(window.get()).toStdString();
    EXPECT_TRUE(waitUntil([&] { return sale->cartLines().size() == 3u; })) << "the cart shows " << sale->cartLines().size() << " lines";
    screen("sale_scanned");

    // Search by name and add the product the cashier picks.
    const Json& fourth = company.firstProduct(false, false, 40);
    const QString name = QString::fromStdString(fourth["name"].get<std::string>());
    sale->searchField()->setFocus();
    typeIntoFocus(name);
    ProductSearchOverlay* overlay = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (overlay = sale->searchOverlay()) != nullptr; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return !overlay->results().products().empty(); }, 10000)) << overlay->stateLabel()->text().toStdString();
    screen("sale_search");
    int row = -1;
    for (std::size_t i = 0; i < overlay->results().products().size(); ++i)
        if (overlay->results().products()[i].name == name) row = int(i);
    ASSERT_GE(row, 0) << name.toStdString() << " is not among the results";
    overlay->choose(row);
    const QString fourthId = QString::fromStdString(fourth["id"].get<std::string>());
    ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.quantityOf(fourthId) == 1.0; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return sale->cartLines().size() == 4u; })) << "the cart shows " << sale->cartLines().size() << " lines";
    screen("sale_cart");

    phase("scans and search");

    // The first line at 10 percent off, on its price button's sheet.
    const QString firstId = QString::fromStdString(first["id"].get<std::string>());
    click(sale->cartLines().at(0)->priceButton());
    LineDiscountPage* discount = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (discount = findIn<LineDiscountPage>(window.get())) != nullptr; }, 5000));
    discount->controls()->input()->setFocus();
    typeIntoFocus(QStringLiteral("10"));
    screen("line_discount");
    QTest::keyClick(discount->controls()->input(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return lineOf(sale->controller().state(), firstId).discountUnit.value_or(QString()) == QStringLiteral("PERCENTAGE"); }, 5000));

    // The customer, found by name.
    QApplication::setActiveWindow(window.get());
    sale->customerField()->setFocus();
    typeIntoFocus(QStringLiteral("Дилшод"));
    CustomButton* customerRow = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* b : sale->findChildren<CustomButton*>())
            if (b->isVisible() && b->property("customerId").toString() == company.debtorCustomerId()) customerRow = b;
        return customerRow != nullptr;
    }, 10000)) << sale->customerState()->text().toStdString();
    screen("customer_search");
    click(customerRow);
    ASSERT_TRUE(waitUntil([&] { return sale->controller().state().customer.id == company.debtorCustomerId(); }, 5000));
    const SaleState before = sale->controller().state();
    const QString firstOrderId = before.order.orderId.value_or(QString());
    const double total = before.order.totalPrice->toDouble();
    ASSERT_GT(total, 10000.0);
    screen("sale_ready_to_pay");
    phase("discount and customer");

    // Pay: 10,000 by card, the rest in cash.
    click(sale->payButton());
    MakePaymentPage* payment = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (payment = findIn<MakePaymentPage>(window.get())) != nullptr; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return !payment->grid()->tiles().isEmpty(); }, 10000));
    click(paymentTile(payment, QStringLiteral("Карта")));
    SelectedPaymentTypeTile* cardTile = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (cardTile = chosenTile(payment, QStringLiteral("Карта"))) != nullptr; }, 5000));
    cardTile->field()->setFocus();
    cardTile->field()->selectAll();
    typeIntoFocus(QStringLiteral("10000"));
    ASSERT_TRUE(waitUntil([&] { return payment->controller().state().payAmount == 10000; }, 5000)) << payment->controller().state().payAmount;
    // A tap on the screen's background ends the amount's editing; then cash takes the rest.
    auto* body = payment->findChild<QWidget*>(QStringLiteral("makePaymentBody"));
    ASSERT_NE(body, nullptr);
    QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(body->width() - 10, body->height() - 10));
    settle();
    click(paymentTile(payment, QStringLiteral("Наличные")));
    ASSERT_TRUE(waitUntil([&] { return std::abs(payment->controller().state().payAmount - total) < 0.01; }, 5000))
        << payment->controller().state().payAmount << " of " << total;
    screen("payment_split");
    ASSERT_FALSE(payment->buttons()->payButton()->params().isDisabled);
    click(payment->buttons()->payButton());
    answerPrintQuestion();
    ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId != firstOrderId; }, 20000)) << flashes(window.get()).toStdString();
    EXPECT_EQ(fiscalCalls(fiscal, "sale"), 1);
    EXPECT_TRUE(sale->controller().state().order.items.empty());
    screen("sale_paid");
    phase("payment");

    // The receipt comes out of the receipt printer.
    const QByteArray receipt = cups->waitForOutput(QStringLiteral("receipts"));
    ASSERT_FALSE(receipt.isEmpty()) << "no receipt was printed; " << flashes(window.get()).toStdString();
    const QString receiptText = pdfFlatText(receipt);
    for (const Json* product : {&first, &second, &weighed, &fourth})
        EXPECT_TRUE(receiptText.contains(QString::fromStdString((*product)["name"].get<std::string>()).simplified()))
            << (*product)["name"] << " is not on the receipt:\n" << receiptText.toStdString();
    phase("receipt printed");

    // The order reaches the back office once, as sold.
    ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(firstOrderId) >= 1; }, 30000)) << seen(server).toStdString();
    settle(500);
    EXPECT_EQ(company.orderDeliveries(firstOrderId), 1);
    const Json sold = company.acceptedOrder(firstOrderId);
    EXPECT_EQ(sold.value("customer_id", Json()), Json(company.debtorCustomerId().toStdString())) << sold.dump(1);
    ASSERT_TRUE(sold.contains("order_items") && sold["order_items"].is_array()) << sold.dump(1);
    EXPECT_EQ(sold["order_items"].size(), 4u) << sold.dump(1);
    for (const auto& item : sold["order_items"]) {
        if (item.value("product_id", std::string()) == firstId.toStdString()) {
            EXPECT_EQ(item.value("discount_unit", Json()), Json("PERCENTAGE")) << item.dump(1);
        }
        if (item.value("product_id", std::string()) == weighedId.toStdString()) {
            EXPECT_DOUBLE_EQ(number(item, "measurement_value"), 1.234) << item.dump(1);
        }
    }
    EXPECT_NEAR(number(sold, "total_price"), total, 0.01) << sold.dump(1);
    std::map<std::string, double> paidBy;
    for (const auto& p : sold.value("order_payments", Json::array()))
        paidBy[p.value("company_payment_type_id", std::string())] += number(p, "paid_amount") - number(p, "returned_amount");
    EXPECT_EQ(paidBy.size(), 2u) << sold.dump(1);
    double paid = 0;
    for (const auto& [type, amount] : paidBy) paid += amount;
    EXPECT_NEAR(paid, total, 0.01) << sold.dump(1);
    phase("order delivered");

    // A second sale is postponed for a week and brought back.
    const Json& later = company.firstProduct(false, false, 60);
    const QString laterId = QString::fromStdString(later["id"].get<std::string>());
    QApplication::setActiveWindow(window.get());
    sale->searchField()->setFocus();
    typeIntoFocus(QString::fromStdString(later["barcode"].get<std::string>()));
    pressEnterAtFocus();
    ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.quantityOf(laterId) == 1.0; }, 10000));
    const QString postponedId = sale->controller().state().order.orderId.value_or(QString());
    click(sale->postponeButton());
    PostponeSheet* postpone = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (postpone = findIn<PostponeSheet>(window.get())) != nullptr; }, 5000));
    click(postpone->findChild<CustomButton*>(QStringLiteral("NEW_SALE_POSTPONE_FOR_WEEK")));
    screen("postpone");
    click(postpone->applyButton());
    answerPrintQuestion();
    ASSERT_TRUE(waitUntil([&] { const auto& o = sale->controller().state().order; return o.orderId && *o.orderId != postponedId && o.items.empty(); }, 20000))
        << flashes(window.get()).toStdString();
    click(sale->findChild<CustomButton*>(QStringLiteral("salePostponedOrders")));
    draft_postpone::DraftPostponePage* drafts = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        drafts = findIn<draft_postpone::DraftPostponePage>(window.get());
        return drafts && drafts->controller().state().getPostponesStatus == Progress::success;
    }, 10000));
    settle(300);
    drafts->selectTab(1);  // the postponed orders
    settle(200);
    screen("postponed_orders");
    drafts->openOrder(postponedId);
    draft_postpone::SingleDraftPostponePage* detail = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        detail = findIn<draft_postpone::SingleDraftPostponePage>(window.get());
        return detail && drafts->controller().state().getOrderStatus == Progress::success;
    }, 10000));
    settle(300);
    click(detail->findChild<CustomButton*>(QStringLiteral("draft_complete")));
    ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId == postponedId; }, 10000));
    EXPECT_EQ(sale->controller().state().order.quantityOf(laterId), 1.0);
    screen("postponed_restored");
    phase("postponed and restored");

    // The restored sale is paid in cash.
    const QString restoredTotal = QString::number(sale->controller().state().order.totalPrice->toDouble());
    click(sale->payButton());
    MakePaymentPage* cashOnly = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (cashOnly = findIn<MakePaymentPage>(window.get())) != nullptr && !cashOnly->grid()->tiles().isEmpty(); }, 10000));
    click(paymentTile(cashOnly, QStringLiteral("Наличные")));
    ASSERT_TRUE(waitUntil([&] { return !cashOnly->buttons()->payButton()->params().isDisabled; }, 5000)) << restoredTotal.toStdString();
    click(cashOnly->buttons()->payButton());
    answerPrintQuestion();
    ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId != postponedId; }, 20000)) << flashes(window.get()).toStdString();
    ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(postponedId) >= 1; }, 30000)) << seen(server).toStdString();
    phase("restored sale paid");


    // The database the day wrote is sound.
    SqliteFile check(MarvoSqliteDatabase::defaultDatabaseFile(), SqliteFile::Mode::readOnly);
    EXPECT_EQ(check.scalar(QStringLiteral("PRAGMA integrity_check")), SqlValue(QStringLiteral("ok")));
}

INSTANTIATE_TEST_SUITE_P(Languages, CashierDay, ::testing::Values("ru", "en"),
                         [](const auto& info) { return std::string(info.param); });
