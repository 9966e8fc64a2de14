#pragma once

#include <QString>

namespace marvo {

// The session facts the synchronisation engines read. Every member reads the settings' in-memory
// copy anew on each call, is synchronous and never fails.
class SyncSessionContext {
public:
    virtual ~SyncSessionContext() = default;
    [[nodiscard]] virtual QString companyId() const = 0;           // "" when none is stored
    [[nodiscard]] virtual QString deviceId() const = 0;            // "" when none is stored
    [[nodiscard]] virtual bool isAdmin() const = 0;
    [[nodiscard]] virtual QString lastDateTimeOnline() const = 0;  // "" when none is stored
    [[nodiscard]] virtual QString orderPrefix() const = 0;         // "" when none is stored
    [[nodiscard]] virtual qint64 orderSequence() const = 0;
};

}  // namespace marvo
