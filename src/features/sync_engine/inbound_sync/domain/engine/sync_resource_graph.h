#pragma once

#include <QString>

#include <set>
#include <stdexcept>
#include <vector>

#include <tsl/ordered_map.h>

#include "features/sync_engine/inbound_sync/domain/entities/sync_resource.h"

namespace marvo {

// A structural error of the registry, or a resource looked up that has no descriptor.
class SyncGraphException : public std::runtime_error {
public:
    explicit SyncGraphException(const QString& message)
        : std::runtime_error(("SyncGraphException: " + message).toStdString()), _message(message) {}
    [[nodiscard]] const QString& message() const { return _message; }

private:
    QString _message;
};

// The registry checked once and ordered: every resource after the resources it depends on or
// must follow. Immutable after construction.
class SyncResourceGraph {
public:
    // Throws SyncGraphException on a duplicate, a self edge, an edge to an unregistered resource
    // or a cycle.
    explicit SyncResourceGraph(std::vector<SyncResourceDescriptor> descriptors);

    [[nodiscard]] const std::vector<SyncResourceDescriptor>& descriptors() const { return _descriptors; }
    [[nodiscard]] const SyncResourceDescriptor& descriptorOf(SyncResource resource) const;
    [[nodiscard]] bool contains(SyncResource resource) const { return _index.contains(resource); }
    [[nodiscard]] std::vector<SyncResource> topologicalOrder() const { return _order; }
    // The given resources in levels; edges to resources outside the set are ignored.
    [[nodiscard]] std::vector<std::vector<SyncResource>> buildLevels(const std::set<SyncResource>& resources) const;

private:
    // Kahn's sort over `remaining` (in registration order), one step of ready resources at a time.
    [[nodiscard]] std::vector<std::vector<SyncResource>> sortInSteps(std::vector<SyncResource> remaining) const;

    std::vector<SyncResourceDescriptor> _descriptors;
    tsl::ordered_map<SyncResource, std::size_t> _index;
    std::vector<SyncResource> _order;
};

}  // namespace marvo
