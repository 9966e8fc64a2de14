/*
 * Fake repositories whose answers the test hands out itself. Most fake methods record their
 * argument, if they have one, and return the future of a queued Completer, so the caller stays
 * suspended until the test completes that entry through at(). The functions at the end build
 * entities to answer with or compare against.
 */
#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/async/completer.h"
#include "features/integrations/public/integrations.h"
#include "features/main_window/public/shop_repository.h"
#include "features/payment/public/marvo_pay_onboarding.h"

namespace marvo::test {

// Each call waits for the test to answer it, so the test decides the order answers arrive in.
template <typename T>
struct Answers {
    // next() appends and nothing here removes, so index i stays the i-th call counted from 0 even
    // after earlier ones are answered.
    std::deque<Completer<T>> pending;
    int calls = 0;
    Answers() = default;
    // Copied completers share their state, so a copy's destructor would fail calls that the
    // original still holds.
    Answers(const Answers&) = delete;
    // Calls still waiting at the end of a test end with a failure, so no coroutine stays parked.
    ~Answers() {
        for (auto& c : pending) c.completeError(std::make_exception_ptr(std::runtime_error("no answer")));
    }
    // Not a coroutine itself: the call is counted and queued as soon as it is made, before the
    // caller awaits the future.
    QCoro::Task<T> next() {
        ++calls;
        Completer<T> c;
        pending.push_back(c);
        return c.future();
    }
    // Throws std::out_of_range when call i has not been made yet.
    [[nodiscard]] Completer<T> at(size_t i) const { return pending.at(i); }
};

class FakeApplications final : public ApplicationsRepository {
public:
    Answers<std::optional<ApplicationEntity>> reads;
    Answers<void> activations;
    Answers<void> deactivations;
    std::vector<QString> activated, deactivated;
    QCoro::Task<std::optional<ApplicationEntity>> getMarvoPayApplication() override { return reads.next(); }
    // The id is recorded before an answer exists, so an activation that later fails is listed too.
    QCoro::Task<> activate(QString id) override {
        activated.push_back(id);
        return activations.next();
    }
    QCoro::Task<> deactivate(QString id) override {
        deactivated.push_back(id);
        return deactivations.next();
    }
};

class FakeOnboarding final : public MarvoPayOnboardingRepository {
public:
    Answers<std::vector<MarvoPayShopConfigEntity>> reads;
    Answers<void> saves;
    std::vector<std::vector<MarvoPayShopConfigEntity>> saved;
    int invalidations = 0;
    QCoro::Task<std::vector<MarvoPayShopConfigEntity>> getMarvoPayShops() override { return reads.next(); }
    QCoro::Task<> saveMarvoPayOnboarding(std::vector<MarvoPayShopConfigEntity> configs) override {
        saved.push_back(std::move(configs));
        return saves.next();
    }
    // Answers with an empty list without queueing, so a test cannot hold this call back.
    QCoro::Task<std::vector<MarvoPayShopConfigEntity>> deactivateConfiguredShops() override { co_return {}; }
    void invalidateShops() override { ++invalidations; }
};

class FakeShops final : public ShopRepository {
public:
    Answers<std::vector<ShopEntity>> reads;
    QCoro::Task<std::vector<ShopEntity>> getShops() override { return reads.next(); }
};

// A null name leaves the entity's name at its default.
inline ShopEntity aShop(const char* id, const char* name) {
    ShopEntity s;
    s.id = QString::fromLatin1(id);
    if (name) s.name = QString::fromLatin1(name);
    return s;
}

inline ApplicationEntity anApplication(bool installed, const char* name = "MarvoPay") {
    ApplicationEntity a;
    a.id = marvoPayApplicationId;
    a.name = QString::fromLatin1(name);
    a.isCompanyStatusActive = installed;
    return a;
}

// Takes status before click, while the entity stores click before status.
inline MarvoPayShopConfigEntity aConfig(const char* shopId, MarvoPayShopStatus status, const char* click,
                                        const char* paymeId = "", const char* secret = "", const char* ikpu = "",
                                        const char* package = "") {
    return {QString::fromLatin1(shopId), QString::fromLatin1(click), status, QString::fromLatin1(paymeId),
            QString::fromLatin1(secret), QString::fromLatin1(ikpu), QString::fromLatin1(package)};
}

}  // namespace marvo::test
