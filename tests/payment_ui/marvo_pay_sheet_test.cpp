/*
 * Drives the real QR payment sheet and the gift card dialog by mouse and key events and checks
 * what the cashier sees and what reaches the fake server. The sheet talks to that server through
 * real asynchronous requests, so the tests wait on bloc state or request counts before they look
 * at widgets. The sheet's own delays, such as the poll and the slow-scan limit, run on a virtual
 * clock that moves when a test advances it. Server behaviour that the opening of the sheet depends
 * on has to be set before the sheet is built. The gift card test needs no server and runs its
 * dialog over in-memory fakes.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "core/services/localization/localization.h"
#include "shared/domain/payment_type_ids.h"
#include "features/payment/presentation/widgets/gift_card_dialog.h"
#include "features/payment/presentation/widgets/marvo_pay_qr_view.h"
#include "payment/payment_fakes.h"
#include "payment_ui_support.h"
#include "shared/presentation/buttons/custom_button.h"
#include "support/virtual_time.h"

namespace marvo::test {
namespace {

// Runs for the full time given, even if nothing is pending. Deferred deletes are sent by hand
// because processEvents alone may leave them queued outside a running event loop, and a widget
// dropped with deleteLater would still be found by child().
void settle(int ms = 100) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The QR sheet on screen against the fake back office; its timers in virtual time.
struct QrSheet : ::testing::Test, QrFixture {
    VirtualTime time;
    std::unique_ptr<MarvoPayQrView> sheet;
    std::optional<MarvoPayResult> result;

    // Requests still in flight end as cancelled, so no handler waits past the test.
    ~QrSheet() override {
        // The sheet goes first, while the repository and clock it was built on still exist; the
        // closing settle gives the cancelled requests time to report back.
        sheet.reset();
        client->close(true);
        settle(50);
    }

    // Returns once the bloc is in the showing state, so a test that expects the opening to fail
    // has to build the sheet itself.
    void open(bool qa = false) {
        sheet = std::make_unique<MarvoPayQrView>(
            MarvoPayQrView::Args{QStringLiteral("o1"), QStringLiteral("s1"), 150000, true, qa}, *repository, onboarding, time);
        sheet->onDone = [this](MarvoPayResult r) { result = r; };
        sheet->show();
        ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<MarvoPayShowing>(sheet->bloc().state()); }));
        settle();
    }
    QWidget* child(const char* name) { return sheet->findChild<QWidget*>(QString::fromLatin1(name)); }
    QString label(const char* name) {
        auto* l = sheet->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // The widget must exist: its rect is read without a null check.
    void click(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    // Types as a scanner does: each key goes to whatever has the focus.
    void scan(const QString& code, int enter = Qt::Key_Return) {
        for (const QChar c : code) {
            // The key code is 0 and the character travels as text, so the sheet has to read the
            // text of the event.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            // Focus is looked up again for each key, since handling one key may move it; with no
            // focus the sheet itself gets the key.
            QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : sheet.get(), &press);
        }
        QKeyEvent done(QEvent::KeyPress, enter, enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : sheet.get(), &done);
        settle();
    }
};

TEST_F(QrSheet, theCloseButtonIsOnTheScanScreenOnly) {
    open();
    EXPECT_TRUE(child("marvoPayClose"));
    // The QR screen has no close button, so the way out leads back to the scan screen first.
    click(child("marvoPayShowQr"));
    EXPECT_EQ(sheet->screen(), MarvoPayQrView::Screen::qr);
    EXPECT_FALSE(child("marvoPayClose"));
    EXPECT_TRUE(child("marvoPayQrCode"));
    EXPECT_EQ(label("marvoPayTitle"), l10n("MARVO_PAY_TITLE_QR"));
    click(child("marvoPayBack"));
    click(child("marvoPayClose"));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->paid);
}

TEST_F(QrSheet, aScannerCodeEndedByKeypadEnterPaysAndThePollClosesTheSheet) {
    open();
    // The space inside the code is part of it and must reach the server unchanged.
    scan(QStringLiteral("8812 3456"), Qt::Key_Enter);
    ASSERT_TRUE(waitUntil([&] { return server.hits(QStringLiteral("/v1/marvo-pay/invoice/scanpay")) == 1; }));
    const auto sent = server.requests(QStringLiteral("/v1/marvo-pay/invoice/scanpay"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json()["code"], "8812 3456");
    EXPECT_EQ(label("marvoPayBannerTitle"), l10n("MARVO_PAY_PAYING_TITLE"));
    // Two virtual seconds bring the poll due; the paid result comes from that poll, not from the
    // scan's reply.
    time.advance(std::chrono::seconds(2));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->paid);
    EXPECT_EQ(result->invoiceId, QStringLiteral("inv-1"));
}

TEST_F(QrSheet, blankScansSendNothingAndControlCharactersAreNotBuffered) {
    open();
    // False means the sheet did not take the key, so Tab stays free for moving the focus.
    EXPECT_FALSE(sheet->handleScannerKey(Qt::Key_Tab, QStringLiteral("\t")));
    scan(QStringLiteral("   "));
    EXPECT_EQ(server.hits(QStringLiteral("/v1/marvo-pay/invoice/scanpay")), 0);
    // 20 seconds lie past the 15 after which a pending scan counts as slow, so a timer started by
    // mistake would show here.
    time.advance(std::chrono::seconds(20));
    EXPECT_FALSE(sheet->slow()) << "an empty scan starts no timer";
}

TEST_F(QrSheet, after15SecondsThePayingBannerSaysProcessing) {
    // The scan's reply is held back, which keeps the payment pending while the clock moves.
    server.hangNext(QStringLiteral("/v1/marvo-pay/invoice/scanpay"));
    open();
    scan(QStringLiteral("123"));
    EXPECT_EQ(label("marvoPayBannerTitle"), l10n("MARVO_PAY_PAYING_TITLE"));
    time.advance(std::chrono::seconds(15));
    settle();
    EXPECT_EQ(label("marvoPayBannerTitle"), l10n("MARVO_PAY_PROCESSING_TITLE"));
}

TEST_F(QrSheet, aRefusedScanShowsTheWalletHintAndItsTileReturnsToTheScreen) {
    // The shop id matches the one open() passes, so these settings apply to the sheet.
    marvoPay.setShops(Json::array({{{"shop_id", "s1"}, {"status", "active"}, {"paymego_cashbox_id", "c"}, {"paymego_secret", "k"}}}));
    open();
    // The wallet choice may settle after the sheet first shows, and the error subtitle expected
    // below depends on it.
    ASSERT_TRUE(waitUntil([&] { return !std::get<MarvoPayShowing>(sheet->bloc().state()).showAllWallets; }));
    marvoPay.scanPay = [](const SeenRequest&) { return FakeReply::json({{"status", "failed"}}); };
    scan(QStringLiteral("777"));
    ASSERT_TRUE(waitUntil([&] { return std::get<MarvoPayShowing>(sheet->bloc().state()).scanFailure.has_value(); }));
    settle();
    EXPECT_EQ(label("marvoPayErrorTitle"), l10n("MARVO_PAY_SCAN_ERROR_TITLE"));
    EXPECT_EQ(label("marvoPayErrorSubtitle"), l10n("MARVO_PAY_SCAN_ERROR_SUBTITLE_PAYME"));
    click(child("marvoPayRetry"));
    EXPECT_TRUE(child("marvoPayShowQr")) << "the dismissed error returns to the scan body";
}

TEST_F(QrSheet, aFailureThatCannotBeRetriedShowsItsTextWithoutRetryOrScanInput) {
    // Set before the sheet is built, because the invoice is requested as it opens.
    marvoPay.createInvoice = [](const SeenRequest&) {
        return FakeReply::json(
            {{"data", {{"error_code", 8007}, {"data", {{"status_code", 404}, {"error", {{"code", "ERROR_NOT_FOUND"}}}}}}}}, 400);
    };
    sheet = std::make_unique<MarvoPayQrView>(MarvoPayQrView::Args{QStringLiteral("o1"), QStringLiteral("s1"), 5000, true, false},
                                             *repository, onboarding, time);
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<MarvoPayFailed>(sheet->bloc().state()); }));
    settle();
    EXPECT_EQ(label("marvoPayErrorSubtitle"), l10n("MARVO_PAY_SHOP_UNKNOWN_TO_PROVIDER"));
    EXPECT_FALSE(child("marvoPayRetry"));
    scan(QStringLiteral("123"));
    EXPECT_EQ(server.hits(QStringLiteral("/v1/marvo-pay/invoice/scanpay")), 0);
    EXPECT_EQ(label("marvoPaySubtitle"), QString()) << "no subtitle while failed";
}

TEST_F(QrSheet, inTheQaEnvironmentThePasteFieldTakesTheScannerKeys) {
    open(/*qa=*/true);
    auto* paste = sheet->findChild<QLineEdit*>(QStringLiteral("marvoPayPasteField"));
    ASSERT_TRUE(paste);
    paste->setFocus();
    // With the paste field focused the sheet declines the key; otherwise the digit would land in
    // the buffer too.
    EXPECT_FALSE(sheet->handleScannerKey(Qt::Key_5, QStringLiteral("5"))) << "keys go to the field, not the buffer";
    QTest::keyClicks(paste, QStringLiteral(" 4455 "));
    QTest::keyClick(paste, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return server.hits(QStringLiteral("/v1/marvo-pay/invoice/scanpay")) == 1; }));
    const auto sent = server.requests(QStringLiteral("/v1/marvo-pay/invoice/scanpay"));
    ASSERT_EQ(sent.size(), 1u);
    // The blanks around a pasted code are trimmed off.
    EXPECT_EQ(sent[0].json()["code"], "4455");
}

// --- Gift card dialog ---

TEST(GiftCardDialogTest, blankCodesCannotBeSentAndAFailedLookupKeepsTheDialogOpen) {
    FakePayments payments;
    FakeTypes types;
    FakeCashboxes cashboxes;
    MakePaymentInputs in;
    in.totalPrice = 1000;
    MakePaymentBloc bloc(in, MakePaymentServices{payments, types, cashboxes, nullptr});
    GiftCardDialog dialog(bloc);
    std::optional<bool> closed;
    dialog.onClose = [&closed](bool added) { closed = added; };
    dialog.show();
    QTest::keyClicks(dialog.codeField(), QStringLiteral("   "));
    EXPECT_TRUE(dialog.addButton()->params().isDisabled);
    // Enter has to respect the same check as the disabled button.
    QTest::keyClick(dialog.codeField(), Qt::Key_Return);
    settle();
    EXPECT_EQ(bloc.state().addGiftCardStatus, Progress::initial);
    dialog.codeField()->setText(QStringLiteral("GC-1"));
    EXPECT_FALSE(dialog.addButton()->params().isDisabled);
    QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
    settle();
    // Tests whether onClose was called at all, not which value it passed.
    EXPECT_FALSE(closed) << "the dialog stays open after a failure";
    EXPECT_EQ(bloc.state().addGiftCardStatus, Progress::initial) << "put back to initial after showing it";
    EXPECT_FALSE(bloc.state().errorMessage.contains(QStringLiteral("not implemented")))
        << "the cashier sees a short text, not the exception";
    EXPECT_TRUE(bloc.state().selectedPaymentTypes.empty());
    bloc.close();
}

}  // namespace
}  // namespace marvo::test
