/*
 * Checks the registered descriptors once and turns them into an order in which prerequisites come
 * first. The constructor fills the index, then checks the edges, then sorts; the sequence matters
 * because the sort looks descriptors up through that index. buildLevels later runs the same sort
 * over a subset.
 */
#include "features/sync_engine/inbound_sync/domain/engine/sync_resource_graph.h"

#include <algorithm>

#include <QStringList>

namespace marvo {

namespace {
QString nameOf(SyncResource r) { return QString::fromLatin1(enumName(r)); }
}  // namespace

SyncResourceGraph::SyncResourceGraph(std::vector<SyncResourceDescriptor> descriptors) : _descriptors(std::move(descriptors)) {
    for (std::size_t i = 0; i < _descriptors.size(); ++i) {
        const SyncResource r = _descriptors[i].resource;
        if (_index.contains(r)) throw SyncGraphException(QStringLiteral("duplicate descriptor for ") + nameOf(r));
        _index.emplace(r, i);
    }
    auto check = [this](const SyncResourceDescriptor& d, SyncResource other, const char* via) {
        // The sort would also stop on a self edge, but as a cycle, without telling which kind of
        // edge declared it.
        if (other == d.resource) {
            throw SyncGraphException(nameOf(d.resource) + QStringLiteral(" declares a self edge via ") + QLatin1String(via));
        }
        if (!_index.contains(other)) {
            throw SyncGraphException(nameOf(d.resource) + QStringLiteral(" declares ") + QLatin1String(via) +
                                     QStringLiteral(" on unregistered ") + nameOf(other));
        }
    };
    // Edges are checked only once the index is complete, so a descriptor may name a resource
    // registered after it.
    for (const auto& d : _descriptors) {
        for (const auto& dep : d.dependsOn) check(d, dep.resource, "dependsOn");
        for (const auto& a : d.after) check(d, a, "after");
    }
    std::vector<SyncResource> all;
    for (const auto& d : _descriptors) all.push_back(d.resource);
    for (auto& step : sortInSteps(std::move(all))) _order.insert(_order.end(), step.begin(), step.end());
}

const SyncResourceDescriptor& SyncResourceGraph::descriptorOf(SyncResource resource) const {
    const auto found = _index.find(resource);
    if (found == _index.end()) throw SyncGraphException(QStringLiteral("no descriptor registered for ") + nameOf(resource));
    return _descriptors[found->second];
}

std::vector<std::vector<SyncResource>> SyncResourceGraph::sortInSteps(std::vector<SyncResource> remaining) const {
    std::vector<std::vector<SyncResource>> steps;
    // Readiness is judged against everything still remaining, and the ready ones leave only
    // afterwards, so no resource waits on another of its own step. With B and C after A, and D
    // after B, the steps are [A], [B, C], [D].
    while (!remaining.empty()) {
        auto isRemaining = [&remaining](SyncResource r) {
            return std::find(remaining.begin(), remaining.end(), r) != remaining.end();
        };
        std::vector<SyncResource> ready;
        for (SyncResource r : remaining) {
            const auto& d = descriptorOf(r);
            const bool waits = std::any_of(d.dependsOn.begin(), d.dependsOn.end(),
                                           [&](const SyncDependency& dep) { return isRemaining(dep.resource); }) ||
                               std::any_of(d.after.begin(), d.after.end(), isRemaining);
            if (!waits) ready.push_back(r);
        }
        if (ready.empty()) {
            // The names can include resources that merely wait on the cycle, not just its members.
            QStringList names;
            for (SyncResource r : remaining) names << nameOf(r);
            throw SyncGraphException(QStringLiteral("cycle detected among ") + names.join(QStringLiteral(", ")));
        }
        // Enumeration order within a step keeps the result independent of the registration order.
        std::sort(ready.begin(), ready.end());
        std::erase_if(remaining, [&ready](SyncResource r) { return std::find(ready.begin(), ready.end(), r) != ready.end(); });
        steps.push_back(std::move(ready));
    }
    return steps;
}

std::vector<std::vector<SyncResource>> SyncResourceGraph::buildLevels(const std::set<SyncResource>& resources) const {
    std::vector<SyncResource> remaining;
    // Registration order, as the sort expects.
    for (const auto& d : _descriptors) {
        // A requested resource without a descriptor is dropped silently here, whereas descriptorOf
        // throws for one.
        if (resources.contains(d.resource)) remaining.push_back(d.resource);
    }
    if (remaining.empty()) return {};
    return sortInSteps(std::move(remaining));
}

}  // namespace marvo
