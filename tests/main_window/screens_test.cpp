/*
 * Draws the login pages, the main window in several states and the app's dialogs in Russian and
 * English, checks that their text can be read, and writes the results as pictures. A page that
 * fills a window goes through shoot, which resizes, checks and saves it at both till sizes. A
 * dialog goes through asDialog, which checks it at its own size and paints it on a dimmed canvas,
 * and then through save. Language, style sheet and font belong to the whole application, so the
 * test sets them before it builds any widget and sets them again at the end.
 */
#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QEnterEvent>
#include <QPainter>
#include <QTemporaryDir>

#include "../capture/capture_fixtures.h"
#include "app/marvo_app.h"
#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/auth/data/auth_repositories.h"
#include "features/auth/presentation/auth_pages.h"
#include "features/main_window/data/app_settings_repository_impl.h"
#include "features/main_window/presentation/footer_controls.h"
#include "shared/presentation/dialogs/update_dialog.h"
#include "core/services/connectivity/connectivity_service.h"
#include "features/main_window/presentation/main_window_dialogs.h"
#include "features/main_window/presentation/profile_settings_page.h"
#include "features/main_window/presentation/profile_sheet.h"
#include "features/main_window/presentation/side_navigation_bar.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "main_window_test_support.h"
#include "features/main_window/presentation/update_buttons.h"
#include "update/cubit_rig.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/window_sizes.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Gives the same figures at each call, so the sync card looks the same on each run and needs no
// real synchronisation.
struct FixedStats final : SyncStatsSource {
    [[nodiscard]] std::optional<SyncFigures> figures() const override { return SyncFigures{40, 38, 1000, 800, 10}; }
};

// MARVO_SCREENS_DIR wins when it is set, and the pictures then outlive the run. Otherwise they go
// to `scratch`, which QTemporaryDir removes when it is destroyed, so the caller has to keep it
// alive for as long as it writes there.
QString screensDir(QTemporaryDir& scratch) {
    const QString dir = qEnvironmentVariableIsSet("MARVO_SCREENS_DIR") ? qEnvironmentVariable("MARVO_SCREENS_DIR") : scratch.path();
    QDir().mkpath(dir);
    return dir;
}

// A null picture ends this helper through ASSERT, but the calling test goes on to its next
// picture. The language goes last in the file name: dialog_update with ru becomes
// dialog_update_ru.png.
void save(const QPixmap& picture, const QString& dir, const QString& name, const QString& lang) {
    ASSERT_FALSE(picture.isNull()) << name.toStdString();
    EXPECT_TRUE(picture.save(dir + QLatin1Char('/') + name + QLatin1Char('_') + lang + QStringLiteral(".png")));
}

// What floats over the page on purpose: the window's other children (the menu's pop-up, the
// support and sync cards).
ReadableOptions floatingOver(const QWidget& window, const QWidget* page) {
    // The list is a snapshot of what is visible at this moment, so it has to be taken after a
    // pop-up has opened. Hidden children are left out because they cover nothing.
    ReadableOptions options;
    for (auto* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != page && child->isVisible()) options.mayCover << child;
    return options;
}

// `page` filling `window` at both till window sizes, every text readable whole, written as
// <name>_<lang>_<W>x<H>. `open` runs at each size once the page has its size (it opens again what
// was placed for the other size: a pop-up stands where its anchor was), `close` after the check.
void shoot(QWidget& window, QWidget* page, const QString& name, const QString& lang, const std::function<void()>& open = {},
           const std::function<void()>& close = {}) {
    for (const QSize size : {smallWindow, largeWindow}) {
        // Adds the picture's name and size to each failure reported below, as the same checks run
        // for dozens of pictures.
        SCOPED_TRACE((name + QLatin1Char(' ') + sizeTag(size)).toStdString());
        window.resize(size);
        // The page is not in a layout of the window, so it does not follow the window's size by
        // itself.
        page->resize(size);
        window.show();
        // The slides have to end before `open` runs, or a pop-up would be placed by an anchor that
        // is still moving. The second wait is for what `open` itself brought in.
        waitForSlides(window);
        if (open) open();
        waitForSlides(window);
        // floatingOver is called here, after `open`, so that the pop-up just opened counts as
        // allowed to cover the page.
        const QStringList problems = expectReadableAt(window, size, floatingOver(window, page));
        saveScreen(window, name + QLatin1Char('_') + lang + QLatin1Char('_') + sizeTag(size));
        // Runs before the next size is set, so the second round starts without the pop-up of the
        // first.
        if (close) close();
    }
}

// A dialog's content as the cashier sees it: on a dimmed window, in a white rounded card.
QPixmap asDialog(QWidget* content, QSize canvas = {900, 620}) {
    QWidget card;
    card.setObjectName(QStringLiteral("shotCard"));
    card.setAttribute(Qt::WA_StyledBackground);
    // The #shotCard selector limits the white rounded background to the card. Without it the rule
    // would reach the widgets of the content too.
    card.setStyleSheet(QStringLiteral("#shotCard { background: white; border-radius: 24px; }"));
    auto* layout = new QVBoxLayout(&card);
    // The layout makes the card the parent of `content`. The card lives on the stack, so the
    // content is deleted when this function returns, and callers pass a fresh widget without
    // deleting it.
    layout->addWidget(content);
    card.adjustSize();
    card.show();
    // Lets the pending show and layout events run, so that the check and the grab see the card in
    // its final layout.
    QCoreApplication::processEvents();
    expectReadable(card);  // a dialog of its own size, whatever the window's
    QPixmap out(canvas);
    // Black at alpha 82 of 255 is about 32 % opaque. fill also sets each pixel of the new pixmap,
    // whose contents are undefined until then.
    out.fill(QColor(0, 0, 0, 82));
    QPainter painter(&out);
    const QPixmap inner = card.grab();
    // Centres the card: one 500 wide on a canvas 900 wide starts at x = 200. A card larger than
    // the canvas gets a negative offset and loses its edges, which is why a tall dialog asks for a
    // bigger canvas.
    painter.drawPixmap((canvas.width() - inner.width()) / 2, (canvas.height() - inner.height()) / 2, inner);
    return out;
}

// What the frame holds in the pictures: a page title as the sale page will show it.
QWidget* makeShotChild() {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(32, 32, 32, 32);
    // The title is looked up when the widget is built, so this has to be called after the language
    // is set.
    l->addWidget(styledText(l10n("MENU_NEW_SALE"), TextStyle::pageTitle, Tone::strong));
    l->addStretch();
    return w;
}

// Its start does nothing, so it watches no real network and the picture of the switch does not
// depend on the machine's connection.
class ShotMonitor final : public ReachabilityMonitor {
public:
    void start() override {}
};

// The condition is never true, so waitUntil uses up the full time. This serves where there is no
// state to wait for, such as the end of an animation.
void settle(int ms = 600) { waitUntil([] { return false; }, ms); }

}  // namespace

TEST(Screens, loginAndMainWindowInRussianAndEnglish) {
    QTemporaryDir scratch;
    const QString dir = screensDir(scratch);
    // Both are read before AppStyle::install changes the application, as the end of the test puts
    // them back.
    const QString plainSheet = qApp->styleSheet();
    const QFont plainFont = QApplication::font();
    AppStyle::install(*qApp);
    for (const QString& lang : {QStringLiteral("ru"), QStringLiteral("en")}) {
        // Comes before any widget of this round is made, because labels take their text when they
        // are built.
        Localization::setLocale(lang);
        {
            // Each block has its own fixture, so permissions, storage and open pages do not carry
            // over from one group of pictures to the next.
            MainWindowFixture f;
            auto http = f.api.factory.createApi();
            AuthDomainPage::Params dp;
            dp.bloc = std::make_shared<AuthDomainBloc>(std::make_shared<AuthDomainRepositoryImpl>(*http, f.api.urls), *f.storage);
            dp.storage = f.storage.get();
            dp.domainSuffix = QStringLiteral(".marvo.uz");
            auto* domain = new AuthDomainPage(dp, &f.window);
            domain->resize(f.window.size());
            domain->show();
            domain->companyField()->lineEdit()->setText(QStringLiteral("shop1"));
            shoot(f.window, domain, QStringLiteral("login_company"), lang);
            // Has to go before the password page is shown in the same window. As a visible sibling
            // it would be listed by floatingOver as something that may cover the new page.
            delete domain;

            AuthPasswordPage::Params pp;
            pp.bloc = std::make_shared<AuthPasswordBloc>(std::make_shared<AuthPasswordRepositoryImpl>(*http, f.api.urls),
                                                         QString(), QString(), *f.storage);
            pp.storage = f.storage.get();
            pp.arguments = {QStringLiteral("c-1"), QStringLiteral("shop1"), QStringLiteral("shop1"), QStringLiteral("shop1")};
            auto* password = new AuthPasswordPage(pp, &f.window);
            password->resize(f.window.size());
            password->show();
            shoot(f.window, password, QStringLiteral("login_sign_in"), lang);
            delete password;
        }
        {
            MainWindowFixture f;
            // Granted before the page is made, so that the menu entry opened below has its
            // permissions from the start.
            f.grant({permission("catalog-operations"), permission("order-new"), permission("orders")});
            MainPage::Params p;
            p.bloc = std::make_shared<MainBloc>(f.repository, *f.storage);
            p.storage = f.storage.get();
            p.session = &f.session;
            p.unsent = f.unsent;
            p.syncStats = std::make_shared<FixedStats>();
            p.support = {QStringLiteral("+998 71 200 00 00"), {}, {}};
            // The self-update controller offers a release.
            Rig rig;
            rig.updates->answers = {[] { return std::optional(update("2.5.0-build.12")); }};
            // The check is run to its end before the page exists, so the page finds the offer
            // already there.
            runSync(rig.cubit->check());
            // The rig stays the owner of the cubit. The empty deleter lets the page have the
            // shared_ptr it expects without the cubit being deleted twice.
            std::shared_ptr<DesktopUpdateCubit> cubit(rig.cubit.get(), [](DesktopUpdateCubit*) {});
            p.desktopUpdates = cubit;
            auto* page = new MainPage(p, &f.window);
            page->resize(f.window.size());
            page->show();
            page->setChild(makeShotChild(), AppPagesEnum::newSale);
            // The user arrives after the page is shown. Without the wait the picture could be
            // taken before the profile is filled in.
            ASSERT_TRUE(waitUntil([&] { return page->controller().state().user.id.has_value(); }));
            page->sideBar()->openEntry(1);
            shoot(f.window, page, QStringLiteral("main_window_menu"), lang);

            auto* bar = page->findChild<ProgressBar*>();
            ASSERT_NE(bar, nullptr);
            shoot(f.window, page, QStringLiteral("sync_tooltip"), lang,
                  [bar] {
                      // Sends the enter event straight to the bar in place of moving the pointer,
                      // so the card opens wherever the real pointer is. sendEvent delivers at
                      // once, before shoot goes on.
                      QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
                      QApplication::sendEvent(bar, &enter);
                  },
                  [bar] {
                      QEvent leave(QEvent::Leave);
                      QApplication::sendEvent(bar, &leave);
                      // Carries out deletions put off with deleteLater now. A card waiting for its
                      // deletion could otherwise still be a child of the window when the next size
                      // is checked.
                      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                  });

            auto* support = page->findChild<SupportButton*>();
            ASSERT_NE(support, nullptr);
            shoot(f.window, page, QStringLiteral("main_window_support_popover"), lang, [support] { support->openPopover(); },
                  [support] {
                      // The same button opens and closes the pop-over, so a click while it is open
                      // closes it. The wait below matters because the next size opens it again.
                      QTest::mouseClick(support, Qt::LeftButton);  // closes it
                      ASSERT_TRUE(waitUntil([support] { return !support->popoverOpen(); }));
                  });

            // Collapsed: the icons, the compact controls and the pop-up of the entry under the pointer.
            page->toggleMenu();
            settle(100);
            shoot(f.window, page, QStringLiteral("main_window_collapsed"), lang, [page] { page->sideBar()->hoverEntry(1); },
                  [page] { page->sideBar()->closePopup(); });
            // Expands the menu again, as the profile picture shows the window with its full menu.
            page->toggleMenu();
            settle(100);

            // Started detached so that the test can go on to find, picture and close the sheet
            // without waiting for the task to end.
            startDetached(page->openProfile(), QStringLiteral("screens"));
            auto* sheet = shown<ProfileSheet>(&f.window);
            ASSERT_NE(sheet, nullptr);
            shoot(f.window, page, QStringLiteral("profile_sheet"), lang);
            ModalSheet::of(sheet)->close();
            // Gives the sheet time to finish closing before the fixture and its window are
            // destroyed.
            settle(300);
        }
        save(asDialog(new LogoutConfirmSheet, {900, 700}), dir, QStringLiteral("dialog_logout_confirm"), lang);
        save(asDialog(new SyncRequiredDialog(false, {{UnsentWorkKind::sales, 2}, {UnsentWorkKind::customers, 1}})), dir,
             QStringLiteral("dialog_sync_required"), lang);
        save(asDialog(new SyncRequiredDialog(true, {{UnsentWorkKind::customers, 1}})), dir, QStringLiteral("dialog_sync_errors"), lang);
        // The last argument counts the repayments in doubt. Here it stands alone with an empty
        // list, and in the next picture it comes together with two unsent sales.
        save(asDialog(new SyncRequiredDialog(false, {}, 1)), dir, QStringLiteral("dialog_repayments_in_doubt"), lang);
        save(asDialog(new SyncRequiredDialog(false, {{UnsentWorkKind::sales, 2}}, 1)), dir,
             QStringLiteral("dialog_sync_required_repayments_in_doubt"), lang);
        {
            // Fills just the open cheques and drafts, so this dialog is about sales left open, not
            // about unsent work.
            UnsentWorkSummary open;
            open.openCheques = 2;
            open.drafts = 1;
            save(asDialog(new SyncRequiredDialog(open)), dir, QStringLiteral("dialog_logout_open_sales"), lang);
        }
        {
            UnsentWorkSummary unsent;
            // The total is set by hand and has to agree with the kinds below: 2 sales and 1
            // customer make 3.
            unsent.count = 3;
            unsent.byKind = {{UnsentWorkKind::sales, 2}, {UnsentWorkKind::customers, 1}};
            save(asDialog(new ForceLogoutConfirmDialog(unsent)), dir, QStringLiteral("dialog_force_logout"), lang);
        }
        save(asDialog(new AppInfoDialog(QStringLiteral("2.4.1"), QStringLiteral("57"))), dir, QStringLiteral("dialog_app_info"), lang);
        save(asDialog(new SupportContactsDialog(SupportContacts{QStringLiteral("+998 71 200 00 00"), {}, {}, {}})), dir,
             QStringLiteral("dialog_support_contacts"), lang);
        save(asDialog(new UpdateDialog(NewVersion{QStringLiteral("2.5.0"), false, QStringLiteral("https://example.com/marvo.dmg")}, {})),
             dir, QStringLiteral("dialog_update"), lang);
        save(asDialog(new BeOnlineDialog([](QWidget*) {})), dir, QStringLiteral("dialog_offline_too_long"), lang);
        save(asDialog(new CashboxHistoryClosed(ClosedHistoryData{QStringLiteral("s-1"), QStringLiteral("cb-1"), QStringLiteral("H1")},
                                               {}, {})),
             dir, QStringLiteral("dialog_cashbox_history_closed"), lang);
        {
            // A test server: the menu carries the "Internet" switch, here switched off.
            MainWindowFixture f;
            // Stored before the page is made, as the menu decides by the server type whether to
            // carry the switch.
            runSync(f.storage->setServerType(QStringLiteral("STAGING")));
            ConnectivityService connectivity(std::make_shared<ShotMonitor>(), *f.storage);
            runSync(connectivity.setDebugNetworkEnabled(false));
            // mainPage() applies this hook to the parameters it builds the page from, so it has to
            // be set before that call.
            f.arrange = [&](MainPage::Params& p) { p.connectivity = &connectivity; };
            f.grant({permission("order-new")});
            auto* page = f.mainPage();
            page->setChild(makeShotChild(), AppPagesEnum::dashboardPage);
            ASSERT_TRUE(waitUntil([&] { return page->controller().state().user.id.has_value(); }));
            shoot(f.window, page, QStringLiteral("main_window_internet_switch"), lang);
        }
        {
            // The page has no parent that would delete it, so the unique_ptr does.
            std::unique_ptr<QWidget> signingOut(makeSigningOutPage());
            expectReadableAtBothSizes(*signingOut, QStringLiteral("page_signing_out_") + lang);
        }
        {
            TempDatabase t;
            auto repo = std::make_shared<AppSettingsRepositoryImpl>(t.db->dao<AppSettingsDao>());
            QWidget window;
            window.resize(1100, 500);
            auto* page = new ProfileSettingsPage(std::make_shared<AppSettingsCubit>(repo), {}, &window);
            page->resize(window.size());
            window.show();
            // The language in use is loaded after the page is made. The test waits for it before
            // it makes a choice of its own.
            ASSERT_TRUE(waitUntil([&] { return page->controller().state().pendingLocaleCode.has_value(); }));
            // Picks the language that is not in use: ru chooses en and en chooses ru. The picture
            // then shows a choice that differs from the current language.
            page->choose(lang == QLatin1String("ru") ? QStringLiteral("en") : QStringLiteral("ru"));
            shoot(window, page, QStringLiteral("language_page"), lang);
        }
    }
    // The language goes back to a fixed ru, while the style sheet and the font return to the
    // values saved at the start.
    Localization::setLocale(QStringLiteral("ru"));
    qApp->setStyleSheet(plainSheet);
    QApplication::setFont(plainFont);
}
