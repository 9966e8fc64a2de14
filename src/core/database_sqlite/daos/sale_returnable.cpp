#include "core/database_sqlite/daos/sale_returnable.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "core/database_sqlite/daos/order_dao.h"

namespace marvo {
namespace sale_returnable_internal {

// Quantities are compared with this much slack: weighed goods add up a hair off.
constexpr double kUnitSlack = 1e-6;

double units(const std::optional<double>& v) { return v.value_or(0.0); }

bool near(double a, double b) { return std::abs(a - b) <= 1e-6 * std::max({1.0, std::abs(a), std::abs(b)}); }

// What a returned unit of a document's line refunds: its total over its returned units, as the
// return screen priced it. A line that also sells (none is written so) refunds at its sale price.
double refundPerUnit(const OrderItemRecord& line) {
    const double returned = units(line.returnedMeasurementValue);
    if (returned <= 0) return 0;
    if (units(line.measurementValue) <= 0) return std::abs(units(line.totalPrice)) / returned;
    return std::max(units(line.salePrice), 0.0);
}

// The money by which a document's line names the sale's line it came from.
double documentMatchMoney(const OrderItemRecord& line) {
    const double refund = refundPerUnit(line);
    return refund > 0 ? refund : units(line.price);
}

double saleUnitMoney(const OrderItemRecord& line) {
    const double sold = units(line.measurementValue);
    return sold > 0 ? std::abs(units(line.totalPrice)) / sold : 0.0;
}

struct SaleLineKey {
    QString id;
    QString productId;
    double matchMoney = 0;
};

std::vector<SaleLineKey> keysOf(const OrderSnapshot& sale) {
    std::vector<SaleLineKey> keys;
    if (!sale.orderDetail || !sale.orderDetail->orderItems) return keys;
    for (const auto& line : *sale.orderDetail->orderItems) {
        const double money = saleUnitMoney(line);
        keys.push_back({line.id.value_or(QString()), line.productId.value_or(QString()), money > 0 ? money : units(line.price)});
    }
    return keys;
}

const std::vector<OrderItemRecord>& linesOf(const OrderSnapshot& order) {
    static const std::vector<OrderItemRecord> none;
    return order.orderDetail && order.orderDetail->orderItems ? *order.orderDetail->orderItems : none;
}

// Places the returned units of each line of `document` on the sale's lines, each up to its `room`
// (lowered as units are placed).
ReturnPlacement placeOn(const std::vector<SaleLineKey>& keys, std::vector<double>& room, const OrderSnapshot& document) {
    ReturnPlacement out;
    const auto& lines = linesOf(document);
    out.unplaced.assign(lines.size(), 0.0);
    for (std::size_t d = 0; d < lines.size(); ++d) {
        const OrderItemRecord& line = lines[d];
        double left = units(line.returnedMeasurementValue);
        if (left <= 0) continue;
        const QString productId = line.productId.value_or(QString());
        const QString lineId = line.id.value_or(QString());
        const double match = documentMatchMoney(line);
        const double refund = refundPerUnit(line);
        const auto take = [&](auto belongs) {
            for (std::size_t s = 0; s < keys.size() && left > kUnitSlack; ++s) {
                if (keys[s].productId != productId || !belongs(keys[s]) || room[s] <= kUnitSlack) continue;
                const double placed = std::min(room[s], left);
                room[s] -= placed;
                left -= placed;
                out.shares.push_back({d, s, placed, placed * refund});
            }
        };
        const auto byId = [&](const SaleLineKey& k) { return !lineId.isEmpty() && k.id == lineId; };
        const auto byMoney = [&](const SaleLineKey& k) { return near(k.matchMoney, match); };
        take(byId);
        take(byMoney);
        // Only a line that names none of the sale's lines (a copy written elsewhere) goes on any
        // line of the product with room: one that names its line never takes another line's place.
        const bool named = std::any_of(keys.begin(), keys.end(),
                                       [&](const SaleLineKey& k) { return k.productId == productId && (byId(k) || byMoney(k)); });
        if (!named) take([](const SaleLineKey&) { return true; });
        out.unplaced[d] = left > kUnitSlack ? left : 0.0;
    }
    return out;
}

}  // namespace sale_returnable_internal

// The helpers above, named apart: this file is compiled together with others.
namespace rx = sale_returnable_internal;

bool takesGoodsBack(const std::optional<QString>& orderType) {
    return orderType == QLatin1String("RETURN") || orderType == QLatin1String("EXCHANGE");
}

bool takesGoodsBack(const OrderSnapshot& order) { return takesGoodsBack(order.orderType); }

double SaleLineReturnable::leftUnits() const { return std::max(soldUnits - givenUnits - heldUnits, 0.0); }

double SaleLineReturnable::leftMoney() const {
    return std::max(soldUnits * unitMoney - givenMoney - heldMoney, 0.0);
}

SaleReturnable SaleReturnable::of(const OrderSnapshot& sale, const std::vector<OrderSnapshot>& paid,
                                  const std::vector<OrderSnapshot>& open) {
    SaleReturnable out;
    const auto& saleLines = rx::linesOf(sale);
    const auto keys = rx::keysOf(sale);
    out._takenMoney = sale.orderDetail ? std::abs(rx::units(sale.orderDetail->totalPrice)) : 0.0;
    for (std::size_t i = 0; i < saleLines.size(); ++i) {
        SaleLineReturnable line;
        line.lineId = keys[i].id;
        line.productId = keys[i].productId;
        line.soldUnits = std::max(rx::units(saleLines[i].measurementValue), 0.0);
        line.unitMoney = rx::saleUnitMoney(saleLines[i]);
        line.matchMoney = keys[i].matchMoney;
        out._lines.push_back(line);
    }

    // The paid documents, each unit on the line it was chosen from.
    std::vector<double> room;
    for (const auto& l : out._lines) room.push_back(l.soldUnits);
    std::vector<double> paidUnits(saleLines.size(), 0.0), paidMoney(saleLines.size(), 0.0);
    for (const auto& document : paid) {
        const ReturnPlacement placed = rx::placeOn(keys, room, document);
        for (const auto& share : placed.shares) {
            paidUnits[share.saleLine] += share.units;
            paidMoney[share.saleLine] += share.money;
        }
    }

    // The sale's own lines may say more: another till's refund that the back office's copy counts
    // and that is not stored here. Where the paid documents stored here explain all a product's
    // lines say, their placement stands (a figure written onto another line of the product, as an
    // older write did, moves to the line it belongs to); where the lines say more, each line gives
    // back the larger of the two, and the units beyond the paid documents at the line's own money.
    QHash<QString, double> onLines, byPaid;
    for (std::size_t i = 0; i < saleLines.size(); ++i) {
        onLines[keys[i].productId] += rx::units(saleLines[i].returnedMeasurementValue);
        byPaid[keys[i].productId] += paidUnits[i];
    }
    for (std::size_t i = 0; i < saleLines.size(); ++i) {
        SaleLineReturnable& line = out._lines[i];
        const QString& product = keys[i].productId;
        const bool explained = onLines.value(product) <= byPaid.value(product) + rx::kUnitSlack;
        line.givenUnits = explained ? paidUnits[i] : std::max(rx::units(saleLines[i].returnedMeasurementValue), paidUnits[i]);
        line.givenMoney = paidMoney[i] + std::max(line.givenUnits - paidUnits[i], 0.0) * line.unitMoney;
    }

    // The open ones hold what they would take on top, each line up to what it has left.
    room.clear();
    for (const auto& l : out._lines) room.push_back(l.leftUnits());
    for (const auto& document : open) {
        const ReturnPlacement placed = rx::placeOn(keys, room, document);
        for (const auto& share : placed.shares) {
            out._lines[share.saleLine].heldUnits += share.units;
            out._lines[share.saleLine].heldMoney += share.money;
        }
    }
    return out;
}

SaleReturnable SaleReturnable::read(Sql& sql, const OrderSnapshot& sale, const QString& leftOut, bool withOpen) {
    const QString saleId = sale.id.value_or(QString());
    const auto without = [&](std::vector<OrderSnapshot> documents) {
        std::erase_if(documents, [&](const OrderSnapshot& d) { return !leftOut.isEmpty() && d.id == leftOut; });
        return documents;
    };
    const auto paid = without(OrderDao::paidReturnsOf(sql, saleId));
    const auto open = withOpen ? without(OrderDao::openReturnsOf(sql, saleId)) : std::vector<OrderSnapshot>{};
    return of(sale, paid, open);
}

ReturnPlacement SaleReturnable::place(const OrderSnapshot& document) const {
    std::vector<rx::SaleLineKey> keys;
    std::vector<double> room;
    for (const auto& l : _lines) {
        keys.push_back({l.lineId, l.productId, l.matchMoney});
        room.push_back(l.leftUnits());
    }
    return rx::placeOn(keys, room, document);
}

std::vector<std::pair<QString, double>> SaleReturnable::shortOf(const OrderSnapshot& document, double moneySlack) const {
    const auto& lines = rx::linesOf(document);
    const ReturnPlacement placement = place(document);
    QStringList shortProducts;
    const auto markShort = [&](const QString& product) {
        if (!shortProducts.contains(product)) shortProducts << product;
    };
    for (std::size_t d = 0; d < lines.size(); ++d)
        if (placement.unplaced[d] > rx::kUnitSlack) markShort(lines[d].productId.value_or(QString()));
    std::vector<double> asked(_lines.size(), 0.0);
    double refund = 0;
    for (const auto& share : placement.shares) {
        asked[share.saleLine] += share.money;
        refund += share.money;
    }
    for (std::size_t s = 0; s < _lines.size(); ++s)
        if (asked[s] > _lines[s].leftMoney() + moneySlack) markShort(_lines[s].productId);
    // The refunds of a sale never pass what it took.
    if (shortProducts.isEmpty() && refund > 0 && givenMoney() + refund > _takenMoney + moneySlack)
        for (const auto& share : placement.shares) markShort(_lines[share.saleLine].productId);

    std::vector<std::pair<QString, double>> out;
    // In the order the document names them.
    QStringList ordered;
    for (const auto& line : lines) {
        const QString product = line.productId.value_or(QString());
        if (shortProducts.contains(product) && !ordered.contains(product)) ordered << product;
    }
    for (const auto& product : shortProducts)
        if (!ordered.contains(product)) ordered << product;
    for (const auto& product : ordered) {
        double left = 0;
        for (const auto& l : _lines)
            if (l.productId == product) left += l.leftUnits();
        out.emplace_back(product, left);
    }
    return out;
}

double SaleReturnable::givenMoney() const {
    double sum = 0;
    for (const auto& l : _lines) sum += l.givenMoney;
    return sum;
}

double SaleReturnable::heldMoney() const {
    double sum = 0;
    for (const auto& l : _lines) sum += l.heldMoney;
    return sum;
}

void giveBackOnto(OrderSnapshot& sale, const OrderSnapshot& document) {
    if (!sale.orderDetail || !sale.orderDetail->orderItems) return;
    auto& lines = *sale.orderDetail->orderItems;
    const auto keys = rx::keysOf(sale);
    std::vector<double> room;
    for (const auto& line : lines)
        room.push_back(std::max(rx::units(line.measurementValue) - rx::units(line.returnedMeasurementValue), 0.0));
    const ReturnPlacement placement = rx::placeOn(keys, room, document);
    const auto& returning = rx::linesOf(document);
    const QString documentId = document.id.value_or(QString());

    std::vector<double> added(lines.size(), 0.0);
    // Per line of the document, the sale's line its units went to first: its codes go there
    // unless a line of the sale sold them.
    std::vector<std::optional<std::size_t>> home(returning.size());
    for (const auto& share : placement.shares) {
        added[share.saleLine] += share.units;
        if (!home[share.line]) home[share.line] = share.saleLine;
    }
    const auto lastOf = [&](const QString& productId) -> std::optional<std::size_t> {
        std::optional<std::size_t> last;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i].productId == productId) last = i;
        return last;
    };
    const auto firstOf = [&](const QString& productId) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i].productId == productId) return i;
        return std::nullopt;
    };
    QSet<QString> touched;
    std::vector<std::vector<OrderMarkingCodeInfoRecord>> newCodes(lines.size());
    for (std::size_t d = 0; d < returning.size(); ++d) {
        const OrderItemRecord& line = returning[d];
        const QString productId = line.productId.value_or(QString());
        if (!firstOf(productId)) continue;
        touched.insert(productId);
        if (placement.unplaced[d] > 0) added[*lastOf(productId)] += placement.unplaced[d];
        if (!line.markingCodes) continue;
        for (const auto& code : *line.markingCodes) {
            std::size_t target = home[d] ? *home[d] : *firstOf(productId);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const auto& sold = lines[i].markingCodes;
                if (keys[i].productId == productId && sold && std::find(sold->begin(), sold->end(), code) != sold->end()) {
                    target = i;
                    break;
                }
            }
            newCodes[target].push_back(OrderMarkingCodeInfoRecord{code, documentId});
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!touched.contains(keys[i].productId)) continue;
        lines[i].returnedMeasurementValue = rx::units(lines[i].returnedMeasurementValue) + added[i];
        std::vector<OrderMarkingCodeInfoRecord> infos;
        if (lines[i].markingCodeInfos)
            for (const auto& info : *lines[i].markingCodeInfos)
                if (info.returnedByOrderId && !info.returnedByOrderId->isEmpty()) infos.push_back(info);
        for (const auto& info : newCodes[i])
            if (std::find(infos.begin(), infos.end(), info) == infos.end()) infos.push_back(info);
        lines[i].markingCodeInfos = infos;
    }
}

}  // namespace marvo
