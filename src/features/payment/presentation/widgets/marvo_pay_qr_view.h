#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/async/stream.h"
#include "features/payment/qr/marvo_pay_bloc.h"

class QLabel;
class QLineEdit;
class QBoxLayout;

namespace marvo {

class MarvoPayOnboardingRepository;
class MarvoPayRepository;
class Timer;
class TimerSource;

// The settings' "serverType" names the QA environment when it is none of PROD, STAGING, DEV
// (absent counts as PROD).
[[nodiscard]] bool isQaServerType(const QString& serverType);

// The modal sheet in which the QR part of a payment is collected: the cashier scans the wallet
// code on the buyer's phone (the scan screen, where it opens) or the buyer scans the sheet's QR
// code (the QR screen). It closes itself once the invoice is paid.
class MarvoPayQrView : public QWidget {
public:
    enum class Screen { qr, scan };
    static constexpr std::chrono::seconds slowAfter{15};

    struct Args {
        QString orderId;
        QString shopId;
        double amount = 0;
        bool withOfd = false;
        bool isQaEnvironment = false;
    };
    MarvoPayQrView(Args args, MarvoPayRepository& repository, MarvoPayOnboardingRepository& onboarding,
                   TimerSource& timers, QWidget* parent = nullptr);
    ~MarvoPayQrView() override;

    // Called once: paid on success, not paid from the close button.
    std::function<void(MarvoPayResult)> onDone;

    // Shows the sheet as a dialog that a tap outside does not close, and gives its result.
    static QCoro::Task<MarvoPayResult> open(QWidget* context, Args args, MarvoPayRepository& repository,
                                            MarvoPayOnboardingRepository& onboarding, TimerSource& timers);

    [[nodiscard]] Screen screen() const { return _screen; }
    [[nodiscard]] bool slow() const { return _slow; }
    [[nodiscard]] MarvoPayBloc& bloc() { return *_bloc; }
    // The scanner's key stream; true when the key was taken.
    bool handleScannerKey(int key, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void renderHeader(bool failed);
    void renderBody(const MarvoPayState& state);
    void onState(const MarvoPayState& state);
    void finish(MarvoPayResult result);
    void submitScan(const QString& text);
    void onScanSubmitted();
    void onRetryInvoice();
    void onDismissScanError();
    void setScreen(Screen screen);
    void clearBody();
    QWidget* errorBody(const QString& title, const QString& subtitle, std::function<void()> retry);
    QWidget* statusBanner(const QString& title, const QString& subtitle);
    QWidget* optionTile(bool enabled);
    QWidget* walletStrip(bool showAll);
    void setScanInput(bool active);

    Args _args;
    TimerSource& _timers;
    std::unique_ptr<MarvoPayBloc> _bloc;
    Subscription _subscription;
    Screen _screen = Screen::scan;
    bool _slow = false;
    std::unique_ptr<Timer> _slowTimer;
    bool _scanErrorDismissed = false;
    std::optional<Screen> _screenBeforeError;
    std::optional<Screen> _screenAfterRetry;
    QString _buffer;
    bool _scanInputActive = false;
    bool _done = false;

    QWidget* _header = nullptr;
    QBoxLayout* _bodyLayout = nullptr;
    QWidget* _body = nullptr;
    QPointer<QLineEdit> _paste;
};

}  // namespace marvo
