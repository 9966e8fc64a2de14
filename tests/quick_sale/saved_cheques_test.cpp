/*
 * Checks what the quick sale keeps in its storage and what it makes of it when opened again.
 * restart() followed by open() plays the program's restart, and between the two a test can edit
 * the stored JSON, remove orders or change settings, because the saved state is taken up by
 * open(). Other tests watch the writing itself: when a write is due, whether the stored form
 * equals the state, and when a change is shown. For the last of these HeldWrites stands between
 * the bloc and the real storage.
 */
#include <gtest/gtest.h>

#include "core/async/completer.h"
#include "core/services/logging/log.h"
#include "quick_sale/quick_sale_fixture.h"

namespace marvo::test {
namespace {

// The saved-state storage, with each write held back until the test lets it go.
class HeldWrites final : public HydratedStorage {
public:
    // The inner storage is kept by reference and must outlive this object. Writes are held, while
    // reading, removing and clearing go straight through.
    explicit HeldWrites(HydratedStorage& inner) : _inner(inner) {}
    std::optional<nlohmann::ordered_json> read(const QString& key) override { return _inner.read(key); }
    // Goes through writeText so that both ways of writing are counted and held in one place.
    QCoro::Task<> write(QString key, nlohmann::ordered_json value) override { return writeText(std::move(key), value.dump()); }
    // The arguments are taken by value because the coroutine is suspended below, and references to
    // the caller's strings could be gone by the time it goes on.
    QCoro::Task<> writeText(QString key, std::string text) override {
        // Counted before the wait, so a test can see that a write has begun while it is still
        // held.
        ++started;
        // Each write keeps the gate it found here. release() puts a new one into _gate, and this
        // write must still be woken by the old one.
        const Completer<> gate = _gate;
        auto waiting = gate.future();
        co_await std::move(waiting);
        auto writing = _inner.writeText(std::move(key), std::move(text));
        co_await std::move(writing);
    }
    QCoro::Task<> remove(QString key) override { return _inner.remove(std::move(key)); }
    QCoro::Task<> clear() override { return _inner.clear(); }
    // Lets every write started so far go on; the next ones wait again.
    void release() {
        // The new gate is put in place before the old one opens: a write started as a result of
        // complete() then meets a closed gate instead of slipping through.
        const Completer<> gate = std::exchange(_gate, Completer<>());
        gate.complete();
    }
    int started = 0;

private:
    HydratedStorage& _inner;
    Completer<> _gate;
};

TEST(SavedCheques, openChequesComeBackAfterARestart) {
    QuickSaleWorld w;
    w.open();
    ASSERT_EQ(w.state().cheques.size(), 1U);
    w.addProduct(goods("milk", 10, 1200), 2);
    w.bloc->add(GroceryCreateChequeEvent{});
    w.settle();
    w.addProduct(goods("bread", 10, 500));
    w.discounts->add(GroceryChequeDiscountEvent{10, DiscountType::percent});
    w.settle();
    const auto before = w.state().cheques;
    ASSERT_EQ(before.size(), 2U);

    w.restart();
    w.context.shop.name = QStringLiteral("Shop after restart");
    w.context.user->currentCashboxId = QStringLiteral("cashbox-B");
    w.open();
    EXPECT_EQ(w.state().cheques, before);
    // The page opens on the first cheque and its first line, whatever was selected before the
    // restart.
    EXPECT_EQ(w.state().activeChequeIndex, 0);
    EXPECT_EQ(w.state().selectedItemIndex, 0);
    // The page's values win over the saved ones.
    EXPECT_EQ(w.state().shop.name, QStringLiteral("Shop after restart"));
    EXPECT_EQ(w.state().user->currentCashboxId, QStringLiteral("cashbox-B"));
    // Two cheques made two orders before the restart; still two means the restored cheques go on
    // with their own orders.
    EXPECT_EQ(w.orders.created, 2);
}

TEST(SavedCheques, anUnreadableChequeIsDroppedAndTheOthersRestored) {
    QuickSaleWorld w;
    w.open();
    w.addProduct(goods("milk", 10));
    w.bloc->add(GroceryCreateChequeEvent{});
    w.settle();
    w.addProduct(goods("tea", 10));
    w.bloc->add(GroceryCreateChequeEvent{});
    w.settle();
    w.addProduct(goods("salt", 10));
    const auto before = w.state().cheques;
    w.restart();

    // The edit has to fall between restart() and open(): earlier, a later save could overwrite it,
    // and afterwards the state has already been read.
    auto stored = *w.storage->read(QString::fromLatin1(kGroceryStateKey));
    stored["cheques"][1]["discountType"] = "halfOff";  // no such kind
    // A shop that is null must not keep the cheques from being restored.
    stored["shop"] = nullptr;
    runSync(w.storage->write(QString::fromLatin1(kGroceryStateKey), stored));

    w.open();
    ASSERT_EQ(w.state().cheques.size(), 2U);
    EXPECT_EQ(w.state().cheques[0], before[0]);
    // The survivors keep their order and close up, so the third cheque is now at index 1.
    EXPECT_EQ(w.state().cheques[1], before[2]);
    EXPECT_EQ(logged(QStringLiteral("GroceryBloc: dropping saved cheque 1, it cannot be read")), 1);
}

TEST(SavedCheques, aChequeWhoseOrderVanishedIsDroppedAtStart) {
    QuickSaleWorld w;
    w.open();
    for (const char* id : {"milk", "tea", "salt"}) {
        // Opening has already made an empty cheque, so a new one is added only once the last has
        // lines. Three products thus fill three cheques, with no empty one left over.
        if (w.state().cheques.back().items.size()) {
            w.bloc->add(GroceryCreateChequeEvent{});
            w.settle();
        }
        w.addProduct(goods(id, 10));
    }
    const auto before = w.state().cheques;
    ASSERT_EQ(before.size(), 3U);
    w.restart();
    // The saved cheque stays and only its order goes; the two are matched by the cheque's id.
    w.orders.rows.erase(before[1].chequeId);

    w.open();
    ASSERT_EQ(w.state().cheques.size(), 2U);
    EXPECT_EQ(w.state().cheques[0], before[0]);
    EXPECT_EQ(w.state().cheques[1], before[2]);
    EXPECT_EQ(logged(QStringLiteral("GrocceryBloc: dropping cheque %1 — its order %2 is gone")
                         .arg(before[1].chequeNumber, before[1].chequeId)),
              1);

    // When none survive, one fresh cheque is opened.
    w.restart();
    w.orders.rows.clear();
    w.open();
    ASSERT_EQ(w.state().cheques.size(), 1U);
    EXPECT_TRUE(w.state().cheques[0].isEmptyCart());
    EXPECT_TRUE(w.orders.rows.contains(w.state().cheques[0].chequeId));
}

TEST(SavedCheques, theStorageIsWrittenOnlyWhenWhatIsKeptChanged) {
    QuickSaleWorld w;
    w.open();
    w.addProduct(goods("milk", 10));
    w.addProduct(goods("tea", 10));
    // Opening and adding have written already, so the checks below count from here.
    const int writes = w.bloc->savedStateWrites();
    // Selection and error marks are not kept.
    w.lines->add(GrocerySelectNextLineEvent{});
    w.lines->add(GrocerySetQuantityErrorEvent{QStringLiteral("milk")});
    w.settle();
    // Shows that the selection did move, so the unchanged count of writes does not come from an
    // event that was ignored.
    EXPECT_EQ(w.state().selectedItemIndex, 1);
    EXPECT_EQ(w.bloc->savedStateWrites(), writes);
    w.lines->add(GroceryIncrementQuantityEvent{QStringLiteral("milk")});
    w.settle();
    EXPECT_EQ(w.bloc->savedStateWrites(), writes + 1);
}

// The stored text is put together from each cheque's own: after changes to one cheque among
// several, and after a cheque before it is closed, it still says what the state says.
TEST(SavedCheques, theStoredFormFollowsEachChangeAmongSeveralCheques) {
    QuickSaleWorld w;
    w.open();
    for (const char* id : {"milk", "tea", "salt"}) {
        if (!w.state().cheques.back().items.empty()) {
            w.bloc->add(GroceryCreateChequeEvent{});
            w.settle();
        }
        w.addProduct(goods(id, 10));
    }
    // Builds the whole stored form anew from the current state at each call, so a cheque's text
    // left over from before a change would show as a difference.
    auto storedIsState = [&] {
        return *w.storage->read(QString::fromLatin1(kGroceryStateKey)) == groceryStateToJson(w.state(), false);
    };
    ASSERT_EQ(w.state().cheques.size(), 3U);
    EXPECT_TRUE(storedIsState());
    // The middle one of three is changed, so there are unchanged cheques on both sides of it.
    w.bloc->add(GrocerySwitchChequeEvent{1});
    w.settle();
    w.addProduct(goods("bread", 10));
    EXPECT_TRUE(storedIsState());
    // Closing the first cheque moves the others down by one; a stored text still tied to its old
    // position would now belong to the wrong cheque.
    w.bloc->add(GroceryDeleteChequeEvent{w.state().cheques[0].chequeId});
    w.settle();
    ASSERT_EQ(w.state().cheques.size(), 2U);
    EXPECT_TRUE(storedIsState());
    w.addProduct(goods("milk", 10));
    EXPECT_TRUE(storedIsState());

    const auto before = w.state().cheques;
    w.restart();
    w.open();
    EXPECT_EQ(w.state().cheques, before);
}

// The cheques' lines live only in the saved state: the screen shows a change once the write that
// holds it has ended, and changes made while a write is under way go in one write after it.
TEST(SavedCheques, aChangeIsShownOnceItsSavedFormIsWrittenAndChangesMeanwhileGoInOneWrite) {
    QuickSaleWorld w;
    HeldWrites held(*w.storage);
    // Both blocs are built again: this one has to write through held, and the lines bloc has to
    // send its events to this one.
    w.bloc = std::make_unique<GroceryBloc>(w.orders, w.lookups, w.references, w.favourites, *w.settings, &held, w.context);
    w.lines = std::make_shared<GroceryLinesBloc>(w.bloc, w.lookups, w.references);
    int shown = 0;
    const auto heard = w.bloc->stream().listen([&shown](const GroceryState&) { ++shown; });
    w.bloc->add(GroceryInitialEvent{});
    // Opening writes too, and its handlers do not end while a write is held. One release frees
    // just the writes begun so far, so it is repeated until no handler is running.
    ASSERT_TRUE(waitUntil([&] {
        held.release();
        return w.bloc->runningHandlers() == 0;
    }));
    ASSERT_EQ(w.state().cheques.size(), 1U);
    const int writesBefore = held.started;
    const int shownBefore = shown;

    // Adds the event and returns at once; settling here would wait for a write that the test
    // itself is holding.
    auto add = [&](const SaleProductEntity& product) {
        w.lines->add(GroceryAddProductEvent{grocery_stock::toCartLine(product, 0, 1, false), false, std::nullopt, std::nullopt});
    };
    add(goods("milk", 10));
    ASSERT_TRUE(waitUntil([&] { return held.started == writesBefore + 1; }));
    // latestState() runs ahead of state(): it has the milk as soon as the event is handled, while
    // state() gets it after the write.
    EXPECT_EQ(quantityOf(*w.bloc->latestState().activeCheque(), QStringLiteral("milk")), 1);
    EXPECT_TRUE(w.state().activeCheque()->items.empty()) << "shown before it was stored";
    add(goods("tea", 10));
    add(goods("milk", 10));
    EXPECT_EQ(held.started, writesBefore + 1) << "a second write while one is under way";
    EXPECT_EQ(shown, shownBefore);

    // The first write ends: its state is shown, and the newest form goes in the next write.
    held.release();
    ASSERT_TRUE(waitUntil([&] { return !w.state().activeCheque()->items.empty(); }));
    EXPECT_EQ(quantityOf(*w.state().activeCheque(), QStringLiteral("milk")), 1);
    // quantityOf gives -1 for a line the cheque does not have. The tea came after the first write
    // had begun, so it must not be seen yet.
    EXPECT_EQ(quantityOf(*w.state().activeCheque(), QStringLiteral("tea")), -1);
    ASSERT_TRUE(waitUntil([&] { return held.started == writesBefore + 2; }));
    held.release();
    ASSERT_TRUE(waitUntil([&] { return w.bloc->runningHandlers() == 0; }));
    EXPECT_EQ(w.state().cheques, w.bloc->latestState().cheques);
    EXPECT_EQ(quantityOf(*w.state().activeCheque(), QStringLiteral("milk")), 2);
    // Three additions took two writes: the first milk alone, then the tea and the second milk
    // together.
    EXPECT_EQ(held.started, writesBefore + 2);
    // Of the states the second write holds only its newest was shown.
    EXPECT_EQ(shown, shownBefore + 2);
    w.flush();
    EXPECT_EQ(*w.storage->read(QString::fromLatin1(kGroceryStateKey)), groceryStateToJson(w.state(), false));
}

TEST(SavedCheques, aStoredStateThatIsNoObjectRestoresNothing) {
    QuickSaleWorld w;
    // An array is valid JSON but not the object a saved state has to be, so the page starts as if
    // nothing were saved.
    runSync(w.storage->write(QString::fromLatin1(kGroceryStateKey), nlohmann::ordered_json::array()));
    w.set(QStringLiteral("wholesale"), QStringLiteral("true"));
    w.open();
    EXPECT_EQ(w.state().cheques.size(), 1U);
    EXPECT_TRUE(w.state().wholeSaleEnabled);
    // With nothing restored this flag is off, whereas a stored object that merely lacks it gives
    // true, as the next test shows.
    EXPECT_FALSE(w.state().showScreenKeyboard);
    // Opening has put a proper object in place of the array, so the next start has something to
    // restore.
    EXPECT_TRUE((*w.storage->read(QString::fromLatin1(kGroceryStateKey))).is_object());
}

TEST(SavedCheques, missingFlagsRestoreAsShownAndWholesaleFollowsTheSetting) {
    QuickSaleWorld w;
    w.open();
    w.restart();
    // Opening once before the restart leaves a real saved object here, from which just the two
    // flags are then taken away.
    auto stored = *w.storage->read(QString::fromLatin1(kGroceryStateKey));
    stored.erase("showScreenKeyboard");
    stored.erase("showCheque");
    // Stored against the setting, which this test never turns on, so the false expected below
    // shows that the setting wins.
    stored["wholeSaleEnabled"] = true;
    runSync(w.storage->write(QString::fromLatin1(kGroceryStateKey), stored));
    w.open();
    EXPECT_TRUE(w.state().showScreenKeyboard);
    EXPECT_TRUE(w.state().showCheque);
    EXPECT_FALSE(w.state().wholeSaleEnabled);
}

}  // namespace
}  // namespace marvo::test
