// Every request that changes the back office (or the fiscal module), pressed once while the fake
// carries it out and then drops the connection before its answer: the caller (or, for what the
// outbound queue delivers, the queue's next attempt) settles the doubt without sending the request
// again, so the fake booked it once, and the screen says what the caller found out.

#include <gtest/gtest.h>

#include "boundary/lost_answer_row.h"

namespace marvo::test {
namespace {

std::vector<LostAnswerRow> everyRequest() {
    std::vector<LostAnswerRow> all;
    for (auto rows : {shiftRows(), saleGateRows(), mainWindowRows(), paymentRows(), qrPaymentRows(), integrationRows(),
                      favouriteRows(), debtRepaymentRows(), productCardRows(), customerRows()})
        for (auto& row : rows) all.push_back(std::move(row));
    return all;
}

class LostAnswer : public ::testing::TestWithParam<LostAnswerRow> {};

TEST_P(LostAnswer, isBookedOnceAndTheScreenSaysWhatTheCallerFound) {
    const LostAnswerRow& row = GetParam();
    const PressOutcome outcome = row.run();
    EXPECT_EQ(outcome.booked, 1) << row.name << ": the request was carried out again after its answer was lost";
    EXPECT_EQ(outcome.shown.toStdString(), row.expectedShown.toStdString()) << row.name;
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, LostAnswer, ::testing::ValuesIn(everyRequest()),
                         [](const ::testing::TestParamInfo<LostAnswerRow>& info) { return info.param.name; });

}  // namespace
}  // namespace marvo::test
