/*
 * Turns the screen's events into list states and one-shot effects, with the repository's streams
 * feeding back as events too. Starting reads the permissions first, and only allowed access
 * subscribes to the import page, the shops and the current shop. A new search, filter, page or
 * limit emits the changed state and then replaces the page subscription, whose results return as
 * Loaded. Creating, deleting and opening check the access again and report failures through
 * effects.
 */
#include "features/product_import/presentation/product_import_list_bloc.h"

#include "core/async/attempt.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

// Order counts: the same shops in another order compare as different. Only ids and names are
// looked at, and the size check keeps b[i] within range.
bool sameShops(const std::vector<ShopEntity>& a, const std::vector<ShopEntity>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].name != b[i].name) return false;
    return true;
}

// The key travels untranslated; the page translates it when it shows the message.
void fail(const Emitter<ProductImportListState, ProductImportListEffect>& emit, const char* key) {
    emit.effect(ProductImportListFailure{QString::fromLatin1(key)});
}

}  // namespace

QSet<QString> ProductImportListState::shopsMatching() const {
    const QString needle = search.trimmed().toLower();
    QSet<QString> out;
    // Every string contains the empty one, so without this return a blank search would match every
    // shop that has an id.
    if (needle.isEmpty()) return out;
    // With the search " Nor " the needle is "nor", which matches "North". A shop without a name is
    // read as an empty name and so matches nothing.
    for (const auto& shop : shops)
        if (shop.id && !shop.id->isEmpty() && shop.name.value_or(QString()).toLower().contains(needle)) out.insert(*shop.id);
    return out;
}

QString ProductImportListState::shopName(const QString& shopId) const {
    // A shop without an id equals no shopId, not even an empty one, because an empty optional
    // never equals a value.
    for (const auto& shop : shops)
        if (shop.id == shopId) return shop.name && !shop.name->isEmpty() ? *shop.name : shopId;
    return shopId;
}

// Covers every field of the state. A field added to the struct has to be added here too, or two
// states that differ only in it compare as equal.
bool ProductImportListState::operator==(const ProductImportListState& o) const {
    return isLoading == o.isLoading && isCreating == o.isCreating && imports == o.imports && search == o.search &&
           page == o.page && limit == o.limit && totalCount == o.totalCount && sameShops(shops, o.shops) &&
           tillShopId == o.tillShopId && filter == o.filter && access == o.access;
}

ProductImportListBloc::ProductImportListBloc(std::shared_ptr<ProductImportRepository> repository)
    : Bloc(ProductImportListState{}), _repository(std::move(repository)) {
    on<ProductImportListStarted>([this](ProductImportListStarted, Emit emit) { return _onStarted(std::move(emit)); });
    on<ProductImportListSearchChanged>([this](ProductImportListSearchChanged e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        // An unchanged search keeps the current page and its running subscription.
        if (e.search == next.search) co_return;
        next.search = e.search;
        // The new result may have fewer pages than the current page number, so it is read from its
        // start.
        next.page = 1;
        emit(next);
        _watchImports(next);
    });
    on<ProductImportListFilterApplied>([this](ProductImportListFilterApplied e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        if (e.filter == next.filter) co_return;
        // The page shows the loading view only while it has no rows, so rows of the old filter
        // stay visible until the new ones arrive.
        next.isLoading = true;
        next.page = 1;
        next.filter = e.filter;
        emit(next);
        _watchImports(next);
    });
    on<ProductImportListPageChanged>([this](ProductImportListPageChanged e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        if (e.page == next.page) co_return;
        next.page = e.page;
        emit(next);
        _watchImports(next);
    });
    on<ProductImportListLimitChanged>([this](ProductImportListLimitChanged e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        // A limit of zero or less never reaches the query or the page arithmetic.
        if (e.limit == next.limit || e.limit <= 0) co_return;
        next.limit = e.limit;
        next.page = 1;
        emit(next);
        _watchImports(next);
    });
    on<ProductImportListCreateDraftRequested>([this](ProductImportListCreateDraftRequested e, Emit emit) {
        return _onCreate(std::move(e), std::move(emit));
    });
    on<ProductImportListDeleteDraftRequested>([this](ProductImportListDeleteDraftRequested e, Emit emit) {
        return _onDelete(std::move(e), std::move(emit));
    });
    on<ProductImportListOpenRequested>([this](ProductImportListOpenRequested e, Emit emit) -> QCoro::Task<> {
        if (_allowed(emit)) emit.effect(ProductImportListOpen{std::move(e.document)});
        co_return;
    });
    on<Loaded>([this](Loaded e, Emit emit) -> QCoro::Task<> {
        _onLoaded(e.page, emit);
        co_return;
    });
    on<ShopsLoaded>([this](ShopsLoaded e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        // Taken before the shops are replaced, since shopsMatching reads the state's own list.
        // With the search "nor", renaming "South" to "North" changes the set, while renaming
        // "East" to "West" does not.
        const QSet<QString> before = next.shopsMatching();
        next.shops = std::move(e.shops);
        emit(next);
        // A shop renamed or added re-runs the query only when it changes what the search names.
        if (next.shopsMatching() != before) _watchImports(next);
        co_return;
    });
    on<TillShopLoaded>([](TillShopLoaded e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.tillShopId = e.shopId;
        emit(next);
        co_return;
    });
    on<StreamFailed>([](StreamFailed e, Emit emit) -> QCoro::Task<> {
        Log::e(QStringLiteral("ProductImportListBloc: ") + e.key, e.error);
        auto next = emit.state();
        // Ends the loading view even when no rows ever came; rows already in the state are kept.
        next.isLoading = false;
        emit(next);
        emit.effect(ProductImportListFailure{e.key});
        co_return;
    });
}

// The qualified name spells out that a virtual call made in a destructor reaches this class's
// version. The page's destructor calls close() as well, so it has to withstand a second call.
ProductImportListBloc::~ProductImportListBloc() { ProductImportListBloc::close(); }

void ProductImportListBloc::close() {
    // The streams' callbacks capture this and add events, so they are cancelled before the base
    // class closes.
    _pageSubscription.cancel();
    _shopsSubscription.cancel();
    _tillSubscription.cancel();
    Bloc::close();
}

// Access that is still being checked counts as no access. The failure effect is sent from here, so
// a caller only has to return on false.
bool ProductImportListBloc::_allowed(Emit& emit) const {
    if (emit.state().access == ProductImportListAccess::allowed) return true;
    fail(emit, "PRODUCT_IMPORT_NO_ACCESS");
    return false;
}

QCoro::Task<> ProductImportListBloc::_onStarted(Emit emit) {
    auto reading = attempt(_repository->getPermissions());
    const Attempt<QSet<QString>> permissions = co_await emit.guard(std::move(reading));
    if (permissions.failure) Log::e(QStringLiteral("ProductImportListBloc: the permissions could not be read"), permissions.failure);
    // Read after the wait, so a search or filter set meanwhile is kept. Those events ran no query
    // while access was being checked; the first query below includes them.
    auto next = emit.state();
    // If the permissions yield no value, access is denied.
    const bool allowed = permissions.value && permissions.value->contains(QLatin1String(productImportPermissionSlug));
    next.access = allowed ? ProductImportListAccess::allowed : ProductImportListAccess::denied;
    next.isLoading = allowed;
    emit(next);
    if (!allowed) co_return;
    _watchImports(next);
    // Cancelling before the stream is replaced lets a repeated start swap the subscriptions
    // instead of doubling them.
    _shopsSubscription.cancel();
    _shopsStream = _repository->watchShops();
    _shopsSubscription = _shopsStream.listen([this](const std::vector<ShopEntity>& shops) { add(ShopsLoaded{shops}); },
                                             [this](std::exception_ptr error) {
                                                 add(StreamFailed{error, QStringLiteral("PRODUCT_IMPORT_SHOPS_LOAD_FAILED")});
                                             });
    _tillSubscription.cancel();
    _tillStream = _repository->watchCurrentShopId();
    _tillSubscription = _tillStream.listen([this](const QString& id) { add(TillShopLoaded{id}); });
}

void ProductImportListBloc::_watchImports(const ProductImportListState& state) {
    // While access is being checked or is denied, a change of search or page is only stored in the
    // state.
    if (state.access != ProductImportListAccess::allowed) return;
    // The earlier query stops adding Loaded events before the new one begins.
    _pageSubscription.cancel();
    _pageStream = _repository->watchImportPage(state.filter, state.limit, state.page, state.search, state.shopsMatching());
    _pageSubscription = _pageStream.listen([this](const ProductImportPageEntity& page) { add(Loaded{page}); },
                                           [this](std::exception_ptr error) {
                                               add(StreamFailed{error, QStringLiteral("PRODUCT_IMPORT_LOAD_FAILED")});
                                           });
}

void ProductImportListBloc::_onLoaded(const ProductImportPageEntity& page, Emit& emit) {
    auto next = emit.state();
    next.isLoading = false;
    next.imports = page.imports;
    next.totalCount = page.total;
    emit(next);
    // A page emptied by a deletion (or a shrinking result) steps back to the last page with rows.
    const int last = next.pageCount();
    // With 21 documents, a limit of 10 and page 3, one deletion leaves 20: (20 + 9) / 10 gives 2,
    // so page 2 is requested. An empty result counts as one page, so page 1 never steps back and
    // the events come to an end.
    if (next.page > last) add(ProductImportListPageChanged{last});
}

QCoro::Task<> ProductImportListBloc::_onCreate(ProductImportListCreateDraftRequested e, Emit emit) {
    if (!_allowed(emit)) co_return;
    if (e.shopId.isEmpty()) co_return fail(emit, "PRODUCT_IMPORT_NO_SHOP");
    // The trimmed name is the one stored, and a name of spaces alone is refused as empty.
    const QString name = e.name.trimmed();
    if (name.isEmpty()) co_return fail(emit, "PRODUCT_IMPORT_NO_NAME");
    // A second request during a running creation is dropped without a message.
    if (emit.state().isCreating) co_return;
    // Filled by the callback below through a reference, which stays valid because this coroutine's
    // frame lives on across the wait. The awaited result itself tells only whether the creation
    // succeeded.
    std::optional<ProductImportEntity> created;
    auto creating = emit.track(
        &ProductImportListState::isCreating, _repository->createDraft(name, e.shopId),
        [&created](ProductImportListState&, ProductImportEntity draft) { created = std::move(draft); }, {},
        QStringLiteral("ProductImportListBloc: the draft could not be created"));
    const bool made = co_await std::move(creating);
    if (!made) co_return fail(emit, "PRODUCT_IMPORT_CREATE_FAILED");
    // Dereferencing relies on the callback having run whenever made is true. The draft is not
    // added to the state here; the list's rows come only from Loaded.
    emit.effect(ProductImportListOpen{std::move(*created)});
}

QCoro::Task<> ProductImportListBloc::_onDelete(ProductImportListDeleteDraftRequested e, Emit emit) {
    if (!_allowed(emit)) co_return;
    auto deleting = attempt(_repository->deleteDraft(e.id));
    const Attempt<bool> deleted = co_await emit.guard(std::move(deleting));
    // An exception and a refusal are kept apart: a failure is logged and returns here, before the
    // value is read, while a value of false means the repository declined the deletion.
    if (deleted.failure) {
        Log::e(QStringLiteral("ProductImportListBloc: the draft could not be deleted"), deleted.failure);
        co_return fail(emit, "PRODUCT_IMPORT_DELETE_FAILED");
    }
    // A deletion changes nothing here: the page's stream brings the new page.
    if (!*deleted.value) fail(emit, "PRODUCT_IMPORT_DELETE_REFUSED");
}

}  // namespace marvo
