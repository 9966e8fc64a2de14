#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <utility>
#include <vector>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/quick_sale/presentation/grocery_state.h"
#include "features/till/public/till_lookups.h"

namespace marvo {

class KeyValueStore;

// What the catalogue's text search found for the query the cashier typed.
struct GroceryProductSearchState {
    std::vector<SaleProductEntity> searchItems;
    GroceryRequestStatus searchStatus = GroceryRequestStatus::initial;
    QString searchedQuery;
    bool operator==(const GroceryProductSearchState&) const = default;
};

// Waits 300 ms; a newer one replaces it. An empty query clears the results.
struct GrocerySearchProductEvent { QString query; };

// The product search of the quick sale (the products panel and the favourites editor's product
// tab): the first page of the catalogue's text search in the current shop.
class GroceryProductSearchBloc : public Bloc<GroceryProductSearchState> {
public:
    // The shop searched in is the current shop of `settings`.
    GroceryProductSearchBloc(TillLookups& lookups, KeyValueStore& settings, TimerSource& timers = TimerSource::instance());

    // The results go each time `added` tells of a line put into a cheque (the query stays).
    void followAddedLines(const Stream<QString>& added);

    // Handlers still running (tests wait for none to be left).
    [[nodiscard]] int runningHandlers() const { return _running; }

private:
    QCoro::Task<> search(GrocerySearchProductEvent event, Emit emit);
    // The first page (at most `pageSize`) of the catalogue's text search and the count of all
    // matches; a failure of the store is logged and answered as no match.
    QCoro::Task<std::pair<qint64, std::vector<SaleProductEntity>>> searchCatalogue(int pageSize, QString query);

    TillLookups& _lookups;
    KeyValueStore& _settings;
    Subscription _added;
    int _running = 0;
};

}  // namespace marvo
