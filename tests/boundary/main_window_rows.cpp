// The main window's requests: the current shop and the rebinding of the current cashbox.

#include "boundary/lost_answer_row.h"
#include "main_window/main_window_test_support.h"

namespace marvo::test {
namespace main_window_rows {

using namespace std::chrono_literals;

// The main window over a signed-in session, whose back office keeps the user's current shop and
// cashbox.
struct MainWindowWorld {
    MainWindowFixture f{800ms};
    // Both ids start away from the targets s-2 and cb-2, so the new values appear in the back
    // office's answers only after a change handler has run.
    QString shop = QStringLiteral("s-1");
    QString cashbox = QStringLiteral("cb-1");
    // Counted in the handlers, so a request sent a second time would give 2 and fail the row's
    // check for 1.
    int shopChanges = 0;
    int cashboxChanges = 0;
    QString rebound;

    MainWindowWorld() {
        FakeBackOffice& server = f.api.server;
        // Answers from the members as they stand at the time of the read: s-1 before the change,
        // s-2 after it. A read made after a lost answer can therefore tell whether the change took
        // place.
        server.route("GET", QStringLiteral("/v1/user-self"), [this](const SeenRequest&) {
            return FakeReply::json({{"id", "u-1"}, {"current_shop_id", shop.toStdString()},
                                    {"current_cashbox_id", cashbox.toStdString()}});
        });
        // The change is booked before the reply is built, so losing the reply still leaves
        // shopChanges at 1 and shop at s-2.
        server.route("PATCH", QStringLiteral("/v1/user/set-current-shop/s-2"), [this](const SeenRequest&) {
            ++shopChanges;
            shop = QStringLiteral("s-2");
            return FakeReply::json({{"message", "corr-shop"}});
        });
        server.route("PUT", QStringLiteral("/v1/change-cashbox/cb-2"), [this](const SeenRequest&) {
            ++cashboxChanges;
            cashbox = QStringLiteral("cb-2");
            return FakeReply::json({{"message", "corr-cb"}});
        });
    }
};

// The key whose text the flash shows, or the flash's text itself.
QString keyOf(const QString& flash, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        if (flash == l10n(key)) return QString::fromLatin1(key);
    // A text that matches none of the keys comes back as it is, so a failing row prints the flash
    // that was really shown.
    return flash;
}

}  // namespace main_window_rows

std::vector<LostAnswerRow> mainWindowRows() {
    using main_window_rows::MainWindowWorld;
    return {
        lostAnswerRow<MainWindowWorld>(
            "currentShopChange",
            [](MainWindowWorld& w) { w.f.api.server.dropAnswerNext(QStringLiteral("/v1/user/set-current-shop/s-2")); },
            [](MainWindowWorld& w) {
                auto* page = w.f.mainPage();
                // The press waits until the user is loaded. A failed ASSERT leaves just this
                // lambda, and the row still goes on to read the count and the screen.
                ASSERT_TRUE(waitUntil([&] { return page->controller().state().user.id.has_value(); }));
                page->controller().add(ChangeShopEvent{QStringLiteral("s-2"), QStringLiteral("Second")});
                // Either final status ends the wait, so a failed change is reported through the
                // flash text and not as a timeout.
                ASSERT_TRUE(waitUntil([&] {
                    const auto status = page->controller().state().changeShopStatus;
                    return status == SubmissionStatus::success || status == SubmissionStatus::failure;
                }, 4000));
                // `shown` reads the flash as soon as this step returns, so the step has to last
                // until there is one.
                ASSERT_TRUE(waitUntil([&] { return !lastFlash(&w.f.window).isEmpty(); }));
            },
            [](MainWindowWorld& w) { return w.shopChanges; },
            [](MainWindowWorld& w) {
                // Joins what the user is told with what the device stored, so a success message
                // over an old shop id would fail the row. With no stored id the text ends after
                // "stored shop ".
                return main_window_rows::keyOf(lastFlash(&w.f.window), {"CHANGE_SHOP_SUCCESS", "CHANGE_SHOP_FAILURE", "CHANGE_SHOP_NOT_DONE",
                                                      "CHANGE_SHOP_UNKNOWN"}) +
                       QStringLiteral(" / stored shop ") + w.f.storage->currentShopId().value_or(QString());
            },
            QStringLiteral("CHANGE_SHOP_SUCCESS / stored shop s-2")),
        lostAnswerRow<MainWindowWorld>(
            "currentCashboxRebindFromTheMainWindow",
            [](MainWindowWorld& w) { w.f.api.server.dropAnswerNext(QStringLiteral("/v1/change-cashbox/cb-2")); },
            [](MainWindowWorld& w) {
                // Made directly, without opening the main page, but on the fixture's own
                // repository and storage.
                auto bloc = std::make_shared<MainBloc>(w.f.repository, *w.f.storage);
                try {
                    runSync(bloc->bindCurrentCashbox(QStringLiteral("cb-2")));
                    w.rebound = QStringLiteral("rebound");
                } catch (const std::exception& e) {
                    // A thrown failure becomes text here, so the row fails on a comparison that
                    // carries the reason.
                    w.rebound = QStringLiteral("not rebound: ") + QString::fromUtf8(e.what());
                }
            },
            [](MainWindowWorld& w) { return w.cashboxChanges; },
            [](MainWindowWorld& w) {
                return w.rebound + QStringLiteral(" / stored cashbox ") + w.f.storedUser()->currentCashboxId.value_or(QString());
            },
            QStringLiteral("rebound / stored cashbox cb-2")),
    };
}

}  // namespace marvo::test
