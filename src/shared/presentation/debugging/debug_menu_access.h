#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/services/session/session_scope_controller.h"

namespace marvo {

struct UserPermissionsSnapshot;

// The permission of the user's permission tree that opens the debug menu: the back office's
// settings permission, which only administrators hold. The menu shows captured customer data,
// routes traffic through a proxy, switches the update track and acts on the outbound queue.
inline constexpr const char* debugMenuPermission = "setting";
// The environment-file key that lets the menu open before anybody signs in ("true"; off otherwise).
inline constexpr const char* debugMenuBeforeLoginKey = "DEBUG_MENU_BEFORE_LOGIN";

struct DebugMenuAccess {
    bool allowed = false;
    QString reason;  // why it was refused
};

// Signed in: only with the active permission above. Signed out: only when the build allows it.
// While a session ends: never.
[[nodiscard]] DebugMenuAccess decideDebugMenuAccess(SessionState state,
                                                    const std::optional<UserPermissionsSnapshot>& permissions,
                                                    bool openBeforeLogin);

// Answers each opening of the menu from the session state and the stored permissions, read afresh
// each time (a stale tree of the previous user must never open it). Remembers the last grant for
// the queue actions of the dialogs it opened, for as long as that session lasts.
class DebugMenuGate {
public:
    struct Sources {
        std::function<SessionState()> state;
        std::function<qint64()> generation;
        std::function<QCoro::Task<std::optional<UserPermissionsSnapshot>>()> permissions;
        bool openBeforeLogin = false;
    };
    explicit DebugMenuGate(Sources sources) : _s(std::move(sources)) {}

    // Logs a refusal as "DebugMenu: refused — <reason>".
    QCoro::Task<DebugMenuAccess> check();
    // Whether the queue may be acted on: granted to a signed-in user of the current session.
    [[nodiscard]] bool mayActOnQueue() const;

private:
    Sources _s;
    std::optional<qint64> _grantedGeneration;
};

}  // namespace marvo
