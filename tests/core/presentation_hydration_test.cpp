/*
 * Checks that a cubit takes its starting state from a store and writes its states back there.
 * SavedCubit joins the two by calling hydrate in its constructor with a key and a pair of
 * conversions. The fixture installs an in-memory store as the shared instance, and the tests
 * compare what cubits hold with what that store contains. Because restoring happens during
 * construction, saved data has to be in the store before the cubit is built.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/presentation/cubit.h"
#include "core/presentation/hydrated_storage.h"
#include "core/services/logging/log.h"
#include "support/run_sync.h"

using marvo::Cubit;
using marvo::HydratedStorage;
using marvo::InMemoryHydratedStorage;
using nlohmann::ordered_json;

namespace {

struct Receipts {
    int open = 1;
    QString current = "A";
    bool operator==(const Receipts&) const = default;
};

ordered_json toJson(const Receipts& s) { return {{"open", s.open}, {"current", s.current.toStdString()}}; }
// at() throws on a missing key, so a saved object of another shape raises an exception instead of
// giving a half-filled state.
Receipts fromJson(const ordered_json& json) {
    return Receipts{json.at("open").get<int>(), QString::fromStdString(json.at("current").get<std::string>())};
}

class SavedCubit : public Cubit<Receipts> {
public:
    // With a null storage the shared instance is used, and construction throws if none is set.
    explicit SavedCubit(HydratedStorage* storage = nullptr) : Cubit(Receipts{}) {
        hydrate(marvo::savedState<Receipts>("SavedCubit", toJson, fromJson, storage));
    }
    void open(int count, QString current) { emit(Receipts{count, std::move(current)}); }
};

class Hydration : public ::testing::Test {
protected:
    void SetUp() override {
        marvo::Log::shutdown();
        marvo::Log::init();
        HydratedStorage::setInstance(&storage);
    }
    void TearDown() override {
        HydratedStorage::setInstance(nullptr);
        marvo::Log::shutdown();
    }
    // Destroyed after TearDown has reset the shared instance, so that pointer never outlives the
    // store.
    InMemoryHydratedStorage storage;
};

TEST_F(Hydration, aNewControllerStartsFromTheLastSavedState) {
    {
        // The scope ends before the second cubit is built, leaving the store as the only link
        // between them.
        SavedCubit first;
        first.open(3, "C");
    }
    SavedCubit second;
    EXPECT_EQ(second.state(), (Receipts{3, "C"}));
    EXPECT_EQ(storage.read("SavedCubit"), ordered_json({{"open", 3}, {"current", "C"}}));
}

TEST_F(Hydration, theInitialStateIsSavedAtOnceWhenNothingWasSaved) {
    SavedCubit cubit;
    EXPECT_EQ(storage.read("SavedCubit"), toJson(Receipts{}));
}

TEST_F(Hydration, aSavedValueThatNoLongerConvertsIsLoggedAndReplacedByTheInitialState) {
    marvo::test::runSync(storage.write("SavedCubit", ordered_json{{"unexpected", true}}));
    SavedCubit cubit;
    EXPECT_EQ(cubit.state(), Receipts{});
    EXPECT_EQ(storage.read("SavedCubit"), toJson(Receipts{}));
    const auto& history = marvo::Log::viewer().history();
    EXPECT_TRUE(std::any_of(history.begin(), history.end(), [](const marvo::LogEntry& e) {
        return e.level == marvo::LogLevel::error && e.message == "SavedCubit: saved state could not be restored";
    }));
}

TEST_F(Hydration, creatingASavedControllerWithoutStorageFails) {
    HydratedStorage::setInstance(nullptr);
    EXPECT_THROW(SavedCubit(), marvo::HydratedStorageNotFoundException);
    EXPECT_NO_THROW(SavedCubit cubit(&storage));
}

TEST_F(Hydration, clearMakesLaterControllersStartAfresh) {
    SavedCubit(&storage).open(2, "B");
    marvo::test::runSync(storage.clear());
    EXPECT_EQ(SavedCubit().state(), Receipts{});
}

}  // namespace
