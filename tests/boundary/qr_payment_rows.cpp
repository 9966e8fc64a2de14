// The QR payment's requests: the invoice, the service's following of it, the wallet-code payment,
// and the shops' MarvoPay settings.

#include "boundary/lost_answer_row.h"
#include "features/payment/qr/marvo_pay_bloc.h"
#include "payment_ui/payment_ui_support.h"
#include "support/virtual_time.h"

namespace marvo::test {
namespace qr_payment_rows {

const QString kInvoice = QStringLiteral("/v1/marvo-pay/invoice");
const QString kScanPay = QStringLiteral("/v1/marvo-pay/invoice/scanpay");
const QString kStartSync = QStringLiteral("/v1/marvo-pay/invoice/inv-1/start-sync");
const QString kOnboarding = QStringLiteral("/v1/marvo-pay/onboarding");

// The QR sheet's controller over the MarvoPay repositories, a real database file and the fake
// payment service; its poll runs in virtual time.
struct QrWorld : QrFixture {
    VirtualTime time;
    std::unique_ptr<MarvoPayBloc> bloc;
    int settingsSaved = 0;
    QString saved;

    QrWorld() {
        // The service keeps what it is sent.
        server.route("PUT", kOnboarding, [this](const SeenRequest& r) {
            ++settingsSaved;
            marvoPay.setShops(r.json().value("shops", Json::array()));
            return FakeReply::json(Json::object());
        });
    }
    ~QrWorld() {
        bloc.reset();
        client->close(true);
    }
    void open() {
        bloc = std::make_unique<MarvoPayBloc>(QStringLiteral("o1"), QStringLiteral("s1"), 150000,
                                              MarvoPayFiscalizationMode::viaOfd, *repository, onboarding, time);
        bloc->add(MarvoPayInitialEvent{});
        ASSERT_TRUE(waitUntil([&] {
            const auto* showing = std::get_if<MarvoPayShowing>(&bloc->state());
            return (showing && !showing->submitting) || std::holds_alternative<MarvoPayFailed>(bloc->state());
        }));
    }
    void scan() {
        open();
        ASSERT_TRUE(std::holds_alternative<MarvoPayShowing>(bloc->state()));
        bloc->add(MarvoPayScanEvent{QStringLiteral("880011223344")});
        // Either the sheet is told the scan failed, or the invoice is read again; then the poll.
        ASSERT_TRUE(waitUntil([&] {
            const auto* showing = std::get_if<MarvoPayShowing>(&bloc->state());
            return (showing && showing->scanFailure) || marvoPay.statusReads(QStringLiteral("inv-1")) > 0;
        }));
        if (const auto* showing = std::get_if<MarvoPayShowing>(&bloc->state()); showing && showing->scanFailure) return;
        time.advance(MarvoPayBloc::pollInterval);
        ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<MarvoPaySuccess>(bloc->state()); }));
    }
    [[nodiscard]] QString shown() const { return marvoPayStateText(bloc->state()); }
};

MarvoPayShopConfigEntity clickShop() {
    MarvoPayShopConfigEntity shop;
    shop.shopId = QStringLiteral("s1");
    shop.multicardStoreId = QStringLiteral("mc-77");
    shop.status = MarvoPayShopStatus::active;
    return shop;
}

}  // namespace qr_payment_rows

std::vector<LostAnswerRow> qrPaymentRows() {
    using namespace qr_payment_rows;
    // The invoice and its following are never looked for after a lost answer: nobody was shown
    // the lost invoice's QR code, so a retry that makes a new one books nothing twice, and asking
    // the service again to follow the same invoice changes nothing.
    const QString retry = QStringLiteral("MarvoPayState.failed(message: null, retryable: true)");
    return {
        lostAnswerRow<QrWorld>(
            "qrInvoice", [](QrWorld& w) { w.server.dropAnswerNext(kInvoice); }, [](QrWorld& w) { w.open(); },
            [](QrWorld& w) { return w.marvoPay.created(); }, [](QrWorld& w) { return w.shown(); }, retry),
        lostAnswerRow<QrWorld>(
            "qrInvoiceFollowing", [](QrWorld& w) { w.server.dropAnswerNext(kStartSync); }, [](QrWorld& w) { w.open(); },
            [](QrWorld& w) { return w.server.hits(kStartSync); }, [](QrWorld& w) { return w.shown(); }, retry),
        lostAnswerRow<QrWorld>(
            "walletCodePayment", [](QrWorld& w) { w.server.dropAnswerNext(kScanPay); }, [](QrWorld& w) { w.scan(); },
            [](QrWorld& w) { return w.server.hits(kScanPay); }, [](QrWorld& w) { return w.shown(); },
            QStringLiteral("MarvoPayState.success(invoiceId: inv-1, receiptUrl: )")),
        lostAnswerRow<QrWorld>(
            "marvoPaySettings", [](QrWorld& w) { w.server.dropAnswerNext(kOnboarding); },
            [](QrWorld& w) {
                try {
                    runSync(w.onboarding.saveMarvoPayOnboarding({clickShop()}));
                    w.saved = QStringLiteral("saved");
                } catch (const std::exception& e) {
                    w.saved = QStringLiteral("not saved: ") + QString::fromUtf8(e.what());
                }
            },
            [](QrWorld& w) { return w.settingsSaved; }, [](QrWorld& w) { return w.saved; }, QStringLiteral("saved")),
    };
}

}  // namespace marvo::test
