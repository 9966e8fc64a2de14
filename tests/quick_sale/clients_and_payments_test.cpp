/*
 * Checks the sale's state without a page: payment types, client search, note and wholesale mode,
 * and favourites. Each test fills the world's fake sources, adds events to a bloc and settles
 * before reading state, since events are handled asynchronously. A restart followed by a new open
 * shows which parts of the state are not carried over.
 */
#include <gtest/gtest.h>

#include "quick_sale/quick_sale_fixture.h"

namespace marvo::test {
namespace {

// The row's own id and the global type id are separate: tests name rows by the first, while the
// choice of non-cash types rests on the second. The defaults describe a row that is active and not
// hidden.
PaymentTypeEntity type(const char* id, const char* globalType, bool cash, bool active = true, bool hidden = false) {
    PaymentTypeEntity t;
    t.id = QString::fromLatin1(id);
    t.paymentTypeId = QString::fromLatin1(globalType);
    t.isCashPaymentType = cash;
    t.isActive = active;
    t.dontShowInMakePayment = hidden;
    return t;
}

CustomerEntity client(const char* id, const char* name) {
    CustomerEntity c;
    c.id = QString::fromLatin1(id);
    c.firstName = QString::fromLatin1(name);
    return c;
}

// Of eight rows three are offered, in their loaded order. Cash rows qualify when active and not
// hidden; non-cash rows need one of two known global ids, so "qr" and "visa" drop out. The row
// "never" is active, visible cash and is still left out, so its global id alone excludes it.
TEST(QuickSalePayments, quickPaymentOffersActiveCashTypesUzcardAndHumo) {
    QuickSaleWorld w;
    w.references.types = {
        type("cash", "cash-global", true),
        type("qr", "a2ed9cff-9576-432f-849b-7bbcc2fed645", false),
        type("uzcard", "a0ed9cff-9576-432f-849b-7bbcc2fed641", false),
        type("visa", "visa-global", false),
        type("humo", "f0ed9cff-9576-432f-849b-7bbcc2fed646", false),
        type("cash-off", "cash-global", true, false),
        type("cash-hidden", "cash-global", true, true, true),
        type("never", "86eb2a13-0a4e-410f-8bfd-759427b11a80", true),
    };
    w.open();
    w.bloc->add(GroceryGetPaymentTypesEvent{QStringLiteral("cashbox-A")});
    // Added before the load has settled, so it relies on events being handled in order. The index
    // counts within the offered list, where 2 is "humo", and not within the eight loaded rows.
    w.bloc->add(GrocerySelectPaymentTypeEvent{2});
    w.settle();
    std::vector<QString> offered;
    for (const auto& t : w.state().optionalPaymentTypes) offered.push_back(*t.id);
    EXPECT_EQ(offered, (std::vector<QString>{"cash", "uzcard", "humo"}));
    EXPECT_EQ(w.state().paymentTypes.size(), 8U);
    EXPECT_EQ(w.state().selectedPaymentIndex, 2);
    // Index 3 exists among the eight loaded rows but lies past the three offered.
    w.bloc->add(GrocerySelectPaymentTypeEvent{3});  // not offered: nothing changes
    w.settle();
    EXPECT_EQ(w.state().selectedPaymentIndex, 2);
    w.bloc->add(GroceryGetPaymentTypesEvent{QStringLiteral("cashbox-A")});
    w.settle();
    EXPECT_EQ(w.state().selectedPaymentIndex, 0) << "every load starts from the first";

    w.references.failTypes = true;
    w.bloc->add(GroceryGetPaymentTypesEvent{QStringLiteral("cashbox-A")});
    w.settle();
    EXPECT_EQ(w.errors(), std::vector{GroceryError::paymentTypesCannotFetch});
    EXPECT_EQ(w.state().optionalPaymentTypes.size(), 3U) << "the lists stay";
    // Payment types are not kept across a restart.
    w.restart();
    w.open();
    EXPECT_TRUE(w.state().paymentTypes.empty());
}

TEST(QuickSaleClients, searchSubmitAddAndRemove) {
    QuickSaleWorld w;
    w.lookups.clients = {client("c1", "Aziza"), client("c2", "Azamat"), client("c3", "Bobur")};
    w.open();
    w.addProduct(goods("milk", 10));
    // Matching ignores case: "az" finds Aziza and Azamat but not Bobur.
    w.clientBloc->add(GrocerySearchClientEvent{QStringLiteral("az")});
    w.settle();
    EXPECT_EQ(w.clientBloc->state().clientSearchResults.size(), 2U);
    EXPECT_EQ(w.clientBloc->state().clientSearchStatus, GroceryRequestStatus::success);
    // An empty query returns the search to its initial status, which keeps "not searched" apart
    // from a search that found nothing.
    w.clientBloc->add(GrocerySearchClientEvent{QString()});
    w.settle();
    EXPECT_TRUE(w.clientBloc->state().clientSearchResults.empty());
    EXPECT_EQ(w.clientBloc->state().clientSearchStatus, GroceryRequestStatus::initial);

    std::vector<GroceryClientFound> found;
    // A found customer is announced as an effect, not kept as state, so the listener must be in
    // place before the submits.
    const auto heard = w.clientBloc->listenEffects([&found](const GroceryClientFound& f) { found.push_back(f); });
    w.clientBloc->add(GrocerySubmitClientSearchEvent{QStringLiteral("az")});  // two hits: nothing
    w.clientBloc->add(GrocerySubmitClientSearchEvent{QStringLiteral("bob")});
    w.settle();
    ASSERT_EQ(found.size(), 1U);  // the one customer found
    EXPECT_EQ(found[0], GroceryClientFound{client("c3", "Bobur")});

    // Joining the cheque is a separate event on the main bloc; the search bloc just reports whom
    // it found.
    w.bloc->add(GroceryAddClientEvent{client("c3", "Bobur")});
    w.settle();
    EXPECT_EQ(w.active().customer.id, QStringLiteral("c3"));
    // Removal names its cheque, and an id other than the active one's leaves the customer in
    // place.
    w.bloc->add(GroceryRemoveClientEvent{QStringLiteral("another-cheque")});
    w.settle();
    EXPECT_EQ(w.active().customer.id, QStringLiteral("c3"));
    w.bloc->add(GroceryRemoveClientEvent{w.active().chequeId});
    w.settle();
    EXPECT_EQ(w.active().customer, CustomerEntity{});
}

TEST(QuickSaleSettings, notesAndWholesale) {
    QuickSaleWorld w;
    w.open();
    w.bloc->add(GrocerySaveNoteEvent{QStringLiteral("deliver at 6")});
    w.settle();
    EXPECT_EQ(w.active().note, QStringLiteral("deliver at 6"));
    auto tea = goods("tea", 10, 1000);
    // Retail is 1000 and wholesale 800, so the price on the line shows which one was taken.
    tea.wholesalePrice = Num(800);
    w.bloc->add(GroceryWholeSaleToggleEvent{});
    w.settle();
    EXPECT_TRUE(w.state().wholeSaleEnabled);
    EXPECT_EQ(w.settings->getBool(QStringLiteral("wholesale")), true);
    w.lookups.byBarcode["47800"] = {tea};
    // Wholesale is switched on before the scan because the price is chosen when the line is added:
    // 800 here. Switching it off later does not reprice that line.
    w.lines->add(GroceryAddByBarcodeEvent{QStringLiteral("47800")});
    w.settle();
    EXPECT_EQ(w.active().items[0].price, Num(800));
    w.bloc->add(GroceryWholeSaleToggleEvent{});
    w.settle();
    EXPECT_FALSE(w.state().wholeSaleEnabled);
    EXPECT_EQ(w.active().items[0].price, Num(800)) << "a line keeps its price";
}

}  // namespace
}  // namespace marvo::test

namespace marvo::test {
namespace {

GroceryFavorite productTile(const char* id) {
    GroceryFavorite tile;
    tile.entityId = QString::fromLatin1(id);
    tile.product = goods(QString::fromLatin1(id), 10);
    return tile;
}

TEST(QuickSaleFavourites, theGridFillsFromTheStoredRowsFirstThenThroughTheServer) {
    QuickSaleWorld w;
    // The stored rows have one tile and the server two, so a final count of two shows that the
    // server's answer replaced the first fill.
    w.favourites.stored = {productTile("milk")};
    w.favourites.server = {productTile("milk"), productTile("tea")};
    w.open();
    w.favouritesBloc->add(GroceryLoadFavouritesEvent{});
    w.settle();
    EXPECT_EQ(w.favourites.reads, (std::vector{FavoritesSource::cache, FavoritesSource::remote}));
    EXPECT_TRUE(w.favouritesState().favoritesLoaded);
    ASSERT_EQ(w.favouritesState().favorites.size(), 2U);
    EXPECT_EQ(w.favouritesState().bookmarkedProducts.size(), 2U);

    // Once loaded, a reload goes straight to the server; a failed one keeps the grid.
    w.favourites.failRemote = true;
    w.favouritesBloc->add(GroceryLoadFavouritesEvent{});
    w.settle();
    // One read more than the first load's two: the stored rows are not read again.
    EXPECT_EQ(w.favourites.reads.size(), 3U);
    EXPECT_EQ(w.favouritesState().favorites.size(), 2U);

    // An added favourite shows from the stored rows at once.
    w.favouritesBloc->add(GroceryAddFavouriteEvent{goods("salt", 10)});
    w.settle();
    // The server is still set to fail, so "salt" can come only from the stored rows; it lands
    // after the two tiles already there.
    ASSERT_EQ(w.favouritesState().favorites.size(), 3U);
    EXPECT_EQ(w.favouritesState().favorites[2].entityId, QStringLiteral("salt"));
    // Favourites are not kept in the saved state: they come back from the store.
    w.restart();
    // The server answers again, yet no load event is sent, so opening alone must leave the
    // favourites unloaded.
    w.favourites.failRemote = false;
    w.open();
    EXPECT_FALSE(w.favouritesState().favoritesLoaded);
}

}  // namespace
}  // namespace marvo::test
