/*
 * Sends a sale through the outbound queue to the fake server and leaves the caller with a bloc
 * that already shows it. deliverAndWatchSale runs the delivery first and builds WatchedSale only
 * once the creation has succeeded. The fixture is only borrowed, so it has to outlive the
 * WatchedSale.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "../outbound_deliveries/delivery_fixture.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "features/order_view/data/order_repository_impl.h"
#include "features/order_view/presentation/order_bloc.h"

namespace marvo::test {

// The order card over the real repository, watching one order.
struct WatchedSale {
    // The order of these members matters: repo is built from debts, and bloc from repo.
    DebtsApiClient debts;
    std::shared_ptr<order_view::OrderRepositoryImpl> repo;
    std::shared_ptr<order_view::OrderBloc> bloc;
    explicit WatchedSale(EngineFixture& f)
        : debts(*f.api.client, f.api.urls.baseUrlFor()),
          repo(std::make_shared<order_view::OrderRepositoryImpl>(order_view::OrderRepositoryImpl::Parts{*f.d.db, f.intents, debts, f.time.clock(), {}})),
          bloc(std::make_shared<order_view::OrderBloc>(repo, order_view::OrderSyncSeams{})) {}
};

// A paid sale o-1 of 3 PR0 for 150, delivered to the back office that confirms it, and the order
// card watching it.
inline void deliverAndWatchSale(EngineFixture& f, std::unique_ptr<WatchedSale>& watched) {
    // Call it inside ASSERT_NO_FATAL_FAILURE: if the delivery is not confirmed it returns early
    // and watched is left as it was.
    OrderItemRecord line = saleLine(QStringLiteral("PR0"));
    line.measurementValue = 3;
    line.totalPrice = 150;
    OrderSnapshot sale = aSale(QStringLiteral("o-1"), {line});
    sale.isPaid = true;
    sale.displaySoldAt = QStringLiteral("2026-12-17 14:30:00");
    // Set before the sale is queued and sent. The verdict names the order id read from the request
    // itself.
    f.api.server.route("POST", QStringLiteral("/v2/order-offline"), [](const SeenRequest& r) {
        return FakeReply::json(offlineVerdict(QString::fromStdString(r.json()["orders"][0]["order_id"].get<std::string>())));
    });
    f.complete(sale);
    f.pass();
    ASSERT_EQ(f.d.byKey(QStringLiteral("order:create:o-1"))->status, OutboundOperationStatus::succeeded);
    watched = std::make_unique<WatchedSale>(f);
    watched->bloc->watchOrder(QStringLiteral("o-1"));
    // The first load is asynchronous; returning earlier would let a caller read a state without
    // the order.
    ASSERT_TRUE(waitUntil([&] { return watched->bloc->state().getOrderStatus == Progress::success; }));
}

}  // namespace marvo::test
