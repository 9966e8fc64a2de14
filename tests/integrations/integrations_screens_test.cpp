// Drives the integrations screens with real widgets over the fake back office, and renders them
// to PNG in Russian and English when MARVO_SCREENS_DIR is set:
//   MARVO_SCREENS_DIR=$PWD/docs/screens build/test/tests/tests_integrations --gtest_filter='IntegrationScreens.*'

#include <gtest/gtest.h>

#include <QScrollArea>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QTimeZone>

#include "core/debugging/file_log_worker.h"
#include "core/debugging/http_logging_interceptor.h"
#include "core/debugging/network_log_service.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "integrations_ui_fixture.h"
#include "support/markup_names.h"
#include "support/temp_folders.h"

namespace marvo::test {
namespace {

// Used for the first shop's Click and Uzum id and expected again in the PUT body as
// multicard_store_id. It has the shape of a UUID because the id step is also tested with
// "not-a-uuid", which it turns down.
const QString uuid = QStringLiteral("6f1c2a44-93b1-4c55-8d1e-0a9b8c7d6e5f");
// The connected shops sheet shows this as Paym*-******-7731, so its first and last four characters
// may appear on screen. The searches of the capture files and the log therefore look for the whole
// text. Changing this value means changing the masked text expected in the install test as well.
const QString secret = QStringLiteral("Payme-Secret-7731");

// Joins the bytes of the files below root, subfolders included, in whatever order the iterator
// yields them, so only searches for text inside one file make sense on the result. A file that
// can't be opened is skipped and a missing root gives an empty array. A caller that checks for the
// absence of a text must first check that something expected is there.
QByteArray readTree(const QString& root) {
    QByteArray all;
    QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) all += file.readAll();
    }
    return all;
}

// Grabs the window even when MARVO_SCREENS_DIR is unset, so an ordinary run still checks that the
// screen can be rendered; only the writing is skipped. With the variable set, the folder is
// created on demand, and a picture that can't be written fails the test without stopping it.
void save(QWidget& window, const QString& name) {
    const QString dir = qEnvironmentVariable("MARVO_SCREENS_DIR");
    const QPixmap shot = window.grab();
    EXPECT_FALSE(shot.isNull()) << name.toStdString();
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
}

// Follows one installation from the catalogue to the connected shops, with the data typed on the
// way checked at the far end: in the PUT body, in the sheet's cells and in the files written to
// disk. The steps depend on each other, so most waits are ASSERTs: a null wizard or sheet would
// otherwise be dereferenced by the next line.
TEST(IntegrationFlow, aCashierInstallsThePaymentApplicationThroughTheWizard) {
    Localization::initialize(QStringLiteral("en"));
    Log::init();
    IntegrationsUi ui;
    TempFolders folders;
    // The capture gets a folder of its own, so what readTree finds there later comes from this
    // run. The interceptor is added before the first page is opened, which puts the catalogue
    // request as well as both onboarding writes under capture.
    const QString captureRoot = folders.documents() + QStringLiteral("/network_logs");
    FileLogWorker worker(captureRoot);
    NetworkDebugger capture(worker);
    runSync(capture.start());
    ui.client->addInterceptor(std::make_shared<HttpLoggingInterceptor>(&capture, ui.urls.baseUrlFor()));

    ui.openCatalogue();
    // The page loads through the event loop, so the cards are polled for. One card is expected
    // because the fixture's catalogue route answers with a single application.
    ASSERT_TRUE(waitUntil([&] { return ui.cataloguePage && ui.cataloguePage->cards().size() == 1; }));
    IntegrationsUi::click(ui.cataloguePage->cards()[0]);
    ASSERT_TRUE(waitUntil([&] { return ui.details && ui.details->installButton()->isVisible(); }));
    EXPECT_FALSE(ui.details->dataSection()->isVisible());

    IntegrationsUi::click(ui.details->installButton());
    MarvoPayOnboardingSheet* wizard = nullptr;
    // The lambda assigns wizard on each poll, so once the ASSERT has passed the pointer is the
    // visible sheet's content. The same pattern finds the success view, the connected shops and
    // the delete dialog further down.
    ASSERT_TRUE(waitUntil([&] { return (wizard = ui.sheetContent<MarvoPayOnboardingSheet>()) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return wizard->shopsStep()->isVisible(); }));
    EXPECT_TRUE(wizard->action()->params().isDisabled) << "no shop chosen yet";

    IntegrationsUi::click(wizard->shopsStep()->field());
    ASSERT_TRUE(wizard->shopsStep()->isOpen());
    IntegrationsUi::click(wizard->shopsStep()->entry(0));
    // The second entry is clicked without pressing the field again, which works because a choice
    // doesn't close the list.
    IntegrationsUi::click(wizard->shopsStep()->entry(1));
    ASSERT_TRUE(waitUntil([&] { return !wizard->action()->params().isDisabled; }));
    EXPECT_EQ(wizard->controller().state().rows.size(), 2u);
    EXPECT_TRUE(wizard->shopsStep()->field()->params().text.contains(QStringLiteral("Chilanzar shop, Yunusabad shop")));
    EXPECT_TRUE(wizard->shopsStep()->isOpen()) << "choices leave the list open";
    IntegrationsUi::click(wizard->pills()[0]);  // the current step: it stays
    EXPECT_FALSE(wizard->shopsStep()->isOpen()) << "a press outside closes it";
    IntegrationsUi::click(wizard->action());
    ASSERT_TRUE(waitUntil([&] { return wizard->integrationsStep()->isVisible(); }));
    // No Payme id has been typed yet, so the ids step is the last one and its button finishes the
    // wizard. Once a Payme id adds the third pill, the same button has to read "next" instead.
    EXPECT_EQ(wizard->action()->params().text, l10n("APPLICATIONS_MARVO_PAY_FINISH"));

    // One Click and Uzum id typed for the first shop, applied to the second.
    auto* click0 = wizard->integrationsStep()->field(0, MarvoPayIntegrationField::clickUzumId);
    IntegrationsUi::type(click0->edit(), uuid);
    ASSERT_TRUE(waitUntil([&] { return click0->applyToAll()->isVisible(); }));
    IntegrationsUi::click(click0->applyToAll());
    // The copy is checked in the second shop's line edit, not just in the state, so it covers the
    // way from the button through the controller back to the other row's widget.
    ASSERT_TRUE(waitUntil([&] {
        return wizard->integrationsStep()->field(1, MarvoPayIntegrationField::clickUzumId)->edit()->text() == uuid;
    }));
    // A Payme cashbox for the first shop adds the fiscal step.
    IntegrationsUi::type(wizard->integrationsStep()->field(0, MarvoPayIntegrationField::paymeId)->edit(), QStringLiteral("cash-77"));
    ASSERT_TRUE(waitUntil([&] { return wizard->pills().size() == 3; }));
    EXPECT_EQ(wizard->action()->params().text, l10n("APPLICATIONS_MARVO_PAY_NEXT"));
    // The first shop now has a Payme id without its secret, which must hold the wizard on this
    // step. The second shop has neither of the two, and that is allowed: after the first secret is
    // typed the next press goes through.
    IntegrationsUi::click(wizard->action());
    ASSERT_TRUE(waitUntil([&] { return wizard->message()->isVisible(); })) << "the secret is missing";
    // Either sign is enough: the error property on the field's body, or the field listed as
    // invalid in the controller's state for row 0.
    EXPECT_TRUE(wizard->integrationsStep()->field(0, MarvoPayIntegrationField::paymeSecret)->edit()->body()->property("hasError").isValid() ||
                wizard->controller().state().rows[0].invalidFields.contains(MarvoPayIntegrationField::paymeSecret));
    IntegrationsUi::type(wizard->integrationsStep()->field(0, MarvoPayIntegrationField::paymeSecret)->edit(), secret);
    IntegrationsUi::click(wizard->action());
    ASSERT_TRUE(waitUntil([&] { return wizard->fiscalizationStep()->isVisible(); }));
    IntegrationsUi::type(wizard->fiscalizationStep()->ikpu(), QStringLiteral("10304001001000000"));
    IntegrationsUi::type(wizard->fiscalizationStep()->packageCode(), QStringLiteral("1513294"));
    EXPECT_EQ(wizard->action()->params().text, l10n("APPLICATIONS_MARVO_PAY_FINISH_INSTALL"));

    // The first write is refused; the second goes through.
    ui.server.failNext(onboardingPath, 500);
    // The failure is armed right before this press because the same path also serves the GET of
    // the stored shops, and the write has to be the request that meets it. The wizard stays open
    // with what was typed, so the second press sends it again without any retyping.
    IntegrationsUi::click(wizard->action());
    ASSERT_TRUE(waitUntil([&] { return wizard->message()->text() == l10n("APPLICATIONS_MARVO_PAY_SUBMIT_FAILED"); }));
    IntegrationsUi::click(wizard->action());
    MarvoPayInstallSuccessView* success = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (success = ui.dialogContent<MarvoPayInstallSuccessView>()) != nullptr; }));
    // puts is a local copy and body refers into it, so it has to stay in scope as long as body is
    // used. The last entry is taken because the write that went through is the latest one.
    const auto puts = ui.puts();
    ASSERT_FALSE(puts.empty());
    const Json& body = puts.back();
    ASSERT_EQ(body["shops"].size(), 2u);
    // The whole object is compared, so an extra or a missing key fails too. The id typed once for
    // Click and Uzum leaves as the single multicard_store_id, the Payme pair as the two paymego
    // fields, and the codes of the fiscal step as this shop's defaults.
    EXPECT_EQ(body["shops"][0], Json({{"shop_id", "S1"},
                                      {"status", "active"},
                                      {"multicard_store_id", uuid.toStdString()},
                                      {"paymego_cashbox_id", "cash-77"},
                                      {"paymego_secret", secret.toStdString()},
                                      {"default_ikpu", "10304001001000000"},
                                      {"default_package_code", "1513294"}}));
    EXPECT_EQ(body["shops"][1]["multicard_store_id"], uuid.toStdString());
    // Finish was pressed twice, but the application must be activated once in total.
    EXPECT_EQ(ui.server.hits(activatePath), 1);

    IntegrationsUi::click(success->back());
    ASSERT_TRUE(waitUntil([&] { return ui.sheetContent<MarvoPayOnboardingSheet>() == nullptr; }));
    // The activation handler of the fixture sets its installed flag, and from then on the
    // catalogue route reports the application as installed. The edit button is waited for first,
    // as the two checks below hold only after the page has been updated.
    ASSERT_TRUE(waitUntil([&] { return ui.details->editButton()->isVisible(); })) << "the details show it installed";
    EXPECT_TRUE(ui.details->dataSection()->isVisible());
    EXPECT_FALSE(ui.details->installButton()->isVisible());

    // The connected shops show the ids masked, the secret never whole.
    IntegrationsUi::click(ui.details->showListButton());
    ConnectedShopsSheet* list = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (list = ui.sheetContent<ConnectedShopsSheet>()) != nullptr; }));
    ASSERT_EQ(list->rowCount(), 2);
    // The cells are the shop's name, the Payme id, the Payme secret and the Click and Uzum id. In
    // the secret "Payme-Secret-7731" the dashes stay, "Paym" and "7731" stay, and the "e" and the
    // six letters of "Secret" become stars. The Payme id is shown whole.
    EXPECT_EQ(list->cellsOf(0), (QStringList{QStringLiteral("Chilanzar shop"), QStringLiteral("cash-77"),
                                             QStringLiteral("Paym*-******-7731"), maskIntegrationId(uuid)}));
    // The second shop received only the copied Click and Uzum id, so its Payme column has to say
    // that nothing is set.
    EXPECT_EQ(list->cellsOf(1)[1], l10n("APPLICATIONS_MARVO_PAY_NOT_SET"));
    ModalSheet::of(list)->close();

    // Nothing written on the way holds the secret: neither the capture files nor the log.
    ASSERT_TRUE(runSync(worker.flush()));
    const QByteArray captured = readTree(captureRoot);
    // Without this check an empty capture would pass the search for the secret below. Finding the
    // onboarding path proves that the requests which carried the secret were recorded.
    ASSERT_TRUE(captured.contains("marvo-pay/onboarding"));
    EXPECT_FALSE(captured.contains(secret.toUtf8()));
    // The log is flushed before it is read, so that entries still waiting to be written take part
    // in the search. As with the capture, a line that must be there is checked alongside the
    // secret that must not.
    Log::flushApplicationLogs();
    const auto logPath = Log::logFilePath();
    ASSERT_TRUE(logPath.has_value());
    QFile log(*logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("MarvoPayOnboardingBloc error")) << "the refused write was logged";
    EXPECT_FALSE(logged.contains(secret.toUtf8()));
}

// Starts from an installed application, so no wizard run is needed first. It covers two ways on
// from the details: editing through the connected shops sheet, and deleting with the question
// first cancelled and then confirmed.
TEST(IntegrationFlow, editOnTheConnectedShopsOpensTheWizardAndDeleteAsksFirst) {
    Localization::initialize(QStringLiteral("en"));
    IntegrationsUi ui;
    // The fixture's routes read installed and stored when a request arrives, so setting them here
    // works although the routes were registered in the constructor. Both must be set before the
    // application is fetched for openDetails.
    ui.installed = true;
    ui.stored = Json::array({shopConfig("S1", "active", uuid.toLatin1().constData())});
    ui.openDetails(*runSync(ui.applications.getMarvoPayApplication()));
    IntegrationsUi::click(ui.details->showListButton());
    ConnectedShopsSheet* list = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (list = ui.sheetContent<ConnectedShopsSheet>()) != nullptr; }));
    IntegrationsUi::click(list->editButton());
    MarvoPayOnboardingSheet* wizard = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (wizard = ui.sheetContent<MarvoPayOnboardingSheet>()) != nullptr; }));
    // The fixture lists two shops, but only S1 is stored at the service, so a single row shows
    // that the wizard was filled from the stored configuration and not from the shop list.
    ASSERT_TRUE(waitUntil([&] { return wizard->controller().state().rows.size() == 1; })) << "the connected shop is chosen";
    IntegrationsUi::click(wizard->closeButton());
    ASSERT_TRUE(waitUntil([&] { return ui.sheetContent<MarvoPayOnboardingSheet>() == nullptr; }));

    IntegrationsUi::click(ui.details->deleteButton());
    ApplicationDeleteDialog* ask = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (ask = ui.dialogContent<ApplicationDeleteDialog>()) != nullptr; }));
    IntegrationsUi::click(ask->cancel());
    // The first dialog must be gone before delete is pressed again; otherwise the next wait could
    // find the cancelled dialog and confirm that one.
    ASSERT_TRUE(waitUntil([&] { return ui.dialogContent<ApplicationDeleteDialog>() == nullptr; }));
    EXPECT_EQ(ui.server.hits(deactivatePath), 0);
    IntegrationsUi::click(ui.details->deleteButton());
    ASSERT_TRUE(waitUntil([&] { return (ask = ui.dialogContent<ApplicationDeleteDialog>()) != nullptr; }));
    IntegrationsUi::click(ask->confirm());
    ASSERT_TRUE(waitUntil([&] { return ui.details->installButton()->isVisible(); }));
    EXPECT_EQ(ui.server.hits(deactivatePath), 1);
    // The fixture's deactivate route only clears the installed flag. The stored status changes
    // through a PUT, so "inactive" here shows that deleting also wrote the shops back.
    EXPECT_EQ(ui.stored[0]["status"], "inactive");
}

TEST(IntegrationDetails, installedAtIsTheLocalDayAndAnUnreadableDateADash) {
    EXPECT_EQ(installedAtText(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(installedAtText(QStringLiteral("")), QStringLiteral("—"));
    EXPECT_EQ(installedAtText(QStringLiteral("yesterday")), QStringLiteral("—"));
    // The expected text is converted with the machine's own time zone, so the test holds wherever
    // it runs. At UTC the result is 18.12.2026; at UTC+5 the same moment is 02:30 on the next day,
    // and the result is 19.12.2026.
    const QDateTime utc = QDateTime(QDate(2026, 12, 18), QTime(21, 30), Qt::UTC);
    EXPECT_EQ(installedAtText(QStringLiteral("2026-12-18T21:30:00Z")), utc.toLocalTime().toString(QStringLiteral("dd.MM.yyyy")));
}

TEST(IntegrationDetails, aRemoteCommissionReplacesOnlyItsProvidersDefault) {
    MarvoPayCommissionCard card;
    // Only Payme gets a remote value. Click and Uzum are missing from the list and must keep the
    // card's own 1.2%, not turn empty or take over 0.8%.
    card.setCommissions({{QStringLiteral("payme"), QStringLiteral("0.8%")}});
    EXPECT_EQ(card.commissionOf(QStringLiteral("payme")), QStringLiteral("0.8%"));
    EXPECT_EQ(card.commissionOf(QStringLiteral("click")), QStringLiteral("1.2%"));
    EXPECT_EQ(card.commissionOf(QStringLiteral("uzum")), QStringLiteral("1.2%"));
}

// The back office's name, description, developer, category and contacts of an application are
// drawn as typed.
TEST(IntegrationScreens, theDetailsShowEveryTextOfTheBackOfficeAsTyped) {
    ApplicationEntity a;
    a.id = QStringLiteral("app-telegram");
    a.name = markupName(0, QStringLiteral("Telegram"));
    a.fullDescription = markupName(1, QStringLiteral("Receipts to the customer's chat"));
    a.createdBy = markupName(2, QStringLiteral("Marvo"));
    a.category = markupName(3, QStringLiteral("Messaging"));
    a.priceInfo = markupName(4, QStringLiteral("Free"));
    a.site = markupName(3, QStringLiteral("t.me/marvo"));
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        Localization::initialize(QString::fromLatin1(locale));
        // The window is built anew for each language, after the localization has been switched, so
        // its widgets are created with the texts of that language.
        IntegrationsUi ui(QString::fromLatin1(locale) == QStringLiteral("ru"));
        ui.openDetails(a);
        ASSERT_TRUE(waitUntil([&] { return ui.details && ui.details->isVisible(); }));
        for (const QSize size : {smallWindow, largeWindow}) {
            ui.window.resize(size);
            // The texts are searched for after each resize, since a narrower window may wrap or
            // shorten them differently. A picture is kept for the small size alone.
            const QStringList problems =
                markupProblems(ui.window, {*a.name, *a.fullDescription, *a.createdBy, *a.category, *a.priceInfo, *a.site});
            EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
            EXPECT_TRUE(expectReadableAt(ui.window, size).isEmpty()) << size.width();
            if (size == smallWindow)
                save(ui.window, QStringLiteral("integration_details_markup_") + QString::fromLatin1(locale) + QStringLiteral("_1366"));
        }
    }
    Localization::initialize(QStringLiteral("en"));
}

// Every screen at both till sizes, in both languages, readable whole.
TEST(IntegrationScreens, rendersEveryScreenReadableInRussianAndEnglish) {
    // One pass per language walks through the whole installation, taking pictures on the way. Most
    // screens are reached only through the one before, so a failed ASSERT ends the test, while a
    // readability problem is reported and the walk goes on.
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        Localization::initialize(QString::fromLatin1(locale));
        const bool ru = QString::fromLatin1(locale) == QStringLiteral("ru");
        IntegrationsUi ui(ru);
        const QString tag = QStringLiteral("_") + QString::fromLatin1(locale);
        // Checks and saves the current screen at both sizes, under names such as
        // integrations_page_ru_1366.png. Sheets that are open at the time of the call may cover
        // the page below them, so the text they hide isn't counted as unreadable. After each
        // resize the sheets must settle first, or the check and the picture would catch them in
        // motion.
        const auto shoot = [&](const QString& name) {
            ReadableOptions options;
            for (auto* sheet : ui.window.findChildren<ModalSheet*>()) options.mayCover << sheet;
            for (const QSize size : {smallWindow, largeWindow}) {
                ui.window.resize(size);
                for (auto* sheet : ui.window.findChildren<ModalSheet*>())
                    EXPECT_TRUE(waitUntil([&] { return sheetSettled(sheet); }));
                const QStringList problems = expectReadableAt(ui.window, size, options);
                EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << " at " << size.width();
                save(ui.window, name + tag + (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
            }
        };

        ui.openCatalogue();
        ASSERT_TRUE(waitUntil([&] { return ui.cataloguePage->cards().size() == 1; }));
        shoot(QStringLiteral("integrations_page"));
        IntegrationsUi::click(ui.cataloguePage->cards()[0]);
        ASSERT_TRUE(waitUntil([&] { return ui.details && ui.details->installButton()->isVisible(); }));
        shoot(QStringLiteral("integration_details_not_installed"));

        IntegrationsUi::click(ui.details->installButton());
        MarvoPayOnboardingSheet* wizard = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (wizard = ui.sheetContent<MarvoPayOnboardingSheet>()) != nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return wizard->shopsStep()->isVisible() && ui.settled(wizard); }));
        // The second pill is pressed with no shop chosen, so the wizard must stay and explain why.
        // The list is opened afterwards, so that the picture shows the message and the open list
        // together.
        IntegrationsUi::click(wizard->pills()[1]);  // forward with no shop chosen: the message
        IntegrationsUi::click(wizard->shopsStep()->field());
        ASSERT_TRUE(waitUntil([&] { return wizard->message()->isVisible(); }));
        shoot(QStringLiteral("marvo_pay_wizard_shops"));
        IntegrationsUi::click(wizard->shopsStep()->allShops());
        ASSERT_TRUE(waitUntil([&] { return !wizard->action()->params().isDisabled; }));
        IntegrationsUi::click(wizard->action());
        ASSERT_TRUE(waitUntil([&] { return wizard->integrationsStep()->isVisible(); }));
        // Two different mistakes are made for one picture: a malformed Click and Uzum id for the
        // first shop, and a Payme id without a secret for the second.
        IntegrationsUi::type(wizard->integrationsStep()->field(0, MarvoPayIntegrationField::clickUzumId)->edit(), QStringLiteral("not-a-uuid"));
        IntegrationsUi::type(wizard->integrationsStep()->field(1, MarvoPayIntegrationField::paymeId)->edit(), QStringLiteral("cash-2"));
        IntegrationsUi::click(wizard->action());
        ASSERT_TRUE(waitUntil([&] { return wizard->message()->isVisible(); }));
        shoot(QStringLiteral("marvo_pay_wizard_ids"));
        // The ids are a table that fits the sheet at both sizes: every field of both shops within
        // the visible area, none stretched taller than a field, the header right above the rows.
        for (const QSize size : {smallWindow, largeWindow}) {
            SCOPED_TRACE(size.width());
            ui.window.resize(size);
            for (auto* sheet : ui.window.findChildren<ModalSheet*>()) ASSERT_TRUE(waitUntil([&] { return sheetSettled(sheet); }));
            auto* step = wizard->integrationsStep();
            auto* area = step->findChild<QScrollArea*>();
            ASSERT_NE(area, nullptr);
            // Both this rectangle and those of the fields are mapped to the window's coordinates,
            // which makes them comparable. The viewport is used because a field scrolled out of it
            // would still have a valid geometry of its own.
            const QRect visible(area->viewport()->mapTo(&ui.window, QPoint(0, 0)), area->viewport()->size());
            const auto* table = step->findChild<QWidget*>(QStringLiteral("marvoPayIdsTable"));
            // Starts at the bottom edge and drops to the highest top among the first row's three
            // fields.
            int firstTop = visible.bottom();
            for (int row = 0; row < 2; ++row) {
                for (const auto f : {MarvoPayIntegrationField::clickUzumId, MarvoPayIntegrationField::paymeId,
                                     MarvoPayIntegrationField::paymeSecret}) {
                    QWidget* edit = step->field(row, f)->edit();
                    const QRect r(edit->mapTo(&ui.window, QPoint(0, 0)), edit->size());
                    EXPECT_TRUE(visible.contains(r)) << "row " << row << " field " << int(f) << " at " << r.x() << "," << r.y()
                                                     << " " << r.width() << "x" << r.height();
                    EXPECT_LE(r.height(), 72) << "row " << row << " field " << int(f);
                    if (row == 0) firstTop = std::min(firstTop, r.top());
                }
            }
            // Measures from the table's top edge to the first row of fields. With the table at y
            // 300 and the fields at y 420 the gap is 120 and passes; fields at y 470 would leave
            // 170 and fail.
            EXPECT_LE(firstTop - table->mapTo(&ui.window, QPoint(0, 0)).y(), 160) << "the header floats above its rows";
        }
        wizard->integrationsStep()->field(0, MarvoPayIntegrationField::clickUzumId)->edit()->setText({});
        IntegrationsUi::type(wizard->integrationsStep()->field(0, MarvoPayIntegrationField::clickUzumId)->edit(), QStringLiteral(" "));
        // The correct values go straight to the controller under the fixture's shop ids: S1 is row
        // 0 with the malformed id, S2 is row 1 with the missing secret. Both have to be corrected
        // before the wizard moves on.
        wizard->controller().add(MarvoPayOnboardingIdChangedEvent{QStringLiteral("S1"), MarvoPayIntegrationField::clickUzumId, uuid});
        wizard->controller().add(MarvoPayOnboardingIdChangedEvent{QStringLiteral("S2"), MarvoPayIntegrationField::paymeSecret, secret});
        IntegrationsUi::click(wizard->action());
        ASSERT_TRUE(waitUntil([&] { return wizard->fiscalizationStep()->isVisible(); }));
        // The write is refused on purpose, so that the fiscal step is pictured with its message.
        // The next press is answered normally and leads to the success dialog.
        ui.server.failNext(onboardingPath, 500);
        IntegrationsUi::click(wizard->action());
        ASSERT_TRUE(waitUntil([&] { return wizard->message()->isVisible(); }));
        shoot(QStringLiteral("marvo_pay_wizard_fiscal"));
        IntegrationsUi::click(wizard->action());
        MarvoPayInstallSuccessView* success = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (success = ui.dialogContent<MarvoPayInstallSuccessView>()) != nullptr; }));
        // The dialog is a window of its own over the till's window.
        for (const QSize size : {smallWindow}) {
            // The dialog is checked and grabbed through its own top-level window, because grabbing
            // the till's window wouldn't include it. The folder already exists here, as the
            // earlier calls of save created it.
            QWidget* dialog = success->window();
            EXPECT_TRUE(readabilityProblems(*dialog).isEmpty()) << readabilityProblems(*dialog).join(QStringLiteral("\n")).toStdString();
            const QString dir = qEnvironmentVariable("MARVO_SCREENS_DIR");
            if (!dir.isEmpty()) dialog->grab().save(dir + QStringLiteral("/marvo_pay_install_success") + tag + QStringLiteral(".png"));
            (void)size;
        }
        IntegrationsUi::click(success->back());
        ASSERT_TRUE(waitUntil([&] { return ui.details->editButton()->isVisible(); }));
        shoot(QStringLiteral("integration_details_installed"));

        IntegrationsUi::click(ui.details->showListButton());
        ConnectedShopsSheet* list = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (list = ui.sheetContent<ConnectedShopsSheet>()) != nullptr && ui.settled(list); }));
        shoot(QStringLiteral("connected_shops_sheet"));
        ModalSheet::of(list)->close();
        ASSERT_TRUE(waitUntil([&] { return ui.sheetContent<ConnectedShopsSheet>() == nullptr; }));

        IntegrationsUi::click(ui.details->deleteButton());
        ApplicationDeleteDialog* ask = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (ask = ui.dialogContent<ApplicationDeleteDialog>()) != nullptr; }));
        QWidget* dialog = ask->window();
        EXPECT_TRUE(readabilityProblems(*dialog).isEmpty()) << readabilityProblems(*dialog).join(QStringLiteral("\n")).toStdString();
        const QString dir = qEnvironmentVariable("MARVO_SCREENS_DIR");
        if (!dir.isEmpty()) dialog->grab().save(dir + QStringLiteral("/application_delete_dialog") + tag + QStringLiteral(".png"));
        // Cancelling leaves the application installed and closes the dialog before the window is
        // destroyed at the end of the pass.
        IntegrationsUi::click(ask->cancel());
        ASSERT_TRUE(waitUntil([&] { return ui.dialogContent<ApplicationDeleteDialog>() == nullptr; }));
    }
}

}  // namespace
}  // namespace marvo::test
