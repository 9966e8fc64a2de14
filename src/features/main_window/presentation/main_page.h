#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/main_window/public/main_window_entities.h"
#include "features/main_window/public/sync_stats_source.h"
#include "features/main_window/presentation/footer_controls.h"
#include "shared/presentation/dialogs/update_dialog.h"
#include "features/main_window/presentation/main_bloc.h"
#include "features/main_window/presentation/main_window_dialogs.h"
#include "shared/domain/outbound_status.h"

class QTimer;
class QBoxLayout;

namespace marvo {

namespace app_update {
class AppUpdateBloc;
}

class ClosedShiftSource;
class OutboundStatusSnapshots;
class ConnectivityService;
class DesktopUpdateCubit;
class DiagnosticExportCubit;
class LocalStorage;
class SessionScopeController;
class SideNavigationBar;
class UnsentWorkSource;
enum class UnsentWorkConsent;


// The frame of the signed-in window: the side menu on the left, the current page on the right.
// It owns the main window's state, opens pages, and signs out through the dialogs that protect
// unsent work.
class MainPage : public Page<MainBloc> {
    Q_OBJECT
public:
    struct Params {
        std::shared_ptr<MainBloc> bloc;
        LocalStorage* storage = nullptr;
        SessionScopeController* session = nullptr;
        std::shared_ptr<UnsentWorkSource> unsent;
        // Closed cash shifts that still hold sales of this workstation; none: no notices, no offers.
        std::shared_ptr<ClosedShiftSource> shifts;
        // The shift page the closed-shift notice opens.
        ShiftOpener openShift;
        // Tells the session that the cash shift changed (after a closed-shift notice closed).
        std::function<void()> cashboxHistoryChanged;
        // The "Internet" switch of test servers, and whether the back office answers (the sync
        // indicator says so); none hides the switch and counts as online.
        ConnectivityService* connectivity = nullptr;
        // The outbound queue's statuses: the sync indicator tells what waits to be sent. None: it
        // tells nothing of it.
        std::shared_ptr<OutboundStatusSnapshots> outbound;
        // Shows a page of the window (the router's route of the page, with its typed argument);
        // `rebuild` builds it again even when it is the page shown with the same argument.
        std::function<void(AppPagesEnum, QVariant, bool rebuild)> navigate;
        std::shared_ptr<DiagnosticExportCubit> exporter;
        std::shared_ptr<SyncStatsSource> syncStats = std::make_shared<NoSyncStats>();
        // The self-update controller, where this installation updates itself; the footer then
        // offers its update. Without it, the older version check's offer (none: no offer).
        std::weak_ptr<DesktopUpdateCubit> desktopUpdates;
        std::shared_ptr<app_update::AppUpdateBloc> appUpdates;
        SupportContacts support;
        SupportButton::UrlOpener openUrl;
        QString version, buildNumber;
        // Ends the program after the dashboard's reset (none: closes the window, which quits).
        std::function<void()> quit;
    };
    explicit MainPage(Params params, QWidget* parent = nullptr);
    ~MainPage() override;

    // Puts the router's page for `page` into the frame.
    void setChild(QWidget* child, AppPagesEnum page);
    [[nodiscard]] QWidget* child() const { return _child; }
    [[nodiscard]] AppPagesEnum currentPage() const { return _currentPage; }
    [[nodiscard]] SideNavigationBar* sideBar() const { return _side; }
    [[nodiscard]] bool menuExpanded() const { return _expanded; }
    [[nodiscard]] OverlayLayer* overlay() const { return _overlay; }
    // What the sync indicator tells of unsent work now.
    [[nodiscard]] UnsentCounts unsent() const { return _unsent; }

    void changePage(AppPagesEnum page, bool afterShopChange = false, bool replaceSame = false);
    // The closed-shift notice for `closed`, one at a time; true when the cashier reconnected.
    QCoro::Task<bool> showClosedShift(ClosedHistoryData closed);
    // Stores the new shift, rebinds the cashbox and moves the old shift's sales onto the new one.
    QCoro::Task<> reconnectToShift(QString cashboxId, QString oldCashboxHistoryId, QString newCashboxHistoryId);
    // Offers to move sales refused on a closed shift; true when the cashier reconnected.
    QCoro::Task<bool> offerClosedShiftTransfer();
    void toggleMenu();
    // Opens the profile sheet and acts on how it closes.
    QCoro::Task<> openProfile();
    // What follows the profile sheet's "logout" / "force logout".
    QCoro::Task<> onProfileResult(QString result);
    // The dashboard's reset: the account's local data goes and the program ends, but unsent work
    // only after the same two confirmations as a logout. True when the program is ending.
    QCoro::Task<bool> resetLocalData();
    // The reset as the dashboard's controller takes it.
    [[nodiscard]] std::function<QCoro::Task<>()> dashboardResetAction();

protected:
    void render(const MainState& state) override;
    void onEffect(const MainEffect& effect) override;
    // Publishes the key-downs that reach this window on the application's key stream.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The warning about what the logout would delete and, only when work queued for the server
    // would go with it, the confirmation that it is lost. None: the cashier cancelled (nothing may
    // end); `discardConfirmed` once the loss is confirmed, `notGiven` when nothing queued is lost.
    QCoro::Task<std::optional<UnsentWorkConsent>> askToDiscardUnsentWork(UnsentWorkSummary summary);
    // Ends the session; true once it has ended. Work that became unsent meanwhile is asked about
    // again; keeping it leaves the session as it is.
    QCoro::Task<bool> signOut(UnsentWorkConsent consent);
    QCoro::Task<bool> endSession(UnsentWorkConsent consent);
    // Counts the unsent work and, when there is some, asks the questions of a logout. None: the
    // cashier keeps it (nothing may end); otherwise the consent the session end gets.
    QCoro::Task<std::optional<UnsentWorkConsent>> consentToEnd();
    QCoro::Task<> checkOnline();
    void followAppUpdates();
    void offerForcedUpdate(const NewVersion& version);
    QCoro::Task<> showUpdate(NewVersion version, bool dismissible);
    QCoro::Task<> noticeClosedShift(ClosedHistoryData closed);
    QCoro::Task<> offerTransferOnArrival();
    QCoro::Task<> flipShowRequests();
    QCoro::Task<> openSalesPage(AppPagesEnum page, bool afterShopChange, bool replaceSame);
    void navigateTo(AppPagesEnum page, bool afterShopChange, bool getUserFromApi, bool replaceSame, bool webKassa = false);
    [[nodiscard]] bool canShowInternetSwitch() const;
    void rebuildSideBar(const MainState& state);
    QWidget* buildFooter(const MainState& state);

    Params _p;
    SideNavigationBar* _side = nullptr;
    QBoxLayout* _content = nullptr;
    QPointer<QWidget> _child;
    AppPagesEnum _currentPage = AppPagesEnum::dashboardPage;
    bool _expanded = true;
    QTimer* _onlineCheck = nullptr;
    bool _beOnlineShown = false;
    bool _signingOut = false;
    bool _closedShiftShown = false;
    bool _updateDialogShown = false;
    bool _reconnected = false;
    std::optional<QString> _lastOfferedPath;
    Subscription _closedShifts;
    Subscription _layer;
    OverlayLayer* _overlay = nullptr;
    Subscription _appUpdateStates;
    std::optional<NewVersion> _lastOffered;
    QPointer<QWidget> _footer;
    std::optional<UserEntity> _footerUser;
    std::optional<NewVersion> _footerOffer;
    std::optional<SyncFigures> _footerFigures;
    std::optional<bool> _footerExpanded;
    UnsentCounts _unsent;
    bool _online = true;
    std::optional<UnsentCounts> _footerUnsent;
    std::optional<bool> _footerOnline;
    Subscription _outboundStatuses;
    std::optional<Stream<OutboundStatusSnapshot>> _outboundStream;
    void followUnsentWork();
    QString _footerLocale;
    TaskScope _tasks;
};

}  // namespace marvo
