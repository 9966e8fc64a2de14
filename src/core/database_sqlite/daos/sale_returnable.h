#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "core/database_sqlite/models/order_snapshot.h"

namespace marvo {

class Sql;

// A document that takes goods back from its sale: a return, or an exchange that also sells.
// Whatever judges or writes what a sale gives back asks this, for both alike.
[[nodiscard]] bool takesGoodsBack(const std::optional<QString>& orderType);
[[nodiscard]] bool takesGoodsBack(const OrderSnapshot& order);

// What one line of a sale sold, has given back and still holds for documents not paid yet.
struct SaleLineReturnable {
    QString lineId;
    QString productId;
    double soldUnits = 0;
    double unitMoney = 0;   // what one unit of the line took
    double matchMoney = 0;  // the money per unit its returned units name it by (its price when it took none)
    double givenUnits = 0;  // taken back by paid documents (or more, where the sale's own line says so)
    double givenMoney = 0;
    double heldUnits = 0;  // held by returns and exchanges still open
    double heldMoney = 0;
    [[nodiscard]] double leftUnits() const;
    [[nodiscard]] double leftMoney() const;
};

// Units of one line of a document that go back onto one line of its sale, and their refund.
struct ReturnShare {
    std::size_t line = 0;      // the document's line
    std::size_t saleLine = 0;  // the sale's line
    double units = 0;
    double money = 0;
};

struct ReturnPlacement {
    std::vector<ReturnShare> shares;
    std::vector<double> unplaced;  // per line of the document: units no line of the sale has left
};

// What a sale has left to give back, line by line: one read for the return list, the payment's
// cap, its write onto the sale and the sale's own returned figures. A returned unit belongs to the
// sale's line it was chosen from: the line of the same id (the quick sale keeps the sold line's id),
// else a line of the product at the same money per unit, else any line of the product that has
// room, in the sale's order. A line gives back at most what it sold, in units and in money.
class SaleReturnable {
public:
    // Of `sale` and its paid documents, with its `open` ones (not paid yet) held on top.
    [[nodiscard]] static SaleReturnable of(const OrderSnapshot& sale, const std::vector<OrderSnapshot>& paid,
                                           const std::vector<OrderSnapshot>& open = {});
    // The same from the store, in the caller's transaction: every paid document of the sale but
    // `leftOut`, and with `withOpen` its open ones too.
    [[nodiscard]] static SaleReturnable read(Sql& sql, const OrderSnapshot& sale, const QString& leftOut, bool withOpen);

    // Where the returned units of `document` go, each sale line up to what it has left.
    [[nodiscard]] ReturnPlacement place(const OrderSnapshot& document) const;
    // The products of `document` (in the order met) for which it asks more than the sale has left
    // in units or in money, each with the units its lines have left; empty when it is within.
    // `moneySlack`: what a rounding of the sale's stored total may differ by.
    [[nodiscard]] std::vector<std::pair<QString, double>> shortOf(const OrderSnapshot& document, double moneySlack) const;

    [[nodiscard]] const std::vector<SaleLineReturnable>& lines() const { return _lines; }
    [[nodiscard]] double takenMoney() const { return _takenMoney; }
    [[nodiscard]] double givenMoney() const;
    [[nodiscard]] double heldMoney() const;

private:
    std::vector<SaleLineReturnable> _lines;
    double _takenMoney = 0;
};

// Writes what `document` takes back onto its sale's own lines (returned units and marking codes),
// each unit on the line it belongs to; units beyond what the sale's lines have left go to the
// product's last line, so that nothing taken back is lost from the sale's figures. A code already
// recorded for the document is not added twice.
void giveBackOnto(OrderSnapshot& sale, const OrderSnapshot& document);

}  // namespace marvo
