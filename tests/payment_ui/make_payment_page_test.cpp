#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QTest>

#include "core/async/completer.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/utils/extensions/format_number.h"
#include "support/number_field_cases.h"
#include "support/readme_keys.h"
#include "support/tendered_cash_cases.h"
#include "packages/custom_keyboard/custom_keyboard.h"
#include "packages/custom_keyboard/keyboard_key.h"
#include "features/payment/domain/large_change.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"

#include <QApplication>
#include "core/services/localization/localization.h"
#include "features/payment/presentation/pages/make_payment_page.h"
#include "features/payment/presentation/widgets/payment_receipt_box.h"
#include "features/payment/presentation/widgets/payment_screen_sections.h"
#include "features/payment/public/presentation/widgets/payment_types_widget.h"
#include "features/payment/presentation/widgets/receipt.h"
#include "features/payment/public/presentation/widgets/selected_payment_types_widget.h"
#include "features/payment/qr/marvo_pay_gate.h"
#include "shared/domain/payment_type_ids.h"
#include "payment/payment_fakes.h"
#include "payment/payment_store_fixture.h"
#include "core/async/detached.h"
#include "core/network/errors/server_exception.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "payment_ui_support.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/screen_files.h"
#include "support/window_sizes.h"

namespace marvo::test {
namespace {

class OnlineConnectivity final : public MarvoPayConnectivity {
public:
    bool online = true;
    [[nodiscard]] bool isOnline() const override { return online; }
    [[nodiscard]] Subscription onChange(std::function<void(bool)>) override { return {}; }
};

// The payment write as the store answers it; `hold` keeps the payment running until released.
class HeldPayments final : public MakePaymentRepository {
public:
    double storedTotal = 150000;
    bool hold = false;
    Completer<void> release;
    std::vector<MakePaymentRequest> written;
    QString notice;  // what the write answers beside the success
    // Failures of the steps of a payment: reading the paid mark, the fiscal module, the write.
    std::exception_ptr paidMarkFails, fiscalFails, writeFails;
    QCoro::Task<double> getTotalOrderPrice(QString) override { co_return storedTotal; }
    QCoro::Task<bool> isOrderPaid(QString) override {
        if (paidMarkFails) std::rethrow_exception(paidMarkFails);
        co_return false;
    }
    QCoro::Task<EposInfoEntity> sendTransaction(EposTransactionEntity) override {
        if (fiscalFails) std::rethrow_exception(fiscalFails);
        co_return EposInfoEntity{};
    }
    QCoro::Task<QString> makePayment(MakePaymentRequest request) override {
        if (writeFails) std::rethrow_exception(writeFails);
        if (hold) {
            auto wait = release.future();
            co_await wait;
        }
        written.push_back(std::move(request));
        co_return QString(notice);
    }
    QCoro::Task<std::optional<qint64>> precheckOrder(QString, bool, QString, PaymentTypeMap<double>, bool, bool) override {
        co_return std::nullopt;
    }
    QCoro::Task<CustomerEntity> getCustomer(QString) override { co_return CustomerEntity{}; }
    QCoro::Task<CustomerDebtEntity> getClientDebt(QString) override { co_return CustomerDebtEntity{}; }
    QCoro::Task<> checkDebtOrder(QString) override { co_return; }
    QCoro::Task<> searchGiftCard(QString) override {
        throw std::runtime_error("searchGiftCard is not implemented");
        co_return;
    }
};

SaleOrderItemEntity line(const QString& id, const QString& name, double price, double qty) {
    SaleOrderItemEntity l;
    l.id = id;
    l.productId = QStringLiteral("p-") + id;
    l.price = price;
    l.measurementValue = qty;
    l.totalPrice = price * qty;
    SaleProductEntity p;
    p.name = name;
    p.measurementUnit = SaleMeasurementUnitEntity{QStringLiteral("шт"), QStringLiteral("1")};
    l.product = p;
    return l;
}

struct PaymentScreen : ::testing::Test, QrFixture {
    HeldPayments payments;
    FakeTypes types;
    FakeCashboxes cashboxes;
    OnlineConnectivity connectivity;
    FakeMarvoPay availability;  // the controller's QR tile source
    std::vector<QString> analytics;
    std::vector<MarvoPayQrView::Args> qrSheets;
    MarvoPayResult qrAnswer{true, QStringLiteral("inv-1"), std::nullopt};
    std::unique_ptr<MakePaymentPage> page;
    std::optional<std::optional<QString>> closedWith;

    PaymentScreen() { types.types = {cashType(), cardType(), qrType()}; }

    MakePaymentPageArgs args(double total = 150000) {
        MakePaymentPageArgs a;
        a.order.orderId = QStringLiteral("o1");
        a.order.orderNumber = QStringLiteral("A-1001");
        a.order.orderType = QStringLiteral("SALE");
        a.order.totalPrice = total;
        a.order.items = {line(QStringLiteral("l1"), QStringLiteral("Молоко 1 л"), 12000, 5),
                         line(QStringLiteral("l2"), QStringLiteral("Хлеб"), 45000, 2)};
        a.shop.id = QStringLiteral("s1");
        a.shop.name = QStringLiteral("Main");
        a.cashierName = QStringLiteral("Anna Karimova");
        a.totalPriceItems = total;
        a.permissions = {{QStringLiteral("order-debt"), true}};
        return a;
    }
    MakePaymentPageServices services() {
        MakePaymentPageServices s;
        s.payments = &payments;
        s.paymentTypes = &types;
        s.cashboxes = &cashboxes;
        s.marvoPay = repository.get();
        s.onboarding = &onboarding;
        s.connectivity = &connectivity;
        s.availability = &availability;
        s.sendAnalyticsEvent = [this](const QString& e) { analytics.push_back(e); };
        // The debt sheet closes at once without a debt (its own tests drive the real one).
        s.openDebtSheet = [](QWidget*, DebtSheetArgs) -> QCoro::Task<std::optional<double>> { co_return std::nullopt; };
        s.openQrSheet = [this](QWidget*, MarvoPayQrView::Args a) -> QCoro::Task<MarvoPayResult> {
            qrSheets.push_back(a);
            // The sheet records its attempt with the invoice, as the real one does.
            if (qrAnswer.paid) {
                auto attach = repository->attachInvoice(QStringLiteral("inv-1"), a.orderId);
                co_await attach;
            }
            MarvoPayResult answer = qrAnswer;
            co_return answer;
        };
        return s;
    }
    // `offered`: the payment types the screen offers (an exchange never offers the QR type).
    void open(MakePaymentPageArgs a, std::size_t offered = 4) {
        page = std::make_unique<MakePaymentPage>(std::move(a), services());
        page->onClose = [this](std::optional<QString> r) { closedWith = r; };
        page->resize(1152, 900);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return page->controller().state().paymentTypes.size() == offered; }));
        settle();
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // A sale with fiscal codes on a cashbox with a fiscal module; `orderType` EXCHANGE adds a return.
    MakePaymentPageArgs fiscalArgs(const char* orderType = "SALE") {
        CashboxEntity cashbox;
        cashbox.id = QStringLiteral("cb1");
        cashbox.ePos = Num(1);
        cashboxes.cashbox = cashbox;
        auto a = args();
        a.financesEnabled = true;
        a.cashboxId = QStringLiteral("cb1");
        a.order.orderType = QString::fromLatin1(orderType);
        for (auto& item : a.order.items) {
            CustomFieldEntity code;
            code.customFieldSystemName = QStringLiteral("CLASS_CODE");
            code.customFieldValue = QStringLiteral("10202001001000000");
            item.product->customFields = std::vector<CustomFieldEntity>{code};
        }
        if (QLatin1String(orderType) == QLatin1String("EXCHANGE")) {
            auto back = line(QStringLiteral("r1"), QStringLiteral("Сок"), 10000, 0);
            back.returnedMeasurementValue = Num(1);
            a.returnItems = {back};
        }
        return a;
    }
    static QStringList flashes() {
        QStringList out;
        for (auto* w : QApplication::allWidgets())
            if (auto* bar = qobject_cast<AppFlashBar*>(w)) out << bar->message();
        return out;
    }
    PaymentTypeTile* tile(const QString& id) {
        for (auto* t : page->grid()->tiles())
            if (t->args().id == id) return t;
        return nullptr;
    }
    void press(int key) {
        QTest::keyClick(page.get(), static_cast<Qt::Key>(key));
        settle();
    }
    // The screen's window is the active one, so the focus it gives lands (the keys go there).
    [[nodiscard]] bool activeWindow() {
        page->activateWindow();
        return waitUntil([&] { return QApplication::activeWindow() == page.get(); });
    }
    void click(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
};

TEST_F(PaymentScreen, mainPathWithRealWidgetsClosesWithSuccess) {
    open(args());
    EXPECT_TRUE(page->buttons()->payButton()->params().isDisabled) << "nothing chosen: pay is disabled";
    click(tile(QStringLiteral("pt-card")));
    ASSERT_TRUE(page->chosen()->tile(QStringLiteral("pt-card")));
    // Split: 100,000 by card, the rest in cash (F1 is the first type).
    auto* card = page->chosen()->tile(QStringLiteral("pt-card"))->field();
    card->setFocus();
    card->selectAll();
    QTest::keyClicks(card, QStringLiteral("100000"));
    settle();
    EXPECT_EQ(page->controller().state().payAmount, 100000);
    press(Qt::Key_F1);
    EXPECT_EQ(page->controller().state().payAmount, 150000);
    EXPECT_EQ(page->prices()->restColour(), PricesSection::Colour::green);
    ASSERT_FALSE(page->buttons()->payButton()->params().isDisabled);
    click(page->buttons()->payButton());
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    EXPECT_EQ(*closedWith, QStringLiteral("success"));
    ASSERT_EQ(payments.written.size(), 1u);
    EXPECT_EQ(analytics.back(), QStringLiteral("new_sale_successful_sale"));
    EXPECT_TRUE(qrSheets.empty());
}

TEST_F(PaymentScreen, backIsRefusedWhileThePaymentRuns) {
    payments.hold = true;
    open(args());
    press(Qt::Key_F1);  // cash covers the total
    press(Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().makePaymentStatus == Progress::inProgress; }));
    press(Qt::Key_B);
    click(page->buttons()->backButton());
    EXPECT_FALSE(page->requestBack());
    EXPECT_FALSE(closedWith) << "closing now would hide a payment that still completes";
    press(Qt::Key_L);
    payments.release.complete();
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    EXPECT_EQ(*closedWith, QStringLiteral("success"));
    EXPECT_EQ(payments.written.size(), 1u) << "a second pay while one runs is ignored";
}

TEST_F(PaymentScreen, backClosesWithoutResultWhenNothingRuns) {
    open(args());
    press(Qt::Key_B);
    ASSERT_TRUE(closedWith.has_value());
    EXPECT_FALSE(*closedWith);
}

TEST_F(PaymentScreen, aStoredTotalThatDiffersRefusesThePayment) {
    payments.storedTotal = 149000;
    open(args());
    press(Qt::Key_F1);
    press(Qt::Key_L);
    settle();
    EXPECT_TRUE(waitUntil([&] { return !page->isPaymentRunning(); }));
    EXPECT_TRUE(payments.written.empty());
    EXPECT_FALSE(closedWith);
}

TEST_F(PaymentScreen, aQrPartIsCollectedInTheSheetAndItsPendingRowClearedAfterSuccess) {
    open(args());
    click(tile(QStringLiteral("pt-qr")));
    ASSERT_TRUE(page->chosen()->tile(QStringLiteral("pt-qr")));
    press(Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    ASSERT_EQ(qrSheets.size(), 1u);
    EXPECT_EQ(qrSheets[0].amount, 150000);
    EXPECT_EQ(qrSheets[0].orderId, QStringLiteral("o1"));
    EXPECT_TRUE(qrSheets[0].withOfd);
    EXPECT_EQ(*closedWith, QStringLiteral("success"));
    EXPECT_TRUE(waitUntil([&] { return !hasPending(QStringLiteral("o1")); })) << "a completed payment forgets its QR attempt";
}

TEST_F(PaymentScreen, aQrSheetClosedWithoutPaymentLeavesTheScreenOpen) {
    qrAnswer = {};
    open(args());
    click(tile(QStringLiteral("pt-qr")));
    press(Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return qrSheets.size() == 1; }));
    settle();
    EXPECT_FALSE(closedWith);
    EXPECT_TRUE(payments.written.empty());
}

TEST_F(PaymentScreen, theQrTypeIsRefusedWhileTheServiceIsUnavailable) {
    availability.answer = MarvoPayAvailability::offline;
    open(args());
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().marvoPayAvailability == MarvoPayAvailability::offline; }));
    settle();
    PaymentTypeTile* qr = tile(QStringLiteral("pt-qr"));
    ASSERT_TRUE(qr);
    EXPECT_TRUE(qr->args().isDisabled);
    EXPECT_EQ(qr->args().tooltip, l10n("MARVO_PAY_TILE_OFFLINE"));
    EXPECT_TRUE(qr->shortcutLabel().isEmpty());
    press(Qt::Key_F3);  // the key chooses also a disabled tile: the availability text, nothing chosen
    EXPECT_TRUE(page->controller().state().selectedPaymentTypes.empty());
}

TEST_F(PaymentScreen, functionKeysChooseByPositionAndOnlyExistingOnes) {
    open(args());
    press(Qt::Key_F4);  // 3 types and the debt type: F4 is "debt", which needs its sheet
    press(Qt::Key_F8);
    EXPECT_TRUE(page->controller().state().selectedPaymentTypes.empty());
    press(Qt::Key_F2);
    ASSERT_EQ(page->controller().state().selectedPaymentTypes.size(), 1u);
    EXPECT_EQ(page->controller().state().selectedPaymentTypes.begin()->first.id, QStringLiteral("pt-card"));
    press(Qt::Key_F1);  // the total is covered: nothing more is chosen
    EXPECT_EQ(page->controller().state().selectedPaymentTypes.size(), 1u);
    EXPECT_EQ(std::count(analytics.begin(), analytics.end(), QStringLiteral("new_sale_debt_payment_selected")), 3);
}

// The payment screen's keys table of README.md, read from the README itself: each row's keys,
// pressed on the real screen, do what the row says.
TEST_F(PaymentScreen, doesWhatTheReadmesKeysTableSays) {
    const std::vector<ReadmeKeyCheck> checks{
        {"F1, F2, ...", "a payment type, in the order the screen shows them",
         [this] {
             for (const int n : {1, 2}) {
                 SCOPED_TRACE(n);
                 open(args());
                 const QString shown = page->grid()->tiles().at(static_cast<qsizetype>(n - 1))->args().id;
                 press(Qt::Key_F1 + n - 1);
                 ASSERT_EQ(page->controller().state().selectedPaymentTypes.size(), 1u);
                 EXPECT_EQ(page->controller().state().selectedPaymentTypes.begin()->first.id, shown);
             }
         }},
        {"L", "pay",
         [this] {
             closedWith.reset();
             open(args());
             press(Qt::Key_F1);  // cash covers the total
             press(Qt::Key_L);
             ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
             EXPECT_EQ(*closedWith, QStringLiteral("success"));
             EXPECT_EQ(payments.written.size(), 1u);
         }},
        {"B", "back",
         [this] {
             closedWith.reset();
             const std::size_t paid = payments.written.size();
             open(args());
             press(Qt::Key_F1);
             press(Qt::Key_B);
             ASSERT_TRUE(closedWith.has_value());
             EXPECT_FALSE(*closedWith);
             EXPECT_EQ(payments.written.size(), paid);
         }},
    };
    runReadmeKeyTable(QStringLiteral("On the payment screen"), checks);
}

// A minus typed into an amount is no payment: dropping it paid 5 000 nobody typed. The text
// stays as typed, the cashier is told why, and the payment counts for nothing.
TEST_F(PaymentScreen, aNegativeAmountIsSaidAndCountsForNothing) {
    open(args());
    click(tile(QStringLiteral("pt-cash")));
    auto* cash = page->chosen()->tile(QStringLiteral("pt-cash"))->field();
    cash->setFocus();
    cash->selectAll();
    QTest::keyClicks(cash, QStringLiteral("-5000"));
    settle();
    EXPECT_EQ(cash->text(), QStringLiteral("-5000"));
    EXPECT_EQ(page->controller().state().payAmount, 0);
    EXPECT_TRUE(flashes().contains(l10n("NUMBER_BELOW_ZERO"))) << flashes().join(QStringLiteral(" | ")).toStdString();
}

// A payment's amount typed with the table of texts an amount field meets. Cash takes the number
// typed (more than is due is the change, up to the largest a field takes); a card what is due at
// most, a number past it cut to it and said. Any other text stays as typed, is said, and counts
// for nothing: it never pays the digits left once a letter or a minus is dropped.
TEST_F(PaymentScreen, anAmountTakesTheNumberTypedOrSaysWhyNot) {
    for (const char* type : {"pt-cash", "pt-card"}) {
        const bool cash = QLatin1String(type) == QLatin1String("pt-cash");
        for (const auto& c : numberFieldCases()) {
            SCOPED_TRACE(std::string(type) + ": " + c.name);
            open(args());
            click(tile(QString::fromLatin1(type)));
            auto* field = page->chosen()->tile(QString::fromLatin1(type))->field();
            typeCase(field, c.text);
            settle();
            const double paid = page->controller().state().payAmount;
            const auto taken = takenFrom(c, 0);
            const QString cut = Localization::text(QStringLiteral("MAKE_PAYMENT_AMOUNT_LIMIT_EXCEEDED"),
                                                   {{QStringLiteral("amount"), FormatNumber::formatWithCurrency(150000, QStringLiteral("UZS"))}});
            if (taken && (cash || *taken <= 150000)) {
                EXPECT_EQ(paid, *taken);
                continue;
            }
            if (!cash && (taken || !flashes().contains(refusalTextFrom(c, 0)))) {
                // Past what is due as the digits came: cut to it, and said.
                EXPECT_TRUE(flashes().contains(cut)) << flashes().join(QStringLiteral(" | ")).toStdString();
                EXPECT_EQ(paid, 150000);
                continue;
            }
            EXPECT_TRUE(flashes().contains(refusalTextFrom(c, 0))) << flashes().join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(separatorBlind(field->text()), separatorBlind(c.text)) << "as typed";
            EXPECT_EQ(paid, 0) << "it counts for nothing";
            EXPECT_TRUE(page->buttons()->payButton()->params().isDisabled);
        }
    }
}

// The cash the customer hands over, typed into the amount the screen filled in. Whatever brought
// the keys there (F1, a tap on the cash tile), the first digit replaces the amount shown and never
// joins it (F1 and 50000 on a 35 500 sale once paid 3 550 050 000); the figures follow the field,
// and L pays what the field shows.
TEST_F(PaymentScreen, theTenderedCashReplacesTheAmountShownAndTheChangeFollowsIt) {
    const double total = 35500;
    payments.storedTotal = total;
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"F1", [&] { press(Qt::Key_F1); }},
        {"a tap on the cash tile", [&] { click(tile(QStringLiteral("pt-cash"))); }},
        {"a tap into the amount after leaving it",
         [&] {
             press(Qt::Key_F1);
             auto* body = page->findChild<QWidget*>(QStringLiteral("makePaymentBody"));
             QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(body->width() - 10, body->height() - 10));
             page->setFocus();
             settle();
             click(page->chosen()->tile(QStringLiteral("pt-cash"))->field());
         }},
    };
    for (const auto& [way, comeToCash] : ways)
        for (const auto& c : tenderedCashCases()) {
            SCOPED_TRACE(std::string(way) + ", " + c.name);
            payments.written.clear();
            closedWith.reset();
            open(args(total));
            ASSERT_TRUE(activeWindow());
            comeToCash();
            SelectedPaymentTypeTile* cash = page->chosen()->tile(QStringLiteral("pt-cash"));
            ASSERT_NE(cash, nullptr);
            ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == cash->field(); })) << "the keys go to the cash amount";
            EXPECT_EQ(cash->field()->text(), QStringLiteral("35 500"));
            for (const auto& step : c.steps) {
                ASSERT_TRUE(sendTenderStep(step));
                settle();
            }
            EXPECT_EQ(cash->field()->text(), c.text);
            EXPECT_EQ(page->controller().state().payAmount, c.amount);
            EXPECT_EQ(page->prices()->restLabel(), l10n(c.amount > total ? "PAYMENT_CHANGE" : "MAKE_PAYMENT_TO_PAY") + QStringLiteral(":"));
            EXPECT_EQ(page->prices()->restText(), FormatNumber::formatWithCurrency(std::abs(total - c.amount), QStringLiteral("UZS")));
            press(Qt::Key_L);
            if (c.amount < total) {
                settle();
                EXPECT_TRUE(payments.written.empty()) << "short of the total nothing is paid";
                continue;
            }
            ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
            ASSERT_EQ(payments.written.size(), 1u);
            const auto& [paidType, paid] = *payments.written[0].payments.begin();
            EXPECT_EQ(paid, c.amount);
            EXPECT_EQ(paidType.returnedAmount, Num(c.amount - total)) << "the change handed back";
        }
}

// The screen's keypad types into the amount as the keys do: after F1 its first key replaces the
// amount shown, and delete on it clears it.
TEST_F(PaymentScreen, theKeypadReplacesTheAmountShownToo) {
    struct Case {
        const char* name;
        QStringList keys;
        QString text;
        double amount;
    };
    const Case cases[] = {
        {"digits", {"5", "0", "0", "0", "0"}, QStringLiteral("50 000"), 50000},
        {"delete, then digits", {"delete", "4", "0", "0", "0", "0"}, QStringLiteral("40 000"), 40000},
        {"delete alone", {"delete"}, QString(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(args(35500));
        ASSERT_TRUE(activeWindow());
        press(Qt::Key_F1);
        SelectedPaymentTypeTile* cash = page->chosen()->tile(QStringLiteral("pt-cash"));
        ASSERT_NE(cash, nullptr);
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == cash->field(); }));
        auto* keypad = page->findChild<custom_keyboard::CompactNumericKeypad*>();
        ASSERT_NE(keypad, nullptr);
        ASSERT_TRUE(waitUntil([&] { return keypad->isVisible(); })) << "the keypad comes with the amount";
        for (const QString& key : c.keys) {
            QTest::mouseClick(keypad->key(key), Qt::LeftButton);
            settle();
            EXPECT_EQ(QApplication::focusWidget(), cash->field()) << "a key of the keypad leaves the focus on the amount";
        }
        EXPECT_EQ(cash->field()->text(), c.text);
        EXPECT_EQ(page->controller().state().payAmount, c.amount);
    }
}

// The cash amount in Russian, Uzbek and English: a comma and a point alike before a fraction, shown
// as the language's, whether typed, the numeric keypad's decimal key or the screen keypad's; what
// is no number is said with the one reason of every number field and pays nothing. Before, a
// comma was no number here while the product card took nothing else in Russian.
TEST_F(PaymentScreen, aCommaAndAPointAreTheDecimalSeparatorInEveryLanguage) {
    for (const auto& [language, separator] : decimalLanguages()) {
        Localization::initialize(QString::fromLatin1(language));
        for (const auto& c : decimalCases()) {
            SCOPED_TRACE(std::string(language) + ": " + c.typed);
            open(args());
            click(tile(QStringLiteral("pt-cash")));
            auto* field = page->chosen()->tile(QStringLiteral("pt-cash"))->field();
            if (c.refusal) {
                // Pasted: typed, the "b" of "12abc" is the page's Back key.
                field->setFocus();
                field->selectAll();
                field->insert(QString::fromUtf8(c.typed));
            } else {
                typeCase(field, QString::fromUtf8(c.typed));
            }
            settle();
            if (const auto taken = takenFrom(c, 0)) {
                EXPECT_EQ(field->text(), shownIn(c, separator));
                EXPECT_EQ(page->controller().state().payAmount, *taken);
            } else {
                EXPECT_TRUE(flashes().contains(l10n(refusalFrom(c, 0)))) << flashes().join(QStringLiteral(" | ")).toStdString();
                EXPECT_EQ(separatorBlind(field->text()), separatorBlind(QString::fromUtf8(c.typed))) << "as typed";
                EXPECT_EQ(page->controller().state().payAmount, 0);
            }
        }
        for (const Qt::Key key : {Qt::Key_Period, Qt::Key_Comma}) {
            SCOPED_TRACE(std::string(language) + (key == Qt::Key_Period ? ": the keypad's point" : ": the keypad's comma"));
            open(args());
            click(tile(QStringLiteral("pt-cash")));
            auto* field = page->chosen()->tile(QStringLiteral("pt-cash"))->field();
            typeCase(field, QStringLiteral("12"));
            QTest::keyClick(field, key, Qt::KeypadModifier);
            QTest::keyClick(field, Qt::Key_5, Qt::KeypadModifier);
            settle();
            EXPECT_EQ(field->text(), QStringLiteral("12") + separator + QStringLiteral("5"));
            EXPECT_EQ(page->controller().state().payAmount, 12.5);
        }
        open(args(35500));
        ASSERT_TRUE(activeWindow());
        press(Qt::Key_F1);
        SelectedPaymentTypeTile* cash = page->chosen()->tile(QStringLiteral("pt-cash"));
        ASSERT_NE(cash, nullptr);
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == cash->field(); }));
        auto* keypad = page->findChild<custom_keyboard::CompactNumericKeypad*>();
        ASSERT_NE(keypad, nullptr);
        ASSERT_TRUE(waitUntil([&] { return keypad->isVisible(); }));
        for (const char* key : {"7", ".", "2", ".", "5"}) {
            QTest::mouseClick(keypad->key(QString::fromLatin1(key)), Qt::LeftButton);
            settle();
        }
        EXPECT_EQ(cash->field()->text(), QStringLiteral("7") + separator + QStringLiteral("25")) << language << ": a second separator is not typed";
        EXPECT_EQ(page->controller().state().payAmount, 7.25) << language;
    }
    Localization::initialize(QStringLiteral("ru"));
}

// A change far above the sale (more than the sale itself and more than one 200 000 note) is more
// likely a slip than money handed over: L asks first. Putting it right pays nothing and gives the
// keys back to the cash amount, selected whole; paying pays what was typed.
TEST_F(PaymentScreen, aChangeFarAboveTheSaleIsAskedAboutBeforeAnythingIsPaid) {
    const double total = 35500;
    payments.storedTotal = total;
    // The question about the change, while it stands.
    const auto asked = [&]() -> CommonAlertDialog* {
        auto* dialog = page->findChild<CommonAlertDialog*>(QStringLiteral("makePaymentLargeChangeDialog"));
        return dialog && dialog->isVisible() ? dialog : nullptr;
    };
    open(args(total));
    ASSERT_TRUE(activeWindow());
    press(Qt::Key_F1);
    SelectedPaymentTypeTile* cash = page->chosen()->tile(QStringLiteral("pt-cash"));
    ASSERT_NE(cash, nullptr);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == cash->field(); }));
    ASSERT_TRUE(sendTenderStep(typed("3550050000")));
    settle();
    press(Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return asked() != nullptr; })) << "paid without asking";
    {
        const QString change = FormatNumber::formatWithCurrency(3550014500.0, QStringLiteral("UZS"));
        bool named = false;
        for (auto* label : asked()->findChildren<QLabel*>()) named = named || label->text().contains(change);
        EXPECT_TRUE(named) << "the question names the change";
    }
    click(asked()->cancelButton());
    ASSERT_TRUE(waitUntil([&] { return asked() == nullptr && !page->isPaymentRunning(); }));
    settle();
    ASSERT_TRUE(activeWindow()) << "the window the question stood over is active again";
    EXPECT_TRUE(payments.written.empty()) << "putting it right pays nothing";
    EXPECT_FALSE(closedWith);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == cash->field(); })) << "the keys are back on the cash amount";
    EXPECT_EQ(cash->field()->selectedText(), cash->field()->text());
    ASSERT_TRUE(sendTenderStep(typed("50000")));
    settle();
    EXPECT_EQ(page->controller().state().payAmount, 50000);
    press(Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); })) << "a change of one note less than the sale is not asked about";
    ASSERT_EQ(payments.written.size(), 1u);
    EXPECT_EQ(payments.written[0].payments.begin()->second, 50000);

    // Asked again, the cashier pays the change: the amount typed is paid.
    payments.written.clear();
    closedWith.reset();
    open(args(total));
    ASSERT_TRUE(activeWindow());
    press(Qt::Key_F1);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page->chosen()->tile(QStringLiteral("pt-cash"))->field(); }));
    ASSERT_TRUE(sendTenderStep(typed("1000000")));
    settle();
    click(page->buttons()->payButton());
    ASSERT_TRUE(waitUntil([&] { return asked() != nullptr; }));
    click(asked()->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    EXPECT_EQ(*closedWith, QStringLiteral("success"));
    ASSERT_EQ(payments.written.size(), 1u);
    const auto& [paidType, paid] = *payments.written[0].payments.begin();
    EXPECT_EQ(paid, 1000000);
    EXPECT_EQ(paidType.returnedAmount, Num(964500));
}

// When a change is far enough above the sale to ask: more than the sale and more than the
// currency's largest note (only the first half for a currency without a known note).
TEST(LargeChange, asksOnlyWhenTheChangeExceedsTheSaleAndOneLargestNote) {
    struct Case {
        const char* name;
        double total, change;
        const char* currency;
        bool asks;
    };
    const Case cases[] = {
        {"an ordinary change", 35500, 14500, "UZS", false},
        {"a small sale paid with the largest note", 2000, 198000, "UZS", false},
        {"digits joined to the amount shown", 35500, 3550014500, "UZS", true},
        {"a whole note the sale does not need", 150000, 250000, "UZS", true},
        {"more than a note, less than the sale", 300000, 250000, "UZS", false},
        {"dollars within a note", 10, 90, "USD", false},
        {"dollars past a note", 10, 150, "USD", true},
        {"a currency without a known note, past the sale", 100, 150, "XYZ", true},
        {"a currency without a known note, within the sale", 100, 50, "XYZ", false},
        {"no change", 35500, 0, "UZS", false},
        {"a sale of nothing", 0, 500000, "UZS", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changeAsksFirst(c.total, c.change, QString::fromLatin1(c.currency)), c.asks);
    }
}

TEST_F(PaymentScreen, theAmountsCannotChangeWhileThePaymentRuns) {
    payments.hold = true;
    open(args());
    click(tile(QStringLiteral("pt-card")));
    press(Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().makePaymentStatus == Progress::inProgress; }));
    settle();
    EXPECT_FALSE(page->grid()->isEnabled());
    EXPECT_FALSE(page->chosen()->isEnabled());
    // Typing into the tile, a choice by key and an event from elsewhere all leave the payments.
    auto* card = page->chosen()->tile(QStringLiteral("pt-card"))->field();
    QTest::keyClicks(card, QStringLiteral("9"));
    press(Qt::Key_F1);
    page->controller().add(UpdatePaymentEvent{cardType(), 100000});
    page->controller().add(SelectPaymentEvent{cashType()});
    settle();
    const auto& chosen = page->controller().state().selectedPaymentTypes;
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen.begin()->second, 150000);
    payments.release.complete();
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    ASSERT_EQ(payments.written.size(), 1u);
    ASSERT_EQ(payments.written[0].payments.size(), 1u);
    EXPECT_EQ(payments.written[0].payments.begin()->second, 150000);
}

TEST_F(PaymentScreen, theFiscalBoxSaysBeforePayingThatAnExchangeCannotBeFiscalised) {
    struct Case {
        const char* name;
        const char* orderType;
        bool locked;
        bool sendEpos;
    };
    const Case cases[] = {{"sale", "SALE", false, true}, {"exchange", "EXCHANGE", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closedWith.reset();
        payments.written.clear();
        open(fiscalArgs(c.orderType), c.locked ? 3 : 4);
        ASSERT_TRUE(waitUntil([&] { return page->controller().state().hasCashboxEpos; }));
        settle();
        QWidget* box = page->buttons()->eposBox();
        ASSERT_TRUE(box->isVisible());
        EXPECT_EQ(page->buttons()->args().isSendEposLocked, c.locked);
        EXPECT_EQ(page->sendEpos(), c.sendEpos);
        const QString why = c.locked ? l10n("MAKE_PAYMENT_EPOS_EXCHANGE_UNSUPPORTED") : QString();
        EXPECT_EQ(page->buttons()->eposReason()->text(), why);
        EXPECT_EQ(page->buttons()->eposReason()->isVisible(), c.locked);
        EXPECT_EQ(box->toolTip(), why);
        click(box);  // a locked box does not change
        EXPECT_EQ(page->sendEpos(), c.locked ? c.sendEpos : !c.sendEpos);
        if (!c.locked) click(box);
        // The exchange pays, without a fiscal receipt, instead of failing after Pay.
        press(Qt::Key_F1);
        press(Qt::Key_L);
        ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
        EXPECT_EQ(*closedWith, QStringLiteral("success"));
        ASSERT_EQ(payments.written.size(), 1u);
        EXPECT_EQ(payments.written[0].eposInfo.has_value(), c.sendEpos);
        page.reset();
    }
}

TEST_F(PaymentScreen, aFailedPaymentIsToldByWhereItFailedNeverByItsWords) {
    // Each message names the cashbox: only the kind of the failure decides what the cashier reads.
    const QString storeFailed = l10n("MAKE_PAYMENT_SALE_PAYMENT_ERROR");
    struct Case {
        const char* name;
        std::exception_ptr HeldPayments::*step;
        QString told;
    };
    const Case cases[] = {
        {"paid mark unreadable", &HeldPayments::paidMarkFails, storeFailed},
        {"fiscal module refused", &HeldPayments::fiscalFails,
         Localization::text(QStringLiteral("MAKE_PAYMENT_EPOS_ERROR"),
                            {{QStringLiteral("message"), QStringLiteral("cashbox is not registered")}})},
        {"not stored", &HeldPayments::writeFails, storeFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        analytics.clear();
        payments.paidMarkFails = payments.fiscalFails = payments.writeFails = nullptr;
        payments.*c.step = c.step == &HeldPayments::fiscalFails
                               ? std::make_exception_ptr(ServerException(QStringLiteral("cashbox is not registered")))
                               : std::make_exception_ptr(std::runtime_error("the cashbox row is locked"));
        open(fiscalArgs());
        ASSERT_TRUE(waitUntil([&] { return page->controller().state().hasCashboxEpos; }));
        press(Qt::Key_F1);
        press(Qt::Key_L);
        ASSERT_TRUE(waitUntil([&] { return flashes().contains(c.told); })) << flashes().join(u'|').toStdString();
        ASSERT_TRUE(waitUntil([&] { return page->controller().state().makePaymentStatus == Progress::initial; }))
            << "the screen puts the status back";
        settle();
        EXPECT_EQ(std::count(analytics.begin(), analytics.end(), QStringLiteral("new_sale_payment_failed")), 1)
            << "the failure is told once";
        EXPECT_FALSE(closedWith);
        page.reset();
        settle();
    }
}

TEST_F(PaymentScreen, aCompletedPaymentClosesTheScreenOnce) {
    int closes = 0;
    open(args());
    page->onClose = [&](std::optional<QString> r) {
        ++closes;
        closedWith = r;
    };
    press(Qt::Key_F1);
    press(Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    // Later states (the status put back from elsewhere) bring no second completion.
    page->controller().add(PaymentStatusEvent{Progress::initial, std::nullopt, std::nullopt});
    page->controller().add(PaymentStatusEvent{Progress::success, std::nullopt, std::nullopt});
    settle();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(std::count(analytics.begin(), analytics.end(), QStringLiteral("new_sale_successful_sale")), 1);
}

// A sale stored as its fiscal receipt registered it, beyond what the shelf held: the screen
// closes with success and the cashier is warned of what went short instead of told "paid".
TEST_F(PaymentScreen, aSaleStoredBeyondTheShelfIsToldAsAWarning) {
    payments.notice = Localization::text(QStringLiteral("MAKE_PAYMENT_SOLD_BEYOND_SHELF"),
                                         {{QStringLiteral("products"), QStringLiteral("Сок (осталось 2)")}});
    // The notices as they show (the screen closing takes them with it here, with no page under it).
    struct Shown : QObject {
        std::vector<std::pair<QString, FlashBarType>> notices;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (auto* bar = qobject_cast<AppFlashBar*>(watched); bar && event->type() == QEvent::Show)
                notices.emplace_back(bar->message(), bar->type());
            return false;
        }
    } shown;
    qApp->installEventFilter(&shown);
    open(args());
    press(Qt::Key_F1);
    press(Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    qApp->removeEventFilter(&shown);
    EXPECT_EQ(*closedWith, QStringLiteral("success"));
    ASSERT_EQ(shown.notices.size(), 1u);
    EXPECT_EQ(shown.notices[0].first, payments.notice);
    EXPECT_EQ(shown.notices[0].second, FlashBarType::warning);
}

TEST_F(PaymentScreen, aSectionRedrawsOnlyWhenItsSliceChanged) {
    open(args());
    const auto counts = [&] {
        return std::vector<int>{page->receiptBox()->renderCount(), page->buttons()->renderCount(),
                                page->prices()->renderCount(), page->grid()->renderCount(),
                                page->chosen()->renderCount()};
    };
    const std::vector<int> before = counts();
    const int pageRenders = page->renderCount();
    // The gift card status is in no section's slice: the page renders, no section draws.
    page->controller().add(PaymentStatusEvent{std::nullopt, Progress::failure, std::nullopt});
    settle();
    ASSERT_GT(page->renderCount(), pageRenders);
    EXPECT_EQ(counts(), before);
    // A chosen payment is in every slice but the actions' look (pay stays off until it settles).
    page->controller().add(UpdatePaymentEvent{cardType(), 1000});
    settle();
    const std::vector<int> after = counts();
    EXPECT_GT(after[0], before[0]) << "receipt (and the keypad, once the new tile takes the focus)";
    EXPECT_EQ(after[1], before[1]) << "actions";
    EXPECT_EQ(after[2], before[2] + 1) << "totals";
    EXPECT_EQ(after[3], before[3] + 1) << "types";
    EXPECT_EQ(after[4], before[4] + 1) << "chosen";
}

QCoro::Task<> openAndKeep(QWidget* host, MakePaymentPageArgs a, MakePaymentPageServices s,
                          std::shared_ptr<std::optional<PaymentOutcome>> out) {
    auto shown = MakePaymentPage::open(host, std::move(a), std::move(s));
    *out = co_await shown;
}

TEST_F(PaymentScreen, theReceiptPaperStandsOutOnTheSheetItOpensIn) {
    // The sheet is white; the receipt is white paper. Between them lies the page's own ground.
    QWidget host;
    host.resize(1300, 900);
    host.show();
    auto result = std::make_shared<std::optional<PaymentOutcome>>();
    startDetached(openAndKeep(&host, args(), services(), result), QStringLiteral("payment sheet"));
    MakePaymentPage* screen = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* w : host.findChildren<QWidget*>())
            if ((screen = dynamic_cast<MakePaymentPage*>(w))) return screen->controller().state().paymentTypes.size() == 4;
        return false;
    }));
    ModalSheet* sheet = ModalSheet::of(screen);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->panel()->geometry() == sheet->panelTarget(); })) << "the sheet has slid in";
    settle();
    const QImage shot = host.grab().toImage();
    const QPoint paper = screen->receipt()->mapTo(&host, QPoint(4, 60));
    const QPoint beside = screen->receipt()->mapTo(&host, QPoint(-8, 60));
    EXPECT_EQ(shot.pixelColor(paper), QColor(Qt::white)) << "the receipt's paper";
    EXPECT_NE(shot.pixelColor(beside), shot.pixelColor(paper)) << "the ground beside the paper is not the paper's white";
    sheet->close();
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    settle();
}

TEST_F(PaymentScreen, aPaymentStoredAfterItsSheetClosedStillReportsSuccess) {
    // The sheet goes away (closed from outside, its controller with it) while the paid write is
    // being committed: the sale page must still hear of the payment, print and clear the cart.
    PaymentStore store;
    store.put(stockedProduct("p-1", 10));
    store.put(openOrder("o-1", {orderLine("p-1", 2, 100)}));
    QWidget host;
    host.resize(1300, 900);
    host.show();
    store.client->setFaultPoint([&host](const char* step) {
        if (QLatin1String(step) != QLatin1String("write:committed")) return;
        for (auto* sheet : host.findChildren<ModalSheet*>()) sheet->close();
    });
    auto a = args(200);
    a.order.orderId = QStringLiteral("o-1");
    auto s = services();
    s.payments = store.repo.get();
    auto result = std::make_shared<std::optional<PaymentOutcome>>();
    startDetached(openAndKeep(&host, a, s, result), QStringLiteral("payment sheet"));
    MakePaymentPage* screen = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* w : host.findChildren<QWidget*>())
            if ((screen = dynamic_cast<MakePaymentPage*>(w))) return screen->controller().state().paymentTypes.size() == 4;
        return false;
    }));
    settle();
    QTest::keyClick(screen, Qt::Key_F1);
    settle();
    QTest::keyClick(screen, Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }, 10000));
    EXPECT_EQ((*result)->kind, PaymentOutcomeKind::paid);
    EXPECT_EQ(store.order("o-1").isPaid, true);
    settle();
}

// How the screen ended reaches its opener as a typed outcome: a quick payment (the whole total
// chosen before the screen opened) that fails closes the screen and says why; a sheet closed
// without paying is a payment left.
TEST_F(PaymentScreen, theOpenerHearsAFailedQuickPaymentWithItsReasonAndALeftSheetAsCancelled) {
    struct Case {
        const char* name;
        bool quick;
        PaymentOutcomeKind outcome;
    };
    for (const Case& c : {Case{"a quick payment whose write fails", true, PaymentOutcomeKind::failed},
                          Case{"a sheet closed unpaid", false, PaymentOutcomeKind::cancelled}}) {
        SCOPED_TRACE(c.name);
        payments.writeFails = std::make_exception_ptr(std::runtime_error("disk I/O error"));
        QWidget host;
        host.resize(1300, 900);
        host.show();
        auto a = args();
        if (c.quick) a.selectedPaymentTypes[cashType()] = 150000;
        auto result = std::make_shared<std::optional<PaymentOutcome>>();
        startDetached(openAndKeep(&host, a, services(), result), QStringLiteral("payment sheet"));
        if (!c.quick) {
            ModalSheet* sheet = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (sheet = host.findChild<ModalSheet*>()) != nullptr; }));
            sheet->close();
        }
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }, 10000));
        EXPECT_EQ((*result)->kind, c.outcome);
        EXPECT_EQ((*result)->message.isEmpty(), !c.quick) << (*result)->message.toStdString();
        EXPECT_TRUE(payments.written.empty());
        settle();
    }
}

}  // namespace
}  // namespace marvo::test

// The payment screen (a split with debt, an exchange's fiscal box, the locked tiles while paying)
// and the QR sheet in ru and en, every text readable whole, at both till window sizes; written to
// PNG, with the receipt preview, when MARVO_SCREENS_DIR is set:
//   MARVO_SCREENS_DIR=$PWD/docs/screens build/test/tests/tests_payment_ui --gtest_filter='PaymentScreens.*'
namespace marvo::test {
namespace {

struct PaymentScreens : PaymentScreen {
    QTemporaryDir logoDir;
    void save(QWidget* w, const QString& name) {
        settle();
        saveScreen(*w, name);
    }
    // The screen opens as a sheet of its own width over the whole height of the window: at each
    // window size it is that sheet, checked and written as <name>_<window size>.
    void shoot(QWidget* w, const QString& name) {
        for (const QSize size : {smallWindow, largeWindow}) {
            SCOPED_TRACE((name + QLatin1Char(' ') + sizeTag(size)).toStdString());
            settle();
            expectReadableAt(*w, QSize(kSheetWidth, size.height()), overlaysOf(*w));
            saveScreen(*w, name + QLatin1Char('_') + sizeTag(size));
        }
    }
    static constexpr int kSheetWidth = 1152;
};

TEST_F(PaymentScreens, render) {
    const QString plainSheet = qApp->styleSheet();
    qApp->setStyleSheet(AppStyle::styleSheet());
    for (const QString& locale : {QStringLiteral("ru"), QStringLiteral("en")}) {
        Localization::setLocale(locale);
        closedWith.reset();
        MakePaymentPageArgs a = args();
        a.cheque = ChequeEntity{};
        a.cheque->hasInformationBlock = true;
        ChequeItemEntity shopName;
        shopName.chequeOptionId = QStringLiteral("7ab57cd3-eae8-4ef8-ac76-87306421f908");
        shopName.chequeOption.blockType = QStringLiteral("information_block");
        shopName.chequeOption.name = locale == QLatin1String("ru") ? QStringLiteral("Магазин") : QStringLiteral("Shop");
        shopName.isActive = true;
        ChequeItemEntity cashier = shopName;
        cashier.chequeOptionId = QStringLiteral("10375cd3-73af-414f-92c8-4bff64503b9d");
        cashier.chequeOption.name = locale == QLatin1String("ru") ? QStringLiteral("Кассир") : QStringLiteral("Cashier");
        // A logo placed and turned in its box, two social links and a footer in markup.
        QImage logo(160, 60, QImage::Format_ARGB32);
        logo.fill(QColor(0x1F, 0x78, 0xFF));
        {
            QPainter painter(&logo);
            painter.setPen(Qt::white);
            QFont big(QStringLiteral("Roboto"));
            big.setPixelSize(32);
            big.setBold(true);
            painter.setFont(big);
            painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("MARVO"));
        }
        const QString logoPath = logoDir.filePath(QStringLiteral("logo.png"));
        logo.save(logoPath);
        a.cheque->logoUrl = logoPath;
        ChequeLogoImageEntity placement;
        placement.width = 160;
        placement.height = 60;
        placement.xAxis = 70;
        placement.yAxis = 30;
        placement.rotation = 8;
        placement.containerHeight = 120;
        a.cheque->logoImage = placement;
        ChequeItemEntity telegram;
        telegram.chequeOption.name = QStringLiteral("Telegram");
        ChequeItemEntity site;
        site.chequeOption.name = QStringLiteral("Сайт");
        a.cheque->chequeItems = {shopName, cashier, telegram, site};
        a.shop.telegram = QStringLiteral("@marvo_main");
        a.shop.website = QStringLiteral("marvo.uz");
        a.cheque->displayText = locale == QLatin1String("ru")
                                    ? QStringLiteral("<p><b>Спасибо за покупку!</b></p><p>Обмен и возврат — 14 дней</p>")
                                    : QStringLiteral("<p><b>Thank you for shopping!</b></p><p>Exchange and return within 14 days</p>");
        a.customer.id = QStringLiteral("c1");
        a.customer.firstName = QStringLiteral("Ivan");
        auto s = services();
        s.openDebtSheet = [](QWidget*, DebtSheetArgs) -> QCoro::Task<std::optional<double>> { co_return 30000.0; };
        page = std::make_unique<MakePaymentPage>(std::move(a), s);
        page->onClose = [this](std::optional<QString> r) { closedWith = r; };
        page->resize(1152, 980);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return page->controller().state().paymentTypes.size() == 4; }));
        settle();
        shoot(page.get(), QStringLiteral("payment_start_") + locale);
        // Card 70,000, debt 30,000, the rest in cash plus 20,000 change.
        click(tile(QStringLiteral("pt-card")));
        auto* card = page->chosen()->tile(QStringLiteral("pt-card"))->field();
        card->setFocus();
        card->selectAll();
        QTest::keyClicks(card, QStringLiteral("70000"));
        settle();
        press(Qt::Key_F4);
        ASSERT_TRUE(waitUntil([&] { return page->controller().state().selectedPaymentTypes.size() == 2; }));
        press(Qt::Key_F1);
        auto* cash = page->chosen()->tile(QStringLiteral("pt-cash"))->field();
        cash->setFocus();
        cash->selectAll();
        QTest::keyClicks(cash, QStringLiteral("70000"));
        // A tap on the background puts the receipt back in place of the keypad.
        auto* body = page->findChild<QWidget*>(QStringLiteral("makePaymentBody"));
        QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(body->width() - 10, body->height() - 10));
        page->setFocus();
        settle();
        shoot(page.get(), QStringLiteral("payment_split_debt_") + locale);
        save(page->receipt(), QStringLiteral("payment_receipt_preview_") + locale);
        page.reset();

        // An exchange: the fiscal-module box is off and says why before paying.
        page = std::make_unique<MakePaymentPage>(fiscalArgs("EXCHANGE"), services());
        page->resize(1152, 980);
        page->show();
        ASSERT_TRUE(waitUntil([&] {
            return page->controller().state().hasCashboxEpos && page->controller().state().paymentTypes.size() == 3;
        }));
        shoot(page.get(), QStringLiteral("payment_exchange_fiscal_box_") + locale);
        page.reset();

        // While a payment runs the grid, the amount tiles and the keypad are locked.
        payments.hold = true;
        payments.release = Completer<void>{};
        MakePaymentPageArgs paying = args();
        paying.order.orderId = QStringLiteral("o2");  // o1 has the QR sheet's invoice of the round before
        open(paying);
        click(tile(QStringLiteral("pt-card")));
        press(Qt::Key_L);
        ASSERT_TRUE(waitUntil([&] { return page->controller().state().makePaymentStatus == Progress::inProgress; }))
            << flashes().join(u'|').toStdString();
        shoot(page.get(), QStringLiteral("payment_paying_locked_") + locale);
        // A sale stored as its fiscal receipt registered it, beyond the shelf: the warning the
        // cashier reads as the screen closes.
        AppFlashBar* beyondShelf = AppFlashBar::show(
            page.get(),
            Localization::text(QStringLiteral("MAKE_PAYMENT_SOLD_BEYOND_SHELF"),
                               {{QStringLiteral("products"),
                                 Localization::text(QStringLiteral("MAKE_PAYMENT_LEFT_OF_PRODUCT"),
                                                    {{QStringLiteral("name"), QStringLiteral("Сок яблочный Bliss 1 л")},
                                                     {QStringLiteral("left"), QStringLiteral("2")}})}}),
            FlashBarType::warning);
        ASSERT_TRUE(waitUntil([&] { return !beyondShelf->findChild<QPropertyAnimation*>(); }));  // slid in
        shoot(page.get(), QStringLiteral("payment_sold_beyond_shelf_") + locale);
        beyondShelf->dismiss();
        payments.release.complete();
        ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
        payments.hold = false;
        page.reset();

        // F1 on a sale of 35 500: the cash amount holds the keys, selected whole; digits joined to
        // it would make a change far above the sale, which is asked about first.
        payments.storedTotal = 35500;
        MakePaymentPageArgs small = args(35500);
        small.order.orderId = QStringLiteral("o3");
        open(small);
        ASSERT_TRUE(activeWindow());
        press(Qt::Key_F1);
        ASSERT_TRUE(waitUntil([&] {
            auto* cash = page->chosen()->tile(QStringLiteral("pt-cash"));
            return cash && QApplication::focusWidget() == cash->field() && cash->field()->hasSelectedText();
        }));
        shoot(page.get(), QStringLiteral("payment_cash_selected_") + locale);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3550050000"));
        settle();
        press(Qt::Key_L);
        CommonAlertDialog* question = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            question = page->findChild<CommonAlertDialog*>(QStringLiteral("makePaymentLargeChangeDialog"));
            return question && question->isVisible();
        }));
        settle();
        expectReadableAt(*question->window(), question->window()->size());
        save(question->window(), QStringLiteral("payment_large_change_") + locale);
        click(question->cancelButton());
        ASSERT_TRUE(waitUntil([&] { return !page->isPaymentRunning(); }));
        payments.storedTotal = 150000;
        page.reset();

        MarvoPayQrView sheet({QStringLiteral("o1"), QStringLiteral("s1"), 150000, true, false}, *repository, onboarding,
                             TimerSource::instance());
        // A dialog of its own size, whatever the window's.
        sheet.show();
        ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<MarvoPayShowing>(sheet.bloc().state()); }));
        settle();
        expectReadableAt(sheet, sheet.sizeHint());
        save(&sheet, QStringLiteral("marvo_pay_sheet_scan_") + locale);
        auto* showQr = sheet.findChild<QWidget*>(QStringLiteral("marvoPayShowQr"));
        ASSERT_TRUE(showQr);
        click(showQr);
        settle();
        expectReadableAt(sheet, sheet.sizeHint());
        save(&sheet, QStringLiteral("marvo_pay_sheet_qr_") + locale);
        sheet.bloc().close();
    }
    Localization::setLocale(QStringLiteral("ru"));
    qApp->setStyleSheet(plainSheet);
}

// A card made at the till has no fiscal code yet: no code field, or one given no value, an empty
// or a blank one. The refusal names the product as the cashier knows it (its name, then its code)
// and both ways out: the field of the product card where the code goes, and the screen's own
// fiscal box, which then lets the sale through unfiscalised.
TEST_F(PaymentScreens, aProductWithoutAFiscalCodeIsNamedWithTheWaysOut) {
    const QString plainSheet = qApp->styleSheet();
    qApp->setStyleSheet(AppStyle::styleSheet());
    struct Case {
        const char* name;
        std::optional<std::optional<QString>> classCode;  // none: no code field at all
    };
    const Case cases[] = {{"no code field", std::nullopt},
                          {"a code field given no value", std::optional<QString>()},
                          {"an empty code", QString()},
                          {"a blank code", QStringLiteral("   ")}};
    for (const Case& c : cases)
    for (const QString& locale : {QStringLiteral("ru"), QStringLiteral("en")}) {
        SCOPED_TRACE(std::string(c.name) + " in " + locale.toStdString());
        const bool shown = !c.classCode;  // the screens are taken once
        Localization::setLocale(locale);
        closedWith.reset();
        payments.written.clear();
        auto a = fiscalArgs();
        SaleOrderItemEntity& made = a.order.items[1];
        made.product->customFields.reset();
        if (c.classCode) {
            CustomFieldEntity field;
            field.customFieldSystemName = QStringLiteral("CLASS_CODE");
            field.customFieldValue = *c.classCode;
            made.product->customFields = std::vector<CustomFieldEntity>{field};
        }
        made.product->barcode = QStringLiteral("4780000099991");
        open(a);
        ASSERT_TRUE(waitUntil([&] { return page->controller().state().hasCashboxEpos; }));
        press(Qt::Key_F1);
        press(Qt::Key_L);
        QString told;
        ASSERT_TRUE(waitUntil([&] {
            for (const QString& shown : flashes())
                if (shown.contains(QStringLiteral("4780000099991"))) told = shown;
            return !told.isEmpty();
        })) << flashes().join(u'|').toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("Хлеб (4780000099991)"))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("Молоко"))) << "a product with its code is not named";
        for (const char* label : {"CLASS_CODE", "TAB_CHARACTERISTICS", "MAKE_PAYMENT_SEND_EPOS"})
            EXPECT_TRUE(told.contains(l10n(label))) << label << ": " << told.toStdString();
        EXPECT_FALSE(told.contains(u'{')) << told.toStdString();
        EXPECT_TRUE(payments.written.empty());
        if (shown) shoot(page.get(), QStringLiteral("payment_missing_fiscal_code_") + locale);
        // The notice, come to rest, leaves the box it names in sight.
        QWidget* box = page->buttons()->eposBox();
        const QRect boxAt(box->mapTo(page.get(), QPoint(0, 0)), box->size());
        const auto bars = page->findChildren<AppFlashBar*>();
        ASSERT_FALSE(bars.isEmpty());
        for (const AppFlashBar* bar : bars) EXPECT_FALSE(bar->geometry().intersects(boxAt)) << "the notice stands over the fiscal box";
        // The way out on this screen: the fiscal box unticked, the same sale goes through.
        ASSERT_TRUE(waitUntil([&] { return page->controller().state().makePaymentStatus == Progress::initial; }));
        ASSERT_TRUE(page->buttons()->eposBox()->isVisible());
        click(page->buttons()->eposBox());
        ASSERT_FALSE(page->sendEpos());
        press(Qt::Key_L);
        ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
        EXPECT_EQ(*closedWith, QStringLiteral("success"));
        ASSERT_EQ(payments.written.size(), 1u);
        EXPECT_FALSE(payments.written[0].eposInfo.has_value());
        page.reset();
        settle();
    }
    qApp->setStyleSheet(plainSheet);
}

}  // namespace
}  // namespace marvo::test
