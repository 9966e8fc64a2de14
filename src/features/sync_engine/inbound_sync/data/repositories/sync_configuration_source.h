#pragma once

#include <QByteArray>
#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "features/sync_engine/inbound_sync/domain/entities/sync_limits.h"

namespace marvo {

class Clock;

// The page sizes in force for one signed-in session, tuned by the page-size document. The
// document is asked for at most every 600 s; when it cannot be read the sizes already in force
// stay (the defaults before the first read).
class SyncConfigurationSource {
public:
    // Fetches the document's body (GET with a 5 s receive time-out); throws on any failure.
    using Fetch = std::function<QCoro::Task<QByteArray>()>;

    SyncConfigurationSource(Fetch fetch, const Clock& clock) : _fetch(std::move(fetch)), _clock(clock) {}

    // The `configurations` step: 1 when the document was read from the host, 0 otherwise. Never fails.
    QCoro::Task<int> syncConfigurations();

    [[nodiscard]] const SyncLimits& limits() const { return _limits; }
    static SyncLimits limitsFrom(const std::optional<GitLimitConfig>& document);

private:
    Fetch _fetch;
    const Clock& _clock;
    std::optional<GitLimitConfig> _document;
    std::optional<QDateTime> _readAt;
    SyncLimits _limits = SyncLimits::defaults();
};

}  // namespace marvo
