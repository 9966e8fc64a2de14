/*
 * Answers the CupsApi calls from a vector of plain structs, so printer lookups can be tested
 * without a print server. The destinations it hands out carry their index in that vector as
 * handle, and the media calls use the handle to find the entry again.
 */
#pragma once

#include <memory>
#include <vector>

#include "cups_api.h"

namespace marvo::test {

// A print server's destinations as data; each lookup gets its own FakeCups over a copy.
struct FakeDestination {
    QString name;
    QString instance;
    std::optional<QString> printerInfo;
    // An inner nullopt stands for one size that could not be read, while the rest of the list
    // stays usable.
    std::optional<std::vector<std::optional<CupsMedia>>> media;  // nullopt: no destination information
    std::optional<CupsMedia> defaultMedia;
};

class FakeCups final : public CupsApi {
public:
    explicit FakeCups(std::vector<FakeDestination> destinations) : _destinations(std::move(destinations)) {}

    // Matches the exact, case-sensitive queue name and skips entries with an instance:
    // "Receipt_80/Kitchen" finds nothing here.
    std::optional<CupsDestination> namedDestination(const QString& name) override {
        for (int i = 0; i < static_cast<int>(_destinations.size()); ++i)
            if (_destinations[i].name == name && _destinations[i].instance.isEmpty()) return describe(i);
        return std::nullopt;
    }
    std::vector<CupsDestination> destinations() override {
        std::vector<CupsDestination> result;
        for (int i = 0; i < static_cast<int>(_destinations.size()); ++i) result.push_back(describe(i));
        return result;
    }
    // at() throws for a handle outside the vector, so pass only destinations that came from the
    // same list.
    std::optional<std::vector<std::optional<CupsMedia>>> media(const CupsDestination& d) override {
        return _destinations.at(d.handle).media;
    }
    std::optional<CupsMedia> defaultMedia(const CupsDestination& d) override {
        return _destinations.at(d.handle).defaultMedia;
    }

    static std::function<std::unique_ptr<CupsApi>()> factory(std::vector<FakeDestination> destinations) {
        // The list is captured by value, so the factory stays valid after its argument is gone.
        return [destinations] { return std::make_unique<FakeCups>(destinations); };
    }

private:
    CupsDestination describe(int i) const {
        const auto& d = _destinations[i];
        return CupsDestination{d.name, d.instance, d.printerInfo, i};
    }
    std::vector<FakeDestination> _destinations;
};

}  // namespace marvo::test
