/*
 * Runs the main window's frame: side bar, footer, content area and modal layer, together with the
 * dialogs about closed shifts, updates, lost connection and signing out. Bloc states, sync
 * figures, queue snapshots, connectivity and update offers all lead to `rebuildSideBar`, which
 * replaces the footer only when something it shows has changed. Navigation goes through
 * `changePage`, where sales pages first wait for a closed-shift check, and the new page comes back
 * through `setChild`. Many steps are coroutines that can outlast the page or the session, so they
 * hold a QPointer to the page and local copies of shared sources, and test the pointer after an
 * await.
 */
#include "features/main_window/presentation/main_page.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QDateTime>
#include <QTimeZone>
#include <QTimer>

#include "core/async/detached.h"
#include "core/presentation/route_arguments.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/local_source/local_storage.h"
#include "core/services/crash_reports/crash_reporter.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/services/session/session_scope_controller.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/utils/functions/app_streams.h"
#include "shared/presentation/buttons/custom_button.h"
#include "features/main_window/data/main_repository.h"
#include "features/main_window/presentation/main_window_dialogs.h"
#include "features/main_window/presentation/profile_sheet.h"
#include "features/main_window/presentation/side_navigation_bar.h"
#include "features/main_window/presentation/update_buttons.h"
#include "features/app_update/public/app_update_bloc.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"

namespace marvo {
namespace {

// Used by `checkOnline` both to write and to read the stored time. The text carries no zone, so
// the reader has to add UTC itself.
constexpr const char* onlineFormat = "yyyy-MM-dd HH:mm:ss";

// These pages are opened through `openSalesPage` and offer the closed-shift transfer on arrival.
bool isSalesPage(AppPagesEnum page) {
    return page == AppPagesEnum::newSale || page == AppPagesEnum::grocerySale || page == AppPagesEnum::allSales;
}

}  // namespace

// The base class is initialised before the members, so `params.bloc` is read before `params` is
// moved from.
MainPage::MainPage(Params params, QWidget* parent) : Page(params.bloc, parent), _p(std::move(params)) {
    setObjectName(QStringLiteral("MainPage"));
    _expanded = _p.storage ? _p.storage->menuExpansion() : true;
    _side = new SideNavigationBar({});
    auto* area = layout::Column{}.spacing(Space::xs).into(_content).widget();
    area->setObjectName(QStringLiteral("mainContent"));
    layout::Row{_side, layout::Cell{area, 1}}.spacing(Space::none).attachTo(this);

    // When the session ends, the window's state lets go of the session's clients before the
    // session scope is dropped (the frame itself goes with the router's next page).
    if (_p.session) {
        connect(_p.session, &SessionScopeController::stateChanged, this, [this](SessionState state) {
            if (state == SessionState::active) return;
            // The timer is created further down, so a state change before that finds none to stop.
            if (_onlineCheck) _onlineCheck->stop();
            controller().close();
            // The outbound gateway is the session's: nothing of the frame may keep it.
            _closedShifts.cancel();
            _outboundStatuses.cancel();
            _outboundStream.reset();
            // From here on these sources are null. Coroutines that use them across an await
            // therefore take their own shared copy first.
            _p.shifts.reset();
            _p.unsent.reset();
            _p.outbound.reset();
        });
    }
    if (_p.shifts) {
        _closedShifts = _p.shifts->closedShifts().listen(
            [this](const ClosedHistoryData& closed) {
                _tasks.start(noticeClosedShift(closed), QStringLiteral("MainPage: closed shift"));
            },
            [](std::exception_ptr error) { Log::e(QStringLiteral("MainPage: the closed-shift notice could not be read"), error); });
    }
    // The sync indicator is drawn again when its figures change.
    if (_p.syncStats) _p.syncStats->onFiguresChanged([this] { rebuildSideBar(controller().state()); });
    followUnsentWork();
    // QR payments an earlier run left pending are settled once per main window.
    controller().add(ReconcileMarvoPayPayments{});
    // Every five seconds `checkOnline` records that the program is online or looks at how long it
    // has been offline.
    _onlineCheck = new QTimer(this);
    _onlineCheck->setInterval(5000);
    connect(_onlineCheck, &QTimer::timeout, this, [this] { _tasks.start(checkOnline(), QStringLiteral("MainPage: online")); });
    _onlineCheck->start();
    // Installed on the application, the filter sees the events of every widget, other windows
    // included; `eventFilter` does the sorting. Qt removes it when the page is destroyed.
    qApp->installEventFilter(this);
    // The modal layer of the screens inside: whatever view the layer stream carries, over all.
    _overlay = new OverlayLayer([] { AppStreams::layerStateStream().add(QPointer<QWidget>()); }, this);
    // The stream belongs to the application and not to the page, so the listener has to notice
    // when the overlay is gone.
    QPointer<OverlayLayer> overlay(_overlay);
    _layer = AppStreams::layerStateStream().listen([overlay](const QPointer<QWidget>& view) {
        if (overlay) overlay->setView(view.data());
    });
    AppStreams::layerStateStream().add(QPointer<QWidget>());  // nothing left over from before
    // Screens give the keyboard back to the frame, where the key stream listens.
    setFocusPolicy(Qt::StrongFocus);
    AppStreams::mainFocus() = this;
    start();
    // Put off until the event loop runs, so that a forced update's dialog isn't opened from inside
    // the constructor. With `this` as context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { followAppUpdates(); });
}

bool MainPage::eventFilter(QObject* watched, QEvent* event) {
    // Every path returns false: the filter listens in, and the key still reaches the widget it was
    // meant for.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* target = static_cast<QWidget*>(watched);
    // Each key-down once: at the widget that has the focus (or the window, when none has), not
    // again while it travels up to the parents, and not for other windows (dialogs included).
    QWidget* focus = QApplication::focusWidget();
    // A key held down counts once, because its auto-repeat presses are dropped.
    if (key->isAutoRepeat() || target != (focus ? focus : target->window()) || target->window() != window()) return false;
    AppStreams::keyStream().add(key->key());
    return false;
}

namespace {
// Condenses the statuses into two counts. One record sending, one blocked, one failed and one
// synced give waiting 2 and refused 1. The switch has no default, so a compiler that warns about
// unhandled enumerators can point out a new status.
UnsentCounts unsentCountsOf(const OutboundStatusSnapshot& snapshot) {
    UnsentCounts counts;
    for (auto it = snapshot.statuses.cbegin(); it != snapshot.statuses.cend(); ++it) {
        switch (it.value()) {
            case OutboundEntityStatus::sending:
            case OutboundEntityStatus::blocked: ++counts.waiting; break;
            case OutboundEntityStatus::failed:
            case OutboundEntityStatus::blockedByConflict: ++counts.refused; break;
            case OutboundEntityStatus::notQueued:
            case OutboundEntityStatus::synced: break;
        }
    }
    return counts;
}
}  // namespace

// The sync indicator says what the outbound queue still holds and whether the back office answers,
// as they change: a sale made while the server is down shows at once, not on the next visit of the
// home page. A change of the counts has the home page's figures counted again too.
void MainPage::followUnsentWork() {
    if (_p.connectivity) {
        _online = _p.connectivity->isOnline();
        _p.connectivity->subscribe(this, [this](bool online) {
            // A repeated report of the same value would only rebuild the side bar for nothing.
            if (online == _online) return;
            _online = online;
            rebuildSideBar(controller().state());
        });
    }
    if (!_p.outbound) return;
    // The starting counts are taken before listening, so a first snapshot that says the same
    // causes no rebuild.
    _unsent = unsentCountsOf(_p.outbound->current());
    _outboundStream = _p.outbound->snapshots();
    _outboundStatuses = _outboundStream->listen([this](const OutboundStatusSnapshot& snapshot) {
        const UnsentCounts now = unsentCountsOf(snapshot);
        // Compares counts, not snapshots: a record going from sending to blocked leaves waiting as
        // it was, and nothing is redrawn.
        if (now == _unsent) return;
        _unsent = now;
        // Not asked for while the dashboard is the open page.
        if (_p.syncStats && _currentPage != AppPagesEnum::dashboardPage) _p.syncStats->refresh();
        rebuildSideBar(controller().state());
    });
}

// The older version check's offer: the footer shows it, and a forced one is put before the
// cashier at once (once in the frame's life, not dismissed by a click beside it).
void MainPage::followAppUpdates() {
    if (!_p.appUpdates) return;
    QPointer<MainPage> self(this);
    // Called for each stream value and once by hand for the state already there. The comparison
    // with `_lastOffered` makes a repeated offer harmless, and a withdrawn offer clears it and
    // takes the button out of the footer.
    const auto follow = [self](const app_update::AppUpdateState& state) {
        if (!self) return;
        std::optional<NewVersion> offered;
        if (state.newVersion)
            offered = NewVersion{state.newVersion->newVersion.value_or(QString()), state.newVersion->force,
                                 state.newVersion->url.value_or(QString())};
        if (offered == self->_lastOffered) return;
        self->_lastOffered = offered;
        self->rebuildSideBar(self->controller().state());
        if (offered && offered->force) self->offerForcedUpdate(*offered);
    };
    _appUpdateStates = _p.appUpdates->stream().listen(follow);
    follow(_p.appUpdates->state());
}

void MainPage::offerForcedUpdate(const NewVersion& version) {
    // Nothing sets the flag back, so a later forced version in the same frame changes the side bar
    // but opens no second dialog.
    if (_updateDialogShown) return;
    _updateDialogShown = true;
    _tasks.start(showUpdate(version, false), QStringLiteral("MainPage: forced update"));
}

QCoro::Task<> MainPage::showUpdate(NewVersion version, bool dismissible) {
    auto updateDialog = showDialogCustom(this, new UpdateDialog(version, _p.openUrl), std::nullopt, dismissible);
    co_await _tasks.guard(std::move(updateDialog));
}

QCoro::Task<> MainPage::noticeClosedShift(ClosedHistoryData closed) {
    auto shown = showClosedShift(std::move(closed));
    co_await _tasks.guard(std::move(shown));
}

MainPage::~MainPage() {
    // The callback holds this page's plain pointer, so it is taken back before the page goes.
    if (_p.syncStats) _p.syncStats->onFiguresChanged({});
}

void MainPage::setChild(QWidget* child, AppPagesEnum page) {
    if (_child) {
        // The old child may be the very widget whose click led here, so it is deleted later, from
        // the event loop. Until then it still exists, hence the hiding.
        _child->hide();
        _child->deleteLater();
    }
    _child = child;
    // Set before the rebuild, which marks this page as selected in the menu.
    _currentPage = page;
    if (child) _content->addWidget(child);
    rebuildSideBar(controller().state());
    // Arriving on a sales page, by whatever route, offers the closed shift once.
    const bool active = _p.session && _p.session->state() == SessionState::active;
    // Leaving for any other page forgets the path, so newSale, dashboard, newSale offers twice,
    // while newSale followed by newSale offers once. A page opened through `navigateTo` is already
    // noted there, so the offer made by `openSalesPage` isn't repeated on arrival.
    if (!isSalesPage(page)) {
        _lastOfferedPath.reset();
    } else if (active && _lastOfferedPath != routeOf(page)) {
        _lastOfferedPath = routeOf(page);
        _tasks.start(offerTransferOnArrival(), QStringLiteral("MainPage: closed-shift offer"));
    }
}

QCoro::Task<> MainPage::offerTransferOnArrival() {
    auto offer = offerClosedShiftTransfer();
    co_await _tasks.guard(std::move(offer));
}

void MainPage::changePage(AppPagesEnum page, bool afterShopChange, bool replaceSame) {
    // Sales pages open only after awaits, so the page hasn't changed yet when this returns. Other
    // pages are navigated to at once.
    if (isSalesPage(page)) {
        _tasks.start(openSalesPage(page, afterShopChange, replaceSame), QStringLiteral("MainPage: open page"));
        return;
    }
    navigateTo(page, afterShopChange, afterShopChange, replaceSame);
}

namespace {
// The shop's integrations; none when they could not be read (logged).
QCoro::Task<ShopIntegrations> integrationsOf(std::shared_ptr<MainBloc> bloc) {
    // The bloc comes in as a shared pointer by value, which keeps it alive until the read ends. A
    // failure counts as "no WebKassa", so the sales page still opens.
    try {
        auto asking = bloc->shopIntegrations();
        co_return co_await asking;
    } catch (...) {
        Log::e(QStringLiteral("MainPage: the shop's integrations could not be read"), std::current_exception());
    }
    co_return ShopIntegrations{};
}
}  // namespace

QCoro::Task<> MainPage::openSalesPage(AppPagesEnum page, bool afterShopChange, bool replaceSame) {
    auto offer = offerClosedShiftTransfer();
    // The page waits until the closed-shift notice, if there is one, has been answered. A
    // successful reconnect then sets `getUserFromApi` just as a shop change does.
    const bool reconnected = co_await _tasks.guard(std::move(offer));
    ShopIntegrations integrations;
    // The all-sales argument has no WebKassa field, so the read is spared.
    if (page != AppPagesEnum::allSales) {
        auto shopIntegrations = integrationsOf(std::static_pointer_cast<MainBloc>(_p.bloc));
        integrations = co_await _tasks.guard(std::move(shopIntegrations));
    }
    navigateTo(page, afterShopChange, reconnected || afterShopChange, replaceSame, integrations.webKassa);
}

void MainPage::navigateTo(AppPagesEnum page, bool afterShopChange, bool getUserFromApi, bool replaceSame, bool webKassa) {
    const MainState& state = controller().state();
    // Stays an empty variant for pages that are not sales pages.
    QVariant argument;
    if (page == AppPagesEnum::allSales) {
        AllSalesPageArgument sales;
        sales.userShopId = state.user.currentShopId.value_or(QString());
        argument = QVariant::fromValue(sales);
    } else if (page == AppPagesEnum::newSale || page == AppPagesEnum::grocerySale) {
        NewSalePageArgument sale;
        sale.financeEnabled = state.company.financesEnabled;
        sale.getUserFromApi = getUserFromApi;
        sale.shopHasWebKassa = webKassa;
        sale.isGrocerySale = page == AppPagesEnum::grocerySale;
        argument = QVariant::fromValue(sale);
        const UserEntity& u = state.user;
        Log::i(QStringLiteral("[cashbox-gate] opening ") + nameOf(page) + QStringLiteral(": afterShopChange=") +
               (afterShopChange ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" getUserFromApi=") +
               (getUserFromApi ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" userShopId=") +
               u.currentShopId.value_or(QString()) + QStringLiteral(" userCashboxId=\"") + u.currentCashboxId + QLatin1Char('"'));
    }
    // Noted before navigating, because `setChild` compares against it when the page arrives.
    if (isSalesPage(page)) _lastOfferedPath = routeOf(page);
    // The same page again is built anew (replaceSame).
    if (_p.navigate) _p.navigate(page, argument, replaceSame);
}

QCoro::Task<bool> MainPage::showClosedShift(ClosedHistoryData closed) {
    // The closed-shift stream and the offer on a sales page can both end up here. The flag lets
    // one notice stand at a time, and the caller turned away gets `false`, as if no reconnect had
    // happened.
    if (_closedShiftShown || !isVisible()) co_return false;
    QPointer<MainPage> self(this);
    _closedShiftShown = true;
    _reconnected = false;
    ShiftReconnect reconnect = [self](QString cashboxId, QString oldId, QString newId) -> QCoro::Task<> {
        // `self` is read only before the first suspension: the captures belong to the lambda
        // object and not to the coroutine's frame.
        if (!self) co_return;
        auto moving = self->reconnectToShift(cashboxId, oldId, newId);
        co_await moving;
    };
    auto* notice = new CashboxHistoryClosed(std::move(closed), _p.openShift, reconnect);
    // While this waits, the notice may call `reconnect`, which leaves its outcome in
    // `_reconnected`. The page can be gone when the dialog ends, so members are reached through
    // `self` afterwards.
    co_await showDialogCustom(this, notice, std::nullopt, false);
    if (!self) co_return false;
    self->_closedShiftShown = false;
    if (self->_p.cashboxHistoryChanged) self->_p.cashboxHistoryChanged();
    co_return self->_reconnected;
}

QCoro::Task<> MainPage::reconnectToShift(QString cashboxId, QString oldCashboxHistoryId, QString newCashboxHistoryId) {
    QPointer<MainPage> self(this);
    // Storage, source and bloc are copied to locals because the page may be destroyed, or the
    // session may end and reset `_p.shifts`, during the awaits.
    LocalStorage* storage = _p.storage;
    std::shared_ptr<ClosedShiftSource> shifts = _p.shifts;
    std::shared_ptr<MainBloc> bloc = std::static_pointer_cast<MainBloc>(_p.bloc);
    bool done = false;
    try {
        if (!newCashboxHistoryId.isEmpty() && storage) {
            auto store = storage->setHistoryId(newCashboxHistoryId);
            co_await store;
        }
        // A rebind the server did not confirm changes nothing here, and the sales stay where they are.
        if (!cashboxId.isEmpty()) {
            // A throw here jumps past the move of the sales and leaves `done` false.
            auto bind = bloc->bindCurrentCashbox(cashboxId);
            co_await bind;
        }
        if (shifts) {
            auto move = shifts->changeHistoryIds(cashboxId, newCashboxHistoryId, oldCashboxHistoryId);
            // The move reports its own success, so a `false` shows the failure message without an
            // exception.
            done = co_await move;
        } else {
            // With no source there are no sales to move, and the reconnect counts as done.
            done = true;
        }
    } catch (...) {
        Log::e(QStringLiteral("MainPage: reconnecting to the new shift failed"), std::current_exception());
    }
    if (!self) co_return;
    self->_reconnected = done;
    if (!done) AppFlashBar::show(self, l10n("CASHBOX_RECONNECT_FAILED"), FlashBarType::error);
}

QCoro::Task<bool> MainPage::offerClosedShiftTransfer() {
    if (!_p.shifts) co_return false;
    QPointer<MainPage> self(this);
    // The session's end resets `_p.shifts`; the local copy keeps the source alive until it has
    // answered.
    std::shared_ptr<ClosedShiftSource> shifts = _p.shifts;
    auto ask = shifts->refusedClosedShift();
    const std::optional<ClosedHistoryData> closed = co_await ask;
    if (!closed || !self) co_return false;
    Log::i(QStringLiteral("[cashbox-gate] a sale is still refused by the closed shift ") +
           closed->cashboxHistoryId.value_or(QString()));
    auto show = self->showClosedShift(*closed);
    co_return co_await show;
}

void MainPage::toggleMenu() {
    _expanded = !_expanded;
    // The write isn't waited for: the menu changes at once and the stored value is read when the
    // next main page is made.
    if (_p.storage) startDetached(_p.storage->setMenuExpansion(_expanded), QStringLiteral("MainPage: menu expansion"));
    rebuildSideBar(controller().state());
}

QWidget* MainPage::buildFooter(const MainState& state) {
    QBoxLayout* column = nullptr;
    auto* footer = layout::Column{}.spacing(Space::s).into(column).widget();
    footer->setObjectName(QStringLiteral("menuFooter"));
    const auto toDashboard = [this] { changePage(AppPagesEnum::dashboardPage, false, true); };
    if (_expanded && _p.connectivity && canShowInternetSwitch()) {
        QPointer<ConnectivityService> connectivity(_p.connectivity);
        column->addWidget(new InternetSwitch(_p.connectivity->debugNetworkEnabled(), [connectivity](bool on) {
            if (connectivity)
                startDetached(connectivity->setDebugNetworkEnabled(on), QStringLiteral("MainPage: internet switch"));
        }));
    }
    // Without figures there is no progress control at all. Collapsed, it stands above the profile;
    // expanded, it follows the update button.
    const std::optional<SyncFigures> figures = _p.syncStats ? _p.syncStats->figures() : std::nullopt;
    if (figures && !_expanded) {
        auto* progress = new ProgressBar(false, toDashboard);
        progress->setFigures(*figures);
        progress->setOnline(_online);
        progress->setUnsent(_unsent);
        column->addWidget(progress);
    }
    ProfileButton::Params pp;
    pp.firstName = state.user.firstName;
    pp.lastName = state.user.lastName;
    pp.shopName = state.user.shopName.value_or(QString());
    pp.imageUrl = state.user.imageUrl.value_or(QString());
    pp.expanded = _expanded;
    pp.onTap = [this] { _tasks.start(openProfile(), QStringLiteral("MainPage: profile")); };
    column->addWidget(new ProfileButton(pp));
    // The desktop updater's button takes precedence. The older check's offer is shown only when
    // that updater doesn't exist.
    if (auto desktop = _p.desktopUpdates.lock()) {
        column->addWidget(new DesktopUpdateButton(desktop, _expanded));
    } else if (_lastOffered) {
        AppUpdateButton::Params up;
        up.phase = AppUpdateButtonPhase::available;
        up.version = _lastOffered->version;
        up.expanded = _expanded;
        // The offer is copied into the callback, so a click opens the version this button was
        // built for. Unlike a forced one, this dialog can be dismissed.
        up.onTap = [this, version = *_lastOffered] { _tasks.start(showUpdate(version, true), QStringLiteral("MainPage: update")); };
        column->addWidget(new AppUpdateButton(std::move(up)));
    }
    if (figures && _expanded) {
        auto* progress = new ProgressBar(true, toDashboard);
        progress->setFigures(*figures);
        progress->setOnline(_online);
        progress->setUnsent(_unsent);
        column->addWidget(progress);
    }
    column->addWidget(new SupportButton(_expanded, _p.support, _p.openUrl));
    return footer;
}

void MainPage::rebuildSideBar(const MainState& state) {
    SideNavigationBar::Params sp;
    sp.selectedPage = _currentPage;
    sp.items = buildMenus(state.permissions);
    sp.expanded = _expanded;
    // The comparison is made at the click, not now: choosing the page that is already open builds
    // it anew.
    sp.onPageSelected = [this](AppPagesEnum page) { changePage(page, false, page == _currentPage); };
    sp.onToggle = [this] { toggleMenu(); };
    sp.onLogoTap = [this] { changePage(AppPagesEnum::dashboardPage, false, true); };
    sp.onLogoLongPress = [this] {
        if (_p.storage) _tasks.start(flipShowRequests(), QStringLiteral("MainPage: show requests"));
    };
    // The footer shown is kept by pointer: a replaced one may still exist until the loop deletes
    // it, under the same name.
    if (!_footer || !_footerUser || !(*_footerUser == state.user) || _footerExpanded != _expanded ||
        _footerLocale != Localization::locale() || _footerOffer != _lastOffered ||
        _footerFigures != (_p.syncStats ? _p.syncStats->figures() : std::nullopt) || _footerUnsent != _unsent ||
        _footerOnline != _online) {
        // These copies record what the footer was built from and are compared on the next call. A
        // selected page or a permission isn't among them, so a change there keeps the footer; one
        // more unsent record replaces it. Anything new that `buildFooter` shows needs both a copy
        // here and a comparison above.
        _footerFigures = _p.syncStats ? _p.syncStats->figures() : std::nullopt;
        _footerUnsent = _unsent;
        _footerOnline = _online;
        sp.footer = buildFooter(state);
        _footer = sp.footer;
        _footerUser = state.user;
        _footerOffer = _lastOffered;
        _footerExpanded = _expanded;
        _footerLocale = Localization::locale();
    } else {
        // The same widget is handed back, so the statistics card or support pop-over open in it
        // isn't lost to an unrelated state change.
        sp.footer = _footer;
    }
    _side->update(std::move(sp));
}

// The long press on the logo flips the stored request-log switch.
QCoro::Task<> MainPage::flipShowRequests() {
    // Needs `_p.storage`; the long-press handler tests it before starting this.
    const bool next = !_p.storage->showRequests();
    auto showRequests = _p.storage->setShowRequests(next);
    co_await _tasks.guard(std::move(showRequests));
    AppFlashBar::show(this, QStringLiteral("Show requests: ") + (next ? QStringLiteral("true") : QStringLiteral("false")),
                      FlashBarType::success);
}

void MainPage::render(const MainState& state) { rebuildSideBar(state); }

void MainPage::onEffect(const MainEffect& effect) {
    if (const auto* shopChanged = std::get_if<ShopChangedEffect>(&effect)) {
        if (!shopChanged->confirmed) {
            AppFlashBar::show(this, l10n(shopChanged->messageKey.value_or(QStringLiteral("CHANGE_SHOP_FAILURE"))),
                              FlashBarType::error);
            return;
        }
        AppFlashBar::show(this, l10n("CHANGE_SHOP_SUCCESS"), FlashBarType::success);
        // Opens the same page with `replaceSame`, so a page built for the old shop doesn't stay.
        // After a failed change the method has already returned and the page is left alone.
        changePage(_currentPage, true, true);
    }
}

QCoro::Task<> MainPage::openProfile() {
    QPointer<MainPage> self(this);
    ProfileSheet::Params params;
    params.user = controller().state().user;
    // Held weakly, so an open sheet doesn't keep the bloc alive. A shop chosen after the bloc is
    // gone is dropped.
    std::weak_ptr<MainBloc> bloc = std::static_pointer_cast<MainBloc>(_p.bloc);
    params.requestShopChange = [bloc](const Option& shop) {
        if (auto b = bloc.lock()) b->add(ChangeShopEvent{shop.key, shop.name});
    };
    params.exporter = _p.exporter;
    params.version = _p.version;
    params.buildNumber = _p.buildNumber;
    ModalSheetOptions options;
    options.side = Side::left;
    options.width = 384;
    options.height = window()->height();
    options.radius = 0;
    const std::optional<QVariant> result = co_await showModalSheet(this, new ProfileSheet(params), options);
    // No result means that the sheet was closed without a choice.
    if (!self || !result) co_return;
    co_await self->onProfileResult(result->toString());
}

QCoro::Task<> MainPage::onProfileResult(QString result) {
    if (result != QLatin1String(ProfileSheet::logout) && result != QLatin1String(ProfileSheet::forceLogout)) co_return;
    // A sign-out already under way isn't started a second time.
    if (_signingOut) co_return;
    QPointer<MainPage> self(this);
    // The hidden "force logout" is no way around unsent work: it takes the same dialogs.
    const std::optional<UnsentWorkConsent> consent = co_await consentToEnd();
    if (!self || !consent) co_return;
    auto signingOut = self->signOut(*consent);
    co_await signingOut;
}

// Three answers: nothing means stop, because the cashier declined or the page is gone; `notGiven`
// means that the session may be ended without permission to discard queued work;
// `discardConfirmed` means that the loss was accepted in both dialogs. Callers must not treat
// `notGiven` as a refusal.
QCoro::Task<std::optional<UnsentWorkConsent>> MainPage::consentToEnd() {
    QPointer<MainPage> self(this);
    std::shared_ptr<UnsentWorkSource> unsent = _p.unsent;
    UnsentWorkSummary summary;
    if (unsent) summary = co_await unsent->exitSummary();
    if (!self) co_return std::nullopt;
    if (!summary.blocksLogout()) co_return UnsentWorkConsent::notGiven;
    auto asking = self->askToDiscardUnsentWork(summary);
    const std::optional<UnsentWorkConsent> consent = co_await asking;
    if (!self) co_return std::nullopt;
    co_return consent;
}

QCoro::Task<bool> MainPage::resetLocalData() {
    // Takes the same consent and the same session end as a sign-out, but then ends the program and
    // sends no analytics events.
    if (_signingOut) co_return false;
    QPointer<MainPage> self(this);
    // The window goes with the session: what ends the program is taken now.
    std::function<void()> quit = _p.quit;
    if (!quit) {
        QPointer<QWidget> top(window());
        quit = [top] {
            if (top) top->close();
            else QCoreApplication::exit(0);
        };
    }
    const std::optional<UnsentWorkConsent> consent = co_await consentToEnd();
    if (!self || !consent) co_return false;
    auto ending = self->endSession(*consent);
    const bool ended = co_await ending;
    // A cancelled dialog or a session that didn't end leaves the program running.
    if (!ended) co_return false;
    Log::i(QStringLiteral("MainPage: the local data was reset; the program ends"));
    quit();
    co_return true;
}

std::function<QCoro::Task<>()> MainPage::dashboardResetAction() {
    // The coroutine keeps its own copy of the page's pointer, not the action's.
    static const auto reset = [](QPointer<MainPage> page) -> QCoro::Task<> {
        // The action may be kept longer than the page; called after that, it does nothing.
        if (!page) co_return;
        auto resetting = page->resetLocalData();
        co_await resetting;
    };
    QPointer<MainPage> self(this);
    return [self] { return reset(self); };
}

QCoro::Task<std::optional<UnsentWorkConsent>> MainPage::askToDiscardUnsentWork(UnsentWorkSummary summary) {
    QPointer<MainPage> self(this);
    const int first =
        co_await showDialogCustom(this, new SyncRequiredDialog(summary), std::nullopt, true);
    // Closing either dialog counts as a no, since only the one expected answer goes on.
    if (!self || first != SyncRequiredDialog::forceLogout) co_return std::nullopt;
    // Open cheques, drafts and repayments in doubt are no queued work: the warning named them and
    // "log out anyway" was the answer. The session end is then asked without consent, so work
    // that reached the queue meanwhile is asked about before it goes.
    if (!summary.losesUnsentWork()) co_return UnsentWorkConsent::notGiven;
    const int second = co_await showDialogCustom(this, new ForceLogoutConfirmDialog(summary), std::nullopt, true);
    if (!self || second != ForceLogoutConfirmDialog::confirmed) co_return std::nullopt;
    co_return UnsentWorkConsent::discardConfirmed;
}

QCoro::Task<bool> MainPage::signOut(UnsentWorkConsent consent) {
    const QString serverType = _p.storage ? _p.storage->serverType() : QString();
    // Sent once consent is there and before the session is ended, so the events record the request
    // and not its outcome.
    AnalyticsService::sendEvent(serverType, QStringLiteral("auth_logout"));
    AnalyticsService::sendEvent(serverType, QStringLiteral("clear_shared_preferences"), QStringLiteral("logout"));
    auto ending = endSession(consent);
    co_return co_await ending;
}

QCoro::Task<bool> MainPage::endSession(UnsentWorkConsent consent) {
    QPointer<MainPage> self(this);
    // Ending the session can destroy this page, so the controller is held in a local and members
    // are touched only through `self` after the await.
    SessionScopeController* session = _p.session;
    if (!session) co_return false;
    // Keeps `onProfileResult` and `resetLocalData` from starting a second end while this one runs.
    _signingOut = true;
    SessionEndResult ended = co_await session->end(session->generation(), false, consent);
    if (ended == SessionEndResult::refusedUnsentWork && self) {
        // Work became unsent while the cashier decided: ask again before anything is lost.
        self->_signingOut = false;
        UnsentWorkSummary now;
        if (std::shared_ptr<UnsentWorkSource> unsent = self->_p.unsent) {
            auto counting = unsent->exitSummary();
            now = co_await counting;
        }
        if (!self) co_return false;
        // The session found queued work: a count that missed it still asks about the loss.
        if (!now.losesUnsentWork()) now.countKnown = false;
        auto asking = self->askToDiscardUnsentWork(now);
        const std::optional<UnsentWorkConsent> again = co_await asking;
        // Here `notGiven` isn't enough, unlike in the first round: the session has just refused
        // for queued work, so only a confirmed discard leads to another try. That try is the last;
        // a second refusal comes back as `false`.
        if (!self || again != UnsentWorkConsent::discardConfirmed) co_return false;
        self->_signingOut = true;
        ended = co_await session->end(session->generation(), false, UnsentWorkConsent::discardConfirmed);
    }
    if (self) self->_signingOut = false;
    co_return ended == SessionEndResult::ended;
}

bool MainPage::canShowInternetSwitch() const {
    // An unknown server, whether storage is missing or the type is empty, is treated like "PROD":
    // no switch.
    if (!_p.storage) return false;
    const QString server = _p.storage->serverType();
    return !server.isEmpty() && server != QLatin1String("PROD");
}

QCoro::Task<> MainPage::checkOnline() {
    if (!_p.storage) co_return;
    QPointer<MainPage> self(this);
    LocalStorage* storage = _p.storage;
    try {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (storage->internetConnection()) {
            // While online, each run moves the stored time forward, so it marks the last moment
            // the connection was seen.
            co_await storage->setLastDateTimeOnline(now.toString(QString::fromLatin1(onlineFormat)));
            co_return;
        }
        QDateTime last = QDateTime::fromString(storage->lastDateTimeOnline(), QString::fromLatin1(onlineFormat));
        // Keeps the clock reading and declares it to be UTC. Left as local time, a computer five
        // hours ahead of UTC would place the moment five hours too early and show the dialog after
        // 19 hours.
        last.setTimeZone(QTimeZone::utc());
        // Ends here when no readable time is stored, or when less than a full day has passed:
        // 86399 seconds are not enough, 86400 are.
        if (!last.isValid() || last.secsTo(now) < 24 * 3600) co_return;
        // The timer goes on firing while the dialog is open; the flag keeps a second one from
        // being put on top.
        if (!self || self->_beOnlineShown) co_return;
        self->_beOnlineShown = true;
        auto retry = [storage](QWidget* dialog) {
            // The dialog can't be dismissed by a click beside it, and a retry closes it only when
            // the connection is back. The callback captures the storage and not the page.
            if (storage->internetConnection()) closeDialogOf(dialog, 0);
        };
        co_await showDialogCustom(self, new BeOnlineDialog(retry), std::nullopt, false);
        if (self) self->_beOnlineShown = false;
    } catch (...) {
        Log::e(QStringLiteral("Error in checkOnline"), std::current_exception());
    }
}

}  // namespace marvo
