// The sale page as the host of a view drawn inside it (the quick sale), through its face only:
// the return it picks is held by the sale's controller, where the payment screen reads it; a
// closed list holds nothing; the context follows the sale's state without repeating itself.

#include <algorithm>

#include <gtest/gtest.h>

#include "features/sale/public/sale_host.h"
#include "sale_screen_fixture.h"

using namespace marvo;
using namespace marvo::test;

// Named, not anonymous: the folder's tests are compiled as one unit.
namespace sale_host_test {

int timesSent(const std::vector<QString>& events, const QString& event) {
    return static_cast<int>(std::count(events.begin(), events.end(), event));
}

const QString kRestored = QStringLiteral("new_sale_transaction_restored_to_return");

}  // namespace sale_host_test

TEST(SaleHostOfThePage, aPickedReturnIsHeldByTheSaleAndAnsweredToTheViewThatAsked) {
    std::optional<SalePickRequest> asked;
    NewSalePage::Options options;
    options.pickReturn = [&asked](QWidget*, SalePickRequest request) -> QCoro::Task<std::optional<SaleReturnPick>> {
        asked = request;
        co_return soldPick();
    };
    SaleScreen sale(std::move(options));
    sale.addProduct("P1");
    SaleHost& host = *sale.page;

    const std::optional<SaleHostReturn> held = runSync(host.pickReturn(sale.page, QStringLiteral("S2")));
    sale.settle();

    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->shopId, QStringLiteral("S2")) << "the list looks where the view said";
    EXPECT_TRUE(asked->permissions.value(QStringLiteral("order-return"))) << "the list gets the user's permissions";
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->order.id, QStringLiteral("O1"));
    ASSERT_EQ(held->lines.size(), 1u);
    EXPECT_EQ(held->lines.front().id, QStringLiteral("O1-L1"));
    EXPECT_TRUE(held->labels.empty()) << "no line had marking codes";
    EXPECT_EQ(held->hasCashboxEpos, sale.state().cashboxHasEpos);
    ASSERT_TRUE(waitUntil([&] { return sale.state().returnItems.size() == 1u; }, 10000))
        << sale.state().errorMessage.toStdString();
    EXPECT_EQ(sale.state().returnOrder.id, QStringLiteral("O1")) << "the sale's controller holds the returned order";
    EXPECT_EQ(host.paymentContext().returnItems.size(), 1u) << "the payment screen reads the held return";
    EXPECT_EQ(sale_host_test::timesSent(sale.references->analytics, sale_host_test::kRestored), 1);
}

// Nothing comes back from the list, or there is no list: the sale under way stays as it was.
TEST(SaleHostOfThePage, aReturnNotPickedHoldsNothing) {
    struct Case {
        const char* name;
        bool hasList;
        int analytics;
    };
    for (const Case& c : {Case{"the list was closed", true, 1}, Case{"no list", false, 0}}) {
        SCOPED_TRACE(c.name);
        int picks = 0;
        NewSalePage::Options options;
        if (c.hasList)
            options.pickReturn = [&picks](QWidget*, SalePickRequest) -> QCoro::Task<std::optional<SaleReturnPick>> {
                ++picks;
                co_return std::nullopt;
            };
        SaleScreen sale(std::move(options));
        sale.addProduct("P1");
        sale.scanKeys(QStringLiteral("BC-P1"));
        const auto orderId = sale.state().order.orderId;
        SaleHost& host = *sale.page;

        const std::optional<SaleHostReturn> held = runSync(host.pickReturn(sale.page, std::nullopt));
        sale.settle();

        EXPECT_FALSE(held.has_value());
        EXPECT_EQ(picks, c.hasList ? 1 : 0);
        EXPECT_TRUE(sale.state().returnItems.empty());
        EXPECT_EQ(sale.state().order.orderId, orderId) << "the sale was not cleared";
        EXPECT_EQ(sale.quantity(QStringLiteral("P1")), 1);
        EXPECT_EQ(sale_host_test::timesSent(sale.references->analytics, sale_host_test::kRestored), c.analytics);
    }
}

TEST(SaleHostOfThePage, aPickedDraftCarriesItsOrderAndWhetherItWasPostponed) {
    std::optional<SalePickRequest> asked;
    NewSalePage::Options options;
    options.pickPostponedOrder = [&asked](QWidget*, SalePickRequest request) -> QCoro::Task<std::optional<SetPostponeOrder>> {
        asked = request;
        SetPostponeOrder picked;
        picked.order.id = QStringLiteral("D1");
        picked.isPostpone = true;
        co_return picked;
    };
    SaleScreen sale(std::move(options));
    SaleHost& host = *sale.page;

    const std::optional<SaleHostDraft> draft = runSync(host.pickDraft(sale.page));

    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->shopId, QStringLiteral("S1")) << "the drafts of the till's shop";
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(draft->order.id, QStringLiteral("D1"));
    EXPECT_TRUE(draft->isPostpone);
}

// The cart's changes leave the context as it was; a new shop is passed on. No value repeats the
// one before it.
TEST(SaleHostOfThePage, theContextFollowsTheSaleAndLeavesOutRepeats) {
    SaleScreen sale;
    sale.addProduct("P1");
    SaleHost& host = *sale.page;
    const SaleHostContext before = host.saleContext();
    EXPECT_EQ(before.user.currentCashboxId, QStringLiteral("CB1"));
    std::vector<SaleHostContext> seen;
    const Stream<SaleHostContext> changes = host.saleContextChanges();
    const Subscription heard = changes.listen([&seen](const SaleHostContext& c) { seen.push_back(c); });

    sale.scanKeys(QStringLiteral("BC-P1"));
    ASSERT_EQ(sale.quantity(QStringLiteral("P1")), 1);
    for (const auto& c : seen) EXPECT_EQ(c, before) << "the cart is no change of the context";
    EXPECT_LE(seen.size(), 1u);

    ShopEntity shop = before.shop;
    shop.name = QStringLiteral("Second name");
    // Told by the session's shops, as the signed-in user's.
    shop.id = sale.state().user.currentShopId;
    sale.references->toldShops.add({shop});
    sale.settle();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().shop.name, QStringLiteral("Second name"));
    EXPECT_EQ(seen.back(), host.saleContext());
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_FALSE(seen[i] == seen[i - 1]) << "value " << i << " repeats";
}
