// The cashier's day fixture: the program composed exactly as it starts, against the demo back
// office on loopback, with a real SQLite file, and the day's steps a cashier takes.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTableView>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <map>

#include "app/marvo_app.h"
#include <QComboBox>

#include "app/startup.h"
#include "core/async/detached.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_sync_engine.h"
#include "core/local_source/local_storage.h"
#include "core/presentation/app_router.h"
#include "core/presentation/route_arguments.h"
#include "core/utils/extensions/format_number.h"
#include "features/catalog/presentation/catalog_table_model.h"
#include "features/order_view/presentation/order_page.h"
#include "features/sales_history/presentation/all_sales_page.h"
#include "features/sales_history/presentation/sales_report_dialog.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/services/method_channel/host_channels.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/services/session/session_scope_controller.h"
#include "demo_company.h"
#include "demo_options.h"
#include "features/auth/presentation/auth_pages.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "shared/presentation/buttons/custom_button.h"
#include "features/main_window/presentation/main_page.h"
#include "features/main_window/presentation/footer_controls.h"
#include "shared/presentation/dialogs/update_dialog.h"
#include "features/main_window/presentation/main_window_dialogs.h"
#include "features/main_window/presentation/profile_sheet.h"
#include "features/return_exchange/presentation/pages/return_exchange_page.h"
#include "features/return_exchange/presentation/pages/return_order_page.h"
#include "features/return_exchange/domain/entities/return_exchange_entities.h"
#include "features/product_card/presentation/create/create_product_sheet.h"
#include "features/sale/presentation/widgets/cashbox_dialogs.h"
#include "features/till/presentation/postpone_sheet.h"
#include "features/till/presentation/unknown_barcode_dialog.h"
#include "features/product_card/domain/product_codes.h"
#include "features/product_card/presentation/card_refusal_text.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/text_fields/search_field_with_overlay.h"
#include "shared/presentation/text_fields/search_option.h"
#include "shared/presentation/components/order/order_item_widget.h"
#include "features/main_window/presentation/side_navigation_bar.h"
#include "features/sale/presentation/pages/new_sale_page.h"
#include "features/quick_sale/presentation/cart_line_sheet.h"
#include "features/quick_sale/presentation/cart_panel.h"
#include "features/quick_sale/presentation/confirm_sheets.h"
#include "features/quick_sale/presentation/quick_sale_number_input.h"
#include "packages/custom_keyboard/custom_keyboard.h"
#include "packages/custom_keyboard/keyboard_key.h"
#include "features/quick_sale/presentation/favourites_panel.h"
#include "features/quick_sale/presentation/quick_sale_page.h"
#include "support/window_sizes.h"
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_event.h"
#include "features/sale/presentation/widgets/product_search_overlay.h"
#include "features/sale/presentation/widgets/cart_line_widget.h"
#include "features/sale/presentation/widgets/sale_dialogs.h"
#include "features/payment/presentation/pages/make_payment_page.h"
#include "features/payment/presentation/widgets/payment_screen_sections.h"
#include "features/payment/public/presentation/widgets/payment_types_widget.h"
#include "features/payment/public/presentation/widgets/selected_payment_types_widget.h"
#include "features/draft_postpone/presentation/pages/draft_postpone_pages.h"
#include "features/product_import/presentation/product_import_draft_cells.h"
#include "features/product_import/presentation/product_import_draft_dialogs.h"
#include "features/product_import/presentation/product_import_draft_page.h"
#include "features/product_import/presentation/product_import_draft_search.h"
#include "features/product_import/presentation/product_import_page.h"
#include "features/product_import/presentation/widgets/product_import_info_sheet.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "printing/pdf_readers.h"
#include "printing/test_cups_server.h"
#include "features/debts/presentation/clients_debt_page.h"
#include "features/debts/presentation/payment_for_debt_sheet.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_gate.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_view.h"
#include "shared/presentation/components/phone/custom_multi_phone_field.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/fake_back_office.h"
#include "support/fake_fiscal_service.h"
#include "support/print_question.h"
#include "support/readable_text.h"
#include "support/run_sync.h"
#include "support/sqlite_file.h"
#include "support/temp_folders.h"

namespace {

using namespace marvo;
using namespace marvo::test;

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

// A cashier clicks what the screen shows enabled: the click waits until the widget is, as the
// cashier would, instead of landing on a button that is still grey.
void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    const QString name = widget->objectName();
    const QPointer<QWidget> alive(widget);
    ASSERT_TRUE(waitUntil([&] { return !alive || (alive->isVisible() && alive->isEnabled()); }, 15000))
        << name.toStdString() << " never became clickable";
    ASSERT_TRUE(alive) << name.toStdString() << " was taken off the screen before it could be clicked";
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

// The cash icon of the quick sale's payment switch, found by its tooltip.
QWidget* cashOnTheSwitch(QuickSalePage* quick) {
    for (auto* b : quick->cart()->paymentButtons())
        if (b->toolTip() == l10n("PAYMENT_CASH")) return b;
    return nullptr;
}

// A tap on the payment screen's background, which ends the editing of a tile's amount.
void endAmountEditing(MakePaymentPage* payment) {
    auto* body = payment->findChild<QWidget*>(QStringLiteral("makePaymentBody"));
    ASSERT_NE(body, nullptr);
    QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(body->width() - 10, body->height() - 10));
}

// Answers "print the receipt?" with yes when the print mode asks.
void answerPrintQuestion() {
    waitUntil([] {
        CommonAlertDialog* question = test::shownPrintQuestion();
        if (question) QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
        return question != nullptr;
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

// The first-load view of `root` once it tells that the load is done, or none.
FirstLoadView* firstLoadDone(QWidget* root) {
    for (auto* widget : root->findChildren<QWidget*>())
        if (auto* view = dynamic_cast<FirstLoadView*>(widget); view && view->showsDone() && view->isVisible()) return view;
    return nullptr;
}

QString idOf(const Json& product) { return QString::fromStdString(product["id"].get<std::string>()); }

// The ids of the orders the back office accepted, in the order it accepted them.
[[maybe_unused]] QStringList acceptedIds(const demo::DemoCompany& company) {
    QStringList out;
    for (const Json& order : company.acceptedOrders()) out << QString::fromStdString(order.value("order_id", std::string()));
    return out;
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
    // Put before each picture's number: a day of its own names its pictures apart from the
    // cashier's day, whose numbers grow as its steps do.
    QString screenPrefix;

    // Who signs in: the cashier, or the administrator (who may also receive goods).
    bool asAdministrator = false;
    // The device's secret store: it keeps the session's tokens over a restart of the program.
    std::shared_ptr<InMemorySecureStore> secrets = std::make_shared<InMemorySecureStore>();

    // What the day has done so far, for the steps that follow.
    MainPage* main = nullptr;
    NewSalePage* sale = nullptr;
    const Json* first = nullptr;    // scanned, 10 percent off
    const Json* second = nullptr;   // scanned; the line that comes back
    const Json* weighed = nullptr;  // scale label
    const Json* fourth = nullptr;   // found by name
    QString firstOrderId;
    double firstTotal = 0;
    QString postponedId;
    QString returnId;
    double returnTotal = 0;
    QString newCardId;
    QString newCardOrderId;
    // The grocery till's day: its first cheque's order (a favourite and a scale label), the order
    // postponed and paid, and the two plain favourites sold.
    QString quickFirstOrderId;
    QString quickParkedOrderId;
    std::vector<const Json*> quickPlain;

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
                                  "MARVO_EPOS_TOKEN=QWPLM85TR4073911KZVB6\n"
                                  "MARVO_REACHABILITY_PROBE_MS=300\n")
                       .arg(server.apiBase(), server.wsUrl())
                       .arg(fiscal.port())
                       .toUtf8());
        file.write(demo::DemoCompany::featureFlagKeys(server.apiBase()).toUtf8());
        file.close();
        qputenv("MARVO_ENV_FILE", env.toUtf8());
        // The program's one stylesheet, as its start installs it before start-up runs.
        AppStyle::install(*qApp);
        window->resize(smallWindow);
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    void TearDown() override {
        window.reset();
        cups.reset();
        ServiceLocator::instance().reset();
        // As the program's exit does: the dropped session's engines hand their leases back in
        // database jobs that only the event loop completes, and nothing turns it after the last test.
        EXPECT_TRUE(finishDisposals(10000)) << "the session's disposal did not end";
        qunsetenv("MARVO_ENV_FILE");
        qApp->setStyleSheet(QString());
        Log::shutdown();
        std::printf("[ day      ] %s: the whole day took %lld ms\n", GetParam(), static_cast<long long>(clock.elapsed()));
        std::fflush(stdout);
    }

    [[nodiscard]] MarvoApp* app() const { return qobject_cast<MarvoApp*>(window->centralWidget()); }
    [[nodiscard]] QString route() const { return app() ? app()->router().currentRoute() : QString(); }
    void settle(int ms = 50) { waitUntil([] { return false; }, ms); }

    // How long each part of the day took, printed as it ends.
    qint64 lastPhase = 0;
    void phase(const char* name) {
        const qint64 now = clock.elapsed();
        std::printf("[ day      ] %s: %s %lld ms\n", GetParam(), name, static_cast<long long>(now - lastPhase));
        std::fflush(stdout);
        lastPhase = now;
    }

    // The window as the cashier sees it at both till window sizes, every text readable whole (the
    // dialogs open over it too), written under docs/screens/day when screens are asked for. The day
    // goes on at the smaller size.
    virtual bool screensWanted() const { return true; }
    void screen(const char* name) {
        settle(150);
        if (!screensWanted()) return;
        ++screenNumber;
        const QString dir = qEnvironmentVariable("MARVO_SCREENS_DIR");
        for (const QSize size : {largeWindow, smallWindow}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2x%3").arg(QString::fromLatin1(name)).arg(size.width()).arg(size.height()).toStdString());
            window->resize(size);
            waitForSheets();
            expectReadableNow(size);
            expectNoticesKeepClear();
            const QPixmap shot = grabAsSeen();
            for (auto* dialog : openDialogs()) expectReadable(*dialog);
            if (dir.isEmpty()) continue;
            QDir().mkpath(dir + QStringLiteral("/day"));
            const QString path = QStringLiteral("%1/day/%2%3_%4_%5_%6x%7.png")
                                     .arg(dir, screenPrefix)
                                     .arg(screenNumber, 2, 10, QLatin1Char('0'))
                                     .arg(QString::fromLatin1(name), QString::fromLatin1(GetParam()))
                                     .arg(size.width())
                                     .arg(size.height());
            EXPECT_TRUE(shot.save(path)) << path.toStdString();
        }
    }
    // Every text readable at this window size, once the layouts have settled. A notice that has
    // begun to slide out (its time is up) is cut by the window's edge on purpose.
    void expectReadableNow(QSize size) {
        window->show();
        const QStringList problems = settledReadabilityProblems([&] {
            QStringList found = readabilityProblems(*window, overlays());
            bool sliding = false;
            for (auto* bar : window->findChildren<AppFlashBar*>())
                sliding = sliding || !bar->findChildren<QPropertyAnimation*>().isEmpty();
            if (sliding)
                found.removeIf([](const QString& line) { return line.contains(u"/AppFlashBar/") && line.contains(u" cut off: "); });
            return found;
        });
        EXPECT_TRUE(problems.isEmpty()) << "at " << size.width() << "x" << size.height() << ":\n"
                                        << problems.join(QLatin1Char('\n')).toStdString();
    }
    // What lies over the screen on purpose: the product search's list, opened by typing, and the
    // notices, which must only keep clear of the scanner's field, the customer and the cart.
    ReadableOptions overlays() const {
        ReadableOptions options;
        // The sale page of the day, if it is still there (logging out ends it).
        if (auto* page = findIn<NewSalePage>(window.get()); page && page->searchOverlay() && page->searchOverlay()->isVisible())
            options.mayCover << page->searchOverlay();
        for (auto* bar : window->findChildren<AppFlashBar*>())
            if (bar->isVisible()) options.mayCover << bar;
        // A goods receipt's scan report lies over its scan field for a moment after each scan.
        for (auto* report : window->findChildren<QWidget*>(QStringLiteral("productImportScanReport")))
            if (report->isVisible()) options.mayCover << report;
        return options;
    }
    void expectNoticesKeepClear() const {
        for (auto* bar : window->findChildren<AppFlashBar*>()) {
            if (!bar->isVisible()) continue;
            const QRect notice(bar->mapTo(window.get(), QPoint()), bar->size());
            for (auto* kept : window->findChildren<QWidget*>()) {
                if (!kept->isVisible() || !kept->property(AppFlashBar::keepClearProperty).toBool()) continue;
                EXPECT_FALSE(notice.intersects(QRect(kept->mapTo(window.get(), QPoint()), kept->size())))
                    << "the notice \"" << bar->message().toStdString() << "\" covers " << kept->objectName().toStdString();
            }
        }
    }
    // The dialogs open over the window, each a window of its own.
    QList<QDialog*> openDialogs() const {
        QList<QDialog*> out;
        for (auto* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible() && dialog->parentWidget() == window.get())
                out << dialog;
        return out;
    }
    // The window once its sheets have slid into place, with the dialogs open over it (each a window
    // of its own) drawn where a dialog stands on a screen that holds the window: centred over it.
    // (The offscreen screen is smaller than the window, so Qt pushes a dialog to that screen's edge.)
    void waitForSheets() {
        waitUntil([&] {
            for (auto* sheet : window->findChildren<ModalSheet*>())
                if (sheet->isVisible() && sheet->panel()->geometry() != sheet->panelTarget()) return false;
            // Nor a notice on its way in or out (a slide is an animation of the notice's).
            for (auto* bar : window->findChildren<AppFlashBar*>())
                if (!bar->findChildren<QPropertyAnimation*>().isEmpty()) return false;
            return true;
        }, 2000);
        settle(100);  // what the last step of a slide laid out anew shows on the next turn
    }
    QPixmap grabAsSeen() {
        waitForSheets();
        QPixmap shot = window->grab();
        QPainter painter(&shot);
        for (auto* dialog : openDialogs()) {
            const QPixmap face = dialog->grab();
            painter.drawPixmap(QRect(QPoint(), window->size()).center() - face.rect().center(), face);
        }
        painter.end();
        return shot;
    }

    // The back office goes down (HTTP and websocket) and comes back on the same ports.
    void stopBackOffice() {
        server.stopped = true;
        server.rejectWebsocket = 1 << 30;
        server.dropWebsocketClients();
    }
    void startBackOffice() {
        server.rejectWebsocket = 0;
        server.stopped = false;
    }

    // The back office comes back from a restart: it no longer knows the session's tokens, so the
    // till's requests and its refresh are refused.
    void restartBackOfficeForgettingTheSession() {
        server.accessToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
        server.refreshToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
        startBackOffice();
    }

    // One product scanned and paid in cash; answers the order's id. With `numbers`, the cheque's
    // number is added to it.
    QString sellOneInCash(const Json& product, QStringList* numbers = nullptr) {
        QString orderId;
        [&] {
            QApplication::setActiveWindow(window.get());
            sale->searchField()->setFocus();
            typeIntoFocus(QString::fromStdString(product["barcode"].get<std::string>()));
            pressEnterAtFocus();
            ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.quantityOf(idOf(product)) == 1.0; }, 10000))
                << product["name"] << " " << flashes(window.get()).toStdString();
            const SaleState before = sale->controller().state();
            orderId = before.order.orderId.value_or(QString());
            if (numbers) *numbers << before.order.orderNumber.value_or(QString());
            click(sale->payButton());
            MakePaymentPage* payment = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (payment = findIn<MakePaymentPage>(window.get())) != nullptr; }, 10000));
            ASSERT_TRUE(waitUntil([&] { return !payment->grid()->tiles().isEmpty(); }, 10000));
            click(paymentTile(payment, QStringLiteral("Наличные")));
            ASSERT_TRUE(waitUntil([&] { return payment->controller().state().payAmount > 0; }, 5000));
            click(payment->buttons()->payButton());
            answerPrintQuestion();
            ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId != orderId; }, 20000))
                << flashes(window.get()).toStdString();
        }();
        return orderId;
    }

    // The login again, from the login page the end of the session left, as the cashier types it;
    // the first load follows. With `said`, whatever the first-load view says while it loads is
    // added to it.
    void logInAgain(QStringList* said = nullptr) {
        ASSERT_TRUE(waitUntil([&] { return route() == QStringLiteral("/authDomain"); }, 30000)) << route().toStdString();
        AuthDomainPage* domain = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (domain = findIn<AuthDomainPage>(window.get())) != nullptr; }));
        QApplication::setActiveWindow(window.get());
        domain->companyField()->lineEdit()->setFocus();
        domain->companyField()->lineEdit()->selectAll();
        typeIntoFocus(QStringLiteral("dev:demo"));
        pressEnterAtFocus();
        ASSERT_TRUE(waitUntil([&] { return route() == QStringLiteral("/authPassword"); }, 10000)) << flashes(window.get()).toStdString();
        AuthPasswordPage* password = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (password = findIn<AuthPasswordPage>(window.get())) != nullptr; }));
        password->phoneField()->setNumber(QStringLiteral("900000001"));
        password->passwordField()->lineEdit()->setFocus();
        typeIntoFocus(QString::fromLatin1(demo::defaultCashierPassword));
        QTest::mouseClick(password->signInButton(), Qt::LeftButton);
        auto session = ServiceLocator::instance().get<SessionScopeController>();
        ASSERT_TRUE(waitUntil([&] { return session->state() == SessionState::active; }, 15000)) << flashes(window.get()).toStdString();
        ASSERT_TRUE(waitUntil([&] { return (main = findIn<MainPage>(window.get())) != nullptr; }, 15000)) << route().toStdString();
        FirstLoadGate* gate = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (gate = findIn<FirstLoadGate>(window.get())) != nullptr; }, 10000));
        FirstLoadView* done = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            const QString text = firstLoadText(window.get());
            if (said && !text.isEmpty() && (said->isEmpty() || said->last() != text)) *said << text;
            return (done = firstLoadDone(window.get())) != nullptr;
        }, 60000)) << firstLoadText(window.get()).toStdString();
        QTest::mouseClick(done->startWorkButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !gate->showsFirstLoad(); }, 10000));
    }

    // ---- the day's steps, in the order a cashier takes them ----

    // The program starts, the cashier signs in and the first load fills the database.
    void signIn() {
        const QString locale = QString::fromLatin1(GetParam());
        StartupOptions options;
        options.secureStore = secrets;
        runSync(startup::startUp(&channels, QPointer<QMainWindow>(window.get()), options));
        ASSERT_NE(app(), nullptr) << "start-up did not show the application";
        ASSERT_TRUE(waitUntil([&] { return route() == QStringLiteral("/authDomain"); })) << route().toStdString();
        if (locale != Localization::locale()) {
            Localization::setLocale(locale);
            app()->router().reload(QStringLiteral("/authDomain"));
        }

        ASSERT_NO_FATAL_FAILURE(logInAndLoad());
        phase("login and first load");
    }

    // On the login page: the company, then phone and password; the session's first load fills the
    // database while the dashboard shows its progress, and the dashboard takes its place when done.
    void logInAndLoad() {
        const std::size_t loginsBefore = server.requests(QStringLiteral("/v2/auth/standard/login")).size();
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
        password->phoneField()->setNumber(asAdministrator ? QStringLiteral("900000002") : QStringLiteral("900000001"));
        password->passwordField()->lineEdit()->setFocus();
        typeIntoFocus(QString::fromLatin1(asAdministrator ? demo::defaultAdminPassword : demo::defaultCashierPassword));
        screen("login_password");
        QTest::mouseClick(password->signInButton(), Qt::LeftButton);
        auto session = ServiceLocator::instance().get<SessionScopeController>();
        ASSERT_TRUE(waitUntil([&] { return session->state() == SessionState::active; }, 15000))
            << flashes(window.get()).toStdString() << "\nrequests: " << seen(server).toStdString() << "\nfocus: "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        ASSERT_TRUE(waitUntil([&] { return (main = findIn<MainPage>(window.get())) != nullptr; }, 15000)) << route().toStdString();
        EXPECT_EQ(server.requests(QStringLiteral("/v2/auth/standard/login")).size(), loginsBefore + 1);
        EXPECT_EQ(ServiceLocator::instance().get<LocalStorage>()->companyId(), company.companyId());

        // The first load: the session's inbound engine fills the database while the dashboard shows
        // its progress; the dashboard takes its place when the load is done.
        FirstLoadGate* gate = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (gate = findIn<FirstLoadGate>(window.get())) != nullptr; }, 10000));
        ASSERT_TRUE(waitUntil([&] { return gate->showsFirstLoad(); }, 10000));
        screen("first_load");
        FirstLoadView* done = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (done = firstLoadDone(window.get())) != nullptr; }, 60000))
            << firstLoadText(window.get()).toStdString() << "\nrequests: " << seen(server).toStdString();
        QTest::mouseClick(done->startWorkButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !gate->showsFirstLoad(); }, 10000));
        ASSERT_TRUE(waitUntil([&] { return !main->sideBar()->visibleTitles().isEmpty(); }, 10000));
        screen("main_window");
    }

    // The morning: the sale page shows the shift page in its place; the cashier picks the cashbox,
    // types the opening cash and opens the shift (the fiscal module opens its Z-report first).
    void openShift() {
        main->sideBar()->openEntry(0);
        main->sideBar()->choose(AppPagesEnum::newSale);
        ASSERT_TRUE(waitUntil([&] { return (sale = findIn<NewSalePage>(window.get())) != nullptr; }, 10000)) << route().toStdString();
        ASSERT_NO_FATAL_FAILURE(openTheShiftOnTheSalePage());
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId.has_value(); }, 10000));
        screen("sale_empty");
        phase("shift opened");
    }

    // The sale page shows its shift page: the cashier picks the day's cashbox, types the opening
    // cash and opens the shift, which the back office and the fiscal module then hold.
    void openTheShiftOnTheSalePage() {
        const int zReports = fiscalCalls(fiscal, "openZreport");
        // Joining a shift the back office still holds open (after a sign-in again) opens no
        // fiscal period: the one of the shift's opening goes on.
        const bool alreadyOpen = company.shiftOpen(company.cashboxId(0));
        QWidget* shift = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (shift = sale->shiftPage()) != nullptr && shift->isVisible(); }, 15000))
            << cashboxGateDecision(sale->controller().state()).reason.toStdString();
        auto* picker = shift->findChild<SearchOption*>(QStringLiteral("open_cashbox_select"));
        ASSERT_NE(picker, nullptr);
        if (picker->field()->text() != company.cashboxName(0)) {
            // The cashier opens the list and clicks the cashbox's row.
            QLabel* row = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                QTest::mouseClick(picker->field()->lineEdit(), Qt::LeftButton);
                picker->search()->open();
                picker->search()->refresh();
                if (picker->search()->box())
                    for (auto* r : picker->search()->box()->findChildren<QLabel*>())
                        if (r->property("suggestionIndex").isValid() && r->isVisible() && r->text() == company.cashboxName(0))
                            row = r;
                return row != nullptr;
            }, 10000));
            QTest::mouseClick(row, Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return picker->field()->text() == company.cashboxName(0); }, 10000));
        auto* opening = shift->findChild<CustomTextField*>(QStringLiteral("open_cashbox_amount"));
        ASSERT_NE(opening, nullptr);
        QApplication::setActiveWindow(window.get());
        opening->lineEdit()->setFocus();
        typeIntoFocus(QStringLiteral("100000"));
        auto* open = shift->findChild<QWidget*>(QStringLiteral("open_cashbox_button"));
        ASSERT_NE(open, nullptr);
        // The picture is of the cashbox's known state, not of its status still loading. The page
        // reads its cashboxes again as the first load brings settings in, so the state must hold a
        // moment before it counts as settled.
        const auto known = [&] {
            const auto* status = shift->findChild<QLabel*>(QStringLiteral("open_cashbox_status"));
            open = shift->findChild<QWidget*>(QStringLiteral("open_cashbox_button"));
            return status && open && status->text() != l10n("OPEN_CASHBOX_STATUS_UNKNOWN") &&
                   open->findChild<QLabel*>()->text() != QStringLiteral("…");
        };
        ASSERT_TRUE(waitUntil([&] {
            if (!known()) return false;
            settle(300);
            return known();
        }, 20000));
        screen("shift_open");
        QTest::mouseClick(open, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return cashboxGateDecision(sale->controller().state()).reason == QStringLiteral("ready"); }, 40000))
            << cashboxGateDecision(sale->controller().state()).reason.toStdString() << " " << flashes(window.get()).toStdString();
        EXPECT_TRUE(company.shiftOpen(company.cashboxId(0)));
        EXPECT_EQ(fiscalCalls(fiscal, "openZreport"), zReports + (alreadyOpen ? 0 : 1));
    }

    // The first sale: three scans (one a scale label), a fourth product found by name, a line at 10
    // percent off, the customer, 10,000 by card and the rest in cash; the receipt is printed.
    void sellFirst() {
        first = &company.firstProduct(false, false);
        second = &company.firstProduct(false, false, 10);
        weighed = &company.firstProduct(true, false);
        fourth = &company.firstProduct(false, false, 40);
        // Scan: the scanner types the code into whatever holds the focus and ends it with Enter.
        for (const Json* product : {first, second}) {
            QApplication::setActiveWindow(window.get());
            sale->searchField()->setFocus();
            typeIntoFocus(QString::fromStdString((*product)["barcode"].get<std::string>()));
            pressEnterAtFocus();
            const QString id = idOf(*product);
            ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.quantityOf(id) == 1.0; }, 10000))
                << (*product)["name"] << " " << flashes(window.get()).toStdString();
        }
        EXPECT_FALSE(saleIsLoading(sale->controller().state()));

        // A weighted product's scale label: "20", the scale code, the weight in grams, the check digit.
        const QString label = ean13(QStringLiteral("20%1%2").arg((*weighed)["scale_code"].get<int>(), 5, 10, QLatin1Char('0')).arg(1234, 5, 10, QLatin1Char('0')));
        sale->searchField()->setFocus();
        typeIntoFocus(label);
        pressEnterAtFocus();
        const QString weighedId = idOf(*weighed);
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.quantityOf(weighedId) == 1.234; }, 10000))
            << label.toStdString() << " " << sale->controller().state().order.quantityOf(weighedId) << " " << flashes(window.get()).toStdString();
        EXPECT_TRUE(waitUntil([&] { return sale->cartLines().size() == 3u; })) << "the cart shows " << sale->cartLines().size() << " lines";
        screen("sale_scanned");

        // Search by name and add the product the cashier picks.
        const QString name = QString::fromStdString((*fourth)["name"].get<std::string>());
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
        const QString fourthId = idOf(*fourth);
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.quantityOf(fourthId) == 1.0; }, 10000));
        EXPECT_TRUE(waitUntil([&] { return sale->cartLines().size() == 4u; })) << "the cart shows " << sale->cartLines().size() << " lines";
        screen("sale_cart");
        phase("scans and search");

        // The first line at 10 percent off, on its price button's sheet.
        const QString firstId = idOf(*first);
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
        firstOrderId = before.order.orderId.value_or(QString());
        firstTotal = before.order.totalPrice->toDouble();
        ASSERT_GT(firstTotal, 10000.0);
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
        ASSERT_NO_FATAL_FAILURE(endAmountEditing(payment));
        settle();
        click(paymentTile(payment, QStringLiteral("Наличные")));
        ASSERT_TRUE(waitUntil([&] { return std::abs(payment->controller().state().payAmount - firstTotal) < 0.01; }, 5000))
            << payment->controller().state().payAmount << " of " << firstTotal;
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
        for (const Json* product : {first, second, weighed, fourth})
            EXPECT_TRUE(receiptText.contains(QString::fromStdString((*product)["name"].get<std::string>()).simplified()))
                << (*product)["name"] << " is not on the receipt:\n" << receiptText.toStdString();
        // The shop's receipt template prints its information block (the order's number, then each
        // line after its option's name) and the order number's barcode.
        const SaleOrderEntity& sold = before.order;
        ASSERT_TRUE(sold.orderNumber.has_value());
        SqliteFile stored(MarvoSqliteDatabase::defaultDatabaseFile(), SqliteFile::Mode::readOnly);
        const SqlValue soldAtValue = stored.scalar(QStringLiteral("SELECT display_sold_at FROM orders WHERE id = ?"), {firstOrderId});
        ASSERT_TRUE(std::holds_alternative<QString>(soldAtValue)) << "the paid order keeps no time of sale";
        const QString soldAt = std::get<QString>(soldAtValue);
        const QString cashier = company.cashier().firstName + u' ' + company.cashier().lastName;
        const QString expected[] = {
            l10n("RECEIPT_TRANSACTION") + QStringLiteral(": ") + *sold.orderNumber,
            QStringLiteral("Магазин: ") + company.shopName(0),
            QStringLiteral("Дата продажи: ") + soldAt,
            QStringLiteral("Время работы: ") + demo::DemoCompany::shopHours(),
            QStringLiteral("Продавец: ") + cashier,  // no seller was chosen
            QStringLiteral("Кассир: ") + cashier,
            QStringLiteral("Клиент: Дилшод Рахимов"),
            QStringLiteral("Телефон магазина: ") + company.shopPhone(0),
            QStringLiteral("ИНН: ") + company.shopTaxNumber(0),
        };
        for (const QString& line : expected)
            EXPECT_TRUE(receiptText.contains(line)) << line.toStdString() << " is not on the receipt:\n" << receiptText.toStdString();
        const QStringList codes = pdfBarcodes(receipt);
        EXPECT_TRUE(codes.contains(*sold.orderNumber)) << "the codes on the receipt: " << codes.join(u'|').toStdString();
        phase("receipt printed");
    }

    // A code the catalogue lacks: the dialog names it from the registry, the cashier creates the
    // card (prefilled from the registry, a unit, the purchase price in the company's dollars and
    // the stock typed, the sale price in sum left as the rate writes it) and sells it for cash at
    // exactly the price the card showed, on the cart, the payment, the receipt and the back office.
    void sellRegistryOnlyCode() {
        const QString code = demo::DemoCompany::registryOnlyBarcode();
        QApplication::setActiveWindow(window.get());
        sale->searchField()->setFocus();
        typeIntoFocus(code);
        pressEnterAtFocus();
        UnknownBarcodeDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = findIn<UnknownBarcodeDialog>(window.get())) != nullptr; }, 10000))
            << flashes(window.get()).toStdString();
        ASSERT_TRUE(waitUntil([&] { return !dialog->lookingUp(); }, 10000));
        EXPECT_EQ(dialog->productName(), demo::DemoCompany::registryOnlyName());
        ASSERT_NE(dialog->createButton(), nullptr) << "the cashier may create cards";
        click(dialog->createButton());
        product_card::CreateProductSheet* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = findIn<product_card::CreateProductSheet>(window.get())) != nullptr; }, 10000));
        ASSERT_TRUE(waitUntil([&] { return sheet->unitBox()->count() > 0; }, 10000)) << "the form is filled from the lists";
        EXPECT_EQ(sheet->nameField()->lineEdit()->text(), demo::DemoCompany::registryOnlyName());
        EXPECT_EQ(sheet->barcodeField()->lineEdit()->text(), code);
        for (int i = 0; i < sheet->unitBox()->count(); ++i)
            if (sheet->unitBox()->itemText(i).contains(QString::fromUtf8("(шт)"))) sheet->unitBox()->setCurrentIndex(i);
        ASSERT_GT(sheet->unitBox()->currentIndex(), 0) << "the piece unit";
        QApplication::setActiveWindow(window.get());  // the closed dialog's window had it
        // Each price says its currency: the demo company buys in dollars at 12 700 sum.
        for (auto [field, currency] : {std::pair{sheet->supplyField(), "USD"}, std::pair{sheet->retailField(), "UZS"}}) {
            auto* suffix = field->findChild<QLabel*>(QStringLiteral("CustomTextFieldSuffix"));
            ASSERT_NE(suffix, nullptr) << "a price field without its currency";
            EXPECT_EQ(suffix->text(), QString::fromLatin1(currency));
        }
        for (auto [field, text] : {std::pair{sheet->supplyField(), "1,25"}, std::pair{sheet->quantityField(), "5"}}) {
            field->lineEdit()->setFocus();
            field->lineEdit()->selectAll();
            typeIntoFocus(QString::fromUtf8(text).replace(u',', ParseExtensions::fieldDecimalSeparator()));
        }
        const QString shownPrice = sheet->retailField()->lineEdit()->text();
        EXPECT_EQ(shownPrice, QStringLiteral("15 875").replace(u',', ParseExtensions::fieldDecimalSeparator())) << "1.25 dollars at 12 700";
        const double price = ParseExtensions::readFieldNumber(shownPrice, 0).value;
        screen("new_card");
        click(sheet->createButton());
        ASSERT_TRUE(waitUntil([&] { return !sale->controller().state().order.items.empty(); }, 20000))
            << flashes(window.get()).toStdString() << " created: " << company.createdProducts().size()
            << " sheet: " << (findIn<product_card::CreateProductSheet>(window.get()) != nullptr) << " " << seen(server).right(600).toStdString();
        newCardId = sale->controller().state().order.items.front().productId.value_or(QString());
        EXPECT_TRUE(newCardId.startsWith(QStringLiteral("demo-created-"))) << newCardId.toStdString();
        EXPECT_EQ(sale->controller().state().order.quantityOf(newCardId), 1.0);
        phase("new card");

        const auto& line = sale->controller().state().order.items.front();
        EXPECT_DOUBLE_EQ(line.price.value_or(Num(-1)).toDouble(), price) << "the cart's price";
        const Json& created = company.createdProducts().back();
        EXPECT_DOUBLE_EQ(created.value("retail_price", -1.0), price) << created.dump(1);
        EXPECT_DOUBLE_EQ(created.value("supply_price", -1.0), 1.25) << created.dump(1);

        const QString orderId = sale->controller().state().order.orderId.value_or(QString());
        QFile::remove(cups->outputOf(QStringLiteral("receipts")));
        click(sale->payButton());
        MakePaymentPage* payment = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (payment = findIn<MakePaymentPage>(window.get())) != nullptr; }, 10000));
        ASSERT_TRUE(waitUntil([&] { return !payment->grid()->tiles().isEmpty(); }, 10000));
        click(paymentTile(payment, QStringLiteral("Наличные")));
        ASSERT_TRUE(waitUntil([&] { return std::abs(payment->controller().state().payAmount - price) < 0.01; }, 5000))
            << payment->controller().state().payAmount;
        click(payment->buttons()->payButton());
        answerPrintQuestion();
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId != orderId; }, 20000)) << flashes(window.get()).toStdString();
        const QString receipt = pdfFlatText(cups->waitForOutput(QStringLiteral("receipts")));
        EXPECT_TRUE(receipt.contains(shownPrice)) << "the receipt's price:\n" << receipt.toStdString();
        newCardOrderId = orderId;
        phase("new card sold");
    }

    // The first sale as the back office accepted it: lines, amounts, payments, customer.
    void checkFirstSaleOnTheBackOffice() {
        ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(firstOrderId) >= 1; }, 30000)) << seen(server).toStdString();
        const Json sold = company.acceptedOrder(firstOrderId);
        EXPECT_EQ(sold.value("customer_id", Json()), Json(company.debtorCustomerId().toStdString())) << sold.dump(1);
        ASSERT_TRUE(sold.contains("order_items") && sold["order_items"].is_array()) << sold.dump(1);
        EXPECT_EQ(sold["order_items"].size(), 4u) << sold.dump(1);
        for (const auto& item : sold["order_items"]) {
            if (item.value("product_id", std::string()) == idOf(*first).toStdString()) {
                EXPECT_EQ(item.value("discount_unit", Json()), Json("PERCENTAGE")) << item.dump(1);
            }
            if (item.value("product_id", std::string()) == idOf(*weighed).toStdString()) {
                EXPECT_DOUBLE_EQ(number(item, "measurement_value"), 1.234) << item.dump(1);
            }
        }
        EXPECT_NEAR(number(sold, "total_price"), firstTotal, 0.01) << sold.dump(1);
        std::map<std::string, double> paidBy;
        for (const auto& p : sold.value("order_payments", Json::array()))
            paidBy[p.value("company_payment_type_id", std::string())] += number(p, "paid_amount") - number(p, "returned_amount");
        EXPECT_EQ(paidBy.size(), 2u) << sold.dump(1);
        double paid = 0;
        for (const auto& [type, amount] : paidBy) paid += amount;
        EXPECT_NEAR(paid, firstTotal, 0.01) << sold.dump(1);
    }

    // The frame around a route's page, with the side menu (each route has its own).
    static MainPage* shellOf(QWidget* page) {
        MainPage* shell = nullptr;
        for (QWidget* at = page; at && !shell; at = at->parentWidget()) shell = dynamic_cast<MainPage*>(at);
        return shell;
    }

    // The grocery till: the quick sale from the side menu shows the company's favourites as the
    // back office keeps them. Two favourites and a scale label are sold in two cheques, each paid
    // in cash as the cart's switch chose it, each receipt read from the receipt printer; the back
    // office accepts both sales.
    void sellOnTheQuickSale() {
        MainPage* shell = shellOf(sale);
        ASSERT_NE(shell, nullptr);
        shell->sideBar()->openEntry(0);
        shell->sideBar()->choose(AppPagesEnum::grocerySale);
        QuickSalePage* quick = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (quick = findIn<QuickSalePage>(window.get())) != nullptr; }, 20000)) << route().toStdString();
        sale = findIn<NewSalePage>(window.get());
        ASSERT_NE(sale, nullptr);
        EXPECT_EQ(route(), QStringLiteral("/grocerySale"));

        // The demo company's favourites: ten products and two categories.
        const auto& tiles = quick->products()->tiles();
        auto countOf = [&](QuickSaleTile::Kind kind) {
            int n = 0;
            for (int row = 0; row < tiles.rowCount(); ++row) n += tiles.at(row).kind == kind ? 1 : 0;
            return n;
        };
        ASSERT_TRUE(waitUntil([&] { return countOf(QuickSaleTile::Kind::product) == 10 && countOf(QuickSaleTile::Kind::category) == 2; },
                              20000))
            << countOf(QuickSaleTile::Kind::product) << " product tiles, " << countOf(QuickSaleTile::Kind::category) << " category tiles";
        // Each category tile counts the goods filed under it, though this cashier's till keeps no
        // categories of its own (it holds no catalogue right).
        for (int row = 0; row < tiles.rowCount(); ++row) {
            if (tiles.at(row).kind == QuickSaleTile::Kind::category && tiles.at(row).category) {
                EXPECT_GT(tiles.at(row).category->productCount, 0) << tiles.at(row).title.toStdString();
            }
        }
        screen("quick_sale_grid");
        // Two of them sold by the piece, without marking codes.
        std::vector<std::pair<int, const Json*>> plain;
        for (int row = 0; row < tiles.rowCount() && plain.size() < 2; ++row) {
            const QuickSaleTile& tile = tiles.at(row);
            if (tile.kind != QuickSaleTile::Kind::product || !tile.product) continue;
            for (const Json& p : company.products())
                if (idOf(p) == tile.product->id.value_or(QString()) && !p["is_scalable"].get<bool>() && !p["is_marked"].get<bool>())
                    plain.emplace_back(row, &p);
        }
        ASSERT_EQ(plain.size(), 2u) << "the demo's favourites hold two plain products: " << [&] {
            QStringList out;
            for (int row = 0; row < tiles.rowCount(); ++row)
                out << tiles.at(row).title + QLatin1Char('=') + (tiles.at(row).product ? tiles.at(row).product->id.value_or(QString()) : QStringLiteral("-"));
            return out.join(u',').toStdString();
        }();
        const GroceryBloc& bloc = quick->controller();
        auto quantityOf = [&](const QString& productId) {
            const auto* cheque = bloc.state().activeCheque();
            if (cheque)
                for (const auto& line : cheque->items)
                    if (line.productId.value_or(line.id.value_or(QString())) == productId) return valueOf(line.measurementValue);
            return 0.0;
        };
        auto tap = [&](int row) {
            QListView* grid = quick->products()->grid();
            const QRect at = grid->visualRect(grid->model()->index(row, 0));
            ASSERT_FALSE(at.isEmpty()) << "tile " << row << " is not on the screen";
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at.center());
        };
        // Pays the active cheque in cash: the cart's cash switch, then Pay; the payment screen
        // takes the cheque's amount in cash at once. Answers the cheque's id and its receipt.
        auto payInCash = [&](QString& paidId, QString& receiptText) {
            const auto* cheque = bloc.state().activeCheque();
            ASSERT_NE(cheque, nullptr);
            paidId = cheque->chequeId;
            click(cashOnTheSwitch(quick));
            QFile::remove(cups->outputOf(QStringLiteral("receipts")));
            click(quick->cart()->payButton());
            answerPrintQuestion();
            ASSERT_TRUE(waitUntil([&] { return !bloc.state().chequeIndexOf(paidId); }, 30000))
                << "the paid cheque is still open; " << flashes(window.get()).toStdString();
            const QByteArray receipt = cups->waitForOutput(QStringLiteral("receipts"));
            ASSERT_FALSE(receipt.isEmpty()) << "no receipt was printed; " << flashes(window.get()).toStdString();
            receiptText = pdfFlatText(receipt);
        };

        auto payMixed = [&](QString& paidId, QString& receiptText) {
            const auto* cheque = bloc.state().activeCheque();
            ASSERT_NE(cheque, nullptr);
            paidId = cheque->chequeId;
            const double total = std::abs(chequeAmountToPay(*cheque));
            QFile::remove(cups->outputOf(QStringLiteral("receipts")));
            ASSERT_NE(quick->cart()->mixedPaymentButton(), nullptr) << "the switch offers no mixed payment";
            click(quick->cart()->mixedPaymentButton());
            MakePaymentPage* payment = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (payment = findIn<MakePaymentPage>(window.get())) != nullptr && !payment->grid()->tiles().isEmpty(); },
                                  10000));
            EXPECT_TRUE(payment->controller().state().selectedPaymentTypes.empty()) << "a type was chosen before the cashier";
            click(paymentTile(payment, QStringLiteral("Наличные")));
            SelectedPaymentTypeTile* cashTile = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (cashTile = chosenTile(payment, QStringLiteral("Наличные"))) != nullptr; }, 5000));
            const double half = std::floor(total / 2);
            QApplication::setActiveWindow(window.get());
            cashTile->field()->setFocus();
            cashTile->field()->selectAll();
            typeIntoFocus(QString::number(half, 'f', 0));
            ASSERT_TRUE(waitUntil([&] { return payment->controller().state().payAmount == half; }, 5000)) << payment->controller().state().payAmount;
            ASSERT_NO_FATAL_FAILURE(endAmountEditing(payment));
            settle();
            click(paymentTile(payment, QStringLiteral("Карта")));
            ASSERT_TRUE(waitUntil([&] { return std::abs(payment->controller().state().payAmount - total) < 0.01; }, 5000))
                << payment->controller().state().payAmount << " of " << total;
            screen("quick_sale_mixed_payment");
            click(payment->buttons()->payButton());
            answerPrintQuestion();
            ASSERT_TRUE(waitUntil([&] { return !bloc.state().chequeIndexOf(paidId); }, 30000))
                << "the paid cheque is still open; " << flashes(window.get()).toStdString();
            const QByteArray receipt = cups->waitForOutput(QStringLiteral("receipts"));
            ASSERT_FALSE(receipt.isEmpty()) << "no receipt was printed; " << flashes(window.get()).toStdString();
            receiptText = pdfFlatText(receipt);
        };

        // The first cheque: a favourite tapped and a scale label scanned.
        const QString firstId = idOf(*plain[0].second);
        ASSERT_NO_FATAL_FAILURE(tap(plain[0].first));
        ASSERT_TRUE(waitUntil([&] { return quantityOf(firstId) == 1.0; }, 10000)) << flashes(window.get()).toStdString();
        const Json& weighedProduct = company.firstProduct(true, false);
        const QString label = ean13(QStringLiteral("20%1%2").arg(weighedProduct["scale_code"].get<int>(), 5, 10, QLatin1Char('0')).arg(1234, 5, 10, QLatin1Char('0')));
        QApplication::setActiveWindow(window.get());
        quick->searchEdit()->setFocus();
        typeIntoFocus(label);
        pressEnterAtFocus();
        const QString weighedId = idOf(weighedProduct);
        ASSERT_TRUE(waitUntil([&] { return std::abs(quantityOf(weighedId) - 1.234) < 1e-9; }, 10000))
            << label.toStdString() << " " << quantityOf(weighedId) << " " << flashes(window.get()).toStdString();
        EXPECT_TRUE(waitUntil([&] { return quick->cart()->lines().rowCount() == 2; }));
        ASSERT_NO_FATAL_FAILURE(setTheFirstLineFromTheKeyboard(quick, plain[0].first, firstId));
        screen("quick_sale_first_cheque");

        // The second cheque, opened beside it: the other favourite.
        click(quick->findChild<CustomButton*>(QStringLiteral("grocery_new_cheque")));
        ASSERT_TRUE(waitUntil([&] { return bloc.state().cheques.size() == 2u && bloc.state().activeChequeIndex == 1; }, 10000));
        const QString secondId = idOf(*plain[1].second);
        ASSERT_NO_FATAL_FAILURE(tap(plain[1].first));
        ASSERT_TRUE(waitUntil([&] { return quantityOf(secondId) == 1.0; }, 10000)) << flashes(window.get()).toStdString();
        screen("quick_sale_second_cheque");

        // The second cheque is paid first, then the first.
        QString secondOrder, secondReceipt;
        ASSERT_NO_FATAL_FAILURE(payInCash(secondOrder, secondReceipt));
        EXPECT_TRUE(secondReceipt.contains(QString::fromStdString((*plain[1].second)["name"].get<std::string>()).simplified()))
            << secondReceipt.toStdString();
        EXPECT_FALSE(secondReceipt.contains(QString::fromStdString((*plain[0].second)["name"].get<std::string>()).simplified()))
            << "the other cheque's favourite on this receipt:\n" << secondReceipt.toStdString();
        ASSERT_TRUE(waitUntil([&] { return bloc.state().activeCheque() && quantityOf(firstId) == 3.0; }, 10000))
            << "the first cheque is on the screen again";
        // The first is split on the payment screen the switch's mixed option opens with nothing
        // chosen: half in cash, the card takes the rest.
        QString firstOrder, firstReceipt;
        ASSERT_NO_FATAL_FAILURE(payMixed(firstOrder, firstReceipt));
        for (const Json* product : {plain[0].second, &weighedProduct})
            EXPECT_TRUE(firstReceipt.contains(QString::fromStdString((*product)["name"].get<std::string>()).simplified()))
                << (*product)["name"] << " is not on the receipt:\n" << firstReceipt.toStdString();
        EXPECT_EQ(fiscalCalls(fiscal, "sale"), 2);
        screen("quick_sale_paid");
        phase("quick sale");

        // Both sales on the back office, paid in cash.
        for (const QString& id : {firstOrder, secondOrder})
            ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(id) >= 1; }, 30000)) << id.toStdString() << " " << seen(server).toStdString();
        const Json one = company.acceptedOrder(firstOrder);
        ASSERT_EQ(one["order_items"].size(), 2u) << one.dump(1);
        const Json two = company.acceptedOrder(secondOrder);
        ASSERT_EQ(two["order_items"].size(), 1u) << two.dump(1);
        EXPECT_EQ(two["order_items"][0].value("product_id", std::string()), secondId.toStdString());
        // The split reaches the back office as two payments, half in cash and the rest by card.
        const Json split = one.value("order_payments", Json::array());
        ASSERT_EQ(split.size(), 2u) << one.dump(1);
        double splitSum = 0;
        for (const Json& p : split) splitSum += number(p, "paid_amount");
        EXPECT_NEAR(splitSum, number(one, "total_price"), 0.01) << one.dump(1);
        phase("quick sales delivered");
        quickFirstOrderId = firstOrder;
        quickPlain = {plain[0].second, plain[1].second};
        ASSERT_NO_FATAL_FAILURE(returnOnTheQuickSale(quick, secondOrder, secondId));
        ASSERT_NO_FATAL_FAILURE(postponeAndRestoreOnTheQuickSale(quick, plain[0].first, firstId));
    }

    // The keyboard alone on the open cheque: the favourite's hot key adds one more, the arrows walk to
    // its line, Enter on the empty search opens the line sheet, whose keys stay its own (Backspace
    // deletes no line), and the keypad's 3 goes in with APPLY.
    void setTheFirstLineFromTheKeyboard(QuickSalePage* quick, int tileRow, const QString& productId) {
        const GroceryBloc& bloc = quick->controller();
        auto lineOf = [&]() -> int {
            const auto* cheque = bloc.state().activeCheque();
            if (!cheque) return -1;
            for (std::size_t i = 0; i < cheque->items.size(); ++i)
                if (cheque->items[i].productId.value_or(cheque->items[i].id.value_or(QString())) == productId) return int(i);
            return -1;
        };
        auto quantity = [&] {
            const int at = lineOf();
            return at < 0 ? 0.0 : valueOf(bloc.state().activeCheque()->items[std::size_t(at)].measurementValue);
        };
        ASSERT_LT(tileRow, 12) << "the favourite has a hot key";
        QApplication::setActiveWindow(window.get());
        quick->searchEdit()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(Qt::Key_F1 + tileRow));
        ASSERT_TRUE(waitUntil([&] { return quantity() == 2.0; }, 10000)) << "F" << tileRow + 1 << " sold no second one";
        for (int i = 0; i < 3 && bloc.state().selectedItemIndex != lineOf(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            waitUntil([&] { return bloc.state().selectedItemIndex == lineOf(); }, 2000);
        }
        ASSERT_EQ(bloc.state().selectedItemIndex, lineOf()) << "the arrows reach the line";
        const std::size_t lines = bloc.state().activeCheque()->items.size();
        pressEnterAtFocus();
        CartLineSheet* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (auto* d : dialogsOver(*window))
                if (auto* found = d->findChild<CartLineSheet*>()) sheet = found;
            return sheet != nullptr;
        }, 10000)) << "Enter opened no line sheet";
        sheet->countField()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QApplication::processEvents();
        EXPECT_EQ(bloc.state().activeCheque()->items.size(), lines) << "Backspace in the sheet deleted a line";
        for (auto* d : dialogsOver(*window)) EXPECT_TRUE(d->findChildren<QuickSaleConfirmSheet*>().isEmpty()) << "a delete question behind the sheet";
        for (int i = 0; i < 8 && !sheet->countField()->number().isEmpty(); ++i) click(sheet->keypad()->key(QStringLiteral("delete")));
        click(sheet->keypad()->key(QStringLiteral("3")));
        click(sheet->applyButton());
        ASSERT_TRUE(waitUntil([&] { return quantity() == 3.0; }, 10000)) << "the keypad's 3 did not reach the line";
        EXPECT_EQ(bloc.state().activeCheque()->items.size(), lines);
    }

    // A customer who forgot their purse: the cheque is parked from the menu for a week, found again
    // among the menu's drafts and postponed sales, continued as a cheque and paid in cash.
    void postponeAndRestoreOnTheQuickSale(QuickSalePage* quick, int tileRow, const QString& productId) {
        const GroceryBloc& bloc = quick->controller();
        QApplication::setActiveWindow(window.get());
        for (auto* bar : window->findChildren<AppFlashBar*>()) bar->dismiss();
        ASSERT_TRUE(waitUntil([&] { return bloc.state().activeCheque() && bloc.state().activeCheque()->items.empty(); }, 10000));
        QListView* grid = quick->products()->grid();
        const QRect at = grid->visualRect(grid->model()->index(tileRow, 0));
        ASSERT_FALSE(at.isEmpty());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at.center());
        ASSERT_TRUE(waitUntil([&] { return bloc.state().activeCheque() && bloc.state().activeCheque()->items.size() == 1u; }, 10000));
        const QString parkedId = bloc.state().activeCheque()->chequeId;
        quickParkedOrderId = parkedId;

        click(quick->findChild<CustomButton*>(QStringLiteral("grocery_section_menu")));
        click(quick->findChild<MenuTile*>(QStringLiteral("grocery_action_postpone")));
        PostponeSheet* postpone = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (postpone = findIn<PostponeSheet>(window.get())) != nullptr; }, 10000));
        click(postpone->findChild<CustomButton*>(QStringLiteral("NEW_SALE_POSTPONE_FOR_WEEK")));
        click(postpone->applyButton());
        answerPrintQuestion();
        ASSERT_TRUE(waitUntil([&] { return !bloc.state().chequeIndexOf(parkedId); }, 20000))
            << "the parked cheque is still open; " << flashes(window.get()).toStdString();
        EXPECT_EQ(quick->leftPage(), QuickSaleLeftPage::products);

        for (auto* bar : window->findChildren<AppFlashBar*>()) bar->dismiss();
        click(quick->findChild<CustomButton*>(QStringLiteral("grocery_section_menu")));
        click(quick->findChild<MenuTile*>(QStringLiteral("grocery_action_drafts")));
        draft_postpone::DraftPostponePage* drafts = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            drafts = findIn<draft_postpone::DraftPostponePage>(window.get());
            return drafts && drafts->controller().state().getPostponesStatus == Progress::success;
        }, 10000));
        drafts->selectTab(1);  // the postponed sales
        settle(200);
        drafts->openOrder(parkedId);
        draft_postpone::SingleDraftPostponePage* detail = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            detail = findIn<draft_postpone::SingleDraftPostponePage>(window.get());
            return detail && drafts->controller().state().getOrderStatus == Progress::success;
        }, 10000)) << "the parked cheque is not among the postponed sales";
        CustomButton* complete = nullptr;
        // The sheet draws its buttons again as the order comes in: the one on the screen is pressed.
        ASSERT_TRUE(waitUntil([&] {
            detail = findIn<draft_postpone::SingleDraftPostponePage>(window.get());
            complete = detail ? detail->findChild<CustomButton*>(QStringLiteral("draft_complete")) : nullptr;
            return complete && complete->isVisible() && complete->isEnabled();
        }, 10000)) << "the postponed sale cannot be continued";
        click(complete);
        // The parked cheque is a cheque of the quick sale again, with its line.
        ASSERT_TRUE(waitUntil([&] {
            const auto* cheque = bloc.state().activeCheque();
            return cheque && cheque->chequeId == parkedId;
        }, 10000)) << flashes(window.get()).toStdString();
        const auto& restored = *bloc.state().activeCheque();
        EXPECT_EQ(restored.saleType, ChequeSaleType::postponeSale);
        ASSERT_EQ(restored.items.size(), 1u);
        EXPECT_EQ(restored.items[0].productId.value_or(restored.items[0].id.value_or(QString())), productId);
        EXPECT_EQ(quick->leftPage(), QuickSaleLeftPage::products);

        click(cashOnTheSwitch(quick));
        click(quick->cart()->payButton());
        answerPrintQuestion();
        ASSERT_TRUE(waitUntil([&] { return !bloc.state().chequeIndexOf(parkedId); }, 30000))
            << "the restored cheque is still open; " << flashes(window.get()).toStdString();
        ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(parkedId) >= 1; }, 30000)) << seen(server).toStdString();
        const Json paid = company.acceptedOrder(parkedId);
        ASSERT_EQ(paid["order_items"].size(), 1u) << paid.dump(1);
        EXPECT_EQ(paid["order_items"][0].value("product_id", std::string()), productId.toStdString());
        EXPECT_FALSE(paid.value("order_payments", Json::array()).empty()) << paid.dump(1);
        phase("quick sale postponed, restored and paid");
    }

    // The quick sale's menu opens the sale page's return list, the cashier opens the sold order
    // `soldOrder` and ticks its line of `productId`: a return cheque of that line opens on the quick
    // sale.
    void openReturnChequeOnTheQuickSale(QuickSalePage* quick, const QString& soldOrder, const QString& productId) {
        const GroceryBloc& bloc = quick->controller();
        QStringList before;
        for (const auto& cheque : bloc.state().cheques) before << cheque.chequeId;
        return_exchange::ReturnExchangePage* list = nullptr;
        OrderItemWidget* row = nullptr;
        ASSERT_NO_FATAL_FAILURE(quickSaleReturnRow(quick, soldOrder, list, row));
        return_exchange::ReturnOrderPage* order = nullptr;
        ASSERT_NO_FATAL_FAILURE(openReturnOrder(row, order));
        const auto& sold = order->controller().state().order;
        ASSERT_TRUE(sold.orderDetail && sold.orderDetail->orderItems && !sold.orderDetail->orderItems->empty());
        QString lineId;
        for (const auto& item : *sold.orderDetail->orderItems)
            if (item.productId.value_or(item.product.id.value_or(QString())) == productId) lineId = item.id.value_or(QString());
        ASSERT_FALSE(lineId.isEmpty()) << "the sold order has no line of " << productId.toStdString();
        auto* line = order->findChild<QWidget*>(QStringLiteral("return_line_") + lineId);
        ASSERT_NE(line, nullptr);
        auto* box = line->findChild<QCheckBox*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        ASSERT_TRUE(waitUntil([&] { return order->controller().state().itemSelection.size() == 1u; }, 5000));
        click(order->confirmButton());
        ASSERT_TRUE(waitUntil([&] {
            const auto* cheque = bloc.state().activeCheque();
            return cheque && !before.contains(cheque->chequeId) && cheque->saleType == ChequeSaleType::returnSale &&
                   cheque->returnItems.size() == 1u;
        }, 10000)) << flashes(window.get()).toStdString();
        EXPECT_EQ(bloc.state().activeCheque()->returnItems.front().productId.value_or(QString()), productId);
        EXPECT_EQ(quick->leftPage(), QuickSaleLeftPage::products);
    }

    // With the sheets of an earlier return gone, the quick sale's menu opens the sale page's return
    // list; `row` is its row of `soldOrder`.
    void quickSaleReturnRow(QuickSalePage* quick, const QString& soldOrder, return_exchange::ReturnExchangePage*& list,
                            OrderItemWidget*& row) {
        QApplication::setActiveWindow(window.get());
        for (auto* bar : window->findChildren<AppFlashBar*>()) bar->dismiss();
        // An earlier return's sheets are gone first.
        ASSERT_TRUE(waitUntil([&] {
            return !findIn<return_exchange::ReturnExchangePage>(window.get()) &&
                   !findIn<return_exchange::ReturnOrderPage>(window.get());
        }, 10000));
        click(quick->findChild<CustomButton*>(QStringLiteral("grocery_section_menu")));
        click(quick->findChild<MenuTile*>(QStringLiteral("grocery_action_returns")));
        ASSERT_TRUE(waitUntil([&] {
            list = findIn<return_exchange::ReturnExchangePage>(window.get());
            return list && list->controller().state().getOrdersStatus == Progress::success;
        }, 10000));
        ASSERT_TRUE(waitUntil([&] { return (row = list->findChild<OrderItemWidget*>(QStringLiteral("return_row_") + soldOrder)) != nullptr; },
                              5000))
            << "the return list does not hold the quick sale's order";
    }

    // The quick sale's menu opens the sale page's return list and the sold order `soldOrder`:
    // `left` is what its line of `productId` offers to return. Both sheets are closed again,
    // nothing picked.
    void returnableOnTheList(QuickSalePage* quick, const QString& soldOrder, const QString& productId, double& left) {
        return_exchange::ReturnExchangePage* list = nullptr;
        OrderItemWidget* row = nullptr;
        ASSERT_NO_FATAL_FAILURE(quickSaleReturnRow(quick, soldOrder, list, row));
        return_exchange::ReturnOrderPage* order = nullptr;
        ASSERT_NO_FATAL_FAILURE(openReturnOrder(row, order));
        const auto& sold = order->controller().state().order;
        ASSERT_TRUE(sold.orderDetail && sold.orderDetail->orderItems);
        bool found = false;
        left = 0;
        for (const auto& item : *sold.orderDetail->orderItems) {
            if (item.productId.value_or(item.product.id.value_or(QString())) != productId) continue;
            found = true;
            left += return_exchange::returnableQuantity(item);
        }
        ASSERT_TRUE(found) << "the sold order has no line of " << productId.toStdString();
        QPointer<QWidget> shownOrder(order), shownList(list);
        for (QWidget* page : {static_cast<QWidget*>(order), static_cast<QWidget*>(list)})
            if (ModalSheet* sheet = ModalSheet::of(page)) sheet->close();
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shownOrder.isNull() && shownList.isNull();
        }, 5000)) << "the return sheets are still there";
    }

    // The customer brings back the second cheque's product: the quick sale's menu opens the sale
    // page's return list, the cashier ticks the line, and the return cheque is paid back in cash.
    void returnOnTheQuickSale(QuickSalePage*& quick, const QString& soldOrder, const QString& productId) {
        const GroceryBloc& bloc = quick->controller();
        ASSERT_NO_FATAL_FAILURE(openReturnChequeOnTheQuickSale(quick, soldOrder, productId));
        EXPECT_EQ(sale->controller().state().returnOrder.id.value_or(QString()), soldOrder);
        const QString returnCheque = bloc.state().activeCheque()->chequeId;
        screen("quick_sale_return");

        // The till is restarted before the money goes back: the return cheque comes back from the
        // saved state, and the sale page no longer holds the return.
        ASSERT_NO_FATAL_FAILURE(restartIntoTheQuickSale(quick));
        const GroceryBloc& restored = quick->controller();
        ASSERT_TRUE(waitUntil([&] { return restored.state().chequeIndexOf(returnCheque).has_value(); }, 20000))
            << "the return cheque did not outlive the restart";
        EXPECT_FALSE(sale->controller().state().returnOrder.id.has_value());
        quick->controller().add(GrocerySwitchChequeEvent{static_cast<int>(*restored.state().chequeIndexOf(returnCheque))});
        ASSERT_TRUE(waitUntil([&] { return restored.state().activeCheque() && restored.state().activeCheque()->chequeId == returnCheque; },
                              10000));

        // The money goes back in cash, counted out on the payment screen.
        click(quick->cart()->payButton());
        MakePaymentPage* refund = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (refund = findIn<MakePaymentPage>(window.get())) != nullptr && !refund->grid()->tiles().isEmpty(); },
                              10000));
        click(paymentTile(refund, QStringLiteral("Наличные")));
        ASSERT_TRUE(waitUntil([&] { return !refund->buttons()->payButton()->params().isDisabled; }, 5000))
            << refund->controller().state().payAmount;
        screen("quick_sale_return_payment");
        click(refund->buttons()->payButton());
        answerPrintQuestion();
        ASSERT_TRUE(waitUntil([&] { return !restored.state().chequeIndexOf(returnCheque); }, 20000)) << flashes(window.get()).toStdString();
        // The refund goes against the sold cheque's own fiscal receipt.
        const auto soldRow = runSync(ServiceLocator::instance().get<MarvoSqliteDatabase>()->dao<OrderDao>().get(soldOrder));
        ASSERT_TRUE(soldRow && soldRow->eposInfo) << "the sold cheque keeps no fiscal receipt";
        Json fiscalRefund;
        for (const auto& body : fiscal.received)
            if (body.is_object() && body.value("method", std::string()) == "refund" &&
                body.value("externalID", std::string()) == returnCheque.toStdString())
                fiscalRefund = body;
        ASSERT_TRUE(fiscalRefund.is_object()) << "the refund was not fiscalised";
        ASSERT_TRUE(fiscalRefund.contains("refundInfo")) << fiscalRefund.dump(1);
        EXPECT_EQ(fiscalRefund["refundInfo"]["fiscalSign"], Json(soldRow->eposInfo->fiscalSign.value_or(QString()).toStdString()))
            << fiscalRefund.dump(1);
        EXPECT_EQ(fiscalRefund["refundInfo"]["receiptSeq"], Json(soldRow->eposInfo->receiptSeq.value_or(QString()).toStdString()))
            << fiscalRefund.dump(1);
        ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(returnCheque) >= 1; }, 30000)) << seen(server).toStdString();
        const Json back = company.acceptedOrder(returnCheque);
        EXPECT_EQ(back.value("order_type", Json()), Json("RETURN")) << back.dump(1);
        EXPECT_EQ(back.value("parent_id", Json()), Json(soldOrder.toStdString())) << back.dump(1);
        phase("quick sale line returned");
    }

    // The program is closed and started again over the same files and secret store: the session
    // resumes with its tokens, and the cashier goes back to the grocery sale.
    void restartIntoTheQuickSale(QuickSalePage*& quick) {
        settle(300);  // the saved state's last write
        std::weak_ptr<OutboundSyncEngine> engine;
        if (ServiceLocator::instance().isCreated<OutboundSyncEngine>()) engine = ServiceLocator::instance().get<OutboundSyncEngine>();
        quick = nullptr;
        sale = nullptr;
        main = nullptr;
        window.reset();
        ServiceLocator::instance().reset();
        // The program's exit lets the session's disposals end before the process does.
        EXPECT_TRUE(finishDisposals(10000)) << "the session's disposal did not end";
        ASSERT_TRUE(waitUntil([&] { return engine.expired(); }, 10000)) << "the outbound engine outlived the program";
        Log::shutdown();
        window = std::make_unique<QMainWindow>();
        window->resize(smallWindow);
        window->show();
        QApplication::setActiveWindow(window.get());
        StartupOptions options;
        options.secureStore = secrets;
        runSync(startup::startUp(&channels, QPointer<QMainWindow>(window.get()), options));
        ASSERT_NE(app(), nullptr) << "start-up did not show the application";
        auto session = ServiceLocator::instance().get<SessionScopeController>();
        ASSERT_TRUE(waitUntil([&] { return session->state() == SessionState::active; }, 15000)) << route().toStdString();
        ASSERT_TRUE(waitUntil([&] { return (main = findIn<MainPage>(window.get())) != nullptr; }, 15000)) << route().toStdString();
        if (auto* gate = findIn<FirstLoadGate>(window.get()); gate && gate->showsFirstLoad()) {
            FirstLoadView* done = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (done = firstLoadDone(window.get())) != nullptr; }, 60000));
            QTest::mouseClick(done->startWorkButton(), Qt::LeftButton);
        }
        main->sideBar()->openEntry(0);
        main->sideBar()->choose(AppPagesEnum::grocerySale);
        ASSERT_TRUE(waitUntil([&] { return (sale = findIn<NewSalePage>(window.get())) != nullptr; }, 20000)) << route().toStdString();
        ASSERT_TRUE(waitUntil([&] { return (quick = findIn<QuickSalePage>(window.get())) != nullptr; }, 20000))
            << cashboxGateDecision(sale->controller().state()).reason.toStdString();
        ASSERT_TRUE(waitUntil([&] { return quick->products()->tiles().rowCount() >= 12; }, 20000)) << "the favourites are not back";
        phase("program restarted");
    }

    // The evening at the grocery till: the quick sale's menu closes the cash shift; the last
    // workstation leaving closes it on the back office.
    void closeShiftFromTheQuickSale() {
        QuickSalePage* quick = findIn<QuickSalePage>(window.get());
        ASSERT_NE(quick, nullptr);
        QApplication::setActiveWindow(window.get());
        // The cashier closes the payments' notices first.
        for (auto* bar : window->findChildren<AppFlashBar*>()) bar->dismiss();
        ASSERT_TRUE(waitUntil([&] {
            for (auto* bar : window->findChildren<AppFlashBar*>())
                if (bar->isVisible()) return false;
            return true;
        }, 5000));
        click(quick->findChild<CustomButton*>(QStringLiteral("grocery_section_menu")));
        ASSERT_TRUE(waitUntil([&] { return quick->leftPage() == QuickSaleLeftPage::actions; }, 5000));
        // The till's checkout-scale switch, read from the device settings.
        auto* scale = quick->findChild<QWidget*>(QStringLiteral("grocery_scale_setting"));
        ASSERT_NE(scale, nullptr) << "the menu offers no scale switch";
        EXPECT_TRUE(scale->isVisible());
        screen("quick_sale_menu");
        click(quick->findChild<MenuTile*>(QStringLiteral("grocery_action_close_shift")));
        ExitCashboxDialog* exit = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (exit = findIn<ExitCashboxDialog>(window.get())) != nullptr; }, 5000));
        click(exit->confirmButton());
        ASSERT_TRUE(waitUntil([&] { return !company.shiftOpen(company.cashboxId(0)); }, 30000)) << flashes(window.get()).toStdString();
        ASSERT_TRUE(waitUntil([&] { return sale->shiftPage() != nullptr && sale->shiftPage()->isVisible(); }, 15000))
            << cashboxGateDecision(sale->controller().state()).reason.toStdString();
        screen("quick_sale_shift_closed");
        phase("shift closed");
    }

    // A code typed by the scanner into the quick sale's search field, ended with Enter.
    void scanOnTheQuickSale(QuickSalePage* quick, const Json& product) {
        QApplication::setActiveWindow(window.get());
        quick->searchEdit()->setFocus();
        typeIntoFocus(QString::fromStdString(product["barcode"].get<std::string>()));
        pressEnterAtFocus();
    }
    [[nodiscard]] static double linesOf(const GroceryChequeEntity* cheque, const QString& productId) {
        double q = 0;
        if (cheque)
            for (const auto& line : cheque->items)
                if (line.productId.value_or(line.id.value_or(QString())) == productId) q += valueOf(line.measurementValue);
        return q;
    }

    // The evening's open work at the grocery till, left when the shift closes: a sale scanned and
    // two returns, of the first cheque's favourite and of the postponed sale's. The customer of the
    // second asks for the other favourite in exchange, which this till refuses: its cashbox has a
    // fiscal module and the goods carry class codes, so the return stays a return.
    QString eveningSale, eveningReturn, eveningSecondReturn;
    void leaveASaleAndTwoReturnsOpen() {
        QuickSalePage* quick = findIn<QuickSalePage>(window.get());
        ASSERT_NE(quick, nullptr);
        ASSERT_EQ(quickPlain.size(), 2u);
        const GroceryBloc& bloc = quick->controller();
        const QString firstId = idOf(*quickPlain[0]);
        const QString secondId = idOf(*quickPlain[1]);
        for (auto* bar : window->findChildren<AppFlashBar*>()) bar->dismiss();
        ASSERT_TRUE(waitUntil([&] { return bloc.state().activeCheque() && bloc.state().activeCheque()->items.empty(); }, 10000));
        scanOnTheQuickSale(quick, *quickPlain[1]);
        ASSERT_TRUE(waitUntil([&] { return linesOf(bloc.state().activeCheque(), secondId) == 1.0; }, 10000)) << flashes(window.get()).toStdString();
        eveningSale = bloc.state().activeCheque()->chequeId;
        ASSERT_NO_FATAL_FAILURE(openReturnChequeOnTheQuickSale(quick, quickFirstOrderId, firstId));
        eveningReturn = bloc.state().activeCheque()->chequeId;
        // The return cheque, open and unpaid, holds what it takes back: the return list offers
        // nothing more of that line to any till, the sale page's included.
        double left = -1;
        ASSERT_NO_FATAL_FAILURE(returnableOnTheList(quick, quickFirstOrderId, firstId, left));
        EXPECT_EQ(left, 0.0) << "the open return cheque's units are offered again";
        ASSERT_EQ(bloc.state().activeCheque()->chequeId, eveningReturn);
        ASSERT_NO_FATAL_FAILURE(openReturnChequeOnTheQuickSale(quick, quickParkedOrderId, firstId));
        eveningSecondReturn = bloc.state().activeCheque()->chequeId;
        EXPECT_FALSE(bloc.state().activeCheque()->canExchange);
        for (auto* bar : window->findChildren<AppFlashBar*>()) bar->dismiss();
        scanOnTheQuickSale(quick, *quickPlain[1]);
        EXPECT_TRUE(waitUntil([&] { return flashes(window.get()).contains(l10n("GROCERY_CANNOT_EXCHANGE_PRODUCT")); }, 10000))
            << flashes(window.get()).toStdString();
        EXPECT_TRUE(bloc.state().activeCheque()->items.empty()) << "goods in exchange on a fiscal till";
        ASSERT_EQ(bloc.state().cheques.size(), 3u);
        phase("a sale and two returns open");
    }

    // After the evening's close: the sale waits among the drafts, the two returns stay open as
    // cheques, and the cashier was told of both. The next shift opens on the grocery sale's
    // own shift page; the quick sale comes back with its favourites, payment types and the two
    // cheques, and sells: a favourite scanned into a new cheque is paid and reaches the back office.
    // One more is left open in a new cheque.
    void sellInTheNextShift() {
        // The sale page keeps the quick sale's view behind its shift page.
        auto* quick = dynamic_cast<QuickSalePage*>(sale->quickSaleView());
        ASSERT_NE(quick, nullptr);
        EXPECT_FALSE(quick->isVisible());
        const GroceryBloc& bloc = quick->controller();
        const QString told = flashes(window.get());
        const auto count = [](const char* key, int n) {
            return Localization::text(QString::fromLatin1(key), {{QStringLiteral("count"), QString::number(n)}});
        };
        EXPECT_TRUE(told.contains(count("GROCERY_CHEQUES_KEPT_AS_DRAFTS", 1))) << told.toStdString();
        EXPECT_TRUE(told.contains(count("GROCERY_CHEQUES_KEPT_OPEN", 2))) << told.toStdString();
        const auto openIds = [&] {
            QStringList ids;
            for (const auto& cheque : bloc.state().cheques) ids << cheque.chequeId;
            return ids;
        };
        EXPECT_EQ(openIds(), (QStringList{eveningReturn, eveningSecondReturn}));
        auto storage = ServiceLocator::instance().get<LocalStorage>();
        QStringList drafts;
        for (const auto& row : runSync(ServiceLocator::instance().get<MarvoSqliteDatabase>()->dao<OrderDao>().draftPostponeRows(
                 storage->companyId(), QString(), true, {}, QString(), std::nullopt)))
            drafts << row.id;
        EXPECT_EQ(drafts, QStringList{eveningSale}) << "the drafts list after the close";

        ASSERT_NO_FATAL_FAILURE(openTheShiftOnTheSalePage());
        ASSERT_TRUE(waitUntil([&] { return findIn<QuickSalePage>(window.get()) == quick; }, 20000))
            << cashboxGateDecision(sale->controller().state()).reason.toStdString();
        const GroceryBloc& next = quick->controller();
        ASSERT_TRUE(waitUntil([&] { return quick->products()->tiles().rowCount() >= 12; }, 20000)) << "the favourites are not back";
        ASSERT_TRUE(waitUntil([&] { return !next.state().paymentTypes.empty() && !next.state().optionalPaymentTypes.empty(); }, 20000))
            << "the next shift has no payment types";
        EXPECT_FALSE(next.state().permissions.empty()) << "the next shift has no rights";
        EXPECT_EQ(openIds(), (QStringList{eveningReturn, eveningSecondReturn}));

        QApplication::setActiveWindow(window.get());
        click(quick->findChild<CustomButton*>(QStringLiteral("grocery_new_cheque")));
        ASSERT_TRUE(waitUntil([&] { return next.state().cheques.size() == 3u && next.state().activeChequeIndex == 2; }, 10000));
        const QString firstId = idOf(*quickPlain[0]);
        scanOnTheQuickSale(quick, *quickPlain[0]);
        ASSERT_TRUE(waitUntil([&] { return linesOf(next.state().activeCheque(), firstId) == 1.0; }, 10000))
            << "the next shift's scan reached no cheque; " << flashes(window.get()).toStdString();
        const QString paid = next.state().activeCheque()->chequeId;
        click(cashOnTheSwitch(quick));
        QFile::remove(cups->outputOf(QStringLiteral("receipts")));
        click(quick->cart()->payButton());
        answerPrintQuestion();
        ASSERT_TRUE(waitUntil([&] { return !next.state().chequeIndexOf(paid); }, 30000))
            << "the paid cheque is still open; " << flashes(window.get()).toStdString();
        EXPECT_FALSE(cups->waitForOutput(QStringLiteral("receipts")).isEmpty()) << "no receipt was printed";
        ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(paid) >= 1; }, 30000)) << seen(server).toStdString();
        const Json sold = company.acceptedOrder(paid);
        ASSERT_EQ(sold["order_items"].size(), 1u) << sold.dump(1);
        EXPECT_EQ(sold["order_items"][0].value("product_id", std::string()), firstId.toStdString());
        phase("sold in the next shift");

        // A customer is still at the till when the cashier leaves.
        for (auto* bar : window->findChildren<AppFlashBar*>()) bar->dismiss();
        ASSERT_TRUE(waitUntil([&] { return next.state().cheques.size() == 2u && next.runningHandlers() == 0; }, 10000));
        click(quick->findChild<CustomButton*>(QStringLiteral("grocery_new_cheque")));
        ASSERT_TRUE(waitUntil([&] {
            const auto* cheque = next.state().activeCheque();
            return next.state().cheques.size() == 3u && cheque && cheque->saleType == ChequeSaleType::sale && cheque->isEmptyCart();
        }, 10000));
        scanOnTheQuickSale(quick, *quickPlain[0]);
        ASSERT_TRUE(waitUntil([&] { return linesOf(next.state().activeCheque(), firstId) == 1.0; }, 10000));
        ASSERT_TRUE(waitUntil([&] { return next.runningHandlers() == 0; }, 10000));
    }

    // The catalogue, from the side menu (the day's cashier holds the catalogue right): every demo
    // product is listed; the product sold first, found by name, shows its stock in the till's shop
    // lowered by the unit sold. The day then goes back to the sale page.
    void readSoldStockInTheCatalogue() {
        ASSERT_NE(shellOf(sale), nullptr);
        shellOf(sale)->sideBar()->openEntry(0);
        shellOf(sale)->sideBar()->choose(AppPagesEnum::catalog);
        QWidget* catalog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            catalog = window->findChild<QWidget*>(QStringLiteral("catalogPage"));
            return catalog && catalog->isVisible();
        }, 10000))
            << route().toStdString();
        EXPECT_EQ(route(), QStringLiteral("/catalog"));
        auto* table = catalog->findChild<QTableView*>(QStringLiteral("catalogTable"));
        ASSERT_NE(table, nullptr);
        // The picture comes first: the name is found by its column's type.
        const auto nameColumn = [table] {
            auto* model = dynamic_cast<CatalogTableModel*>(table->model());
            return model ? model->columnOf(CatalogColumnType::name) : 0;
        };
        const auto nameAt = [table, nameColumn](int row) { return table->model()->index(row, nameColumn()).data().toString(); };
        ASSERT_TRUE(waitUntil([&] { return table->isVisible() && table->model()->rowCount() == 10; }, 20000))
            << "a first page of ten";
        click(catalog->findChild<QWidget*>(QStringLiteral("catalogStatsButton")));
        auto* products = catalog->findChild<QLabel*>(QStringLiteral("catalogFigure_CATALOG_STATS_NAMES"));
        ASSERT_NE(products, nullptr);
        EXPECT_TRUE(waitUntil([&] { return products->isVisible() && products->text() == QStringLiteral("1 000"); }, 10000))
            << "every demo product: " << products->text().toStdString();
        auto* units = catalog->findChild<QLabel*>(QStringLiteral("catalogFigure_CATALOG_STATS_UNITS"));
        ASSERT_NE(units, nullptr);
        EXPECT_NE(units->text(), QStringLiteral("0")) << "the demo goods are stocked";
        screen("catalog");
        EXPECT_EQ(window->size(), smallWindow) << "the catalogue keeps to the till's smaller window";
        const QString name = QString::fromStdString((*first)["name"].get<std::string>());
        auto* search = catalog->findChild<PageSearchBar*>(QStringLiteral("catalogSearch"))->field()->lineEdit();
        QApplication::setActiveWindow(window.get());
        search->setFocus();
        typeIntoFocus(name);
        int row = -1;
        ASSERT_TRUE(waitUntil([&] {
            row = -1;
            for (int r = 0; r < table->model()->rowCount(); ++r)
                if (nameAt(r) == name) row = r;
            return row >= 0 && table->model()->rowCount() < 10;
        }, 10000)) << nameAt(0).toStdString();
        const QPoint cell = table->visualRect(table->model()->index(row, nameColumn())).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell);
        QWidget* stocks = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            stocks = window->findChild<QWidget*>(QStringLiteral("productDetailsStocks"));
            return stocks && stocks->isVisible();
        }, 10000));
        QStringList cells;
        for (auto* label : stocks->findChildren<QLabel*>()) cells << label->text();
        const QString shopName = QString::fromUtf8("Demo Market Чиланзар");
        const auto at = cells.indexOf(shopName);
        ASSERT_GE(at, 0) << cells.join(u'|').toStdString();
        ASSERT_LT(at + 1, cells.size());
        const double before = number((*first)["shop_measurement_values"][0], "total_active_measurement_value");
        EXPECT_EQ(cells[at + 1], QString::number(before - 1)) << "one sold of " << before << ": " << cells.join(u'|').toStdString();
        screen("catalog_details");
        QPointer<QWidget> shown(stocks);
        click(window->findChild<QWidget*>(QStringLiteral("productDetailsClose")));
        ASSERT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); }, 5000));
        ASSERT_NE(shellOf(catalog), nullptr);
        shellOf(catalog)->sideBar()->openEntry(0);
        shellOf(catalog)->sideBar()->choose(AppPagesEnum::newSale);
        ASSERT_TRUE(waitUntil([&] { return (sale = findIn<NewSalePage>(window.get())) != nullptr && sale->isVisible(); }, 10000));
        ASSERT_TRUE(waitUntil([&] { return cashboxGateDecision(sale->controller().state()).reason == QStringLiteral("ready"); }, 20000));
        phase("catalogue");
    }

    // A second sale is postponed for a week, brought back and paid in cash.
    void postponeRestoreAndPay() {
        const Json& later = company.firstProduct(false, false, 60);
        const QString laterId = idOf(later);
        QApplication::setActiveWindow(window.get());
        sale->searchField()->setFocus();
        typeIntoFocus(QString::fromStdString(later["barcode"].get<std::string>()));
        pressEnterAtFocus();
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.quantityOf(laterId) == 1.0; }, 10000));
        postponedId = sale->controller().state().order.orderId.value_or(QString());
        // The cashier clicks once the page shows the button enabled for the new line.
        ASSERT_TRUE(waitUntil([&] { return sale->postponeButton()->isEnabled(); }, 10000));
        click(sale->postponeButton());
        PostponeSheet* postpone = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (postpone = findIn<PostponeSheet>(window.get())) != nullptr; }, 15000));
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
        screen("postponed_detail");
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
        phase("restored sale paid");
    }

    // The customer brings back the second product of the first sale: the cashier finds the sale in
    // the return list, ticks that line, confirms, and pays the money back in cash.
    void returnOneLine() {
        const QString secondId = idOf(*second);
        QApplication::setActiveWindow(window.get());
        click(sale->findChild<QWidget*>(QStringLiteral("saleReturn")));
        return_exchange::ReturnExchangePage* list = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            list = findIn<return_exchange::ReturnExchangePage>(window.get());
            return list && list->controller().state().getOrdersStatus == Progress::success;
        }, 10000));
        settle(300);
        OrderItemWidget* row = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (row = list->findChild<OrderItemWidget*>(QStringLiteral("return_row_") + firstOrderId)) != nullptr;
        }, 5000)) << "the return list holds " << list->controller().state().maxOrdersCount << " orders, not the first sale";
        screen("return_list");
        return_exchange::ReturnOrderPage* order = nullptr;
        ASSERT_NO_FATAL_FAILURE(openReturnOrder(row, order));
        QString lineId;
        const auto& sold = order->controller().state().order;
        ASSERT_TRUE(sold.orderDetail && sold.orderDetail->orderItems);
        EXPECT_EQ(sold.orderDetail->orderItems->size(), 4u);
        for (const auto& line : *sold.orderDetail->orderItems)
            if (line.productId == secondId) lineId = line.id.value_or(QString());
        ASSERT_FALSE(lineId.isEmpty()) << "the sale has no line of " << (*second)["name"];
        auto* line = order->findChild<QWidget*>(QStringLiteral("return_line_") + lineId);
        ASSERT_NE(line, nullptr);
        auto* box = line->findChild<QCheckBox*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        ASSERT_TRUE(waitUntil([&] { return order->controller().state().itemSelection.size() == 1u; }, 5000));
        settle(200);
        screen("return_order");
        ASSERT_FALSE(order->confirmButton()->params().isDisabled);
        click(order->confirmButton());
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().returnItems.size() == 1u; }, 10000))
            << flashes(window.get()).toStdString();
        returnId = sale->controller().state().order.orderId.value_or(QString());
        ASSERT_FALSE(returnId.isEmpty());
        returnTotal = std::abs(sale->controller().state().order.totalPrice.value_or(Num(0)).toDouble());
        EXPECT_NEAR(returnTotal, (*second)["retail_price"].get<double>(), 0.01);
        screen("return_in_sale");

        // The money goes back in cash.
        click(sale->payButton());
        MakePaymentPage* refund = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (refund = findIn<MakePaymentPage>(window.get())) != nullptr && !refund->grid()->tiles().isEmpty(); }, 10000));
        click(paymentTile(refund, QStringLiteral("Наличные")));
        ASSERT_TRUE(waitUntil([&] { return !refund->buttons()->payButton()->params().isDisabled; }, 5000))
            << refund->controller().state().payAmount << " of " << returnTotal;
        screen("return_payment");
        click(refund->buttons()->payButton());
        answerPrintQuestion();
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId != returnId && sale->controller().state().returnItems.empty(); }, 20000))
            << flashes(window.get()).toStdString();
        phase("line returned");
    }

    // The returned line as the back office accepted it.
    void checkReturnOnTheBackOffice() {
        ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(returnId) >= 1; }, 30000)) << seen(server).toStdString();
        const Json back = company.acceptedOrder(returnId);
        EXPECT_EQ(back.value("order_type", Json()), Json("RETURN")) << back.dump(1);
        EXPECT_EQ(back.value("parent_id", Json()), Json(firstOrderId.toStdString())) << back.dump(1);
        ASSERT_TRUE(back.contains("order_items") && back["order_items"].is_array() && back["order_items"].size() == 1u) << back.dump(1);
        const Json& item = back["order_items"][0];
        EXPECT_EQ(item.value("product_id", std::string()), idOf(*second).toStdString()) << item.dump(1);
        EXPECT_DOUBLE_EQ(number(item, "returned_measurement_value"), 1.0) << item.dump(1);
        EXPECT_NEAR(std::abs(number(back, "total_price")), returnTotal, 0.01) << back.dump(1);
        EXPECT_EQ(fiscalCalls(fiscal, "refund"), 1);
    }

    // The debtor comes by and repays 50 000 of the 125 000 still owed, in cash, from the debts page;
    // the back office holds that repayment beside the earlier one, and the list shows what is still open.
    void repayDebtInCash() {
        main->sideBar()->choose(AppPagesEnum::clientsDebt);
        debts::ClientsDebtPage* page = nullptr;
        const QString debtId = company.debtorDebtId();
        auto listed = [&]() -> const debts::ClientDebtEntity* {
            for (const auto& d : page->controller().state().debtsGroups)
                if (d.id == debtId) return &d;
            return nullptr;
        };
        ASSERT_TRUE(waitUntil([&] { return (page = findIn<debts::ClientsDebtPage>(window.get())) != nullptr && listed(); }, 15000))
            << route().toStdString();
        QWidget* repay = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (auto* card : page->findChildren<QWidget*>(QStringLiteral("debtCard")))
                if (card->isVisible() && (repay = card->findChild<QWidget*>(QStringLiteral("debtRepay"))) && repay->isEnabled()) return true;
            return false;
        }, 5000));
        click(repay);
        debts::PaymentForDebtSheet* pay = nullptr;
        const QString cash = QString::fromUtf8("Наличные");
        ASSERT_TRUE(waitUntil([&] {
            pay = findIn<debts::PaymentForDebtSheet>(window.get());
            return pay && pay->controller().state().debt && pay->typeTile(cash) && pay->typeTile(cash)->isEnabled();
        }, 10000)) << flashes(window.get()).toStdString();
        waitForSheets();
        click(pay->typeTile(cash));
        QLineEdit* amount = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (amount = qobject_cast<QLineEdit*>(pay->amountField(cash))) != nullptr; }, 5000));
        amount->setFocus();
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("50000"));
        QTest::keyClick(amount, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return pay->controller().state().payAmount == Num(50000) && pay->payButton()->isEnabled(); }, 5000));
        QPointer<debts::PaymentForDebtSheet> open(pay);
        click(pay->payButton());
        ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }, 15000)) << flashes(window.get()).toStdString();
        // The 25 000 repaid before the day, and the day's 50 000.
        const Json& held = company.debtorDebt();
        EXPECT_DOUBLE_EQ(held.value("paid_amount", 0.0), 75000.0) << held.dump(1);
        ASSERT_EQ(held["transactions"].size(), 2u) << held.dump(1);
        ASSERT_EQ(held["transactions"][1]["payments"].size(), 1u) << held.dump(1);
        EXPECT_DOUBLE_EQ(held["transactions"][1]["payments"][0].value("amount", 0.0), 50000.0) << held.dump(1);
        ASSERT_TRUE(waitUntil([&] { return listed() && listed()->openAmount() == Num(75000); }, 10000));
        phase("debt repaid");
        // The cashier closes the repayment's notice before going back to the till.
        for (auto* bar : window->findChildren<AppFlashBar*>()) bar->dismiss();
        ASSERT_TRUE(waitUntil([&] {
            for (auto* bar : window->findChildren<AppFlashBar*>())
                if (bar->isVisible()) return false;
            return true;
        }, 5000));
        main->sideBar()->choose(AppPagesEnum::newSale);
        ASSERT_TRUE(waitUntil([&] { return (sale = findIn<NewSalePage>(window.get())) != nullptr; }, 10000)) << route().toStdString();
    }

    // The evening: the cashier leaves the shift from the sale page's cashbox menu; the last
    // workstation leaving closes it on the back office.
    void closeShift() {
        QApplication::setActiveWindow(window.get());
        click(sale->cashboxButton());
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 5000));
        ASSERT_FALSE(menu->actions().isEmpty());
        menu->actions().first()->trigger();
        menu->close();
        ExitCashboxDialog* exit = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (exit = findIn<ExitCashboxDialog>(window.get())) != nullptr; }, 5000));
        screen("shift_close");
        click(exit->confirmButton());
        ASSERT_TRUE(waitUntil([&] { return !company.shiftOpen(company.cashboxId(0)); }, 30000))
            << flashes(window.get()).toStdString() << " " << (findIn<ExitCashboxDialog>(window.get()) ? "the dialog is still open" : "");
        ASSERT_TRUE(waitUntil([&] { return sale->shiftPage() != nullptr && sale->shiftPage()->isVisible(); }, 15000))
            << cashboxGateDecision(sale->controller().state()).reason.toStdString();
        screen("shift_closed");
        phase("shift closed");
    }

    // Today's sales history as the cashier sees it: each order's row (title, sale time, customer,
    // total, quantity and shop) in the list's order, then what the statistics and the shift report
    // count (the delivery counters apart: they tell how each order reached the back office, not what
    // the day sold).
    QStringList historyAsSeen() {
        app()->router().go(routeOf(AppPagesEnum::allSales), QVariant::fromValue(AllSalesPageArgument{}));
        sales_history::AllSalesPage* history = nullptr;
        const auto loaded = [&] {
            history = findIn<sales_history::AllSalesPage>(window.get());
            return history && history->controller().state().getStatsStatus == Progress::success &&
                   history->controller().state().getOrdersStatus == Progress::success;
        };
        EXPECT_TRUE(waitUntil(loaded, 20000));
        if (!history) return {QStringLiteral("no sales history")};
        settle(300);  // a change read meanwhile is on the page too
        EXPECT_TRUE(waitUntil(loaded, 20000));
        const auto& state = history->controller().state();
        QStringList out;
        for (const auto& day : state.ordersGroups) {
            out << QStringLiteral("day ") + day.day;
            for (const auto& order : day.orders) {
                const auto& detail = order.orderDetail;
                out << QStringList{sales_history::orderTitle(order), order.displaySoldAt.value_or(QString()),
                                   detail && detail->customer ? detail->customer->name.value_or(QString()) : QString(),
                                   QString::number(detail ? detail->totalPrice.value_or(Num(0)).toDouble() : 0.0, 'f', 2),
                                   QString::number(sales_history::shownQuantity(order)),
                                   detail && detail->shop ? detail->shop->name.value_or(QString()) : QString()}
                           .join(QStringLiteral(" | "));
            }
        }
        const auto& st = state.stats;
        out << QStringLiteral("orders %1, products %2, services %3, returns %4 for %5, exchanges %6 for %7")
                   .arg(st.count)
                   .arg(st.productCount)
                   .arg(st.serviceCount)
                   .arg(st.returnOrderCount)
                   .arg(st.returnOrderSum, 0, 'f', 2)
                   .arg(st.exchangeOrderCount)
                   .arg(st.exchangeOrderSum, 0, 'f', 2);
        const auto& r = st.report;
        out << QStringLiteral("report: sales %1 for %2, returns %3 for %4, exchanges %5 for %6, sold %7, returned %8")
                   .arg(r.count)
                   .arg(r.totalTransactionsSum, 0, 'f', 2)
                   .arg(r.returnOrderCount)
                   .arg(r.returnOrderSum, 0, 'f', 2)
                   .arg(r.exchangeOrderCount)
                   .arg(r.exchangeOrderSum, 0, 'f', 2)
                   .arg(r.totalProductsMeasurementValue)
                   .arg(r.totalReturnedMeasurementValue);
        for (const auto& p : r.paymentTypesStats)
            out << QStringLiteral("report payment %1: %2 for %3").arg(p.name).arg(p.count).arg(p.amount, 0, 'f', 2);
        return out;
    }

    // From another page back to the till, its shift ready.
    void backToTheSalePage() {
        ASSERT_TRUE(waitUntil([&] { return (main = findIn<MainPage>(window.get())) != nullptr; }, 10000)) << route().toStdString();
        main->sideBar()->openEntry(0);
        main->sideBar()->choose(AppPagesEnum::newSale);
        ASSERT_TRUE(waitUntil([&] { return (sale = findIn<NewSalePage>(window.get())) != nullptr && sale->isVisible(); }, 10000))
            << route().toStdString();
        ASSERT_TRUE(waitUntil([&] { return cashboxGateDecision(sale->controller().state()).reason == QStringLiteral("ready"); }, 20000))
            << cashboxGateDecision(sale->controller().state()).reason.toStdString();
    }

    // The login expires mid-day: the back office no longer knows the session's tokens, so its next
    // request (here the cashbox's status, which the sale page asks for) is refused and so is the refresh, and the
    // session ends as an expired login ends it. The cashier signs in again; the first load rebuilds
    // the day from the back office, and the cashier joins the shift that is still open.
    void endTheSessionByExpiryAndSignInAgain() {
        server.accessToken = QStringLiteral("expired-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        server.refreshToken = QStringLiteral("expired-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        ASSERT_TRUE(waitUntil([&] { return (main = findIn<MainPage>(window.get())) != nullptr; }, 10000)) << route().toStdString();
        main->sideBar()->openEntry(0);
        main->sideBar()->choose(AppPagesEnum::newSale);
        auto session = ServiceLocator::instance().get<SessionScopeController>();
        ASSERT_TRUE(waitUntil([&] { return session->state() == SessionState::inactive; }, 60000))
            << "the session outlived its login; requests: " << seen(server).toStdString();
        ASSERT_TRUE(waitUntil([&] { return route() == QStringLiteral("/authDomain") && findIn<AuthDomainPage>(window.get()); },
                              20000))
            << route().toStdString();
        main = nullptr;
        sale = nullptr;
        phase("session ended by expiry");
        ASSERT_NO_FATAL_FAILURE(logInAndLoad());
        main->sideBar()->openEntry(0);
        main->sideBar()->choose(AppPagesEnum::newSale);
        ASSERT_TRUE(waitUntil([&] { return (sale = findIn<NewSalePage>(window.get())) != nullptr; }, 10000)) << route().toStdString();
        // The cashbox's shift is still open on the back office: the shift page offers it, and the
        // cashier joins it again (no second Z-report).
        QWidget* shift = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (shift = sale->shiftPage()) != nullptr && shift->isVisible(); }, 15000))
            << cashboxGateDecision(sale->controller().state()).reason.toStdString();
        auto* picker = shift->findChild<SearchOption*>(QStringLiteral("open_cashbox_select"));
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(waitUntil([&] { return picker->field()->text() == company.cashboxName(0); }, 10000)) << picker->field()->text().toStdString();
        QWidget* join = nullptr;
        const auto known = [&] {
            const auto* status = shift->findChild<QLabel*>(QStringLiteral("open_cashbox_status"));
            join = shift->findChild<QWidget*>(QStringLiteral("open_cashbox_button"));
            return status && join && status->text() != l10n("OPEN_CASHBOX_STATUS_UNKNOWN") &&
                   join->findChild<QLabel*>()->text() != QStringLiteral("…");
        };
        ASSERT_TRUE(waitUntil([&] {
            if (!known()) return false;
            settle(300);
            return known();
        }, 20000));
        click(join);
        ASSERT_TRUE(waitUntil([&] { return cashboxGateDecision(sale->controller().state()).reason == QStringLiteral("ready"); }, 40000))
            << cashboxGateDecision(sale->controller().state()).reason.toStdString() << " " << flashes(window.get()).toStdString();
        EXPECT_TRUE(company.shiftOpen(company.cashboxId(0)));
        EXPECT_EQ(fiscalCalls(fiscal, "openZreport"), 1);
        phase("signed in again");
    }

    // Taps a row of the return list and waits for its order's return page to have read the order.
    void openReturnOrder(OrderItemWidget* row, return_exchange::ReturnOrderPage*& order) {
        auto* tap = row->findChild<WidgetButton*>();
        ASSERT_NE(tap, nullptr);
        QTest::mouseClick(tap, Qt::LeftButton);
        // The page on the screen: an earlier return's may not be gone yet.
        ASSERT_TRUE(waitUntil([&] {
            order = nullptr;
            for (auto* page : window->findChildren<return_exchange::ReturnOrderPage*>(QStringLiteral("return_order_page")))
                if (page->isVisible() && page->controller().state().getOrderStatus == Progress::success) order = page;
            return order != nullptr;
        }, 10000));
        settle(300);
    }

    // The shift report: the sales history of today shows the two sales and the return, and the
    // report printed on the receipt queue carries the totals the back office holds.
    void printShiftReport() {
        QFile::remove(cups->outputOf(QStringLiteral("receipts")));
        app()->router().go(routeOf(AppPagesEnum::allSales), QVariant::fromValue(AllSalesPageArgument{}));
        sales_history::AllSalesPage* history = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            history = findIn<sales_history::AllSalesPage>(window.get());
            return history && history->controller().state().getStatsStatus == Progress::success &&
                   history->controller().state().getOrdersStatus == Progress::success;
        }, 20000));
        const auto& stats = history->controller().state().stats;
        EXPECT_EQ(stats.report.count, 2);
        EXPECT_EQ(stats.report.returnOrderCount, 1);
        const double sales = number(company.acceptedOrder(firstOrderId), "total_price") +
                             number(company.acceptedOrder(postponedId), "total_price");
        const double returned = std::abs(number(company.acceptedOrder(returnId), "total_price"));
        EXPECT_NEAR(stats.report.totalTransactionsSum, sales, 0.01);
        EXPECT_NEAR(stats.report.returnOrderSum, returned, 0.01);
        screen("sales_history");
        click(history->printButton());
        sales_history::SalesReportDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            dialog = findIn<sales_history::SalesReportDialog>(window.get());
            return dialog && dialog->controller().state().pdf && dialog->controller().state().selectedPrinter;
        }, 20000));
        screen("shift_report");
        click(dialog->printButton());
        const QByteArray pdf = cups->waitForOutput(QStringLiteral("receipts"));
        ASSERT_TRUE(pdf.startsWith("%PDF"));
        const QString text = pdfFlatText(pdf);
        const QString salesLine = Localization::text(QStringLiteral("REPORT_COUNT_FOR_SUM"),
                                                     {{QStringLiteral("count"), QStringLiteral("2")},
                                                      {QStringLiteral("sum"), FormatNumber::formatNumber(sales)}});
        const QString returnLine = Localization::text(QStringLiteral("REPORT_COUNT_FOR_SUM"),
                                                      {{QStringLiteral("count"), QStringLiteral("1")},
                                                       {QStringLiteral("sum"), FormatNumber::formatNumber(returned)}});
        EXPECT_TRUE(text.contains(l10n("REPORT_SALES_RECEIPTS") + QLatin1Char(' ') + salesLine)) << text.toStdString();
        EXPECT_TRUE(text.contains(l10n("REPORT_RETURN_RECEIPTS") + QLatin1Char(' ') + returnLine)) << text.toStdString();
        phase("shift report printed");
    }

    // The cashier opens the first sale from the sales history and prints its receipt again; a sale
    // that went through the fiscal module can no longer be edited, and the page says so by greying it.
    void reprintFirstSale() {
        sales_history::AllSalesPage* history = findIn<sales_history::AllSalesPage>(window.get());
        ASSERT_NE(history, nullptr);
        int row = -1;
        for (int i = 0; i < history->rows().rowCount(); ++i)
            if (const auto& r = history->rows().at(i); !r.isHeading() && r.order->id == firstOrderId) row = i;
        ASSERT_GE(row, 0) << "the first sale is not listed";
        const QModelIndex index = history->rows().index(row);
        history->list()->scrollTo(index);
        QTest::mouseClick(history->list()->viewport(), Qt::LeftButton, {}, history->list()->visualRect(index).center());
        order_view::OrderPage* page = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            page = findIn<order_view::OrderPage>(window.get());
            return page && page->controller().state().getOrderStatus == Progress::success && page->printButton()->isVisible();
        }, 15000));
        EXPECT_EQ(page->controller().state().order.id, firstOrderId);
        QFile::remove(cups->outputOf(QStringLiteral("receipts")));
        click(page->printButton());
        const QByteArray pdf = cups->waitForOutput(QStringLiteral("receipts"));
        ASSERT_TRUE(pdf.startsWith("%PDF")) << "no receipt reached the printer";
        // The receipt of this sale: its first line, as stored.
        const auto& order = page->controller().state().order;
        ASSERT_TRUE(order.orderDetail && order.orderDetail->orderItems && !order.orderDetail->orderItems->empty());
        const auto& line = order.orderDetail->orderItems->front();
        const QString firstLine = line.name.value_or(line.product.name.value_or(QStringLiteral("?")));
        EXPECT_TRUE(pdfFlatText(pdf).contains(QStringLiteral("1.") + firstLine)) << pdfFlatText(pdf).toStdString();
        screen("order_view");
        if (page->editButton()->isVisible()) {
            EXPECT_TRUE(page->editButton()->params().isDisabled) << "a fiscal sale stays as it is";
        }
        ModalSheet* sheet = ModalSheet::of(page);
        ASSERT_NE(sheet, nullptr);
        QPointer<QWidget> shown(page);
        sheet->close();
        // The sheet goes with its page once the deferred deletions run (the test drives no event loop
        // of its own that would run them); the page must not outlive the session it holds.
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shown.isNull();
        }, 5000)) << "the closed order page is still there";
        phase("first sale printed again");
    }

    // The profile's logout and its confirmation, as the cashier clicks them (`picture`: the
    // confirmation sheet's screen is taken).
    void confirmLogout(bool picture) {
        ProfileButton* profile = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (profile = findIn<ProfileButton>(window.get())) != nullptr; }, 5000));
        click(profile);
        ProfileSheet* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = findIn<ProfileSheet>(window.get())) != nullptr; }, 5000));
        settle(200);
        click(sheet->findChild<QWidget*>(QStringLiteral("profileLogout")));
        LogoutConfirmSheet* confirm = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (confirm = findIn<LogoutConfirmSheet>(window.get())) != nullptr; }, 5000));
        settle(200);
        if (picture) screen("logout_confirm");
        click(confirm->findChild<QWidget*>(QStringLiteral("logoutYes")));
    }

    // Logs out with unfinished sales on the till and every sale sent: the warning names them
    // (`unfinished`: its line of open cheques and drafts), and "log out anyway" goes on, with no
    // word of unsent data lost, since the queue holds none.
    void logOutPastTheOpenSalesWarning(const QString& unfinished) {
        ASSERT_NO_FATAL_FAILURE(confirmLogout(false));
        SyncRequiredDialog* warning = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (warning = findIn<SyncRequiredDialog>(window.get())) != nullptr; }, 10000))
            << "no warning before the open cheques went; " << route().toStdString();
        EXPECT_EQ(route(), QStringLiteral("/grocerySale")) << "the session ended before the cashier answered";
        auto* title = warning->findChild<QLabel*>(QStringLiteral("syncRequiredTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), l10n("LOGOUT_OPEN_SALES_TITLE"));
        auto* named = warning->findChild<QLabel*>(QStringLiteral("syncRequiredOpenSales"));
        ASSERT_NE(named, nullptr);
        EXPECT_TRUE(named->isVisible());
        EXPECT_EQ(named->text(), unfinished);
        screen("logout_open_sales");
        click(warning->logoutAnywayButton());
        bool lossConfirmationShown = false;
        ASSERT_TRUE(waitUntil([&] {
            lossConfirmationShown = lossConfirmationShown || findIn<ForceLogoutConfirmDialog>(window.get()) != nullptr;
            return route() == QStringLiteral("/authDomain") && findIn<AuthDomainPage>(window.get()) != nullptr;
        }, 20000))
            << route().toStdString() << (lossConfirmationShown ? ", waiting at the confirmation that unsent data is lost" : "");
        EXPECT_FALSE(lossConfirmationShown) << "the logout spoke of unsent data while the queue held none";
        phase("logged out past the open sales");
    }

    // Logging out with nothing unsent: no warning, the login page again.
    void logOut() {
        ASSERT_NO_FATAL_FAILURE(confirmLogout(true));
        bool warned = false;
        ASSERT_TRUE(waitUntil([&] {
            warned = warned || findIn<SyncRequiredDialog>(window.get()) != nullptr;
            return route() == QStringLiteral("/authDomain") && findIn<AuthDomainPage>(window.get()) != nullptr;
        }, 20000)) << route().toStdString();
        EXPECT_FALSE(warned) << "the unsent-work warning was shown";
        screen("logged_out");
        phase("logged out");
    }

    // The menu's entry titled `entryKey`, then its page titled `pageKey`, each clicked as the user
    // does.
    void chooseInMenu(const char* entryKey, const char* pageKey) {
        const auto tile = [&](const QString& title) -> QWidget* {
            for (auto* w : main->sideBar()->findChildren<QWidget*>(QStringLiteral("menuTile")))
                if (w->isVisible() && w->property("menuTitle").toString() == title) return w;
            return nullptr;
        };
        QWidget* found = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (found = tile(l10n(entryKey))) != nullptr; }, 10000))
            << main->sideBar()->visibleTitles().join(u'|').toStdString();
        QTest::mouseClick(found, Qt::LeftButton, {}, found->rect().center());
        ASSERT_TRUE(waitUntil([&] { return (found = tile(l10n(pageKey))) != nullptr; }, 5000))
            << main->sideBar()->visibleTitles().join(u'|').toStdString();
        QTest::mouseClick(found, Qt::LeftButton, {}, found->rect().center());
    }

    // The administrator receives goods: the goods-receipt list from the menu, a new document, the
    // product's barcode scanned into the document's scan field, the line's quantity typed, and the
    // document accepted into the shop's stock. The list then holds that one accepted document.
    void receiveGoods(const Json& product, double quantity) {
        ASSERT_NO_FATAL_FAILURE(chooseInMenu("MENU_PRODUCTS", "MENU_PRODUCT_IMPORT"));
        ProductImportPage* list = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            list = findIn<ProductImportPage>(window.get());
            return list && !list->controller().state().isLoading &&
                   list->controller().state().access == ProductImportListAccess::allowed;
        }, 10000)) << route().toStdString();
        EXPECT_TRUE(list->controller().state().imports.empty());
        ASSERT_TRUE(waitUntil([&] { return !list->createButton()->params().isDisabled; }, 5000));
        screen("goods_receipts");
        click(list->createButton());
        ProductImportInfoSheet* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = findIn<ProductImportInfoSheet>(window.get())) != nullptr; }, 5000));
        waitForSheets();
        ASSERT_TRUE(waitUntil([&] { return !sheet->submitButton()->params().isDisabled; }, 5000))
            << "the sheet proposes no name or shop";
        screen("goods_receipt_new");
        click(sheet->submitButton());
        product_import::ProductImportDraftPage* page = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            page = findIn<product_import::ProductImportDraftPage>(window.get());
            return page && !page->controller().state().isLoading;
        }, 10000)) << route().toStdString() << " " << flashes(window.get()).toStdString();
        EXPECT_EQ(route(), QStringLiteral("/productImportDraft"));
        EXPECT_EQ(page->controller().state().document.shopId, company.shopId(0)) << "the till's shop receives";

        // The scanner types the code into the scan field, key after key without a pause, and Enter.
        // (The offscreen platform gives the window no activation back when the sheet closes; a
        // window manager does.)
        QApplication::setActiveWindow(window.get());
        click(page->findChild<QWidget*>(QStringLiteral("product-import-scan-toggle")));
        QLineEdit* scan = page->searchField()->scanEdit();
        ASSERT_TRUE(waitUntil([&] { return scan->isVisible() && scan->hasFocus(); }, 5000))
            << "scan mode " << page->controller().state().isScanEnabled << ", shown " << scan->isVisible() << ", the focus in "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("nothing"))
            << ", active window " << (QApplication::activeWindow() == window.get());
        QTest::keyClicks(scan, QString::fromStdString(product["barcode"].get<std::string>()));
        QTest::keyClick(scan, Qt::Key_Return);
        auto state = [&]() -> const ProductImportDraftState& { return page->controller().state(); };
        ASSERT_TRUE(waitUntil([&] { return state().receivingLineCount == 1 && state().totalQuantity == 1.0; }, 10000))
            << page->lastNotice().toStdString() << " " << flashes(window.get()).toStdString();

        // The lines to receive; the line's quantity typed and committed with Enter.
        auto* tabs = page->findChild<PageTabSelection*>(QStringLiteral("product-import-tabs"));
        ASSERT_NE(tabs, nullptr);
        click(tabs->tabWidgets().at(1));
        ASSERT_TRUE(waitUntil([&] {
            return state().tab == ProductImportDraftTab::toImport && !state().isLoading && state().rows.size() == 1u;
        }, 10000));
        ProductImportQuantityCell* cell = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            cell = page->findChild<ProductImportQuantityCell*>(QStringLiteral("quantity_") + idOf(product));
            return cell && cell->isVisible();
        }, 5000));
        QLineEdit* typed = cell->stepper()->edit();
        typed->setFocus();
        typed->selectAll();
        QTest::keyClicks(typed, QString::number(quantity));
        QTest::keyClick(typed, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return state().totalQuantity == quantity; }, 10000)) << state().totalQuantity;
        screen("goods_receipt_document");

        // Accepted in the dialog that sums the document up.
        ASSERT_TRUE(waitUntil([&] { return !page->acceptButton()->params().isDisabled; }, 5000));
        click(page->acceptButton());
        ProductImportAcceptDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (auto* top : QApplication::topLevelWidgets())
                if ((dialog = top->findChild<ProductImportAcceptDialog*>(QStringLiteral("productImportAcceptDialog"))) &&
                    dialog->isVisible())
                    return true;
            return false;
        }, 5000));
        screen("goods_receipt_accept");
        click(dialog->confirmButton());
        ASSERT_TRUE(waitUntil([&] {
            list = findIn<ProductImportPage>(window.get());
            if (!list) return false;
            const auto& listed = list->controller().state();
            return !listed.isLoading && listed.imports.size() == 1u &&
                   listed.imports[0].document.status == ProductImportStatus::accepted;
        }, 15000)) << route().toStdString() << " " << flashes(window.get()).toStdString();
        EXPECT_EQ(list->controller().state().imports[0].totalQuantity, quantity);
        screen("goods_receipt_accepted");
        phase("goods received");
    }

    // The accepted document as the back office booked it: sent once, the product and its quantity
    // for the till's shop.
    void checkReceiptOnTheBackOffice(const Json& product, double quantity) {
        const QString upload = QStringLiteral("/v2/product-import/create-with-products");
        ASSERT_TRUE(waitUntil([&] { return !company.bookedReceipts().empty(); }, 30000)) << seen(server).toStdString();
        settle(500);
        EXPECT_EQ(server.requests(upload).size(), 1u) << seen(server).toStdString();
        ASSERT_EQ(company.bookedReceipts().size(), 1u);
        const Json& booked = company.bookedReceipts()[0];
        EXPECT_EQ(booked.value("shop_id", std::string()), company.shopId(0).toStdString()) << booked.dump(1);
        ASSERT_TRUE(booked.contains("products") && booked["products"].size() == 1u) << booked.dump(1);
        EXPECT_EQ(booked["products"][0].value("id", std::string()), idOf(product).toStdString()) << booked.dump(1);
        EXPECT_DOUBLE_EQ(number(booked["products"][0], "measurement_value"), quantity) << booked.dump(1);
        // The list, still open, learns that the back office holds the document.
        ProductImportPage* list = findIn<ProductImportPage>(window.get());
        ASSERT_NE(list, nullptr) << route().toStdString();
        EXPECT_TRUE(waitUntil([&] {
            const auto& imports = list->controller().state().imports;
            return imports.size() == 1u && imports[0].document.serverConfirmedAtMs.has_value();
        }, 15000)) << "the accepted document is not confirmed on the list";
    }

    // The product's stock in the shop as the back office seeded it.
    static double seededStock(const Json& product, const QString& shopId) {
        for (const Json& held : product["shop_measurement_values"])
            if (held.value("shop_id", std::string()) == shopId.toStdString()) return number(held, "total_active_measurement_value");
        return 0;
    }

    // The sale page's search finds the received product with the shop's stock raised.
    void findReceivedOnTheSalePage(const Json& product, double received) {
        const QString name = QString::fromStdString(product["name"].get<std::string>());
        QApplication::setActiveWindow(window.get());
        sale->searchField()->setFocus();
        typeIntoFocus(name);
        ProductSearchOverlay* overlay = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (overlay = sale->searchOverlay()) != nullptr; }, 5000));
        const SaleProductEntity* found = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& p : overlay->results().products())
                if (p.name == name) found = &p;
            return found != nullptr;
        }, 10000)) << name.toStdString() << " is not among the results";
        EXPECT_DOUBLE_EQ(found->totalActiveMeasurementValue.value_or(Num(-1)).toDouble(),
                         seededStock(product, company.shopId(0)) + received);
        screen("goods_received_in_sale");
        QPointer<ProductSearchOverlay> open(overlay);
        QTest::keyClick(overlay->field(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }, 5000));
    }

    void checkDatabase() {
        SqliteFile check(MarvoSqliteDatabase::defaultDatabaseFile(), SqliteFile::Mode::readOnly);
        EXPECT_EQ(check.scalar(QStringLiteral("PRAGMA integrity_check")), SqlValue(QStringLiteral("ok")));
    }
};

}  // namespace
