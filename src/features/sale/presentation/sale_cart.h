#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <vector>

#include "features/sale/presentation/sale_event.h"
#include "features/sale/presentation/sale_shared.h"
#include "features/till/public/discount_limit_policy.h"
#include "features/till/public/sale_reference_entities.h"

namespace marvo {

struct AddItemRequest;

// The sale's cart: the order it sells on, its lines and scans, the note, line and receipt
// discounts with their limits (sale_cart_discounts.cpp).
class SaleCart {
public:
    using Emit = SaleEmit;

    explicit SaleCart(SaleShared& shared);

    QCoro::Task<> createOrder(CreateOrderEvent event, Emit emit);
    QCoro::Task<> addItem(AddItemEvent event, Emit emit);
    QCoro::Task<> addByBarcode(AddByBarcode event, Emit emit);
    QCoro::Task<> setComment(SetCommentEvent event, Emit emit);
    void setWholesale(const ChangeWholesaleSwitchEvent& event, const Emit& emit);
    // Every line off the order, and the sellers with them.
    QCoro::Task<> clearItems(ClearItemsEvent event, Emit emit);

    QCoro::Task<> setDiscount(SetDiscountEvent event, Emit emit);
    QCoro::Task<> setTotalDiscount(SetTotalDiscountEvent event, Emit emit);

private:
    // One change of a product's line, from the cart (absolute quantity) or a scan (an amount
    // added to the stored line inside the write, so quick scans of one product each count).
    struct LineChange {
        QString productId;
        double quantity = 0;
        bool addToLine = false;
        double availableAmount = 0;
        std::optional<bool> isMarked;
        std::optional<bool> freePrice;
        std::optional<double> price;
        bool sortByLastAdd = false;
        std::optional<std::vector<QString>> codes;
    };
    // The price a line is written at: a free price checked against the limits (cut, or refused
    // with the cashier told and nothing answered), and the notice to show once it is written.
    struct LinePrice {
        std::optional<double> price;
        std::optional<DiscountLimitNotice> notice;
        bool freePrice = false;
    };
    // A scan: the lookups of the code, then the line it gives (or what the screen asks instead).
    struct BarcodeMatches;

    QCoro::Task<> writeNoItems(ClearItemsEvent event, Emit emit);
    QCoro::Task<> addLine(LineChange change, Emit emit);
    // The line's price checked, its write, and the written order shown; throws what failed.
    QCoro::Task<> writeLine(LineChange change, bool allowNegative, Emit emit);
    QCoro::Task<std::optional<LinePrice>> checkedLinePrice(QString productId, LinePrice asked, Emit emit);
    // The write of `change` (all but the order id): its seller, price and wholesale choice.
    [[nodiscard]] AddItemRequest lineRequest(const LineChange& change, const LinePrice& priced, bool allowNegative,
                                             const SaleState& current) const;
    // The written order into the state; the receipt discount is dropped or applied again.
    QCoro::Task<> showWrittenLine(SaleOrderEntity written, LinePrice priced, Emit emit);
    // A line that could not be written (stock, a paid order, anything else).
    void lineWriteFailed(const Emit& emit, const std::exception_ptr& failure);
    QCoro::Task<BarcodeMatches> lookUpBarcode(QString code, Emit emit);
    // The line a scanned code gives; none when the screen asks the cashier instead.
    QCoro::Task<std::optional<LineChange>> scannedLine(QString code, Emit emit);
    [[nodiscard]] LineChange lineFromMatch(const std::optional<SaleOrderItemEntity>& item, double added,
                                           const std::vector<SaleProductEntity>& candidates) const;
    std::optional<LineChange> singleMatchLine(const BarcodeMatches& matches, const Emit& emit);
    QCoro::Task<std::optional<LineChange>> lineFromAnyBarcode(QString code, QString shop, Emit emit);
    // Done once the sale has an order (or its creation failed).
    QCoro::Task<> untilAnOrderExists();

    // Discounts.
    QCoro::Task<DiscountLimitDecision> checkItemDiscount(QString productId, QString unit, double value);
    QCoro::Task<DiscountLimitDecision> checkChequeDiscount(QString unit, double value);
    QCoro::Task<DiscountLimitDecision> checkFreePrice(QString productId, double price);
    // The discounts' steps; each throws what failed.
    QCoro::Task<> applyDiscount(SetDiscountEvent event, Emit emit);
    QCoro::Task<> applyTotalDiscount(SetTotalDiscountEvent event, Emit emit);
    [[nodiscard]] bool limitsBypassed() const;
    [[nodiscard]] bool limitsEnforced() const;

    SaleShared& _shared;
    TillLookups& _lookups;
    TillOrders& _orders;
    TillReferences& _references;
    LocalStorage& _storage;
    QHash<QString, Num>& _availableAmounts;
};

}  // namespace marvo
