/*
 * Exercises the footer widgets, the update dialog, the support pop-over with its contacts dialog,
 * and the application settings with the language page. The widgets are real, often placed in a
 * small window made for one test or one table row, while actions such as opening an address are
 * passed in as lambdas that record what they were asked. Results that arrive through the event
 * loop are awaited with waitUntil, and coroutines are run to their end with runSync. The settings
 * tests stack a temporary database, a repository over its DAO and a cubit over the repository.
 */
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

#include "../database/database_test_support.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"
#include "features/main_window/data/app_settings_repository_impl.h"
#include "features/main_window/presentation/footer_controls.h"
#include "shared/presentation/dialogs/update_dialog.h"
#include "features/main_window/presentation/main_window_dialogs.h"
#include "features/main_window/presentation/profile_settings_page.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "core/async/stream.h"
#include "support/readable_text.h"
#include "support/run_sync.h"

namespace footer_and_settings_test {

using namespace marvo;
using namespace marvo::test;

namespace {

// Returns the message of the last flash bar found under the window, or a null string when there is
// none. A null QString equals an empty one, so callers can compare with QString() to say that
// nothing was flashed.
QString lastFlash(QWidget* window) {
    QString out;
    for (auto* bar : window->findChildren<AppFlashBar*>()) out = bar->message();
    return out;
}

}  // namespace

TEST(SyncProgress, figuresCondenseIntoOneShareAndTheBarNeverDrawsEmptyAboveTheWhole) {
    struct Case {
        const char* name;
        SyncFigures figures;
        int bar;
        const char* text;
        bool complete;
        QStringList card;
    };
    // The whole is the mean of four shares: orders, products, customers and settings. With 800 of
    // 1000 products it is (1 + 0.8 + 1 + 1) / 4 = 95 %. A product surplus is capped, so 1200 of
    // 1000 counts as 1, but an order surplus is not: 5 of 4 gives 1.25 and a text of 106 %, while
    // the bar stops at 100 and the compact form does not report itself complete. Zero server
    // products give a share of 0, not a division by zero.
    const Case cases[] = {
        {"products missing", {0, 0, 1000, 800, 10}, 95, "95 %", false, {"100%", "80%", "100%", "100%"}},
        {"everything complete", {0, 0, 1000, 1200, 10}, 100, "100 %", true, {"100%", "100%", "100%", "100%"}},
        {"more delivered than counted", {4, 5, 1000, 1000, 10}, 100, "106 %", false, {"125%", "100%", "100%", "100%"}},
        {"no server products", {0, 0, 0, 500, 10}, 75, "75 %", false, {"100%", "0%", "100%", "100%"}},
    };
    for (const auto& c : cases) {
        QWidget window;
        window.resize(800, 600);
        auto* expanded = new ProgressBar(true, {}, &window);
        auto* compact = new ProgressBar(false, {}, &window);
        window.show();
        expanded->setFigures(c.figures);
        compact->setFigures(c.figures);
        EXPECT_EQ(expanded->barValue(), c.bar) << c.name;
        EXPECT_EQ(expanded->percentText(), QString::fromLatin1(c.text)) << c.name;
        EXPECT_EQ(compact->compactIsComplete(), c.complete) << c.name;
        EXPECT_EQ(StatsTooltip(syncFractions(c.figures)).percentages(), c.card) << c.name;
    }
}

TEST(SyncProgress, restingThePointerShowsTheCardAndAClickOpensTheDashboard) {
    QWidget window;
    window.resize(800, 600);
    int taps = 0;
    auto* bar = new ProgressBar(true, [&] { ++taps; }, &window);
    bar->setFigures({0, 0, 10, 10, 10});
    window.show();
    // The hover is simulated by sending the enter event straight to the bar, so the result does
    // not depend on where the real pointer is. The card has to exist as soon as sendEvent returns,
    // since the next check does not wait.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(bar, &enter);
    ASSERT_NE(bar->card(), nullptr);
    EXPECT_TRUE(bar->card()->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar, &leave);
    EXPECT_TRUE(waitUntil([&] { return bar->card() == nullptr; }));
    QTest::mouseClick(bar, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

TEST(UpdateDialogTest, onlyHttpsAddressesAreOpenedAndAFailureShowsAShortMessage) {
    struct Case {
        const char* url;
        bool openerSucceeds;
        bool opened;
    };
    // Columns: the address, what the injected opener answers, and whether the opener is asked at
    // all. Plain http, file and javascript addresses, an https address with a user and password in
    // it, and an empty one must be stopped before the opener. In the last row the address is
    // acceptable but the opener returns false, which is the other way to fail.
    const Case cases[] = {{"https://updates.example.com/marvo.dmg", true, true},
                          {"http://updates.example.com/marvo.dmg", true, false},
                          {"file:///etc/passwd", true, false},
                          {"javascript:alert(1)", true, false},
                          {"https://user:pw@updates.example.com/x", true, false},
                          {"", true, false},
                          {"https://updates.example.com/marvo.dmg", false, true}};
    for (const auto& c : cases) {
        QWidget window;
        window.resize(800, 600);
        QList<QUrl> asked;
        auto* dialog = new UpdateDialog(NewVersion{QStringLiteral("2.5.0"), false, QString::fromLatin1(c.url)},
                                        [&](const QUrl& u) {
                                            asked << u;
                                            return c.openerSucceeds;
                                        },
                                        &window);
        window.show();
        QTest::mouseClick(dialog->nowButton(), Qt::LeftButton);
        EXPECT_EQ(!asked.isEmpty(), c.opened) << c.url;
        const bool failed = !c.opened || !c.openerSucceeds;
        EXPECT_EQ(lastFlash(&window), failed ? l10n("MAIN_PAGE_UPDATE_ERROR") : QString()) << c.url;
        EXPECT_FALSE(lastFlash(&window).contains(QStringLiteral("#0"))) << "no stack trace reaches the cashier";
    }
}

TEST(UpdateDialogTest, aForcedVersionOffersNoSkip) {
    UpdateDialog forced(NewVersion{QStringLiteral("2.5.0"), true, QString()}, {});
    UpdateDialog optional(NewVersion{QStringLiteral("2.5.0"), false, QString()}, {});
    EXPECT_EQ(forced.skipButton(), nullptr);
    EXPECT_NE(optional.skipButton(), nullptr);
}

TEST(VersionText, buildSuffixBecomesAPlus) {
    EXPECT_EQ(displayVersion(QStringLiteral("2.5.0-build.12")), QStringLiteral("2.5.0+12"));
    // Only a build number other than zero is turned into a plus suffix: build.12 becomes +12, but
    // build.0 leaves the text as it was, suffix included.
    EXPECT_EQ(displayVersion(QStringLiteral("2.5.0-build.0")), QStringLiteral("2.5.0-build.0"));
    EXPECT_EQ(displayVersion(QStringLiteral("2.5.0")), QStringLiteral("2.5.0"));
}

TEST(Support, aChatThatCannotOpenSaysSoAndThePopoverStays) {
    for (bool opens : {true, false}) {
        QWidget window;
        window.resize(800, 600);
        int asked = 0;
        auto* support = new SupportButton(true, {QStringLiteral("+998"), QUrl(QStringLiteral("https://t.me/x")), QUrl(QStringLiteral("https://wa.me/1"))},
                                          [&](const QUrl&) {
                                              ++asked;
                                              return opens;
                                          },
                                          &window);
        window.show();
        EXPECT_EQ(support->label()->text(), l10n("MAIN_PAGE_NEED_HELP"));
        QTest::mouseClick(support, Qt::LeftButton);
        ASSERT_TRUE(support->popoverOpen());
        EXPECT_EQ(support->label()->text(), l10n("PRINT_CANCEL"));
        // Rows 1 and 2 are the two chats and go through the opener, so asked must reach exactly 2.
        // Row 0, the contacts row, is left out because it closes the pop-over and opens a dialog
        // instead.
        for (int row : {1, 2}) support->choose(row);
        EXPECT_EQ(asked, 2);
        EXPECT_TRUE(support->popoverOpen()) << "the chats leave the pop-over open";
        EXPECT_EQ(lastFlash(&window), opens ? QString() : l10n("SUPPORT_CHAT_OPEN_FAILED"));
        QTest::mouseClick(support, Qt::LeftButton);
        EXPECT_FALSE(support->popoverOpen());
        EXPECT_EQ(support->label()->text(), l10n("MAIN_PAGE_NEED_HELP"));
        EXPECT_EQ(window.findChild<SupportContactsDialog*>(), nullptr) << "closing without a choice opens no dialog";
    }
}

// The headset is drawn in the button's own ink: white on the blue wide button, blue on the white
// narrow one; a grey picture on blue reads as a disabled control.
TEST(Support, theHeadsetTakesTheButtonsInk) {
    struct Case {
        bool expanded;
        QRgb ink;
    };
    for (const Case& c : {Case{true, AppColors::white}, Case{false, AppColors::primary}}) {
        SCOPED_TRACE(c.expanded ? "expanded" : "collapsed");
        SupportButton support(c.expanded, {QStringLiteral("+998"), {}, {}}, {});
        auto* icon = support.findChild<QLabel*>(QStringLiteral("supportIcon"));
        ASSERT_NE(icon, nullptr);
        const QImage picture = icon->pixmap().toImage();
        // Counts the pixels that were compared. Pixels under half opacity are skipped below, so a
        // blank picture would pass the colour check without a single comparison; the final bound
        // of more than 20 rules that out.
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor p = picture.pixelColor(x, y);
                if (p.alpha() < 128) continue;
                ++inked;
                const QColor ink = QColor::fromRgba(c.ink);
                // Edge pixels round a little through the premultiplied alpha.
                const bool same = std::abs(p.red() - ink.red()) <= 4 && std::abs(p.green() - ink.green()) <= 4 &&
                                  std::abs(p.blue() - ink.blue()) <= 4;
                ASSERT_TRUE(same) << x << "," << y << " " << p.name().toStdString();
            }
        EXPECT_GT(inked, 20) << "the headset is drawn";
    }
}

TEST(Support, theContactsRowOpensTheContactsDialog) {
    QWidget window;
    window.resize(800, 600);
    auto* support = new SupportButton(true, {QStringLiteral("+998 71 200 00 00"), {}, {}}, {}, &window);
    window.show();
    support->openPopover();
    support->choose(0);
    EXPECT_FALSE(support->popoverOpen());
    SupportContactsDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = window.findChild<SupportContactsDialog*>()) != nullptr; }));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("supportPhone"))->text(), QStringLiteral("+998 71 200 00 00"));
    closeDialogOf(dialog, 0);
}

TEST(Support, thePopoverRowsCarryTheirIconsAndARealClickOpensTheChat) {
    QWidget window;
    window.resize(800, 600);
    QList<QUrl> opened;
    auto* support = new SupportButton(true, {QStringLiteral("+998"), QUrl(QStringLiteral("https://t.me/x")), QUrl(QStringLiteral("https://wa.me/1"))},
                                      [&](const QUrl& url) {
                                          opened << url;
                                          return true;
                                      },
                                      &window);
    window.show();
    support->openPopover();
    ASSERT_TRUE(support->popoverOpen());
    const QStringList labels{l10n("APPLICATIONS_CONTACTS"), QStringLiteral("Telegram"), QStringLiteral("WhatsApp")};
    for (int i = 0; i < 3; ++i) {
        auto* row = support->popover()->findChild<QWidget*>(QStringLiteral("supportRow%1").arg(i));
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->height(), 56) << i;
        EXPECT_EQ(row->property("optionLabel").toString(), labels[i]);
        const auto pictures = row->findChildren<QLabel*>();
        const bool hasIcon = std::any_of(pictures.begin(), pictures.end(), [](QLabel* l) {
            return l->size() == QSize(56, 56) && !l->pixmap().isNull();
        });
        EXPECT_TRUE(hasIcon) << i << ": a 56 by 56 icon";
    }
    // A real mouse click on the row is used in place of choose(2), so the row's own event handling
    // and its link to the right address are covered too.
    auto* whatsapp = support->popover()->findChild<QWidget*>(QStringLiteral("supportRow2"));
    QTest::mouseClick(whatsapp, Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://wa.me/1"))});
    EXPECT_TRUE(support->popoverOpen());
}

TEST(Support, theContactsDialogFollowsTheRemoteNumberAndShowsTheTeam) {
    Stream<QString> numbers;
    QString current = QStringLiteral("+998 71 200 00 00");
    SupportContacts contacts;
    contacts.phone = QStringLiteral("from the environment");
    // Delivers the current number at once and then each later one through the stream, so the
    // dialog has a phone before the stream has sent anything. The first expectation shows that
    // this number wins over contacts.phone. The returned subscription is what the dialog must let
    // go of when it is destroyed.
    contacts.watchPhone = [&](std::function<void(const QString&)> onPhone) {
        onPhone(current);
        return numbers.listen(onPhone);
    };
    auto dialog = std::make_unique<SupportContactsDialog>(contacts);
    EXPECT_EQ(dialog->phone(), QStringLiteral("+998 71 200 00 00")) << "the remote configuration's number";
    numbers.add(QStringLiteral("+998 78 555 55 55"));
    EXPECT_EQ(dialog->phone(), QStringLiteral("+998 78 555 55 55")) << "a new number while the dialog is open";
    auto* team = dialog->findChild<StackedProfiles*>();
    ASSERT_NE(team, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(team->loaded(i)) << "picture " << i << " is among the resources";
    // The dialog is destroyed while the stream lives on. If its listener stayed registered, the
    // next add would call into a deleted object.
    dialog.reset();
    numbers.add(QStringLiteral("+998 00"));  // nobody listens any more
}

TEST(StackedPictures, overlapPlacesThePicturesAndAMissingOneShowsThePerson) {
    StackedProfiles team(SupportContactsDialog::pictures(), 0.3);
    // Each picture is 56 wide and covers 0.3 of its neighbour, so the step is 56 * 0.7 = 39.2.
    // Four pictures take 56 + 3 * 39.2 = 173.6, which the size hint gives as the whole number 174.
    EXPECT_NEAR(team.totalWidth(), 173.6, 1e-9);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(team.offsetOf(i), 39.2 * i, 1e-9) << i;
    EXPECT_EQ(team.sizeHint(), QSize(174, 56));

    StackedProfiles broken({QStringLiteral("assets/images/support1.png"), QStringLiteral("assets/images/missing.png")}, 0.3);
    EXPECT_TRUE(broken.loaded(0));
    EXPECT_FALSE(broken.loaded(1));
    broken.show();
    // A grab on a screen with a device pixel ratio above 1 has more pixels than the widget has
    // units, so the image is scaled back to the widget's size to make the coordinates below valid.
    // The second picture starts at 39.2, so x = 44 lies just inside its left edge.
    const QImage drawn = broken.grab().toImage().scaled(broken.size());
    const QColor ground = drawn.pixelColor(10, 28);   // the first picture's blue background
    const QColor missing = drawn.pixelColor(44, 28);  // the second's light-grey ground, left of the person
    EXPECT_GT(ground.blue(), 200);
    EXPECT_LT(ground.red(), 80);
    EXPECT_NEAR(missing.red(), 0xEE, 6);
    EXPECT_NEAR(missing.blue(), 0xEE, 6);
}

TEST(ProfileButtonText, nameLineAndInitials) {
    struct Case {
        std::optional<QString> first, last;
        const char* label;
        const char* initials;
    };
    // The label is the first name, a space, the first letter of the last name and a dot. An empty
    // last name gives a space in place of the letter, hence "Alpha", two spaces and a dot. A
    // missing first name leaves the leading space. The label keeps the letter's case, " b.", while
    // the initials are upper-cased and use a space for a missing letter, " B".
    const Case cases[] = {{QStringLiteral("Alpha"), QStringLiteral("Beta"), "Alpha B.", "AB"},
                          {QStringLiteral("Alpha"), QStringLiteral(""), "Alpha  .", "A "},
                          {std::nullopt, QStringLiteral("beta"), " b.", " B"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ProfileButton::labelOf(c.first, c.last), QString::fromLatin1(c.label));
        EXPECT_EQ(ProfileButton::initialsOf(c.first, c.last), QString::fromLatin1(c.initials));
    }
}

TEST(AppInfo, theVersionLineCarriesVersionAndBuild) {
    AppInfoDialog dialog(QStringLiteral("2.4.1"), QStringLiteral("57"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("appVersion"))->text(),
              Localization::text(QStringLiteral("MAIN_PAGE_APP_VERSION"), {{QStringLiteral("version"), QStringLiteral("2.4.1+57")}}));
}

// ---- application settings and the language page ----

namespace {

// Members are initialised in the order of declaration: the database first, then the DAO taken from
// it, then the repository over the DAO. Reordering them would bind the later ones to something not
// yet built. Tests reach past the repository through dao to set up or read raw values.
struct SettingsFixture {
    TempDatabase t;
    AppSettingsDao& dao = t.db->dao<AppSettingsDao>();
    std::shared_ptr<AppSettingsRepositoryImpl> repository = std::make_shared<AppSettingsRepositoryImpl>(dao);
};

// Fails every write; reads pass through.
struct FailingWrites final : AppSettingsRepository {
    std::shared_ptr<AppSettingsRepository> inner;
    QCoro::Task<AppSettingsEntity> getSettings() override { return inner->getSettings(); }
    QCoro::Task<> updateSettings(AppSettingsEntity) override {
        // The co_return after the throw is never reached, but its presence makes the function a
        // coroutine. The exception is then stored in the task and rethrown to whoever awaits it,
        // as a failing asynchronous write would do; without it the throw would leave the call
        // itself.
        throw std::runtime_error("disk full");
        co_return;
    }
    QCoro::Task<> updatePriceTagPreferences(std::optional<QString>, std::optional<PriceTagQuantityMode>) override { co_return; }
};

}  // namespace

TEST(AppSettings, anEmptyTableReadsAsTheDefaults) {
    SettingsFixture f;
    EXPECT_EQ(runSync(f.repository->getSettings()), AppSettingsEntity{});
}

TEST(AppSettings, anUnknownPrinterTypeFailsTheRead) {
    SettingsFixture f;
    // The DAO accepts the text as it is; the check happens when the repository turns the row into
    // an entity. The read fails with a typed exception and does not fall back to a default.
    runSync(f.dao.writePrinterType(QStringLiteral("laser")));
    EXPECT_THROW(runSync(f.repository->getSettings()), UnknownPrinterTypeException);
}

TEST(AppSettings, priceTagPreferencesLeaveWhatIsNotGiven) {
    SettingsFixture f;
    runSync(f.repository->updatePriceTagPreferences(QStringLiteral("tpl-1"), std::nullopt));
    runSync(f.repository->updatePriceTagPreferences(std::nullopt, PriceTagQuantityMode::manual));
    const AppSettingsEntity read = runSync(f.repository->getSettings());
    EXPECT_EQ(read.priceTagId, QStringLiteral("tpl-1"));
    EXPECT_EQ(read.priceTagQuantityMode, PriceTagQuantityMode::manual);
}

TEST(AppSettings, theScaleSwitchKeepsTheLanguageAndAFailedWriteMovesItBack) {
    SettingsFixture f;
    runSync(f.dao.writeLocaleCode(QStringLiteral("en")));
    AppSettingsCubit cubit(f.repository);
    runSync(cubit.loadSettings());
    runSync(cubit.setReadScaleWeight(true));
    EXPECT_TRUE(runSync(f.dao.readScaleWeight()));
    EXPECT_EQ(runSync(f.dao.readLocaleCode()), QStringLiteral("en"));

    auto failing = std::make_shared<FailingWrites>();
    // Reads still reach the repository used above, where the switch was stored as true. The second
    // cubit therefore starts from true, and its failed attempt to set false must end at true
    // again.
    failing->inner = f.repository;
    AppSettingsCubit broken(failing);
    runSync(broken.loadSettings());
    std::vector<QString> errors;
    auto sub = broken.listenEffects([&](const AppSettingsEffect& effect) {
        if (const auto* failed = std::get_if<AppSettingsFailedEffect>(&effect)) errors.push_back(failed->message);
    });
    runSync(broken.setReadScaleWeight(false));
    EXPECT_TRUE(broken.state().settings.readScaleWeight) << "the switch returns to where it was";
    EXPECT_EQ(std::count(errors.begin(), errors.end(), QStringLiteral("disk full")), 1) << "the failure is shown once";
}

TEST(LanguagePage, choosingSavingAndTheSwitchOfTheInterfaceLanguage) {
    SettingsFixture f;
    runSync(f.dao.writeLocaleCode(QStringLiteral("en")));
    QWidget window;
    window.resize(1000, 700);
    QStringList switched;
    auto cubit = std::make_shared<AppSettingsCubit>(f.repository);
    auto* page = new ProfileSettingsPage(cubit, [&](const QString& code) { switched << code; }, &window);
    page->resize(window.size());
    window.show();
    ASSERT_TRUE(waitUntil([&] { return page->languageBox()->text().startsWith(QStringLiteral("English")); }));
    EXPECT_TRUE(page->saveButton()->params().isDisabled);
    QMenu* menu = page->openMenu();
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions()) EXPECT_EQ(a->isChecked(), a->text() == QStringLiteral("English"));
    menu->close();
    page->choose(QStringLiteral("uz"));
    ASSERT_TRUE(waitUntil([&] { return !page->saveButton()->params().isDisabled; }));
    EXPECT_TRUE(page->languageBox()->text().startsWith(QStringLiteral("O'zbekcha")));
    // The save button compares the choice with the stored language, not with the previous choice:
    // going back to en disables it, and uz enables it again.
    page->choose(QStringLiteral("en"));
    ASSERT_TRUE(waitUntil([&] { return page->saveButton()->params().isDisabled; })) << "the stored language again";
    page->choose(QStringLiteral("uz"));
    ASSERT_TRUE(waitUntil([&] { return !page->saveButton()->params().isDisabled; }));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return switched == QStringList{QStringLiteral("uz")}; }));
    EXPECT_EQ(runSync(f.dao.readLocaleCode()), QStringLiteral("uz"));
    EXPECT_EQ(lastFlash(&window), l10n("PROFILE_SETTINGS_CHANGED_SUCCESS"));
    EXPECT_TRUE(waitUntil([&] { return page->saveButton()->params().isDisabled; }));
}

// The page and its menu of languages in each interface language, readable whole at both till
// window sizes (the menu is a window of its own).
TEST(LanguagePage, readableInEveryInterfaceLanguageAtBothWindowSizes) {
    // The style sheet, the font and the language belong to the application, which the other tests
    // in the process share, so they are kept here and put back after the loop.
    const QString plainSheet = qApp->styleSheet();
    const QFont plainFont = QApplication::font();
    AppStyle::install(*qApp);
    for (const char* code : {"ru", "en", "uz"}) {
        SCOPED_TRACE(code);
        Localization::setLocale(QString::fromLatin1(code));
        SettingsFixture f;
        runSync(f.dao.writeLocaleCode(QString::fromLatin1(code)));
        QWidget window;
        auto* page = new ProfileSettingsPage(std::make_shared<AppSettingsCubit>(f.repository), {}, &window);
        for (const QSize size : {smallWindow, largeWindow}) {
            page->resize(size);
            window.resize(size);
            window.show();
            ASSERT_TRUE(waitUntil([&] { return page->saveButton()->params().isDisabled && !page->languageBox()->text().isEmpty(); }));
            expectReadableAt(window, size);
            QMenu* menu = page->openMenu();
            ASSERT_NE(menu, nullptr);
            ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
            expectReadable(*menu);
            menu->close();
        }
    }
    Localization::setLocale(QStringLiteral("ru"));
    qApp->setStyleSheet(plainSheet);
    QApplication::setFont(plainFont);
}

TEST(LanguagePage, anUnknownStoredCodeShowsRussian) {
    // The code is a C string, so it is compared by content; EXPECT_EQ would compare the two
    // addresses.
    EXPECT_STREQ(AppLanguage::byCode(QStringLiteral("de")).code, "ru");
}

TEST(Support, thePopoverGoesWithTheButtonSoNoRowCallsAButtonThatIsGone) {
    QWidget window;
    window.resize(800, 600);
    int asked = 0;
    auto* support = new SupportButton(true, {QStringLiteral("+998"), QUrl(QStringLiteral("https://t.me/x")), {}},
                                      [&](const QUrl&) { return ++asked > 0; }, &window);
    window.show();
    support->openPopover();
    QPointer<QWidget> popover(support->popover());
    ASSERT_TRUE(popover);
    delete support;  // the footer is rebuilt while the pop-over is open
    EXPECT_TRUE(!popover || !popover->isVisible());
    // A widget released with deleteLater goes only when its deferred deletion is handled, which is
    // forced here. Until then a hidden pop-over is accepted; afterwards none may be left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popover) << "nothing is left on the window to click";
    EXPECT_EQ(asked, 0);
}

}  // namespace footer_and_settings_test
