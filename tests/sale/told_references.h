#pragma once

// The session's real reference data with values a test tells besides: each live source the sale
// follows gives the session's own values and, in between, what the test adds to its told stream.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/async/stream.h"
#include "features/till/public/till_references.h"
#include "shared/domain/permission_entity.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo::test {

template <typename Base>
class ToldReferences : public Base {
public:
    using Base::Base;
    ~ToldReferences() override {
        // Each joined stream holds itself through its hooks until here.
        for (const auto& unhook : _unhooks) unhook();
    }

    Stream<std::map<QString, PermissionEntity>> toldPermissions;
    Stream<TillSwitches> toldSwitches;
    Stream<std::vector<UserEntity>> toldUsers;
    Stream<std::vector<ShopEntity>> toldShops;

    Stream<std::map<QString, PermissionEntity>> listenUserPermissions() override {
        return joined(Base::listenUserPermissions(), toldPermissions);
    }
    // The switches told stay over the session's own: a value of its own changes only what the
    // test did not tell.
    Stream<TillSwitches> watchSwitches() override {
        auto own = std::make_shared<TillSwitches>();
        auto told = _toldSoFar;
        return joined(Base::watchSwitches().map([own, told](const TillSwitches& s) {
                          *own = s;
                          return overlay(s, *told);
                      }),
                      toldSwitches.map([own, told](const TillSwitches& s) {
                          *told = overlay(*told, s);
                          return overlay(*own, *told);
                      }));
    }
    Stream<std::vector<UserEntity>> watchUsers() override { return joined(Base::watchUsers(), toldUsers); }
    Stream<std::vector<ShopEntity>> watchShops() override { return joined(Base::watchShops(), toldShops); }

private:
    static TillSwitches overlay(TillSwitches under, const TillSwitches& over) {
        if (over.allowNegativeBalance) under.allowNegativeBalance = over.allowNegativeBalance;
        if (over.gs1Enabled) under.gs1Enabled = over.gs1Enabled;
        if (over.multipleBarcodesEnabled) under.multipleBarcodesEnabled = over.multipleBarcodesEnabled;
        if (over.eposEnabled) under.eposEnabled = over.eposEnabled;
        if (over.discountLimitSettings) under.discountLimitSettings = over.discountLimitSettings;
        return under;
    }

    // Both sources on one stream, listened to only while it is.
    template <typename T>
    Stream<T> joined(Stream<T> own, Stream<T> told) {
        Stream<T> out;
        auto upstream = std::make_shared<std::vector<Subscription>>();
        out.setOnFirstListen([out, own, told, upstream]() mutable {
            auto forward = [out](const T& value) mutable { out.add(value); };
            auto error = [out](std::exception_ptr e) mutable { out.addError(std::move(e)); };
            upstream->push_back(own.listen(forward, error));
            upstream->push_back(told.listen(forward, error));
        });
        out.setOnLastCancel([upstream] { upstream->clear(); });
        _unhooks.push_back([out] {
            out.setOnFirstListen({});
            out.setOnLastCancel({});
        });
        return out;
    }

    std::shared_ptr<TillSwitches> _toldSoFar = std::make_shared<TillSwitches>();
    std::vector<std::function<void()>> _unhooks;
};

}  // namespace marvo::test
