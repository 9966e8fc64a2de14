/*
 * Builds the quick sale's objects from the service locator and decides how long they live. The
 * favourites repository is made at its first request inside a store that also owns what it refers
 * to; the page's controllers are made on each call inside a similar bundle. In both cases the
 * pointers given out keep the whole bundle alive, because the objects know each other only by
 * reference. registerQuickSale has to run before makeQuickSaleControllers, which takes the
 * favourites repository from the locator.
 */
#include "features/quick_sale/di/quick_sale_registration.h"

#include <memory>

#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/favourites/bookmarks_api_client.h"
#include "core/services/key_value_store/key_value_store.h"
#include "database/app_db/app_db.h"
#include "core/presentation/hydrated_storage.h"
#include "features/main_window/public/open_cheques_source.h"
#include "features/quick_sale/data/company_bookmark_repository_impl.h"
#include "features/quick_sale/public/saved_open_cheques.h"
#include "features/quick_sale/di/quick_sale_live_sources.h"
#include "features/quick_sale/presentation/weight_scale_cubit.h"
#include "features/scales/public/scale_weight_repository.h"
#include "core/services/connectivity/connectivity_service.h"
#include "features/till/public/di/till_session_ports.h"

namespace marvo {

namespace {

// The store with the parts it is built from, kept together for the session.
struct FavouritesStore {
    // The order of these members matters. They are built from top to bottom and destroyed from
    // bottom to top, so the owners come first, then rows and entities, which refer into them, and
    // last the repository, which refers to both.
    std::shared_ptr<BookmarksApiClient> api;
    std::shared_ptr<MarvoSqliteDatabase> db;
    std::shared_ptr<KeyValueStore> settings;
    std::shared_ptr<LocalStorage> local;
    std::shared_ptr<AppDB> legacy;
    BookmarkLocalDataSource rows;
    FavouriteEntitiesImpl entities;
    CompanyBookmarkRepositoryImpl repository;

    FavouritesStore(std::shared_ptr<BookmarksApiClient> api_, std::shared_ptr<MarvoSqliteDatabase> db_,
                    std::shared_ptr<KeyValueStore> settings_, std::shared_ptr<LocalStorage> local_, std::shared_ptr<AppDB> legacy_)
        : api(std::move(api_)),
          db(std::move(db_)),
          settings(std::move(settings_)),
          local(std::move(local_)),
          legacy(std::move(legacy_)),
          rows(db->dao<CompanyBookmarkDao>(), *settings, replacer()),
          entities(db->dao<ProductDao>(), db->dao<CatalogCategoryDao>(), db->dao<OrderDao>(), *settings),
          repository(*api, rows, entities, *local) {}

    // Through the legacy facade when there is one (it mirrors the rows into the legacy store).
    BookmarkLocalDataSource::ReplaceRows replacer() {
        // Called while rows is still being built, so it may read only legacy and db, which are
        // declared earlier and already set.
        if (legacy) {
            AppDB* facade = legacy.get();
            // The raw pointer stays valid because the store owns the facade and destroys rows,
            // which holds this function, before it.
            return [facade](QString company, std::vector<CompanyBookmarkSnapshot> list) {
                return facade->replaceCompanyBookmarks(std::move(company), std::move(list));
            };
        }
        CompanyBookmarkDao* dao = &db->dao<CompanyBookmarkDao>();
        return [dao](QString company, std::vector<CompanyBookmarkSnapshot> list) {
            return dao->replaceForCompany(std::move(company), std::move(list));
        };
    }
};

// The controllers with the ports they are built over, kept together for the page's life.
struct QuickSaleParts {
    TillSessionPorts till;
    std::unique_ptr<GroceryLiveSourcesOverSession> live;
    std::shared_ptr<KeyValueStore> settings;
    std::shared_ptr<CompanyBookmarkRepository> favourites;
    std::unique_ptr<GroceryBloc> cheques;
    std::unique_ptr<GroceryFavouritesBloc> favouritesBloc;
    std::unique_ptr<GroceryClientSearchBloc> clients;
    std::unique_ptr<GroceryProductSearchBloc> search;
    // Spelling the order out keeps it right even if the members above are rearranged; the ports,
    // settings and favourites are released after this body has run.
    ~QuickSaleParts() {
        // The controllers go before the ports and sources they were built over.
        search.reset();
        clients.reset();
        favouritesBloc.reset();
        cheques.reset();
    }
};

}  // namespace

QuickSaleControllers makeQuickSaleControllers(ServiceLocator& l, GrocerySaleContext context,
                                              std::shared_ptr<QuickSaleKeyGate> gate) {
    auto settings = l.get<KeyValueStore>();
    TillSessionPorts till = tillSessionPorts(l);
    auto parts = std::make_shared<QuickSaleParts>();
    // The bundle takes its own copy of the ports, so the references passed to the controllers
    // below do not depend on this function's local variable.
    parts->till = till;
    parts->live = std::make_unique<GroceryLiveSourcesOverSession>(till.references, l.tryGet<ConnectivityService>(),
                                                                  l.get<LocalStorage>());
    parts->settings = settings;
    parts->favourites = l.get<CompanyBookmarkRepository>();
    // Must come before the controllers follow the live sources further down, since keys() and
    // layerOpen() look for the gate at the moment they are called.
    if (gate) parts->live->useGate(std::move(gate));
    // The controllers take plain references, all into objects that the bundle holds.
    parts->cheques = std::make_unique<GroceryBloc>(*till.orders, *till.lookups, *till.references, *parts->favourites,
                                                   *parts->settings, HydratedStorage::instance(), std::move(context));
    parts->favouritesBloc = std::make_unique<GroceryFavouritesBloc>(*parts->favourites, *parts->settings);
    parts->clients = std::make_unique<GroceryClientSearchBloc>(*till.lookups);
    parts->search = std::make_unique<GroceryProductSearchBloc>(*till.lookups, *parts->settings);
    // Each pointer leads to one controller but shares ownership of the whole bundle. If only the
    // search controller is still held somewhere, the cheques, the favourites and the till ports
    // stay alive with it, so no reference between them dangles.
    auto controllers = linkQuickSaleControllers(std::shared_ptr<GroceryBloc>(parts, parts->cheques.get()),
                                                QuickSaleTill{*till.orders, *till.lookups, *till.references},
                                                std::shared_ptr<GroceryFavouritesBloc>(parts, parts->favouritesBloc.get()),
                                                std::shared_ptr<GroceryClientSearchBloc>(parts, parts->clients.get()),
                                                std::shared_ptr<GroceryProductSearchBloc>(parts, parts->search.get()));
    controllers.follow(*parts->live);
    return controllers;
}

void registerWeightScaleReader(ServiceLocator& root) {
    root.registerLazySingleton<WeightScaleCubit>([](ServiceLocator& l) -> std::shared_ptr<WeightScaleCubit> {
        // The service is made for the reader and lives as long as it.
        std::shared_ptr<ScaleWeightRepository> scale = l.get<ScaleWeightRepository>();
        auto* reader = new WeightScaleCubit(*scale);
        // The reader has only a reference to the service, so the deleter carries the owning
        // pointer: the reader is deleted first, and the service can be released only after that.
        return std::shared_ptr<WeightScaleCubit>(reader, [scale](WeightScaleCubit* r) { delete r; });
    });
}

void registerQuickSale(ServiceLocator& scope) {
    scope.registerLazySingleton<CompanyBookmarkRepository>([](ServiceLocator& l) {
        // The legacy facade is the one optional part: without it the pointer is null and
        // replacer() writes through the bookmark DAO instead.
        auto store = std::make_shared<FavouritesStore>(l.get<BookmarksApiClient>(), l.get<MarvoSqliteDatabase>(),
                                                       l.get<KeyValueStore>(), l.get<LocalStorage>(), l.tryGet<AppDB>());
        // Callers see only the repository, yet their pointer owns the store, so the database,
        // settings and API client last as long as anyone holds it.
        return std::shared_ptr<CompanyBookmarkRepository>(store, &store->repository);
    });
    // The logout warning counts the open cheques, whose lines live in the saved screen state.
    auto cheques = std::make_shared<OpenChequesSource>();
    cheques->withLines = [] {
        // Looked up at each call rather than once at registration, so the count follows whatever
        // storage is there at that time. With none, the list is empty and no open cheques are
        // reported.
        HydratedStorage* saved = HydratedStorage::instance();
        return saved ? savedChequesWithLines(*saved) : QStringList();
    };
    scope.registerSingleton<OpenChequesSource>(std::move(cheques));
}

}  // namespace marvo
