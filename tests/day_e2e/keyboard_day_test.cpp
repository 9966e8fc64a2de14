// A cashier's day from the keyboard and a barcode scanner alone: the program as it starts, against
// the demo back office, and not one mouse event. Every key goes where the keyboard sends it: to the
// widget holding the focus (the active window when nothing does). What the cashier cannot reach
// with keys fails the day.
#include <QAbstractButton>
#include <QDate>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

#include "cashier_day_fixture.h"
#include "app/run_app.h"
#include "features/sale/presentation/widgets/discount_controls.h"
#include "features/payment/presentation/pages/new_debt_page.h"
#include "shared/domain/payment_type_ids.h"
#include "shared/presentation/components/date/app_date_select.h"
#include "shared/presentation/components/date/date_select_overlay.h"
#include "features/till/presentation/postpone_sheet.h"
#include "features/printer_settings/public/printer_settings_repository.h"
#include "shared/presentation/buttons/custom_switch.h"

using namespace marvo;
using namespace marvo::test;

namespace {

QWidget* keyReceiver() {
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    return QApplication::activeWindow();
}

QString describe(const QWidget* w) {
    if (!w) return QStringLiteral("nothing");
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
}

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = keyReceiver();
    ASSERT_NE(target, nullptr) << "no window takes the keys";
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// A scanner: the code's characters well inside 50 ms of each other, then Enter, each to wherever
// the focus is at that moment.
void scan(const QString& code) {
    for (const QChar ch : code) {
        QWidget* target = keyReceiver();
        ASSERT_NE(target, nullptr);
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &up);
    }
    press(Qt::Key_Return);
}

void type(const QString& text) {
    for (const QChar ch : text) {
        QWidget* target = keyReceiver();
        ASSERT_NE(target, nullptr);
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &up);
    }
}

// Tab until the focus reaches the widget `wanted` says is the one; the path is the message when
// it never does.
void tabTo(const std::function<bool(QWidget*)>& wanted, const char* what) {
    // A page still loading (a new sale being made) holds only its loader: wait until the target
    // is there to be reached.
    waitUntil([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (wanted(w) && w->isVisible() && w->isEnabled()) return true;
        return false;
    }, 20000);
    QStringList path;
    for (int i = 0; i < 80; ++i) {
        if (QWidget* focus = QApplication::focusWidget(); focus && wanted(focus)) return;
        path << describe(QApplication::focusWidget());
        press(Qt::Key_Tab);
        waitUntil([] { return false; }, 5);
    }
    FAIL() << "Tab never reaches " << what << "; it went " << path.join(QStringLiteral(" > ")).toStdString();
}

std::function<bool(QWidget*)> named(const QString& name) {
    return [name](QWidget* w) { return w->objectName() == name; };
}
std::function<bool(QWidget*)> within(const QString& name) {
    return [name](QWidget* w) {
        for (QWidget* p = w; p; p = p->parentWidget())
            if (p->objectName() == name) return true;
        return false;
    };
}

std::function<bool(QWidget*)> menuTile(const QString& title) {
    return [title](QWidget* w) { return w->objectName() == QStringLiteral("menuTile") && w->property("menuTitle").toString() == title; };
}

bool focusIs(const QWidget* w) { return QApplication::focusWidget() == w; }

// The payment types in the order the payment screen's F keys choose them.
int functionKeyOf(MakePaymentPage* page, const QString& name) {
    const auto& types = page->controller().state().paymentTypes;
    for (std::size_t i = 0; i < types.size(); ++i)
        if (types[i].name == name) return Qt::Key_F1 + static_cast<int>(i);
    return 0;
}

// Answers the print question from the keyboard: it has the keys once it is shown (nothing
// activates its window but the program), and Enter takes its default (print).
void answerPrintWithEnter() {
    CommonAlertDialog* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = test::shownPrintQuestion()) != nullptr; }, 5000)) << "no print question";
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == question->window() && QApplication::focusWidget(); }))
        << "the print question has not the keys; " << describe(keyReceiver()).toStdString() << " has";
    press(Qt::Key_Return);
}

class KeyboardDay : public CashierDay {
protected:
    bool screensWanted() const override { return false; }
    // No mouse event reaches any widget while the day runs.
    struct MouseWatch : QObject {
        QStringList seen;
        bool eventFilter(QObject* watched, QEvent* event) override {
            const auto t = event->type();
            if ((t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease) && watched->isWidgetType())
                seen << describe(static_cast<QWidget*>(watched));
            return false;
        }
    } mouse;
    void SetUp() override {
        CashierDay::SetUp();
        qApp->installEventFilter(&mouse);
    }
    void TearDown() override {
        qApp->removeEventFilter(&mouse);
        CashierDay::TearDown();
    }

    // `asTheProgram`: started through the program's own entry, as its host starts it (its signal
    // handling, and its end when the window closes), rather than by awaiting the start-up.
    void signInByKeyboard(bool asTheProgram = false) {
        StartupOptions options;
        options.secureStore = std::make_shared<InMemorySecureStore>();
        if (asTheProgram) runApp(channels, *window, std::move(options));
        else runSync(startup::startUp(&channels, QPointer<QMainWindow>(window.get()), options));
        ASSERT_TRUE(waitUntil([&] { return route() == QStringLiteral("/authDomain"); })) << route().toStdString();
        if (QString::fromLatin1(GetParam()) != Localization::locale()) {
            Localization::setLocale(QString::fromLatin1(GetParam()));
            app()->router().reload(QStringLiteral("/authDomain"));
        }
        AuthDomainPage* domain = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (domain = findIn<AuthDomainPage>(window.get())) != nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return focusIs(domain->companyField()->lineEdit()); }))
            << "the company field is not focused; " << describe(QApplication::focusWidget()).toStdString() << " is";
        type(QStringLiteral("dev:demo"));
        press(Qt::Key_Return);
        AuthPasswordPage* password = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (password = findIn<AuthPasswordPage>(window.get())) != nullptr; }, 10000))
            << flashes(window.get()).toStdString();
        ASSERT_TRUE(waitUntil([&] { return focusIs(password->phoneField()->field()->lineEdit()); }))
            << describe(QApplication::focusWidget()).toStdString();
        type(QStringLiteral("+998 90 000 00 01"));  // as the README writes it
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return focusIs(password->passwordField()->lineEdit()); }));
        type(QString::fromLatin1(demo::defaultCashierPassword));
        press(Qt::Key_Return);
        auto session = ServiceLocator::instance().get<SessionScopeController>();
        ASSERT_TRUE(waitUntil([&] { return session->state() == SessionState::active; }, 15000)) << flashes(window.get()).toStdString();
        ASSERT_TRUE(waitUntil([&] { return (main = findIn<MainPage>(window.get())) != nullptr; }, 15000));
        FirstLoadGate* gate = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (gate = findIn<FirstLoadGate>(window.get())) != nullptr; }, 10000));
        ASSERT_TRUE(waitUntil([&] { return gate->showsFirstLoad(); }, 10000));
        FirstLoadView* done = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (done = firstLoadDone(window.get())) != nullptr; }, 60000))
            << firstLoadText(window.get()).toStdString();
        // The first load's card is a window of its own, and here, as on a till without a window
        // manager, nothing activates windows but the program (the test activates none from here
        // on): the card, modal, takes the keys when it opens, its start of work focused, and Enter
        // takes the cashier to the dashboard.
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == done->window(); }))
            << "the card does not have the keys; " << describe(QApplication::activeWindow()).toStdString() << " has";
        ASSERT_TRUE(waitUntil([&] { return focusIs(done->startWorkButton()); }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !gate->showsFirstLoad(); }, 10000));
        // Once the card has closed, the window it covered has the keys again.
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window.get(); }))
            << "the window did not get the keys back; " << describe(QApplication::activeWindow()).toStdString() << " has them";
        ASSERT_TRUE(waitUntil([&] { return !main->sideBar()->visibleTitles().isEmpty(); }, 10000));
        // "Print after a sale" set to ask, as in the settings' equipment: every sale of the day asks
        // "print the receipt?", and the keys must come back after each question.
        runSync(ServiceLocator::instance().get<PrinterSettingsRepository>()->saveReceiptPrintMode(ReceiptPrintMode::ask));
        phase("signed in from the keyboard");
    }

    void openShiftByKeyboard() {
        // The window the cashier signed in to has the keys since the first load's card closed. The
        // side menu: Tab to its first entry (the sales), Enter opens it, Enter on "New sale".
        const QString sales = main->sideBar()->visibleTitles().value(0);
        ASSERT_NO_FATAL_FAILURE(tabTo(menuTile(sales), "the sales entry of the side menu"));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return main->sideBar()->subMenuOpen(); })) << "Enter did not open " << sales.toStdString();
        ASSERT_NO_FATAL_FAILURE(tabTo(menuTile(l10n("MENU_NEW_SALE")), "the new sale page of the side menu"));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return (sale = findIn<NewSalePage>(window.get())) != nullptr; }, 10000));
        QWidget* shift = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (shift = sale->shiftPage()) != nullptr && shift->isVisible(); }, 15000));
        auto* picker = shift->findChild<SearchOption*>(QStringLiteral("open_cashbox_select"));
        ASSERT_TRUE(waitUntil([&] { return picker->field()->text() == company.cashboxName(0); }, 10000))
            << "the cashier's own cashbox is not chosen: " << picker->field()->text().toStdString();
        auto* opening = shift->findChild<CustomTextField*>(QStringLiteral("open_cashbox_amount"));
        ASSERT_TRUE(waitUntil([&] { return focusIs(opening->lineEdit()); }))
            << "the opening cash is not focused; " << describe(QApplication::focusWidget()).toStdString() << " is";
        type(QStringLiteral("100000"));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return cashboxGateDecision(sale->controller().state()).reason == QStringLiteral("ready"); }, 40000))
            << cashboxGateDecision(sale->controller().state()).reason.toStdString() << " " << flashes(window.get()).toStdString();
        EXPECT_TRUE(company.shiftOpen(company.cashboxId(0)));
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId.has_value(); }, 10000));
        ASSERT_TRUE(waitUntil([&] { return focusIs(sale->searchField()); })) << "the scanner field is not focused after the shift opened; view " << sale->stack()->currentIndex() << ", focus " << describe(QApplication::focusWidget()).toStdString() << ", loading " << saleIsLoading(sale->controller().state())
            << " perms " << sale->controller().state().permissions.size() << " user " << int(sale->controller().state().getUserSelfStatus)
            << " cashbox " << int(sale->controller().state().getCashboxStatus) << " device " << int(sale->controller().state().getHistoryDevice)
            << " join " << int(sale->controller().state().joinCashboxShift) << " order " << int(sale->controller().state().createOrderStatus);
        phase("shift opened from the keyboard");
    }

    double quantityOf(const Json& product) const { return sale->controller().state().order.quantityOf(idOf(product)); }

    // Two scans (the second with the focus away from the search field), a stepped quantity, a
    // line discount, the customer, and a split payment with change.
    void sellByKeyboard() {
        first = &company.firstProduct(false, false);
        second = &company.firstProduct(false, false, 10);
        ASSERT_NO_FATAL_FAILURE(scan(QString::fromStdString((*first)["barcode"].get<std::string>())));
        ASSERT_TRUE(waitUntil([&] { return quantityOf(*first) == 1.0; }, 10000)) << flashes(window.get()).toStdString();
        press(Qt::Key_Down);  // leaves the search field: the focus is on the page, not in a field
        ASSERT_FALSE(focusIs(sale->searchField()));
        ASSERT_NO_FATAL_FAILURE(scan(QString::fromStdString((*second)["barcode"].get<std::string>())));
        ASSERT_TRUE(waitUntil([&] { return quantityOf(*second) == 1.0; }, 10000)) << "the scan with the focus on the page was lost";
        settle(200);

        // The first line of the cart one up with the arrow, then 10 percent off with S.
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        ASSERT_EQ(sale->selectedIndex(), 0);
        const QString stepped = sale->cartLines().at(0)->params().item.productId.value_or(QString());
        press(Qt::Key_Right);
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.quantityOf(stepped) == 2.0; }, 10000));
        settle(200);
        ASSERT_GE(sale->selectedIndex(), 0);
        press(Qt::Key_S);
        LineDiscountPage* discount = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (discount = findIn<LineDiscountPage>(window.get())) != nullptr; }, 5000));
        ASSERT_TRUE(waitUntil([&] { return focusIs(discount->controls()->input()); })) << describe(QApplication::focusWidget()).toStdString();
        type(QStringLiteral("10"));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !lineOf(sale->controller().state(), stepped).discountUnit.value_or(QString()).isEmpty(); }, 5000));
        ASSERT_TRUE(waitUntil([&] { return focusIs(sale->searchField()); })) << "the search field did not take the focus back";

        // The customer: J, the name, Enter takes the one match.
        press(Qt::Key_Down);
        press(Qt::Key_J);
        ASSERT_TRUE(waitUntil([&] { return focusIs(sale->customerField()); }));
        type(QStringLiteral("Дилшод"));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().customer.id == company.debtorCustomerId(); }, 10000))
            << sale->customerState()->text().toStdString();
        ASSERT_TRUE(waitUntil([&] { return focusIs(sale->searchField()); }));
        const SaleState before = sale->controller().state();
        firstOrderId = before.order.orderId.value_or(QString());
        firstTotal = before.order.totalPrice->toDouble();
        ASSERT_GT(firstTotal, 10000.0);

        // Pay: L; the card (its F key) takes 10,000; cash (its F key) takes more than the rest.
        press(Qt::Key_Down);
        press(Qt::Key_L);
        MakePaymentPage* payment = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (payment = findIn<MakePaymentPage>(window.get())) != nullptr && !payment->grid()->tiles().isEmpty(); }, 10000));
        const int cardKey = functionKeyOf(payment, QStringLiteral("Карта"));
        const int cashKey = functionKeyOf(payment, QStringLiteral("Наличные"));
        // The README's keys: F1 cash, F2 card (the demo's payment types in their order).
        EXPECT_EQ(cashKey, Qt::Key_F1);
        EXPECT_EQ(cardKey, Qt::Key_F2);
        ASSERT_TRUE(cardKey && cashKey);
        press(cardKey);
        SelectedPaymentTypeTile* card = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (card = chosenTile(payment, QStringLiteral("Карта"))) != nullptr && focusIs(card->field()); }, 5000))
            << "the card's amount is not focused; " << describe(QApplication::focusWidget()).toStdString() << " is";
        press(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("10000"));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return payment->controller().state().payAmount == 10000; }, 5000)) << payment->controller().state().payAmount;
        press(cashKey);
        SelectedPaymentTypeTile* cash = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (cash = chosenTile(payment, QStringLiteral("Наличные"))) != nullptr && focusIs(cash->field()); }, 5000))
            << describe(QApplication::focusWidget()).toStdString();
        const double handed = std::ceil((firstTotal - 10000) / 1000) * 1000 + 1000;
        press(Qt::Key_A, Qt::ControlModifier);
        type(QString::number(static_cast<qint64>(handed)));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return payment->controller().state().payAmount >= firstTotal + 0.5; }, 5000))
            << payment->controller().state().payAmount << " of " << firstTotal;
        ASSERT_TRUE(waitUntil([&] { return !payment->buttons()->payButton()->params().isDisabled; }, 5000));
        press(Qt::Key_L);
        answerPrintWithEnter();
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId != firstOrderId; }, 20000)) << flashes(window.get()).toStdString();
        // After a sale the page checks the shift with the back office again behind its loader; the
        // search field takes the focus back once that is done. The focus is back in the field
        // before the check starts too, so the wait is for the check's end and the next order.
        ASSERT_NO_FATAL_FAILURE(waitForTheNextSale());
        phase("sold from the keyboard");
    }

    // The card reached the back office once, at the price typed, and its sale with it.
    void checkTheNewCardOnTheBackOffice() {
        int held = 0;
        const Json* created = nullptr;
        for (const auto& product : company.createdProducts())
            if (product.value("barcode", std::string()) == demo::DemoCompany::registryOnlyBarcode().toStdString()) {
                ++held;
                created = &product;
            }
        ASSERT_EQ(held, 1) << "one card on the back office";
        EXPECT_EQ(created->value("name", std::string()), demo::DemoCompany::registryOnlyName().toStdString());
        EXPECT_EQ(number(*created, "retail_price"), 15000.0) << created->dump(1);
        ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(newCardOrderId) >= 1; }, 30000)) << seen(server).toStdString();
        const Json sold = company.acceptedOrder(newCardOrderId);
        ASSERT_EQ(sold["order_items"].size(), 1u) << sold.dump(1);
        EXPECT_EQ(sold["order_items"][0].value("product_id", std::string()), newCardId.toStdString());
        EXPECT_NEAR(number(sold, "total_price"), 15000.0, 0.01) << sold.dump(1);
    }

    void checkTheKeyboardSale() {
        ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(firstOrderId) >= 1; }, 30000)) << seen(server).toStdString();
        const Json sold = company.acceptedOrder(firstOrderId);
        EXPECT_EQ(sold.value("customer_id", Json()), Json(company.debtorCustomerId().toStdString())) << sold.dump(1);
        EXPECT_EQ(sold["order_items"].size(), 2u) << sold.dump(1);
        EXPECT_NEAR(number(sold, "total_price"), firstTotal, 0.01);
        double paid = 0, returned = 0;
        for (const auto& p : sold.value("order_payments", Json::array())) {
            paid += number(p, "paid_amount");
            returned += number(p, "returned_amount");
        }
        EXPECT_GT(returned, 0.0) << "no change was handed back: " << sold.dump(1);
        EXPECT_NEAR(paid - returned, firstTotal, 0.01) << sold.dump(1);
    }

    // O postpones the next sale for a week; the postponed orders (reached with Tab) bring it back,
    // and it is paid in cash.
    void postponeWithOAndRestore() {
        const Json& later = company.firstProduct(false, false, 60);
        ASSERT_NO_FATAL_FAILURE(scan(QString::fromStdString(later["barcode"].get<std::string>())));
        ASSERT_TRUE(waitUntil([&] { return quantityOf(later) == 1.0; }, 10000));
        postponedId = sale->controller().state().order.orderId.value_or(QString());
        ASSERT_TRUE(waitUntil([&] { return sale->postponeButton()->isEnabled(); }, 10000));
        press(Qt::Key_Down);
        press(Qt::Key_O);
        PostponeSheet* postpone = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (postpone = findIn<PostponeSheet>(window.get())) != nullptr; }, 5000)) << "O did not open the sheet";
        ASSERT_TRUE(waitUntil([&] { return focusIs(postpone->findChild<QLineEdit*>(QStringLiteral("postponeDate"))); }))
            << describe(QApplication::focusWidget()).toStdString();
        type(QDate::currentDate().addDays(7).toString(QStringLiteral("dd.MM.yyyy")));
        // Tab goes on inside the sheet to the note, which takes what is typed.
        ASSERT_NO_FATAL_FAILURE(tabTo(named(QStringLiteral("postponeNote")), "the postponement's note"));
        type(QStringLiteral("call"));
        EXPECT_EQ(postpone->findChild<QLineEdit*>(QStringLiteral("postponeNote"))->text(), QStringLiteral("call"));
        EXPECT_TRUE(sale->searchField()->text().isEmpty()) << sale->searchField()->text().toStdString();
        press(Qt::Key_Return);
        answerPrintWithEnter();
        ASSERT_TRUE(waitUntil([&] { const auto& o = sale->controller().state().order; return o.orderId && *o.orderId != postponedId && o.items.empty(); }, 20000))
            << flashes(window.get()).toStdString();
        ASSERT_TRUE(waitUntil([&] { return focusIs(sale->searchField()); }));

        ASSERT_NO_FATAL_FAILURE(tabTo(named(QStringLiteral("salePostponedOrders")), "the postponed orders button"));
        press(Qt::Key_Space);
        draft_postpone::DraftPostponePage* drafts = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            drafts = findIn<draft_postpone::DraftPostponePage>(window.get());
            return drafts && drafts->controller().state().getPostponesStatus == Progress::success;
        }, 10000));
        const QString row = QStringLiteral("draft_row_") + postponedId;
        // Which tab is shown is the sheet's to say, not whether the row is drawn yet: the rows come a
        // turn after the list is read, and a sheet still opening shows none.
        if (drafts->tab() != 1) {
            // The drafts tab is shown: the switch flips to the postponed orders.
            ASSERT_NO_FATAL_FAILURE(tabTo([&](QWidget* w) { return dynamic_cast<CustomSwitch*>(w) != nullptr && drafts->isAncestorOf(w); },
                                          "the drafts/postponed switch"));
            press(Qt::Key_Space);
        }
        ASSERT_TRUE(waitUntil([&] { auto* r = drafts->findChild<QWidget*>(row); return r && r->isVisible(); }, 10000)) << [&] {
            QStringList rows;
            for (auto* w : drafts->findChildren<QWidget*>())
                if (w->objectName().startsWith(QStringLiteral("draft_row_"))) rows << w->objectName() + (w->isVisible() ? "+" : "-");
            return rows.join(u',').toStdString();
        }();
        ASSERT_NO_FATAL_FAILURE(tabTo(within(row), "the postponed order's row"));
        press(Qt::Key_Return);  // the row with the keys opens by Enter
        draft_postpone::SingleDraftPostponePage* detail = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            detail = findIn<draft_postpone::SingleDraftPostponePage>(window.get());
            return detail && drafts->controller().state().getOrderStatus == Progress::success;
        }, 10000));
        settle(300);
        ASSERT_NO_FATAL_FAILURE(tabTo(named(QStringLiteral("draft_complete")), "the continue button"));
        press(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId == postponedId; }, 10000));
        EXPECT_EQ(quantityOf(later), 1.0);
        ASSERT_TRUE(waitUntil([&] { return focusIs(sale->searchField()); }));

        ASSERT_NO_FATAL_FAILURE(payAllInCash());
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId != postponedId; }, 20000)) << flashes(window.get()).toStdString();
        ASSERT_NO_FATAL_FAILURE(waitForTheNextSale());
        phase("postponed with O and restored");
    }

    // The page after a payment: the shift checked again, the next order open, the search field
    // focused. Keys sent before then reach the loader.
    void waitForTheNextSale() {
        ASSERT_TRUE(waitUntil([&] {
            const auto& s = sale->controller().state();
            return !saleIsLoading(s) && s.order.orderId && sale->stack()->currentIndex() == 2 && focusIs(sale->searchField());
        }, 20000)) << describe(QApplication::focusWidget()).toStdString() << ", loading " << saleIsLoading(sale->controller().state());
    }

    // Cash far above the sale: the question asks first and has the keys; Escape goes back to the
    // amount, the keys with it, and the amount typed again pays (F1 and F2 are the screen's again).
    void payWithTheLargeChangePutRight() {
        press(Qt::Key_Down);
        press(Qt::Key_L);
        MakePaymentPage* payment = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (payment = findIn<MakePaymentPage>(window.get())) != nullptr && !payment->grid()->tiles().isEmpty(); }, 10000));
        const double total = payment->controller().state().totalPrice;
        press(Qt::Key_F1);
        SelectedPaymentTypeTile* cash = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (cash = chosenTile(payment, QStringLiteral("Наличные"))) != nullptr && focusIs(cash->field()); }, 5000))
            << describe(keyReceiver()).toStdString();
        press(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("1000000"));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return payment->controller().state().payAmount == 1000000; }, 5000)) << payment->controller().state().payAmount;
        press(Qt::Key_L);
        QWidget* question = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* q = top->findChild<QWidget*>(QStringLiteral("makePaymentLargeChangeDialog")); q && q->isVisible()) question = q;
            return question != nullptr;
        }, 5000)) << "no question about the change";
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == question->window(); }))
            << "the question has not the keys; " << describe(keyReceiver()).toStdString() << " has";
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return focusIs(cash->field()); }, 5000))
            << "the amount has not the keys back; " << describe(keyReceiver()).toStdString() << " has";
        // The F keys are the screen's: F1 gives the cash's amount the keys again.
        press(Qt::Key_F1);
        ASSERT_TRUE(waitUntil([&] { return (cash = chosenTile(payment, QStringLiteral("Наличные"))) != nullptr && focusIs(cash->field()); }, 5000))
            << "F1 did nothing after the question; the keys are at " << describe(keyReceiver()).toStdString();
        press(Qt::Key_A, Qt::ControlModifier);
        type(QString::number(static_cast<qint64>(total)));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !payment->buttons()->payButton()->params().isDisabled; }, 5000));
        press(Qt::Key_L);
        answerPrintWithEnter();
    }

    void payAllInCash() {
        press(Qt::Key_Down);
        press(Qt::Key_L);
        MakePaymentPage* payment = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (payment = findIn<MakePaymentPage>(window.get())) != nullptr && !payment->grid()->tiles().isEmpty(); }, 10000));
        press(functionKeyOf(payment, QStringLiteral("Наличные")));
        ASSERT_TRUE(waitUntil([&] { return !payment->buttons()->payButton()->params().isDisabled; }, 5000));
        press(Qt::Key_Return);  // the amount as offered
        press(Qt::Key_L);
        answerPrintWithEnter();
    }

    // A code the catalogue lacks is scanned: Enter in the question takes its main choice (a new
    // card, named by the registry), the card's fields are reached with Tab and typed, Space on
    // Create makes it, and it goes into the cart and is paid in cash, all from the keys.
    void createCardByKeyboard() {
        const QString code = demo::DemoCompany::registryOnlyBarcode();
        ASSERT_NO_FATAL_FAILURE(scan(code));
        UnknownBarcodeDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = findIn<UnknownBarcodeDialog>(window.get())) != nullptr; }, 10000))
            << flashes(window.get()).toStdString();
        ASSERT_TRUE(waitUntil([&] { return !dialog->lookingUp() && dialog->createButton() && !dialog->createButton()->params().isDisabled; }, 10000));
        EXPECT_EQ(dialog->productName(), demo::DemoCompany::registryOnlyName());
        ASSERT_TRUE(waitUntil([&] { return focusIs(dialog->createButton()); }, 5000))
            << "the new card is not the question's main choice; " << describe(QApplication::focusWidget()).toStdString() << " has the keys";
        press(Qt::Key_Return);
        product_card::CreateProductSheet* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = findIn<product_card::CreateProductSheet>(window.get())) != nullptr; }, 10000));
        ASSERT_TRUE(waitUntil([&] { return sheet->unitBox()->count() > 1 && sheet->unitBox()->isEnabled(); }, 10000)) << "the lists";
        EXPECT_EQ(sheet->nameField()->lineEdit()->text(), demo::DemoCompany::registryOnlyName());
        EXPECT_EQ(sheet->barcodeField()->lineEdit()->text(), code);
        ASSERT_NO_FATAL_FAILURE(tabTo([&](QWidget* w) { return w == sheet->unitBox(); }, "the unit"));
        for (int i = 0; i < sheet->unitBox()->count() && !sheet->unitBox()->currentText().contains(QString::fromUtf8("(шт)")); ++i)
            press(Qt::Key_Down);
        ASSERT_TRUE(sheet->unitBox()->currentText().contains(QString::fromUtf8("(шт)"))) << sheet->unitBox()->currentText().toStdString();
        // Tab into a field selects what it holds: the retail price the supply price wrote is typed over.
        for (auto [field, text] : {std::pair{sheet->supplyField(), "1"}, std::pair{sheet->retailField(), "15000"},
                                   std::pair{sheet->quantityField(), "5"}}) {
            ASSERT_NO_FATAL_FAILURE(tabTo([field = field](QWidget* w) { return w == field->lineEdit(); }, "a price or the quantity"));
            press(Qt::Key_A, Qt::ControlModifier);
            type(QString::fromLatin1(text));
        }
        EXPECT_EQ(numberInField(sheet->retailField()), 15000.0) << sheet->retailField()->lineEdit()->text().toStdString();
        ASSERT_NO_FATAL_FAILURE(tabTo([&](QWidget* w) { return w == sheet->createButton(); }, "Create"));
        press(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return !sale->controller().state().order.items.empty(); }, 20000))
            << flashes(window.get()).toStdString() << " created: " << company.createdProducts().size();
        newCardId = sale->controller().state().order.items.front().productId.value_or(QString());
        EXPECT_TRUE(newCardId.startsWith(QStringLiteral("demo-created-"))) << newCardId.toStdString();
        ASSERT_TRUE(waitUntil([&] { return focusIs(sale->searchField()); }, 10000))
            << "the sale has not the keys back: " << describe(QApplication::focusWidget()).toStdString();
        phase("new card from the keys");
        const QString orderId = sale->controller().state().order.orderId.value_or(QString());
        ASSERT_NO_FATAL_FAILURE(payWithTheLargeChangePutRight());
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId != orderId; }, 20000)) << flashes(window.get()).toStdString();
        newCardOrderId = orderId;
        ASSERT_NO_FATAL_FAILURE(waitForTheNextSale());
        phase("new card sold from the keys");
    }

    static double numberInField(CustomTextField* field) {
        QString text = field->lineEdit()->text();
        text.remove(u' ').remove(QChar(0x00A0)).replace(u',', u'.');
        return text.toDouble();
    }

    // The second product of the keyboard sale comes back.
    void returnOneLineByKeyboard() {
        ASSERT_NO_FATAL_FAILURE(tabTo(named(QStringLiteral("saleReturn")), "the return button"));
        press(Qt::Key_Space);
        return_exchange::ReturnExchangePage* list = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            list = findIn<return_exchange::ReturnExchangePage>(window.get());
            return list && list->controller().state().getOrdersStatus == Progress::success;
        }, 10000));
        const QString row = QStringLiteral("return_row_") + firstOrderId;
        ASSERT_TRUE(waitUntil([&] { return list->findChild<QWidget*>(row) != nullptr; }, 5000));
        settle(300);
        // The search field has the keys: arrow down reaches the rows, and goes down them to the sale's.
        ASSERT_TRUE(waitUntil([&] { return focusIs(list->searchField()->lineEdit()); }))
            << "the return list's search has not the keys; " << describe(keyReceiver()).toStdString();
        for (int i = 0; i < 20 && !within(row)(keyReceiver()); ++i) press(Qt::Key_Down);
        ASSERT_TRUE(within(row)(keyReceiver())) << "arrow down never reached the sale's row; the keys are at "
                                                << describe(keyReceiver()).toStdString();
        press(Qt::Key_Return);
        return_exchange::ReturnOrderPage* order = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            order = window->findChild<return_exchange::ReturnOrderPage*>(QStringLiteral("return_order_page"));
            return order && order->controller().state().getOrderStatus == Progress::success;
        }, 10000));
        settle(300);
        QString lineId;
        for (const auto& line : *order->controller().state().order.orderDetail->orderItems)
            if (line.productId == idOf(*second)) lineId = line.id.value_or(QString());
        ASSERT_FALSE(lineId.isEmpty());
        ASSERT_NO_FATAL_FAILURE(tabTo([&](QWidget* w) { return qobject_cast<QCheckBox*>(w) && within(QStringLiteral("return_line_") + lineId)(w); },
                                      "the line's check box"));
        press(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return order->controller().state().itemSelection.size() == 1u; }, 5000));
        ASSERT_NO_FATAL_FAILURE(tabTo([&](QWidget* w) { return w == order->confirmButton(); }, "the confirm button"));
        press(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().returnItems.size() == 1u; }, 10000)) << flashes(window.get()).toStdString();
        returnId = sale->controller().state().order.orderId.value_or(QString());
        ASSERT_TRUE(waitUntil([&] { return focusIs(sale->searchField()); }));
        ASSERT_NO_FATAL_FAILURE(payAllInCash());
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId != returnId && sale->controller().state().returnItems.empty(); }, 20000))
            << flashes(window.get()).toStdString();
        ASSERT_NO_FATAL_FAILURE(waitForTheNextSale());
        ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(returnId) >= 1; }, 30000));
        EXPECT_EQ(company.acceptedOrder(returnId).value("parent_id", Json()), Json(firstOrderId.toStdString()));
        phase("line returned from the keyboard");
    }

    // The evening: Tab to the cashbox button, its menu with the arrows, the dialog's confirmation.
    void leaveShiftByKeyboard() {
        ASSERT_NO_FATAL_FAILURE(tabTo([&](QWidget* w) { return w == sale->cashboxButton(); }, "the cashbox button"));
        press(Qt::Key_Space);
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 5000));
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        ExitCashboxDialog* exit = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (exit = findIn<ExitCashboxDialog>(window.get())) != nullptr; }, 5000));
        settle(200);
        ASSERT_NO_FATAL_FAILURE(tabTo([&](QWidget* w) { return w == exit->confirmButton(); }, "the dialog's confirmation"));
        press(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return !company.shiftOpen(company.cashboxId(0)); }, 30000)) << flashes(window.get()).toStdString();
        ASSERT_TRUE(waitUntil([&] { return sale->shiftPage() != nullptr && sale->shiftPage()->isVisible(); }, 15000));
        phase("shift left from the keyboard");
    }

    // README, step 3 as written: Tab to the sales (one Tab from the window the first load left:
    // the entry shows that it has the keys), Enter, Enter again; then the opening cash and Enter.
    void openShiftAsTheReadmeSays() {
        settle(200);
        QWidget* before = QApplication::focusWidget();
        press(Qt::Key_Tab);
        QWidget* tab = QApplication::focusWidget();
        ASSERT_TRUE(tab && menuTile(l10n("MENU_SALES"))(tab))
            << "one Tab from " << describe(before).toStdString() << " went to " << describe(tab).toStdString()
            << (tab ? " \"" + tab->property("menuTitle").toString().toStdString() + "\"" : std::string());
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return main->sideBar()->subMenuOpen(); })) << "Enter did not open the sales";
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() && menuTile(l10n("MENU_NEW_SALE"))(QApplication::focusWidget()); }))
            << describe(QApplication::focusWidget()).toStdString();
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return (sale = findIn<NewSalePage>(window.get())) != nullptr; }, 10000))
            << "Enter again did not open the new sale; the route is " << route().toStdString() << ", the notices say "
            << flashes(window.get()).toStdString();
        QWidget* shift = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (shift = sale->shiftPage()) != nullptr && shift->isVisible(); }, 15000));
        auto* picker = shift->findChild<SearchOption*>(QStringLiteral("open_cashbox_select"));
        ASSERT_TRUE(waitUntil([&] { return picker->field()->text() == company.cashboxName(0); }, 10000));
        auto* opening = shift->findChild<CustomTextField*>(QStringLiteral("open_cashbox_amount"));
        ASSERT_TRUE(waitUntil([&] { return focusIs(opening->lineEdit()); })) << describe(QApplication::focusWidget()).toStdString();
        type(QStringLiteral("100000"));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return cashboxGateDecision(sale->controller().state()).reason == QStringLiteral("ready"); }, 40000))
            << cashboxGateDecision(sale->controller().state()).reason.toStdString();
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId.has_value() && focusIs(sale->searchField()); }, 20000))
            << describe(QApplication::focusWidget()).toStdString();
        phase("README step 3");
    }

    // README, steps 4 and 5: the demo's barcodes scanned, L, F1 (cash, the total offered), Enter, L.
    void sellAsTheReadmeSays() {
        const QString bread = QStringLiteral("4782000000025");
        const QString loaf = QStringLiteral("4782000000100");
        const QString breadId = idOf(company.productByBarcode(bread));
        const QString loafId = idOf(company.productByBarcode(loaf));
        ASSERT_NO_FATAL_FAILURE(scan(bread));
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.quantityOf(breadId) == 1.0; }, 10000)) << flashes(window.get()).toStdString();
        ASSERT_NO_FATAL_FAILURE(scan(loaf));
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.quantityOf(loafId) == 1.0; }, 10000)) << flashes(window.get()).toStdString();
        const QString orderId = sale->controller().state().order.orderId.value_or(QString());
        settle(200);
        press(Qt::Key_L);
        MakePaymentPage* payment = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (payment = findIn<MakePaymentPage>(window.get())) != nullptr && !payment->grid()->tiles().isEmpty(); }, 10000))
            << "L did not open the payment";
        press(Qt::Key_F1);
        SelectedPaymentTypeTile* cash = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (cash = chosenTile(payment, QStringLiteral("Наличные"))) != nullptr && focusIs(cash->field()); }, 5000))
            << describe(QApplication::focusWidget()).toStdString();
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !payment->buttons()->payButton()->params().isDisabled; }, 5000));
        press(Qt::Key_L);
        answerPrintWithEnter();
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId != orderId; }, 20000)) << flashes(window.get()).toStdString();
        ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(orderId) >= 1; }, 30000));
        EXPECT_NEAR(number(company.acceptedOrder(orderId), "total_price"), 8500, 0.01) << "bread 4,000 and the loaf 4,500";
        ASSERT_TRUE(waitUntil([&] { return focusIs(sale->searchField()); }, 20000)) << describe(QApplication::focusWidget()).toStdString();
        phase("README steps 4 and 5");
    }

    // A sale on credit from the keyboard: the customer with J, L, the debt's F key, the sheet's
    // due date from its calendar (Tab, arrow down, arrow right, Enter), Tab to Give and Space; the
    // payment screen has the keys again and L pays.
    void sellOnCreditByKeyboard() {
        const QString bread = QStringLiteral("4782000000025");
        ASSERT_NO_FATAL_FAILURE(scan(bread));
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.quantityOf(idOf(company.productByBarcode(bread))) == 1.0; }, 10000));
        press(Qt::Key_Down);
        press(Qt::Key_J);
        ASSERT_TRUE(waitUntil([&] { return focusIs(sale->customerField()); }));
        type(QStringLiteral("Дилшод"));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().customer.id == company.debtorCustomerId(); }, 10000));
        ASSERT_TRUE(waitUntil([&] { return focusIs(sale->searchField()); }));
        const QString orderId = sale->controller().state().order.orderId.value_or(QString());
        press(Qt::Key_Down);
        press(Qt::Key_L);
        MakePaymentPage* payment = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (payment = findIn<MakePaymentPage>(window.get())) != nullptr && !payment->grid()->tiles().isEmpty(); }, 10000));
        const auto& types = payment->controller().state().paymentTypes;
        int debtKey = 0;
        for (std::size_t i = 0; i < types.size(); ++i)
            if (isDebtPayment(types[i])) debtKey = Qt::Key_F1 + static_cast<int>(i);
        ASSERT_NE(debtKey, 0) << "the cashier may sell on credit";
        press(debtKey);
        NewDebtPage* debt = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (debt = findIn<NewDebtPage>(window.get())) != nullptr; }, 5000));
        waitForSheets();
        ASSERT_NO_FATAL_FAILURE(tabTo(within(QStringLiteral("debtRepaymentDate")), "the due date"));
        press(Qt::Key_Down);
        ASSERT_TRUE(waitUntil([&] { return debt->dateField()->calendar() && debt->dateField()->calendar()->isAncestorOf(QApplication::focusWidget()); }))
            << "arrow down did not hand the keys to the calendar: " << describe(QApplication::focusWidget()).toStdString();
        press(Qt::Key_Right);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return debt->repaymentDate().has_value(); })) << debt->dateField()->field()->text().toStdString();
        ASSERT_NO_FATAL_FAILURE(tabTo(named(QStringLiteral("debtGive")), "Give"));
        press(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return findIn<NewDebtPage>(window.get()) == nullptr && payment->takesKeys(); }, 5000));
        settle(200);
        press(Qt::Key_L);
        answerPrintWithEnter();
        ASSERT_TRUE(waitUntil([&] { return sale->controller().state().order.orderId != orderId; }, 20000))
            << "L did nothing after the debt sheet; the keys are at " << describe(QApplication::focusWidget()).toStdString();
        ASSERT_TRUE(waitUntil([&] { return company.orderDeliveries(orderId) >= 1; }, 30000));
        phase("sold on credit from the keyboard");
    }

    // The quick sale from the menu's keys; a cheque paid from the keys; then a scan, and Delete (and
    // then Backspace) at once asks to delete the line (Enter in the question deletes it), with the
    // focus still where the scan left it.
    void deleteRightAfterAScanOnTheQuickSale() {
        ASSERT_NO_FATAL_FAILURE(tabTo(menuTile(l10n("MENU_QUICK_SALE")), "the quick sale in the side menu"));
        press(Qt::Key_Return);
        QuickSalePage* quick = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (quick = findIn<QuickSalePage>(window.get())) != nullptr; }, 20000)) << route().toStdString();
        ASSERT_TRUE(waitUntil([&] { return quick->isVisible() && !quick->controller().state().cheques.empty(); }, 20000));
        settle(300);
        const QString bread = QStringLiteral("4782000000025");
        const QString breadId = idOf(company.productByBarcode(bread));
        const auto lines = [&] {
            const auto* cheque = quick->controller().state().activeCheque();
            return cheque ? cheque->items.size() : std::size_t(0);
        };
        ASSERT_EQ(lines(), 0u);
        // A cheque paid from the keys: Tab to cash and Pay, Space on each; Enter answers "print?".
        ASSERT_NO_FATAL_FAILURE(scan(bread));
        ASSERT_TRUE(waitUntil([&] { return lines() == 1u; }, 10000)) << flashes(window.get()).toStdString();
        const QString paid = quick->controller().state().activeCheque()->chequeId;
        ASSERT_NO_FATAL_FAILURE(tabTo([&](QWidget* w) { return w == cashOnTheSwitch(quick); }, "cash under the total"));
        press(Qt::Key_Space);
        ASSERT_NO_FATAL_FAILURE(tabTo([&](QWidget* w) { return w == quick->cart()->payButton(); }, "Pay"));
        press(Qt::Key_Space);
        answerPrintWithEnter();
        ASSERT_TRUE(waitUntil([&] { return !quick->controller().state().chequeIndexOf(paid) && lines() == 0u; }, 30000))
            << "the cheque was not paid; " << flashes(window.get()).toStdString();
        // After the question Delete and Backspace ask to delete the line just scanned; Enter in
        // the question deletes it.
        for (const int key : {Qt::Key_Delete, Qt::Key_Backspace}) {
            SCOPED_TRACE(key == Qt::Key_Delete ? "Delete" : "Backspace");
            const QString before = describe(keyReceiver());
            ASSERT_NO_FATAL_FAILURE(scan(bread));
            ASSERT_TRUE(waitUntil([&] { return lines() == 1u; }, 10000))
                << "the scan added nothing; the keys were at " << before.toStdString() << ", now at " << describe(keyReceiver()).toStdString()
                << ", the search holds \"" << quick->searchEdit()->text().toStdString() << "\", " << lines() << " lines; "
                << flashes(window.get()).toStdString();
            settle(200);
            const QString focusAfterTheScan = describe(keyReceiver());
            press(key);
            QuickSaleConfirmSheet* question = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                for (auto* top : QApplication::topLevelWidgets())
                    if (auto* q = top->findChild<QuickSaleConfirmSheet*>(); q && q->isVisible()) question = q;
                return question != nullptr;
            }, 5000)) << "the key right after the scan asked nothing; the keys were at " << focusAfterTheScan.toStdString()
                       << " selected " << quick->controller().state().selectedItemIndex << " layer " << quick->controller().state().layerOpen;
            ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == question->window(); }))
                << "the question has not the keys; " << describe(keyReceiver()).toStdString();
            press(Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&] { return lines() == 0u; }, 5000)) << "Enter in the question did not delete the line";
            ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window.get(); }))
                << "the window has not the keys back; " << describe(keyReceiver()).toStdString();
        }
        (void)breadId;
        phase("quick sale: Delete after a scan");
    }
};

}  // namespace

TEST_P(KeyboardDay, aWholeDayWithoutTheMouse) {
    ASSERT_NO_FATAL_FAILURE(signInByKeyboard());
    ASSERT_NO_FATAL_FAILURE(openShiftByKeyboard());
    ASSERT_NO_FATAL_FAILURE(sellByKeyboard());
    ASSERT_NO_FATAL_FAILURE(checkTheKeyboardSale());
    ASSERT_NO_FATAL_FAILURE(createCardByKeyboard());
    ASSERT_NO_FATAL_FAILURE(checkTheNewCardOnTheBackOffice());
    ASSERT_NO_FATAL_FAILURE(postponeWithOAndRestore());
    ASSERT_NO_FATAL_FAILURE(returnOneLineByKeyboard());
    ASSERT_NO_FATAL_FAILURE(leaveShiftByKeyboard());
    EXPECT_TRUE(mouse.seen.isEmpty()) << "mouse events reached " << mouse.seen.join(u',').toStdString();
    // The day ends with the session: a window torn down under a live session leaves its engine's
    // last database steps unfinished when the test program exits.
    ASSERT_NO_FATAL_FAILURE(logOut());
}

// README's first sale, steps 1 to 5, key by key as the README writes them, then a sale on credit
// and a line deleted on the quick sale right after its scan.
TEST_P(KeyboardDay, theReadmesFirstSaleKeyByKeyThenASaleOnCredit) {
    ASSERT_NO_FATAL_FAILURE(signInByKeyboard());
    ASSERT_NO_FATAL_FAILURE(openShiftAsTheReadmeSays());
    ASSERT_NO_FATAL_FAILURE(sellAsTheReadmeSays());
    ASSERT_NO_FATAL_FAILURE(sellOnCreditByKeyboard());
    ASSERT_NO_FATAL_FAILURE(deleteRightAfterAScanOnTheQuickSale());
    EXPECT_TRUE(mouse.seen.isEmpty()) << "mouse events reached " << mouse.seen.join(u',').toStdString();
    ASSERT_NO_FATAL_FAILURE(logOut());
}

constexpr const char* sigtermVariable = "MARVO_TEST_SIGTERM_IN_THE_DAY";

// The child of the test below: the program through its own entry, a day from the keys with a card
// made from a scanned code and sold, then SIGTERM as a computer's shutdown sends it, while the
// day's deliveries are still going out ("during") or once the cashier has signed out ("after").
// It ends the way the program ends: the loop returns when the window has closed.
TEST_P(KeyboardDay, theProgramStoppedBySigterm) {
    const QString when = qEnvironmentVariable(sigtermVariable);
    if (when.isEmpty()) GTEST_SKIP() << "runs only as the child of the SIGTERM day";
    ASSERT_NO_FATAL_FAILURE(signInByKeyboard(true));
    ASSERT_NO_FATAL_FAILURE(openShiftByKeyboard());
    ASSERT_NO_FATAL_FAILURE(sellByKeyboard());
    ASSERT_NO_FATAL_FAILURE(createCardByKeyboard());
    if (when == QStringLiteral("after")) {
        ASSERT_NO_FATAL_FAILURE(checkTheNewCardOnTheBackOffice());
        ASSERT_NO_FATAL_FAILURE(logOut());
    }
    std::fprintf(stderr, "SIGTERM %s the day\n", when.toUtf8().constData());
    ::raise(SIGTERM);
    QApplication::setQuitOnLastWindowClosed(true);
    QApplication::exec();
    EXPECT_FALSE(window->isVisible()) << "the signal did not close the window";
}

INSTANTIATE_TEST_SUITE_P(Languages, KeyboardDay, ::testing::Values("ru", "en"), [](const auto& info) { return std::string(info.param); });

// The optimised program stopped by SIGTERM during a day and after it ends as a close of its window
// does: status 0, the signal logged, nothing touched after it was freed (the sanitizers watch; the
// program that corrupted its heap once a card was made from a scanned code died here).
TEST(KeyboardDaySigterm, aSigtermDuringAndAfterADayEndsTheProgramCleanly) {
    for (const char* when : {"during", "after"}) {
        SCOPED_TRACE(when);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(sigtermVariable), QString::fromLatin1(when));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=Languages/KeyboardDay.theProgramStoppedBySigterm/ru")});
        ASSERT_TRUE(child.waitForStarted(10000));
        const bool ended = child.waitForFinished(240000);
        if (!ended) child.kill();
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        ASSERT_TRUE(ended) << "the program did not end\n" << errors.right(3000).toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << errors.right(6000).toStdString();
        EXPECT_EQ(child.exitCode(), 0) << errors.right(6000).toStdString() << output.right(3000).toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.right(3000).toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("SIGTERM %1 the day").arg(QLatin1String(when)))) << errors.right(3000).toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("App: signal 15 received; closing")) ||
                    output.contains(QStringLiteral("App: signal 15 received; closing")))
            << errors.right(3000).toStdString();
        EXPECT_FALSE(errors.contains(QStringLiteral("AddressSanitizer"))) << errors.right(6000).toStdString();
        EXPECT_FALSE(errors.contains(QStringLiteral("runtime error"))) << errors.right(6000).toStdString();
    }
}
