/*
 * Drives the two login steps with typed keys and clicks against a fake back office and a real
 * settings store in a temporary database. The first step turns a company text into a found company
 * and hands it to a callback. The second sends phone and password, stores what the answer brings
 * and begins the session, for which a recording controller stands in. Outcomes are read from page
 * state, notices, storage and the requests the fake server received. Because the work is
 * asynchronous, the tests wait for a condition before they check what followed from it.
 */
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "../capture/capture_fixtures.h"
#include "../database/database_test_support.h"
#include "core/async/completer.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/debugging/http_logging_interceptor.h"
#include "core/debugging/network_log_service.h"
#include "core/local_source/local_storage.h"
#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/services/crash_reports/crash_reporter.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "core/services/session/session_scope_controller.h"
#include "features/app_update/public/app_update_bloc.h"
#include "features/auth/data/auth_repositories.h"
#include "shared/presentation/dialogs/update_dialog.h"
#include "features/auth/presentation/auth_pages.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/components/phone/custom_multi_phone_field.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/widgets/pressable_picture.h"
#include "support/back_office_api.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// A session controller that only records the begins (the real one is tested with the app shell).
class RecordingSession final : public SessionScopeController {
public:
    int begins = 0;
    bool failBegin = false;
    QCoro::Task<> begin() override {
        // Counted on entry, so a begin that then fails is counted too.
        ++begins;
        // Thrown before setState(), so a refused begin leaves the controller inactive; the test of
        // that failure relies on it.
        if (failBegin) throw std::runtime_error("scope refused");
        setState(SessionState::active);
        co_return;
    }
    // Leaves the state as it is, since no test here ends a session.
    QCoro::Task<SessionEndResult> end(qint64, bool, UnsentWorkConsent) override { co_return SessionEndResult::ended; }
};

// Gives the text of the last bar found under the window, or an empty string when there is none,
// which the tests read as "no notice yet".
QString flashText(QWidget* window) {
    QString out;
    for (auto* bar : window->findChildren<AppFlashBar*>()) out = bar->message();
    return out;
}

// A real settings store, the fake back office, and the two login pages in one window.
struct LoginFixture {
    // Declared first because the stores below work on its database: members are destroyed in
    // reverse order, so it goes last.
    TempDatabase t;
    std::unique_ptr<KeyValueStore> kv;
    InMemorySecureStore secure;
    std::unique_ptr<LocalStorage> storage;
    BackOfficeApi api;
    // Has to stay below api, because members are initialised in the order of declaration and this
    // one is made from its factory.
    std::unique_ptr<HttpClient> publicClient = api.factory.createApi();
    RecordingSession session;
    // Declared after the storage, the client and the session, so it is destroyed before them,
    // together with the pages it owns, which were given plain pointers to the storage and the
    // session.
    QWidget window;
    // Filled by the first page's callback; empty means that the second step was not asked for.
    std::optional<AuthPasswordArguments> found;

    // The order matters: the DAO is initialised before the key-value store is built on it, and the
    // storage needs that store and the secret store. The window is shown here because children of
    // a hidden window are not visible and cannot take the focus.
    LoginFixture() {
        runSync(t.db->dao<LocalStorageDao>().initialize());
        kv = std::make_unique<KeyValueStore>(t.db->dao<LocalStorageDao>());
        storage = runSync(LocalStorage::create(*kv, secure));
        window.resize(1200, 800);
        window.show();
    }

    // The page belongs to the window, so callers do not delete it. Its callback just fills found
    // and opens no second page, so a test can look at the arguments alone.
    AuthDomainPage* domainPage() {
        auto repo = std::make_shared<AuthDomainRepositoryImpl>(*publicClient, api.urls);
        auto* page = new AuthDomainPage({std::make_shared<AuthDomainBloc>(repo, *storage), storage.get(),
                                         [this](const AuthPasswordArguments& a) { found = a; }, QStringLiteral(".marvo.uz")},
                                        &window);
        page->resize(window.size());
        page->show();
        return page;
    }
    // Wires the page to the recording session, so a successful sign-in shows up as a counted
    // begin. The fixed "guid-1" is what the request body is compared with.
    AuthPasswordPage* passwordPage(AuthPasswordArguments args) {
        auto repo = std::make_shared<AuthPasswordRepositoryImpl>(*publicClient, api.urls);
        auto bloc = std::make_shared<AuthPasswordBloc>(repo, QStringLiteral("guid-1"), QStringLiteral("Till PC"), *storage);
        auto* page = new AuthPasswordPage({bloc, storage.get(), &session, std::move(args)}, &window);
        page->resize(window.size());
        page->show();
        return page;
    }
    // Sends key events instead of setting the text, so that the field's own input handling runs.
    // It adds to what is there; a caller that wants a fresh value clears the field first.
    static void typeInto(CustomTextField* field, const QString& text) {
        field->lineEdit()->setFocus();
        QTest::keyClicks(field->lineEdit(), text);
    }
};

}  // namespace

TEST(CompanyEntry, prefixChoosesTheEnvironmentAndTheLastPieceIsTheName) {
    struct Case {
        const char* text;
        const char* type;
        const char* name;
    };
    // The text is cut at the colons: a known lower-case first piece chooses the server type, and
    // the trimmed last piece is the name. So "staging: shop1 " gives STAGING and "shop1",
    // "QA:shop1" stays PROD because of its capitals, "a:b:c" gives PROD and "c", and a lone "qa"
    // serves as both prefix and name.
    const Case cases[] = {
        {"qa:shop1", "QA", "shop1"},       {"staging: shop1 ", "STAGING", "shop1"}, {"QA:shop1", "PROD", "shop1"},
        {"shop1", "PROD", "shop1"},        {"a:b:c", "PROD", "c"},                  {"dev:x", "DEV", "x"},
        {"qa", "QA", "qa"},
    };
    for (const auto& c : cases) {
        const CompanyEntry e = parseCompanyEntry(QString::fromLatin1(c.text));
        EXPECT_EQ(e.serverType, QString::fromLatin1(c.type)) << c.text;
        EXPECT_EQ(e.name, QString::fromLatin1(c.name)) << c.text;
    }
}

TEST(LoginCompanyStep, foundCompanyOpensTheSecondStepWithTheSearchedName) {
    LoginFixture f;
    auto* page = f.domainPage();
    LoginFixture::typeInto(page->companyField(), QStringLiteral("staging: shop1"));
    QTest::keyClick(page->companyField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return f.found.has_value(); }));
    EXPECT_EQ(f.found->companyId, QStringLiteral("c-1"));
    // The typed text is kept beside the cleaned name: the second step needs the text to store it
    // for display and the name to address the sign-in.
    EXPECT_EQ(f.found->companyName, QStringLiteral("staging: shop1"));
    EXPECT_EQ(f.found->searchName, QStringLiteral("shop1"));
    EXPECT_EQ(f.found->subdomen, QStringLiteral("shop1"));
    EXPECT_EQ(f.storage->serverType(), QStringLiteral("STAGING"));
    const auto searches = f.api.server.requests(QStringLiteral("/v1/company-search"));
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].query.queryItemValue(QStringLiteral("name")), QStringLiteral("shop1"));
    // This request may still be on its way when the callback fires, so it is waited for. Its
    // answer supplies the country that the step stores.
    EXPECT_TRUE(waitUntil([&] { return f.api.server.hits(QStringLiteral("/v1/api/string")) == 1; }));
}

TEST(LoginCompanyStep, failuresShowTheirMessageAndKeepTheFieldInError) {
    struct Case {
        const char* name;
        std::function<void(FakeBackOffice&)> arrange;
        QString expected;
    };
    const Case cases[] = {
        {"not found",
         [](FakeBackOffice& s) { s.failNext(QStringLiteral("/v1/company-search"), 404, 1, R"({"error":{"message":"NOT_FOUND","code":"404"}})"); },
         l10n("AUTH_COMPANY_NOT_FOUND")},
        {"server's own words",
         [](FakeBackOffice& s) { s.failNext(QStringLiteral("/v1/company-search"), 500, 1, R"({"error":"maintenance"})"); },
         QStringLiteral("maintenance")},
        {"subdomain that is no host label",
         [](FakeBackOffice& s) {
             // The search itself succeeds here, but the subdomain holds dots and a slash, which
             // one host label cannot contain, so the company is refused and the second step does
             // not open.
             s.json("GET", QStringLiteral("/v1/company-search"), {{"id", "c-1"}, {"subdomen", "evil.example.org/x"}});
         },
         l10n("AUTH_COMPANY_ADDRESS_INVALID")},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, as flashText() would otherwise also find the bar of the
        // case before.
        LoginFixture f;
        c.arrange(f.api.server);
        auto* page = f.domainPage();
        LoginFixture::typeInto(page->companyField(), QStringLiteral("shop1"));
        QTest::mouseClick(page->nextButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !flashText(&f.window).isEmpty(); })) << c.name;
        EXPECT_EQ(flashText(&f.window), c.expected) << c.name;
        EXPECT_FALSE(f.found) << c.name;
        EXPECT_TRUE(page->controller().state().errorCompanyName) << c.name;
        EXPECT_EQ(page->controller().state().checkCompanyStatus, SubmissionStatus::failure) << c.name;
    }
}

// The outcome of a search is one effect, acted on once: the page's later renders draw the state
// and neither open the next step again nor repeat the notice.
TEST(LoginCompanyStep, eachSearchIsOneEffectThatLaterRendersDoNotRepeat) {
    struct Case {
        const char* name;
        std::function<void(FakeBackOffice&)> arrange;
        bool found;
    };
    const Case cases[] = {
        {"found", [](FakeBackOffice&) {}, true},
        {"not found",
         [](FakeBackOffice& s) { s.failNext(QStringLiteral("/v1/company-search"), 404, 1, R"({"error":{"message":"NOT_FOUND","code":"404"}})"); },
         false},
    };
    for (const auto& c : cases) {
        LoginFixture f;
        c.arrange(f.api.server);
        auto* page = f.domainPage();
        std::vector<AuthDomainEffect> effects;
        // Listens beside the page, so the effects are counted whatever the page makes of them.
        auto listening = page->controller().listenEffects([&](const AuthDomainEffect& e) { effects.push_back(e); });
        LoginFixture::typeInto(page->companyField(), QStringLiteral("shop1"));
        QTest::mouseClick(page->nextButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !effects.empty(); })) << c.name;
        // For a company that is not found, the first half is true from the beginning, because
        // found starts empty. The notice is then what the wait really depends on.
        ASSERT_TRUE(waitUntil([&] { return f.found.has_value() == c.found && (c.found || !flashText(&f.window).isEmpty()); }))
            << c.name;
        EXPECT_EQ(std::holds_alternative<CompanyFoundEffect>(effects[0]), c.found) << c.name;
        const auto flashes = f.window.findChildren<AppFlashBar*>().size();
        // Emptied so that a second call of the callback would show; the number of bars taken above
        // is the matching baseline for the notices.
        f.found.reset();

        // New states (typing clears the error, the empty field is refused) and their renders.
        const int renders = page->renderCount();
        QTest::keyClicks(page->companyField()->lineEdit(), QStringLiteral("x"));
        page->companyField()->lineEdit()->clear();
        QTest::mouseClick(page->nextButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return page->renderCount() > renders; })) << c.name;
        EXPECT_EQ(effects.size(), 1u) << c.name;
        EXPECT_FALSE(f.found.has_value()) << c.name << ": the next step is not opened again";
        EXPECT_EQ(f.window.findChildren<AppFlashBar*>().size(), flashes) << c.name << ": no second notice";
    }
}

TEST(LoginCompanyStep, serverDownReadsAsNoConnection) {
    LoginFixture f;
    // Ten drops instead of one, so that a repeated attempt by the client would fail as well.
    f.api.server.dropNext(QStringLiteral("/v1/company-search"), 10);
    auto* page = f.domainPage();
    LoginFixture::typeInto(page->companyField(), QStringLiteral("shop1"));
    QTest::keyClick(page->companyField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !flashText(&f.window).isEmpty(); }));
    EXPECT_EQ(flashText(&f.window), l10n("NO_INTERNET_CONNECTION"));
}

TEST(LoginCompanyStep, aNameThatCannotBeAnAddressIsAFieldErrorAndSendsNothing) {
    LoginFixture f;
    f.api.config.env = ServerEnvironment::production;
    auto* page = f.domainPage();
    LoginFixture::typeInto(page->companyField(), QStringLiteral("my shop/../x"));
    QTest::keyClick(page->companyField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->fieldError()->isVisible(); }));
    EXPECT_EQ(page->fieldError()->text(), l10n("AUTH_COMPANY_NAME_INVALID"));
    // The error stands at the field and not in a notice, and the name is refused before anything
    // is sent, so the server's complete list of requests stays empty.
    EXPECT_TRUE(flashText(&f.window).isEmpty());
    EXPECT_EQ(f.api.server.allRequests().size(), 0u);
    QTest::keyClicks(page->companyField()->lineEdit(), QStringLiteral("y"));
    EXPECT_TRUE(waitUntil([&] { return !page->fieldError()->isVisible(); })) << "typing clears the error";
}

TEST(LoginCompanyStep, emptyFieldSendsNothingAndShowsTheErrorUntilTyping) {
    LoginFixture f;
    auto* page = f.domainPage();
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().errorCompanyName; }));
    // One letter is enough: the error is lifted by typing, not by a new attempt.
    QTest::keyClicks(page->companyField()->lineEdit(), QStringLiteral("s"));
    EXPECT_TRUE(waitUntil([&] { return !page->controller().state().errorCompanyName; }));
    EXPECT_EQ(f.api.server.allRequests().size(), 0u);
}

namespace {

// What the first step hands over for a plain "shop1", where the typed text, the searched name and
// the subdomain are the same.
AuthPasswordArguments shopOne() {
    return {QStringLiteral("c-1"), QStringLiteral("shop1"), QStringLiteral("shop1"), QStringLiteral("shop1")};
}

// Can be used twice on one page, because the password is cleared before it is typed. The phone is
// given as nine national digits and reaches the server as +998901234567.
void fillAndSignIn(AuthPasswordPage* page, const QString& password) {
    page->phoneField()->setNumber(QStringLiteral("901234567"));
    page->passwordField()->lineEdit()->clear();
    LoginFixture::typeInto(page->passwordField(), password);
    QTest::mouseClick(page->signInButton(), Qt::LeftButton);
}

}  // namespace

TEST(LoginSignInStep, successStoresTheSessionFactsAndBeginsTheSession) {
    LoginFixture f;
    auto* page = f.passwordPage(shopOne());
    // The spaces belong to the password; the check of the body below shows that they are not
    // trimmed.
    fillAndSignIn(page, QStringLiteral(" s3cret "));
    // The stored facts are read as soon as the begin is seen, so they have to be written by then:
    // a session must find its tokens and its company in place.
    ASSERT_TRUE(waitUntil([&] { return f.session.begins == 1; }));
    EXPECT_EQ(f.storage->marvoAccessToken(), QStringLiteral("access-1"));
    EXPECT_EQ(f.storage->marvoRefreshToken(), QStringLiteral("refresh-1"));
    EXPECT_EQ(f.storage->userId(), QStringLiteral("u-1"));
    EXPECT_EQ(f.storage->companyId(), QStringLiteral("c-1"));
    EXPECT_EQ(f.storage->subDomain(), QStringLiteral("shop1"));
    EXPECT_EQ(f.storage->deviceIdBack(), 12);
    EXPECT_TRUE(f.storage->cashboxReconnectRequired());
    const auto logins = f.api.server.requests(QStringLiteral("/v2/auth/standard/login"));
    ASSERT_EQ(logins.size(), 1u);
    const Json body = logins[0].json();
    EXPECT_EQ(body["password"], " s3cret ") << "the password is sent as typed";
    EXPECT_EQ(body["phone"], "+998901234567");
    EXPECT_EQ(body["company_id"], "c-1");
    EXPECT_EQ(body["device_guid"], "guid-1");
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    // Pins the complete set of fields and their order. The order is not alphabetical, so Json
    // keeps the fields as they were written.
    EXPECT_EQ(keys, (std::vector<std::string>{"company_id", "password", "phone", "device_guid", "device_name"}));
}

TEST(LoginSignInStep, theAnalyticsProfileIsTheSignedInUserByIdAndTheCompany) {
    LoginFixture f;
    AnalyticsService::setEnabled(true);
    Log::shutdown();  // a history of this test's own lines (it keeps only the latest ones)
    Log::init();
    // Opening the log may already have written lines, so the search starts behind them.
    const std::size_t from = Log::viewer().history().size();
    auto* page = f.passwordPage(shopOne());
    fillAndSignIn(page, QStringLiteral("s3cret"));
    ASSERT_TRUE(waitUntil([&] { return f.session.begins == 1; }));
    QStringList profiles;
    const auto& history = Log::viewer().history();
    for (std::size_t i = from; i < history.size(); ++i)
        if (history[i].message.startsWith(QLatin1String("Analytics: profile "))) profiles << history[i].message;
    // Analytics is process-wide and was switched on above, so it is reset before the next test.
    AnalyticsService::reset();
    // Compared as a whole line, so anything beyond the user's id and the company, such as the
    // phone, would fail here.
    EXPECT_EQ(profiles, QStringList{QStringLiteral(R"(Analytics: profile {"user_id":"u-1","company":"shop1"})")});
}

TEST(LoginSignInStep, failuresShowTheirMessageAndBeginNoSession) {
    struct Case {
        const char* name;
        std::function<void(FakeBackOffice&)> arrange;
        QString expected;
    };
    const Case cases[] = {
        {"wrong password",
         [](FakeBackOffice& s) {
             s.failNext(QStringLiteral("/v2/auth/standard/login"), 401, 1,
                        R"({"error":{"message":"username or password is wrong","code":"401"}})");
         },
         l10n("AUTH_PASSWORD_INVALID_CREDENTIALS")},
        {"answer without data",
         [](FakeBackOffice& s) { s.json("POST", QStringLiteral("/v2/auth/standard/login"), {{"code", 200}, {"message", "ok"}}); },
         l10n("AUTH_SIGN_IN_NO_SESSION")},
        {"answer without tokens",
         [](FakeBackOffice& s) {
             // An answer with code 200 and a user but no tokens is not a sign-in: it gets the same
             // message as an answer without data.
             s.json("POST", QStringLiteral("/v2/auth/standard/login"),
                    {{"code", 200}, {"message", "ok"}, {"data", {{"user", {{"id", "u-1"}}}}}});
         },
         l10n("AUTH_SIGN_IN_NO_SESSION")},
        {"no connection", [](FakeBackOffice& s) { s.dropNext(QStringLiteral("/v2/auth/standard/login"), 10); },
         l10n("NO_INTERNET_CONNECTION")},
    };
    for (const auto& c : cases) {
        LoginFixture f;
        c.arrange(f.api.server);
        auto* page = f.passwordPage(shopOne());
        fillAndSignIn(page, QStringLiteral("pw"));
        ASSERT_TRUE(waitUntil([&] { return !flashText(&f.window).isEmpty(); })) << c.name;
        EXPECT_EQ(flashText(&f.window), c.expected) << c.name;
        EXPECT_EQ(f.session.begins, 0) << c.name;
        // A failed sign-in must leave nothing behind that could pass for a session, so besides the
        // missing begin the access token has to be empty.
        EXPECT_TRUE(f.storage->marvoAccessToken().isEmpty()) << c.name;
        EXPECT_TRUE(page->controller().state().errorAuth) << c.name;
        EXPECT_EQ(page->controller().state().signInStatus, SubmissionStatus::failure) << c.name;
    }
}

TEST(LoginSignInStep, aWrongPasswordThenTheRightOneSignsIn) {
    LoginFixture f;
    f.api.server.failNext(QStringLiteral("/v2/auth/standard/login"), 401, 1,
                          R"({"error":{"message":"username or password is wrong","code":"401"}})");
    auto* page = f.passwordPage(shopOne());
    fillAndSignIn(page, QStringLiteral("wrong"));
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().errorAuth; }));
    // The page has drawn the outcome: the button takes a press again.
    ASSERT_TRUE(waitUntil([&] {
        return page->controller().state().signInStatus == SubmissionStatus::failure && !page->signInButton()->params().isLoading;
    }));
    fillAndSignIn(page, QStringLiteral("right"));
    ASSERT_TRUE(waitUntil([&] { return f.session.begins == 1; }));
    EXPECT_FALSE(page->controller().state().errorAuth);
    // Two hits, one for each press: the refused attempt was not repeated behind the user's back.
    EXPECT_EQ(f.api.server.hits(QStringLiteral("/v2/auth/standard/login")), 2);
}

TEST(LoginSignInStep, incompleteNumberOrEmptyPasswordSendsNothing) {
    LoginFixture f;
    auto* page = f.passwordPage(shopOne());
    // Four of the nine digits, so the form fails its own check and the error appears without a
    // request.
    page->phoneField()->setNumber(QStringLiteral("9012"));
    LoginFixture::typeInto(page->passwordField(), QStringLiteral("pw"));
    QTest::mouseClick(page->signInButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().errorAuth; }));
    EXPECT_EQ(f.api.server.hits(QStringLiteral("/v2/auth/standard/login")), 0);
}

TEST(LoginSignInStep, enterPressedAgainDuringASignInSendsOneRequest) {
    // A sign-in that does not answer until the test lets it.
    struct SlowRepository final : AuthPasswordRepository {
        int calls = 0;
        // Holds the answer back until complete() is called, so the sign-in is still in progress
        // during the later presses.
        Completer<> release;
        QCoro::Task<SignInEntity> signIn(QString, QString, QString, QString, QString, QString) override {
            ++calls;
            co_await release.future();
            co_return SignInEntity{QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("u"), 1};
        }
    };
    LoginFixture f;
    // The test keeps its own pointer to the repository in order to count the calls and to release
    // the answer.
    auto repo = std::make_shared<SlowRepository>();
    auto bloc = std::make_shared<AuthPasswordBloc>(repo, QString(), QString(), *f.storage);
    auto* page = new AuthPasswordPage({bloc, f.storage.get(), &f.session, shopOne()}, &f.window);
    page->show();
    page->phoneField()->setNumber(QStringLiteral("901234567"));
    LoginFixture::typeInto(page->passwordField(), QStringLiteral("pw"));
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(page->passwordField()->lineEdit(), Qt::Key_Return);
        // The condition is never true: this just turns the event loop for 20 ms, so that a press
        // is handled before the next one.
        waitUntil([] { return false; }, 20);
    }
    EXPECT_EQ(repo->calls, 1);
    repo->release.complete();
    ASSERT_TRUE(waitUntil([&] { return f.session.begins == 1; }));
    // Counted again after the release, because presses that had merely been queued would be sent
    // now.
    EXPECT_EQ(repo->calls, 1);
}

TEST(LoginSignInStep, aSessionThatCannotBeginLeavesTheLoginWithAMessage) {
    LoginFixture f;
    f.session.failBegin = true;
    auto* page = f.passwordPage(shopOne());
    fillAndSignIn(page, QStringLiteral("pw"));
    ASSERT_TRUE(waitUntil([&] { return !flashText(&f.window).isEmpty(); }));
    // The general text comes first and further detail after the line break; the test leaves that
    // detail open.
    EXPECT_TRUE(flashText(&f.window).startsWith(l10n("UNEXPECTED_ERROR_OCCURRED") + QLatin1Char('\n')));
    EXPECT_EQ(f.session.state(), SessionState::inactive);
}

// A prefixed or multi-part company text must address the sign-in like the search did: the name
// found, not the whole text (which is no host label).
TEST(LoginSignInStep, signInAddressesTheNameTheCompanyWasFoundUnder) {
    struct RecordingRepository final : AuthPasswordRepository {
        QString addressed;
        // The first argument alone is kept, the name the request would be addressed with. The
        // fixed answer lets the bloc go on to success and store the company.
        QCoro::Task<SignInEntity> signIn(QString companyName, QString, QString, QString, QString, QString) override {
            addressed = companyName;
            co_return SignInEntity{QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("u"), 1};
        }
    };
    LoginFixture f;
    auto repo = std::make_shared<RecordingRepository>();
    auto bloc = std::make_shared<AuthPasswordBloc>(repo, QString(), QString(), *f.storage);
    // The typed text "a:b:c" and the found name "c" travel side by side in the event; mixing them
    // up would leave "a:b:c" in addressed.
    bloc->add(RequestSignInEvent{QStringLiteral("c-1"), QStringLiteral("a:b:c"), QStringLiteral("+998901234567"),
                                 QStringLiteral("pw"), QStringLiteral("c"), QStringLiteral("c")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().signInStatus == SubmissionStatus::success; }));
    EXPECT_EQ(repo->addressed, QStringLiteral("c"));
    EXPECT_EQ(f.storage->companyName(), QStringLiteral("a:b:c")) << "the typed text is what the profile shows";
}

// The password travels to the server as typed, but neither the network capture nor the log keeps it.
TEST(LoginSignInStep, thePasswordNeverReachesTheCaptureOrTheLog) {
    LoginFixture f;
    RecordingRecorder recorder;
    NetworkLogService capture{recorder};
    // Added before the first request, so that both sign-ins pass through the capture.
    f.publicClient->addInterceptor(std::make_shared<HttpLoggingInterceptor>(&capture, f.api.urls.baseUrlFor()));
    Log::init();
    // The first attempt is refused and the second accepted, so the checks cover what is captured
    // of an error as well as of an answer with tokens.
    f.api.server.failNext(QStringLiteral("/v2/auth/standard/login"), 401, 1,
                          R"({"error":{"message":"username or password is wrong","code":"401"}})");
    auto* page = f.passwordPage(shopOne());
    const QString secret = QStringLiteral("Pa55-very-secret-word");
    fillAndSignIn(page, secret);
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().errorAuth; }));
    // The page has drawn the outcome: the button takes a press again.
    ASSERT_TRUE(waitUntil([&] {
        return page->controller().state().signInStatus == SubmissionStatus::failure && !page->signInButton()->params().isLoading;
    }));
    fillAndSignIn(page, secret);
    ASSERT_TRUE(waitUntil([&] { return f.session.begins == 1; }));
    // Shows that the password really went out as typed, so there was something for the capture and
    // the log to keep.
    ASSERT_EQ(f.api.server.requests(QStringLiteral("/v2/auth/standard/login"))[0].json()["password"],
              secret.toStdString());

    // Two places are searched: the recorder that was handed to the capture, and the capture's own
    // list of requests.
    std::string captured;
    for (const Json& r : recorder.records) captured += r.dump();
    for (const Json& r : capture.requests()) captured += r.dump();
    // An empty capture would satisfy the two searches that follow, so the address has to be found
    // first.
    ASSERT_NE(captured.find("/v2/auth/standard/login"), std::string::npos) << "the sign-in was captured";
    EXPECT_EQ(captured.find(secret.toStdString()), std::string::npos);
    EXPECT_EQ(captured.find("access-1"), std::string::npos) << "nor the tokens of the answer";

    // Lines still in a buffer have to reach the file before it is read, or the search would miss
    // them.
    Log::flushApplicationLogs();
    const auto path = Log::logFilePath();
    ASSERT_TRUE(path.has_value());
    EXPECT_FALSE(readFile(*path).contains(secret.toUtf8()));
}

TEST(LoginCompanyStep, theCountryOfTheAddressIsStoredAndAnAnswerWithoutOneStoresUz) {
    struct Case {
        Json answer;
        const char* stored;
    };
    const Case cases[] = {{{{"country", "KZ"}, {"timezone", "Asia/Almaty"}}, "KZ"}, {Json::object(), "UZ"}};
    for (const auto& c : cases) {
        LoginFixture f;
        // A third country is stored first, so "UZ" can appear only if the step writes it: a value
        // left alone would still read "TJ".
        runSync(f.storage->setCountry(QStringLiteral("TJ")));
        f.api.server.json("GET", QStringLiteral("/v1/api/string"), c.answer);
        auto* page = f.domainPage();
        LoginFixture::typeInto(page->companyField(), QStringLiteral("shop1"));
        QTest::keyClick(page->companyField()->lineEdit(), Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return f.storage->country() == QString::fromLatin1(c.stored); })) << c.stored;
    }
}

TEST(LoginCompanyStep, theHiddenSwitchFlipsTheRequestLogFlag) {
    LoginFixture f;
    auto* page = f.domainPage();
    ASSERT_FALSE(f.storage->showRequests());
    // The handler is called directly, so the test does not have to hold a press down for its real
    // duration.
    page->logo()->onLongPress();
    ASSERT_TRUE(waitUntil([&] { return flashText(&f.window) == QStringLiteral("Show requests: true"); }));
    page->logo()->onLongPress();
    // Compared with the full text, since the first notice may still be there while the second is
    // on its way.
    ASSERT_TRUE(waitUntil([&] { return flashText(&f.window) == QStringLiteral("Show requests: false"); }));
    EXPECT_FALSE(f.storage->showRequests());
}

namespace {

// The version file's answer, as the legacy distribution reads it.
class OfferingRepository final : public app_update::AppUpdateRepository {
public:
    std::optional<app_update::NewVersion> offer;
    QCoro::Task<std::optional<app_update::NewVersion>> checkNewVersion(QString) override {
        // Returns a copy, so the offer stays set and the second check in the test gets the same
        // answer.
        auto copy = offer;
        co_return copy;
    }
};

// Hidden dialogs are left out, because a closed one can remain a child of the window until it is
// deleted.
QList<UpdateDialog*> shownUpdateDialogs(QWidget* window) {
    QList<UpdateDialog*> out;
    for (auto* d : window->findChildren<UpdateDialog*>())
        if (d->isVisible()) out << d;
    return out;
}

}  // namespace

TEST(LoginCompanyStep, aVersionOfferedWhileTheStepIsShownOpensTheUpdateDialogOnce) {
    // Both kinds of offer are tried: an optional one has a skip button and closes on Escape, a
    // forced one has no such button and stays.
    for (const bool force : {false, true}) {
        LoginFixture f;
        OfferingRepository repository;
        repository.offer = app_update::NewVersion{QStringLiteral("2.6.0"), force, QStringLiteral("https://example.com/marvo.dmg")};
        auto updates = std::make_shared<app_update::AppUpdateBloc>(repository, [] { return QStringLiteral("2.4.0"); },
                                                                   DesktopDistribution::legacy);
        // Filled in by hand instead of through domainPage(), which passes no update bloc.
        AuthDomainPage::Params p;
        p.bloc = std::make_shared<AuthDomainBloc>(std::make_shared<AuthDomainRepositoryImpl>(*f.publicClient, f.api.urls), *f.storage);
        p.storage = f.storage.get();
        p.domainSuffix = QStringLiteral(".marvo.uz");
        p.appUpdates = updates;
        auto* page = new AuthDomainPage(p, &f.window);
        page->resize(f.window.size());
        page->show();
        // Gives the page time to open a dialog wrongly, since an absence can only be shown by
        // waiting.
        QTest::qWait(30);
        EXPECT_TRUE(shownUpdateDialogs(&f.window).isEmpty()) << "nothing offered yet";

        updates->add(app_update::CheckNewVersion{});
        ASSERT_TRUE(waitUntil([&] { return shownUpdateDialogs(&f.window).size() == 1; })) << force;
        UpdateDialog* dialog = shownUpdateDialogs(&f.window).front();
        // The button must be missing exactly when the offer is forced.
        EXPECT_EQ(dialog->skipButton() == nullptr, force);
        updates->add(app_update::CheckNewVersion{});  // the same offer again
        QTest::qWait(50);
        EXPECT_EQ(shownUpdateDialogs(&f.window).size(), 1) << "one dialog for one offer";

        QDialog* holder = nullptr;
        // The walk begins with the dialog itself and goes up to the first QDialog, because Escape
        // has to reach the window that holds the content.
        for (QWidget* w = dialog; w && !holder; w = w->parentWidget()) holder = qobject_cast<QDialog*>(w);
        ASSERT_NE(holder, nullptr);
        // Escape may lead to the holder's deletion; a QPointer then reads null, where a plain
        // pointer would dangle.
        QPointer<QDialog> held(holder);
        QTest::keyClick(holder, Qt::Key_Escape);
        QTest::qWait(50);
        EXPECT_EQ(held && held->isVisible(), force) << "only a forced offer stays";
        // A forced offer is still open after Escape, so it is closed from code before the fixture
        // goes.
        if (held && held->isVisible()) held->done(0);
        waitUntil([&] { return !held || !held->isVisible(); });
    }
}

// The sign-in worked from the keyboard: the company field holds the focus when the page appears,
// and the phone is typed the way people write it, Enter moving on to the password and signing in.
TEST(LoginKeyboard, theCompanyFieldHasTheFocusWhenThePageAppears) {
    LoginFixture f;
    // The fixture has already shown its window, so it is hidden again to let the page be built
    // first.
    f.window.hide();
    auto* page = f.domainPage();  // built before the window shows, as the router builds it
    f.window.show();
    // A widget reports the focus only in the active window, so the window is made active here and
    // not left to the desktop.
    QApplication::setActiveWindow(&f.window);
    EXPECT_TRUE(waitUntil([&] { return page->companyField()->lineEdit()->hasFocus(); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing") << " has it";
}

TEST(LoginKeyboard, thePhoneAsPeopleWriteItThenEnterSignsIn) {
    struct Case {
        const char* typed;
        const char* sent;  // the number the login sends; none: no request
    };
    // The first five spellings end in the same number: spaces, brackets and dashes are dropped,
    // and the prefix is neither lost nor doubled. "901234567" gains +998, and "+998901234567"
    // stays as it is.
    const Case cases[] = {
        {"+998 90 123 45 67", "+998901234567"},
        {"+998901234567", "+998901234567"},
        {"90 123 45 67", "+998901234567"},
        {"901234567", "+998901234567"},
        {"+998 (90) 123-45-67", "+998901234567"},
        {"+7 901 234 56 78", nullptr},   // another country's number is not cut to this mask
        {"+998 90 123 45", nullptr},     // too short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        LoginFixture f;
        auto* page = f.passwordPage(shopOne());
        QApplication::setActiveWindow(&f.window);
        auto* phone = page->phoneField()->field()->lineEdit();
        // The page puts the focus here by itself; typing starts only after it has arrived.
        ASSERT_TRUE(waitUntil([&] { return phone->hasFocus(); }));
        QTest::keyClicks(phone, QString::fromUtf8(c.typed));
        QTest::keyClick(phone, Qt::Key_Return);
        // Enter moves on even from the two numbers that are not sent: the refusal comes with the
        // sign-in, not on leaving the phone field.
        ASSERT_TRUE(waitUntil([&] { return page->passwordField()->lineEdit()->hasFocus(); })) << "Enter did not move on";
        QTest::keyClicks(page->passwordField()->lineEdit(), QStringLiteral("s3cret"));
        QTest::keyClick(page->passwordField()->lineEdit(), Qt::Key_Return);
        if (c.sent) {
            ASSERT_TRUE(waitUntil([&] { return f.session.begins == 1; })) << phone->text().toStdString();
            const auto logins = f.api.server.requests(QStringLiteral("/v2/auth/standard/login"));
            ASSERT_EQ(logins.size(), 1u);
            EXPECT_EQ(logins[0].json()["phone"], c.sent);
        } else {
            // Allows 300 ms for a request that must not come; the wait running out is the expected
            // result.
            EXPECT_FALSE(waitUntil([&] { return !f.api.server.requests(QStringLiteral("/v2/auth/standard/login")).empty(); }, 300));
        }
    }
}
