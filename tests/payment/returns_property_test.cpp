// Random sequences of returns and exchanges of a random sale on both tills (paid, left unpaid,
// the sale copied back from the back office meanwhile), seeded and bounded: no line of the sale
// ever gives back more units or money than it sold, the payment refuses exactly what would pass
// it, and the shelf moves by exactly what was sold and given back.

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <random>

#include "payment/return_desk.h"

namespace returns_property_test {

using namespace marvo;
using namespace marvo::test;

namespace {

const QString kSale = QStringLiteral("sale-1");
const QString kNew = QStringLiteral("p-2");
constexpr double kShelf = 50;
constexpr double kNewPrice = 30;

// A line of the sale is known by its product and its money per unit: lines alike in both are one
// group, and a group gives back at most what its lines sold.
using Group = std::pair<QString, double>;

struct Document {
    QString id;
    TillKind till;
    std::map<Group, double> asks;  // returned units per group
    double refund = 0;
    double newGoods = 0;
};

struct Sequence {
    ReturnDesk desk;
    std::mt19937 random;
    std::vector<std::tuple<QString, double, double>> sold;  // product, units, price per line
    std::map<Group, double> soldOf;
    double saleTotal = 0;
    std::vector<Document> open;
    std::vector<Document> paid;
    std::map<Group, double> given;
    double refunded = 0;
    double newGoodsSold = 0;
    std::shared_ptr<QSet<QString>> unsent = std::make_shared<QSet<QString>>();

    explicit Sequence(unsigned seed) : random(seed) {
        const QStringList products{QStringLiteral("p-1"), QStringLiteral("p-3")};
        const double prices[] = {80, 100, 120};
        const int lines = pick(1, 4);
        std::vector<std::pair<double, double>> p1, p3;
        for (int i = 0; i < lines; ++i) {
            const QString product = products.at(pick(0, 3) == 0 ? 1 : 0);
            const double units = pick(1, 3);
            const double price = prices[pick(0, 2)];
            (product == products[0] ? p1 : p3).push_back({units, price});
        }
        // One sale: the lines of p-1 first, then those of p-3.
        std::vector<OrderItemRecord> records;
        int n = 0;
        for (const auto& [product, group] : {std::pair{products[0], p1}, std::pair{products[1], p3}})
            for (const auto& [units, price] : group) {
                OrderItemRecord line = orderLine(product, units, price);
                line.id = kSale + QStringLiteral("-L") + QString::number(++n);
                OrderProductRecord record;
                record.id = product;
                record.name = QStringLiteral("Product ") + product;
                line.product = record;
                records.push_back(line);
                sold.emplace_back(product, units, price);
                soldOf[{product, price}] += units;
                saleTotal += units * price;
            }
        auto sale = openOrder(kSale, std::move(records));
        sale.isPaid = true;
        for (const auto& product : products) desk.store.put(pricedProduct(product, kShelf, 100));
        desk.store.put(pricedProduct(kNew, kShelf, kNewPrice));
        desk.store.put(sale);
        auto pending = unsent;
        desk.store.db->dao<OrderDao>().setPendingMutationsAmong([pending](Sql&, const QStringList& ids) {
            QSet<QString> out;
            for (const auto& id : ids)
                if (pending->contains(id)) out.insert(id);
            return out;
        });
    }

    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); }

    // A cheque of one or two lines chosen on the list, each for up to what its line sold (a
    // cheque opened beside others may ask for what they hold), sometimes with goods sold into it.
    void openOne() {
        Document d;
        d.till = pick(0, 1) ? TillKind::salePage : TillKind::quickSale;
        std::vector<std::pair<std::size_t, double>> chosen;
        const int count = std::min<int>(pick(1, 2), static_cast<int>(sold.size()));
        std::vector<std::size_t> lines(sold.size());
        std::iota(lines.begin(), lines.end(), 0);
        std::shuffle(lines.begin(), lines.end(), random);
        for (int i = 0; i < count; ++i) {
            const auto& [product, units, price] = sold[lines[static_cast<std::size_t>(i)]];
            const double asked = pick(1, static_cast<int>(units));
            chosen.push_back({lines[static_cast<std::size_t>(i)], asked});
            d.asks[{product, price}] += asked;
            d.refund += asked * price;
        }
        d.id = desk.openReturn(kSale, chosen);
        ASSERT_FALSE(d.id.isEmpty());
        if (pick(0, 2) == 0) {
            desk.sellInto(d.till, d.id, kNew, 1);
            d.newGoods = 1;
        }
        open.push_back(d);
    }

    void payOne() {
        if (open.empty()) return;
        const auto at = static_cast<std::size_t>(pick(0, static_cast<int>(open.size()) - 1));
        const Document d = open[at];
        bool fits = refunded + d.refund <= saleTotal + 1e-6;
        for (const auto& [group, units] : d.asks) fits = fits && given[group] + units <= soldOf[group] + 1e-9;
        const QString refusal = desk.pay(d.id);
        EXPECT_EQ(refusal.isEmpty(), fits) << "the payment refuses exactly what would pass the sale: " << refusal.toStdString();
        if (!refusal.isEmpty()) return;
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(at));
        for (const auto& [group, units] : d.asks) given[group] += units;
        refunded += d.refund;
        newGoodsSold += d.newGoods;
        paid.push_back(d);
        unsent->insert(d.id);
    }

    // The sale page lets go of one of its cheques; the next receipt gives it back.
    void leaveOne() {
        for (std::size_t i = 0; i < open.size(); ++i) {
            if (open[i].till != TillKind::salePage) continue;
            desk.client->leaveEmptyOrder(open[i].id);
            runSync(desk.client->createOrder(QStringLiteral("cb-1"), QStringLiteral("h-1"), QStringLiteral("shop-1")));
            EXPECT_FALSE(runSync(desk.client->orderExists(open[i].id)));
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }

    // The back office's copy of the sale arrives, counting the documents delivered so far; some
    // paid ones may not have reached it yet.
    void copyFromServer() {
        QSet<QString> delivered;
        for (const auto& d : paid)
            if (unsent->contains(d.id) && pick(0, 1)) delivered.insert(d.id);
        std::map<Group, double> counted;
        for (const auto& d : paid)
            if (!unsent->contains(d.id) || delivered.contains(d.id))
                for (const auto& [group, units] : d.asks) counted[group] += units;
        for (const auto& id : delivered) unsent->remove(id);
        OrderSnapshot copy = desk.store.order(kSale);
        auto& lines = *copy.orderDetail->orderItems;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& [product, units, price] = sold[i];
            const double share = std::min(units, counted[{product, price}]);
            counted[{product, price}] -= share;
            lines[i].returnedMeasurementValue = share;
        }
        copy.serverConfirmedAtMs = 1767000000000;
        ASSERT_TRUE(runSync(desk.store.db->dao<OrderDao>().addBulk({copy})));
    }

    void check() {
        // What the paid documents stored say, read back with plain SQL.
        EXPECT_LE(desk.refunded(kSale), saleTotal + 1e-6) << "the refunds never pass what the sale took";
        EXPECT_NEAR(desk.refunded(kSale), refunded, 1e-6);
        std::map<QString, double> back;
        for (const auto& [group, units] : given) {
            EXPECT_LE(units, soldOf[group] + 1e-9) << "a line gives back at most what it sold";
            back[group.first] += units;
        }
        EXPECT_NEAR(desk.takenBack(kSale), back[QStringLiteral("p-1")] + back[QStringLiteral("p-3")], 1e-9);
        for (const auto& product : {QStringLiteral("p-1"), QStringLiteral("p-3")})
            EXPECT_DOUBLE_EQ(desk.store.active(product), kShelf + back[product]) << product.toStdString();
        EXPECT_DOUBLE_EQ(desk.store.active(kNew), kShelf - newGoodsSold);
        // The sale's own figures count every paid unit once, each line within what it sold.
        const auto onSale = desk.returnedOnSale(kSale);
        std::map<QString, double> onSaleOf;
        for (std::size_t i = 0; i < onSale.size(); ++i) {
            EXPECT_LE(onSale[i], std::get<1>(sold[i]) + 1e-9) << "line " << i;
            onSaleOf[std::get<0>(sold[i])] += onSale[i];
        }
        for (const auto& [product, units] : back) EXPECT_NEAR(onSaleOf[product], units, 1e-9) << product.toStdString();
        // The list offers each line what it has left after the paid and the open documents.
        const auto offered = desk.offered(kSale);
        for (std::size_t i = 0; i < offered.size(); ++i) {
            const double left = return_exchange::returnableQuantity(offered[i]);
            EXPECT_GE(left, -1e-9);
            EXPECT_LE(left, std::get<1>(sold[i]) + 1e-9);
        }
    }
};

}  // namespace

TEST(ReturnsProperty, noLineGivesBackMoreThanItSoldWhateverTheSequence) {
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Sequence run(seed);
        for (int step = 0; step < 10 && !::testing::Test::HasFatalFailure(); ++step) {
            switch (run.pick(0, 5)) {
                case 0:
                case 1: run.openOne(); break;
                case 2:
                case 3: run.payOne(); break;
                case 4: run.leaveOne(); break;
                default: run.copyFromServer(); break;
            }
            run.check();
        }
        while (!run.open.empty() && !::testing::Test::HasFatalFailure()) {
            run.payOne();
            if (!run.open.empty()) run.open.erase(run.open.begin());
        }
        run.check();
    }
}

}  // namespace returns_property_test
