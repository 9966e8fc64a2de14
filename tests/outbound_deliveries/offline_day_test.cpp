/*
 * Plays one long offline stretch against a fake back office and then compares arrival times. The
 * three route handlers share one counter: it stamps the first arrival of a product or customer and
 * each arrival of an order, so "before" becomes a comparison of two integers. While the sales are
 * made, `uses` notes what each one refers to, and the final loop joins it with the stamps. The
 * server stays stopped until the whole backlog is queued, and the backlog is then drained in
 * passes with the clock moved between them.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/database_sqlite/daos/customer_dao.h"
#include "delivery_fixture.h"

namespace marvo::test {
namespace {

// A day without the back office: 5 new products, 20 new customers and 200 sales made while it is
// down; then it comes back. Every sale reaches it exactly once, never before the product and the
// customer it uses, and the local queue ends empty.
TEST(OfflineDay, everySaleArrivesOnceAfterWhatItUsesAndTheQueueEmpties) {
    EngineFixture f;
    auto& server = f.api.server;
    server.stopped = true;
    f.connectivity->set(false);

    // When each entity reached the server, in request order.
    std::map<QString, int> productAt, customerAt;
    std::map<QString, int> orderHits;
    std::vector<std::pair<QString, int>> orderAt;
    int clock = 0;
    const auto importHandler = [&productAt, &clock](const SeenRequest& r) {
        const Json body = r.json();
        Json products = Json::array();
        for (const auto& line : body["products"]) {
            const QString id = QString::fromStdString(line["id"].get<std::string>());
            if (!productAt.contains(id)) productAt[id] = ++clock;
            products.push_back({{"id", line["id"]}, {"name", line["name"]}, {"sku", line["sku"]}, {"barcode", line["barcode"]}});
        }
        return FakeReply::json({{"data", {{"products", products}, {"service_products", Json::array()}, {"skipped", Json::array()},
                                          {"errors", Json::array()}}}});
    };
    server.route("POST", importPath, importHandler);
    // Held by pointer because the handler's lambda is not mutable: an int captured by value could
    // not be incremented in it.
    auto correlation = std::make_shared<int>(0);
    server.route("POST", QStringLiteral("/v1/customer"), [&server, &customerAt, &clock, correlation](const SeenRequest& r) {
        const QString id = QString::fromStdString(r.json()["id"].get<std::string>());
        if (!customerAt.contains(id)) customerAt[id] = ++clock;
        const std::string corr = "cust-" + std::to_string(++*correlation);
        // The zero timer lets the handler return its answer with the id first; the verdict for
        // that id is pushed from the event loop afterwards.
        QTimer::singleShot(0, [&server, corr] {
            server.push({{"status_code", 200}, {"data", nullptr}, {"error", nullptr}, {"correlation_id", corr}});
        });
        return FakeReply::json({{"message", corr}});
    });
    server.route("POST", QStringLiteral("/v2/order-offline"), [&orderHits, &orderAt, &clock](const SeenRequest& r) {
        const Json body = r.json();
        // Reads the first order of the body, so the counts below hold for uploads of one order
        // each; a second order in a body would go uncounted and fail the size check.
        const QString id = QString::fromStdString(body["orders"][0]["order_id"].get<std::string>());
        ++orderHits[id];
        orderAt.emplace_back(id, ++clock);
        return FakeReply::json(offlineVerdict(id));
    });

    for (int p = 0; p < 5; ++p) {
        const QString id = QStringLiteral("p-%1").arg(p);
        ASSERT_TRUE(runSync(f.intents.createOfflineProduct(f.session.company,
                                                           aProduct(id, QStringLiteral("SKU-%1").arg(p), QStringLiteral("460%1").arg(p)),
                                                           QStringLiteral("shop-1")))
                        .product);
    }
    for (int c = 0; c < 20; ++c)
        ASSERT_FALSE(runSync(f.intents.createOfflineCustomer(
            f.session.company, aCustomer(QStringLiteral("c-%1").arg(c), {QStringLiteral("+998 90 000 %1").arg(1000 + c)}))));
    std::map<QString, std::pair<QString, QStringList>> uses;  // order -> customer, products
    for (int s = 0; s < 200; ++s) {
        const QString id = QStringLiteral("o-%1").arg(s, 3, 10, QLatin1Char('0'));
        const QString customer = QStringLiteral("c-%1").arg(s % 20);
        const QStringList products{QStringLiteral("p-%1").arg(s % 5), QStringLiteral("known-product")};
        f.complete(aSale(id, {saleLine(products[0]), saleLine(products[1])}, customer));
        // Sale 23 uses customer c-3 and product p-3. `known-product` is left out, because it is
        // not created here and has no arrival to compare with.
        uses[id] = {customer, {products[0]}};
    }
    f.pass();  // offline: nothing goes out
    EXPECT_TRUE(server.allRequests().empty());

    server.stopped = false;
    f.connectivity->set(true);
    for (int round = 0; round < 60; ++round) {
        f.pass();
        // A permanently failed operation stays in this count, so it cannot pass for an emptied
        // queue; the loop then ends after 60 rounds, or 30 simulated minutes.
        if (f.d.count(QStringLiteral("SELECT COUNT(*) FROM outbound_operations WHERE status NOT IN ('succeeded', 'cancelled')")) == 0)
            break;
        f.time.advance(std::chrono::seconds(30));
    }

    EXPECT_EQ(f.d.count(QStringLiteral("SELECT COUNT(*) FROM outbound_operations WHERE status NOT IN ('succeeded', 'cancelled')")), 0);
    EXPECT_EQ(orderHits.size(), 200u);
    for (const auto& [id, hits] : orderHits) EXPECT_EQ(hits, 1) << id.toStdString();
    for (const auto& [id, at] : orderAt) {
        const auto& [customer, products] = uses[id];
        // Checked before the lookup, because operator[] would insert a missing customer with stamp
        // 0, and 0 is below every order's stamp.
        ASSERT_TRUE(customerAt.contains(customer));
        EXPECT_LT(customerAt[customer], at) << id.toStdString();
        for (const auto& p : products) {
            ASSERT_TRUE(productAt.contains(p));
            EXPECT_LT(productAt[p], at) << id.toStdString();
        }
    }
    EXPECT_EQ(productAt.size(), 5u);
    EXPECT_EQ(customerAt.size(), 20u);
    EXPECT_EQ(f.d.count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE server_confirmed_at_ms IS NULL")), 0);
}

}  // namespace
}  // namespace marvo::test
