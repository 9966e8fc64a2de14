/*
 * Runs the account and cashbox calls of a sale against a fake back office and a real database
 * file. A test registers a JSON answer for a path, runs the call to its end with runSync, then
 * checks the parsed result, the requests the server received or the bytes on disk. The stored user
 * id and connection flag in the shared storage steer the user lookup, so they are set before the
 * call they affect.
 */
#include <QFile>

#include <gtest/gtest.h>

#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/clients/cashbox/cashbox_api_client.h"
#include "core/network/clients/users/users_api_client.h"
#include "features/till/data/sale_account_calls.h"
#include "sale_test_support.h"
#include "support/back_office_api.h"
#include "support/fake_back_office.h"
#include "support/network_fakes.h"

using namespace marvo;
using namespace marvo::test;

namespace {

struct AccountCalls : ::testing::Test, SaleFixture, BackOfficeApi {
    // Both SaleFixture and BackOfficeApi bring a member named client, so the base has to be
    // spelled out. These two API clients stand before calls because members are built in
    // declaration order and calls takes both.
    CashboxApiClient cashbox{*BackOfficeApi::client, urls.baseUrlFor()};
    UsersApiClient users{*BackOfficeApi::client, urls.baseUrlFor()};
    SaleAccountCalls calls{cashbox, users, t.db->dao<UserDao>(), *storage};

    // In SQLite's write-ahead mode fresh commits sit in the -wal file until a checkpoint, so the
    // main file alone could miss them. A file that can't be opened adds nothing.
    QByteArray databaseBytes() {
        QByteArray all;
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            QFile f(t.path + suffix);
            if (f.open(QIODevice::ReadOnly)) all += f.readAll();
        }
        return all;
    }
};

TEST_F(AccountCalls, theServersUserIsStoredWithoutItsPassword) {
    runSync(storage->setUserId(QStringLiteral("u-1")));
    server.json("GET", QStringLiteral("/v1/user-self"),
                {{"id", "u-1"},
                 {"first_name", "Ali"},
                 {"password", "hunter2-very-secret"},
                 {"current_shop_id", "s-1"},
                 {"current_cashbox_id", "cb-1"},
                 {"shops", {{{"id", "link-1"}, {"shop_id", "s-1"}, {"shop", {{"name", "Main"}}}}}}});
    const UserEntity fromServer = runSync(calls.getUserSelf(true));
    EXPECT_EQ(fromServer.id, QStringLiteral("u-1"));
    EXPECT_EQ(fromServer.currentCashboxId, QStringLiteral("cb-1"));
    ASSERT_EQ(fromServer.shops.size(), 1u);
    EXPECT_EQ(fromServer.shops[0].id, QStringLiteral("s-1"));
    EXPECT_EQ(fromServer.shops[0].name, QStringLiteral("Main"));
    EXPECT_FALSE(databaseBytes().contains("hunter2-very-secret"));

    // Offline, or not asked: the stored record, now rebound to another cashbox.
    runSync(calls.saveCurrentCashboxId(QStringLiteral("cb-2")));
    runSync(storage->setInternetConnection(false));
    const UserEntity local = runSync(calls.getUserSelf(true));
    EXPECT_EQ(local.currentCashboxId, QStringLiteral("cb-2"));
    EXPECT_EQ(local.firstName, QStringLiteral("Ali"));
    // Still one request after two getUserSelf(true) calls: the second was answered from the stored
    // record.
    EXPECT_EQ(server.requests(QStringLiteral("/v1/user-self")).size(), 1u);
}

TEST_F(AccountCalls, shiftRecordsAndStatus) {
    server.json("GET", QStringLiteral("/v1/cashbox-history/h-1/device"),
                Json::array({{{"id", "a"}, {"device_id", 7}, {"is_closable", true}},
                             {{"id", "b"}, {"device_id", 8}, {"is_closable", false}},
                             {{"id", "c"}, {"device_id", 7}, {"is_closable", false}}}));
    // Records a and c belong to device 7 and the later one wins, although a is the closable one.
    // Device 9 matches none and gives an empty result.
    const auto mine = runSync(calls.getCashboxHistory(7, QStringLiteral("h-1")));
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->id, QStringLiteral("c"));  // the last record of this device
    EXPECT_FALSE(runSync(calls.getCashboxHistory(9, QStringLiteral("h-1"))));

    struct Case {
        Json answer;
        SaleAccountCalls::CashboxStatus expected;
    };
    // The comparison is case-sensitive: "open" means an open shift, while "OPEN" counts as not
    // open. An answer without history gives no id and false.
    const Case cases[] = {
        {{{"history", {{"id", "h-1"}, {"action_type", "open"}}}}, {QStringLiteral("h-1"), true}},
        {{{"history", {{"id", "h-2"}, {"action_type", "close"}}}}, {QStringLiteral("h-2"), false}},
        {{{"history", {{"id", "h-3"}, {"action_type", "OPEN"}}}}, {QStringLiteral("h-3"), false}},
        {Json::object(), {std::nullopt, false}},
    };
    for (const auto& c : cases) {
        server.json("GET", QStringLiteral("/v1/cashbox-current-status"), c.answer);
        EXPECT_EQ(runSync(calls.getCashBoxStatus(QStringLiteral("cb-1"))), c.expected) << c.answer.dump();
    }

    EXPECT_EQ(runSync(calls.joinOrExitCashboxShift(QStringLiteral("cb-1"), false)), QStringLiteral("corr-1"));
    const auto body = server.requests(QStringLiteral("/v1/cashbox-history-device")).at(0).json();
    EXPECT_TRUE(body["device_name"].is_null());
    EXPECT_EQ(body["cashbox_id"], "cb-1");
    EXPECT_EQ(body["is_closable"], false);
}

}  // namespace
