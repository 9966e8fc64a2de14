/*
 * Turns two events into state and effects: a typed query into a list of products, and a picked
 * product with a barcode into a stored link. A query goes through onQueryChanged(), which lets
 * searchOnceRested() wait before it calls the search function, and the results land in the state.
 * A link goes through onLinkRequested() to the repository, and its outcome leaves as an effect.
 */
#include "features/product_card/presentation/link/link_barcode_bloc.h"

#include "core/async/timer_source.h"
#include "features/product_card/domain/repositories/product_card_repository.h"

namespace marvo::product_card {

LinkBarcodeBloc::LinkBarcodeBloc(std::shared_ptr<ProductCardRepository> repository, LinkProductSearch search, QString shopId,
                                 QSet<QString> excludedProductTypeIds)
    : Bloc(LinkBarcodeState{}),
      _repository(std::move(repository)),
      _search(std::move(search)),
      _shopId(std::move(shopId)),
      _excluded(std::move(excludedProductTypeIds)) {
    on<LinkBarcodeQueryChanged>([this](LinkBarcodeQueryChanged e, Emit emit) { return onQueryChanged(std::move(e), std::move(emit)); },
                                EventMode::restartable);
    // Droppable: a second tap while a link is running is discarded, so one choice is not sent
    // twice.
    on<LinkBarcodeLinkRequested>([this](LinkBarcodeLinkRequested e, Emit emit) { return onLinkRequested(std::move(e), std::move(emit)); },
                                 EventMode::droppable);
}

QCoro::Task<> LinkBarcodeBloc::onQueryChanged(LinkBarcodeQueryChanged event, Emit emit) {
    const QString query = event.query.trimmed();
    const auto asking = [query](LinkBarcodeState& s) {
        s.searchFailed = false;
        s.query = query;
    };
    // A blank query takes effect at once, with no rest and no search, and being restartable it
    // also replaces a search still waiting.
    if (query.isEmpty()) {
        auto next = emit.state();
        asking(next);
        next.loading = false;
        next.results.clear();
        emit(next);
        co_return;
    }
    auto searching = emit.track(
        trackSteps(&LinkBarcodeState::loading).startingWith(asking), searchOnceRested(query, emit),
        [this](LinkBarcodeState& s, std::vector<SaleProductEntity> found) {
            s.results.clear();
            // A product without a type is looked up as an empty id, so it stays unless the set
            // holds an empty one.
            for (auto& product : found)
                if (_excluded.isEmpty() || !_excluded.contains(product.productTypeId.value_or(QString())))
                    s.results.push_back(std::move(product));
        },
        [](LinkBarcodeState& s, const std::exception_ptr&) {
            s.searchFailed = true;
            s.results.clear();
        },
        QStringLiteral("LinkBarcodeBloc: search failed"));
    const bool found = co_await std::move(searching);
    if (!found) emit.effect(LinkSearchFailedEffect{});
}

QCoro::Task<std::vector<SaleProductEntity>> LinkBarcodeBloc::searchOnceRested(QString query, Emit emit) {
    // With 350 ms of rest, queries typed at 0 and 200 ms lead to one search, at 550 ms.
    auto resting = TimerSource::instance().sleepFor(quiet);
    co_await emit.guard(std::move(resting));  // a newer query ends this one here
    auto searching = _search(query, _shopId);
    std::vector<SaleProductEntity> found = co_await std::move(searching);
    co_return found;
}

QCoro::Task<> LinkBarcodeBloc::onLinkRequested(LinkBarcodeLinkRequested event, Emit emit) {
    const QString productId = event.product.id.value_or(QString());
    // A product without an id ends here, with neither a state change nor an effect.
    if (productId.isEmpty()) co_return;
    // Kept in this coroutine's frame, so the callback can fill it by reference while the link is
    // awaited below.
    std::optional<SaleProductEntity> stored;
    auto tracking = emit.track(
        &LinkBarcodeState::linkStatus, _repository->linkBarcode(event.barcode, productId, _shopId),
        [&stored](LinkBarcodeState&, std::optional<SaleProductEntity> product) { stored = std::move(product); }, {},
        QStringLiteral("LinkBarcodeBloc: link failed"));
    const bool linked = co_await std::move(tracking);
    if (!linked) {
        emit.effect(BarcodeLinkFailedEffect{});
        co_return;
    }
    // The server holds the link even when the local card cannot be read yet: the card the cashier
    // picked is handed on, and the catalogue brings the stored one with its next pass.
    emit.effect(BarcodeLinkedEffect{stored ? *stored : event.product});
}

}  // namespace marvo::product_card
