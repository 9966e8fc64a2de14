#pragma once

#include <functional>
#include <optional>

#include "features/main_window/public/main_window_entities.h"

namespace marvo {

// The figures of the side menu's sync indicator; none while it cannot tell (the control then
// stays hidden). The window is told when they change.
class SyncStatsSource {
public:
    virtual ~SyncStatsSource() = default;
    [[nodiscard]] virtual std::optional<SyncFigures> figures() const = 0;
    virtual void onFiguresChanged(std::function<void()> changed) { (void)changed; }
    // Counts the orders again (the outbound queue moved on); the change is told as above.
    virtual void refresh() {}
};
class NoSyncStats final : public SyncStatsSource {
public:
    [[nodiscard]] std::optional<SyncFigures> figures() const override { return std::nullopt; }
};

}  // namespace marvo
