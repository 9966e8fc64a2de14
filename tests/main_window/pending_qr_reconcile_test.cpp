#include <gtest/gtest.h>

#include "core/database_sqlite/daos/marvo_pay_pending_payment_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/network/clients/marvo_pay/marvo_pay_api_client.h"
#include "features/payment/qr/marvo_pay_repository_impl.h"
#include "main_window_test_support.h"
#include "payment_ui/payment_ui_support.h"

using namespace marvo;
using namespace marvo::test;

// QR payments left pending by an earlier run are settled when the main window is made: the row of
// an order that got paid and the row of an attempt that never had an invoice go, and the open
// order itself stays.
TEST(MainWindow, creatingTheWindowSettlesThePendingQrPayments) {
    MainWindowFixture f;
    MarvoPayApiClient client{*f.api.client, f.api.urls.baseUrlFor()};
    auto& orders = f.t.db->dao<OrderDao>();
    auto& pending = f.t.db->dao<MarvoPayPendingPaymentDao>();
    auto repository = std::make_shared<MarvoPayRepositoryImpl>(orders, client, pending, *f.storage);
    runSync(orders.put(aQrOrder(QStringLiteral("c-1"), QStringLiteral("o-paid"), true, 1000.0)));
    runSync(orders.put(aQrOrder(QStringLiteral("c-1"), QStringLiteral("o-open"), false, 1000.0)));
    runSync(repository->registerPending(QStringLiteral("o-paid")));
    runSync(repository->registerPending(QStringLiteral("o-open")));
    ASSERT_EQ(runSync(pending.readAll(QStringLiteral("c-1"))).size(), 2u);

    f.arrange = [&](MainPage::Params& p) { p.bloc = std::make_shared<MainBloc>(f.repository, *f.storage, repository); };
    MainPage* page = f.mainPage();
    EXPECT_TRUE(waitUntil([&] { return runSync(pending.readAll(QStringLiteral("c-1"))).empty(); }));
    const auto open = runSync(orders.get(QStringLiteral("o-open")));
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->deleted.value_or(false)) << "the cashier's open sale stays";
    delete page;
}
