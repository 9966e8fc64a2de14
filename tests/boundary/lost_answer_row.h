#pragma once

// One request that changes the back office (or the fiscal module), pressed once while the fake
// carries it out and then loses its answer. A row names the request and says how to set the fake
// up, how to press, how many the fake booked and what the screen shows once the caller has
// settled the lost answer. Each row builds its own world (the real repository or controller over
// a real database file and the fake), so a row for any other request is added the same way.

#include <QString>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace marvo::test {

// What came of one press.
struct PressOutcome {
    int booked = 0;
    QString shown;
};

struct LostAnswerRow {
    std::string name;
    // What the screen shows once the caller has settled (a text or the controller's outcome).
    QString expectedShown;
    std::function<PressOutcome()> run;
};

// A failing row is named by its name alone.
inline void PrintTo(const LostAnswerRow& row, std::ostream* os) { *os << row.name; }

// A row over a world of type W, made fresh for the row: `loseAnswer` sets the fake up to book and
// lose the answer, `press` presses once and waits until the caller has settled, `booked` and
// `shown` read the fake and the screen.
template <typename W>
LostAnswerRow lostAnswerRow(std::string name, std::function<void(W&)> loseAnswer, std::function<void(W&)> press,
                            std::function<int(W&)> booked, std::function<QString(W&)> shown, QString expectedShown) {
    LostAnswerRow row;
    row.name = std::move(name);
    row.expectedShown = std::move(expectedShown);
    row.run = [loseAnswer, press, booked, shown] {
        auto world = std::make_unique<W>();
        loseAnswer(*world);
        press(*world);
        return PressOutcome{booked(*world), shown(*world)};
    };
    return row;
}

// The rows of each kind of request, one file each.
std::vector<LostAnswerRow> shiftRows();
std::vector<LostAnswerRow> saleGateRows();
std::vector<LostAnswerRow> mainWindowRows();
std::vector<LostAnswerRow> paymentRows();
std::vector<LostAnswerRow> qrPaymentRows();
std::vector<LostAnswerRow> integrationRows();
std::vector<LostAnswerRow> favouriteRows();
std::vector<LostAnswerRow> debtRepaymentRows();
std::vector<LostAnswerRow> productCardRows();
std::vector<LostAnswerRow> customerRows();

}  // namespace marvo::test
