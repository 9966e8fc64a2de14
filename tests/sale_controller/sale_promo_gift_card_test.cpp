// Promo codes and gift cards in the sale: over the session's real cart every path ends in a failed
// request with a message and leaves the cart as it was; over arranged answers the handlers take
// only what an answer may change.

#include <gtest/gtest.h>

#include <functional>

#include "sale_controller_fixture.h"

namespace sale_promo_gift_card_test {

using namespace marvo;
using namespace marvo::test;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// A restored draft with one line and one promo code; restoring writes nothing.
SetPostponeOrder draftWithPromoCode() {
    OrderItemEntity line;
    line.id = s("L1");
    line.productId = s("P1");
    line.measurementValue = Num(2);
    line.price = Num(10);
    line.totalPrice = Num(20);
    OrderEntity draft;
    draft.id = s("DRAFT");
    draft.orderNumber = s("N-3");
    draft.orderType = s("SALE");
    draft.orderDetail = OrderDetailEntity{};
    draft.orderDetail->orderItems = std::vector<OrderItemEntity>{line};
    draft.orderDetail->promoCodes = std::vector<QString>{s("SPRING")};
    draft.orderDetail->totalPrice = Num(20);
    return SetPostponeOrder{draft, std::nullopt, false};
}

using Status = RequestStatus SalePromotionsState::*;

TEST(SalePromoCodesAndGiftCards, everyPathOverTheRealCartFailsAndLeavesTheCart) {
    struct Case {
        const char* name;
        std::function<void(SalePromotionsBloc&)> send;
        Status status;           // the request status that reports the outcome
        const char* inMessage;   // part of the message the cashier sees
    };
    const Case cases[] = {
        {"delete promo code", [](SalePromotionsBloc& b) { b.add(DeletePromoCodeEvent{s("SPRING")}); },
         &SalePromotionsState::deletePromoCodeStatus, "promo code is not available"},
        {"add promo code", [](SalePromotionsBloc& b) { b.add(AddPromoCodeEvent{s("AUTUMN")}); }, &SalePromotionsState::addPromoCodeStatus,
         "promo code is not available"},
        {"search gift card", [](SalePromotionsBloc& b) { b.add(SearchGiftCardEvent{s("G-1")}); }, &SalePromotionsState::giftCardStatus,
         "gift card is not available"},
        {"remove gift-card line", [](SalePromotionsBloc& b) { b.add(RemoveGiftCardEvent{s("L1")}); },
         &SalePromotionsState::giftCardStatus, "gift card is not available"},
        {"apply a found gift card", [](SalePromotionsBloc& b) { b.add(AddGiftCardEvent{GiftCardEntity{}}); },
         &SalePromotionsState::giftCardStatus, "applying a gift card is not available"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealSale sale;
        sale.returnAct(draftWithPromoCode());
        const SaleOrderEntity before = sale.state().order;
        ASSERT_EQ(before.promoCodes, std::vector<QString>{s("SPRING")});
        StateLog log(*sale.promotions);
        ErrorLog errors(*sale.promotions);
        ErrorLog cartErrors(*sale.bloc);
        c.send(*sale.promotions);
        sale.settle();

        const auto& promotions = sale.promotions->state();
        ASSERT_FALSE(log.states.empty());
        EXPECT_EQ(log.states.front().*c.status, RequestStatus::inProgress);
        EXPECT_EQ(promotions.*c.status, RequestStatus::failure);
        EXPECT_TRUE(promotions.errorMessage.contains(QString::fromLatin1(c.inMessage)))
            << promotions.errorMessage.toStdString();
        EXPECT_EQ(sale.state().order, before) << "lines and promo codes stay";
        EXPECT_TRUE(sale.promotions->awaitedAnswers().isEmpty()) << "no answer is awaited for a refused request";
        EXPECT_EQ(errors.where.size(), 1u) << "reported on the error output";
        EXPECT_TRUE(cartErrors.where.empty());
    }
}

TEST(SalePromoCodesAndGiftCards, eventsWithoutBehaviourChangeNothing) {
    FakeSale sale;
    const auto callsBefore = sale.services.calls.size();
    StateLog log(*sale.bloc);
    StateLog promotionsLog(*sale.promotions);
    sale.promote(SetGiftCardEvent{});
    sale.promote(RemoveGiftCardItemEvent{});
    EXPECT_TRUE(log.states.empty());
    EXPECT_TRUE(promotionsLog.states.empty());
    EXPECT_EQ(sale.services.calls.size(), callsBefore);
}

// What an answer changes, should a store ever give one: a promo code brings the order's lines
// and codes and nothing else; a gift-card removal waits for its websocket answer.
TEST(SalePromoCodesAndGiftCards, answersChangeOnlyWhatTheyCarry) {
    FakeSale sale;
    sale.returnAct(draftWithPromoCode());
    sale.act(SetCommentEvent{s("kept note")});
    SaleOrderItemEntity discounted;
    discounted.productId = s("P1");
    discounted.measurementValue = Num(2);
    discounted.price = Num(9);
    const std::vector<SaleOrderItemEntity> answeredItems{discounted};
    const std::vector<QString> answeredCodes{s("SPRING"), s("AUTUMN")};
    sale.services.cart.items = answeredItems;
    sale.services.cart.promoCodes = answeredCodes;
    sale.services.cart.comment = s("store's note");
    sale.services.cart.totalPrice = Num(1);

    sale.promote(AddPromoCodeEvent{s("AUTUMN")});
    EXPECT_EQ(sale.promotions->state().addPromoCodeStatus, RequestStatus::success);
    EXPECT_EQ(sale.state().order.items, answeredItems);
    EXPECT_EQ(sale.state().order.promoCodes, answeredCodes);
    EXPECT_EQ(sale.state().order.comment, s("kept note"));
    EXPECT_EQ(sale.state().order.orderId, s("DRAFT"));
    EXPECT_DOUBLE_EQ(sale.state().order.totalPrice->toDouble(), 20) << "the total is not taken from the answer";

    sale.promote(RemoveGiftCardEvent{s("17")});
    EXPECT_EQ(sale.promotions->state().giftCardStatus, RequestStatus::inProgress) << "until the websocket answers";
    EXPECT_EQ(sale.promotions->awaitedAnswers().value(s("gift-1")), s("removeGiftCard"));
    EXPECT_EQ(sale.services.giftCardIds, (std::vector<qint64>{17}));
    sale.promote(RemoveGiftCardEvent{s("line-x")});
    EXPECT_EQ(sale.services.giftCardIds, (std::vector<qint64>{17, 0})) << "an id that is not a number asks for 0";
}

// A request left waiting belongs to its order: the next sale's cart does not read busy with it.
TEST(SalePromoCodesAndGiftCards, theNextSaleStartsTheRequestsOver) {
    FakeSale sale;
    sale.returnAct(draftWithPromoCode());
    sale.promote(RemoveGiftCardEvent{s("17")});
    ASSERT_EQ(sale.promotions->state().giftCardStatus, RequestStatus::inProgress);
    sale.promote(AddGiftCardEvent{});  // refused: the failure's text stays on this order
    ASSERT_FALSE(sale.promotions->state().errorMessage.isEmpty());
    sale.promote(RemoveGiftCardEvent{s("18")});

    sale.act(SetCommentEvent{s("same order")});
    EXPECT_EQ(sale.promotions->state().giftCardStatus, RequestStatus::inProgress) << "the order is the same";
    sale.act(ClearStateEvent{});
    EXPECT_EQ(sale.promotions->state(), SalePromotionsState{});
}

}  // namespace

}  // namespace sale_promo_gift_card_test
