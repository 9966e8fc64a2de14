#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/async/serial_queue.h"
#include "core/presentation/bloc.h"
#include "features/quick_sale/presentation/grocery_bloc.h"
#include "features/till/public/till_lookups.h"
#include "features/till/public/till_references.h"

namespace marvo {

struct GroceryFavouriteChosen;

// The lines of the active cheque: adding (a scan, a tap, a favourite), choosing, quantities held
// to the shop's stock, deleting, and the cart's keys. The lines live in the cheques' state
// (`GroceryBloc`, which saves it before it is shown); this controller's handlers change them
// there, each for the life of its own run.
class GroceryLinesBloc : public GroceryChequesPart {
public:
    // The till's ports are read in the current shop of the session's settings.
    GroceryLinesBloc(std::shared_ptr<GroceryBloc> cheques, TillLookups& lookups, TillReferences& references,
                     TimerSource& timers = TimerSource::instance());

    // Takes the hardware keys `keys` tells of as the cart's (while no layer covers it).
    void followKeys(const Stream<int>& keys);
    // Puts each favourite product `chosen` tells of into the active cheque.
    void followFavourites(const Stream<GroceryFavouriteChosen>& chosen);

    // The product's active stock in the current shop now; none when the catalogue holds no such
    // product or it cannot be read (logged).
    QCoro::Task<std::optional<double>> currentStock(QString productId);

private:
    void registerLineHandlers();
    void registerLookupHandlers();
    // `heldCode`: the code of a held scan this addition is for; a refusal names it (not added).
    void _addProduct(const GroceryAddProductEvent& event, const ChequesEmit& emit, const QString& heldCode = {});
    // Quantity changes run one after another in the order they came (_lineChanges): a raise reads
    // the product's stock first, and a change that came later must not land before it.
    QCoro::Task<> _stepQuantity(QString lineId, int step, ChequesEmit emit);
    QCoro::Task<> _applyStep(QString lineId, int step, ChequesEmit emit);
    QCoro::Task<> _updateQuantity(GroceryUpdateQuantityEvent event, ChequesEmit emit);
    QCoro::Task<> _applyQuantity(GroceryUpdateQuantityEvent event, ChequesEmit emit);
    // The stock the shop holds now of `line`'s product, when the line's quantity is held to the
    // stock (the line itself carries the figure of its first scan); none otherwise.
    QCoro::Task<std::optional<double>> stockToHold(SaleOrderItemEntity line, ChequesEmit emit);
    void _deleteLine(const GroceryDeleteLineEvent& event, const ChequesEmit& emit);
    void _tapProduct(const GroceryTapProductEvent& event, const ChequesEmit& emit);
    QCoro::Task<> _addByBarcode(GroceryAddByBarcodeEvent event, ChequesEmit emit);
    // The code looked up and its product put into the active cheque. A held scan's product goes
    // in within this run (not as an event of its own), and a refusal of it names the code.
    QCoro::Task<> _scan(QString barcode, bool held, ChequesEmit emit);
    QCoro::Task<> _addHeldScans(GroceryAddHeldScansEvent event, ChequesEmit emit);
    void _key(int key, const ChequesEmit& emit);
    void addFound(const SaleProductEntity& product, double quantity, double available, const QString& held,
                  const ChequesEmit& emit);
    void addFavourite(const GroceryFavouriteChosen& chosen);

    TillLookups& _lookups;
    TillReferences& _references;
    SerialQueue _lineChanges;
    Stream<int> _keys;
    std::vector<Subscription> _subscriptions;
};

}  // namespace marvo
