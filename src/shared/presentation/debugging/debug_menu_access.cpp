/*
 * Decides whether the debug menu may open by combining the session state, the permission snapshot
 * and the before-login switch. The gate gathers these inputs, passes them to a decision function
 * without state of its own, and keeps the session generation of a signed-in grant. The later queue
 * check compares that generation with the current one, so a grant does not carry over to another
 * session.
 */
#include "shared/presentation/debugging/debug_menu_access.h"

#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "core/services/logging/log.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"

namespace marvo {

DebugMenuAccess decideDebugMenuAccess(SessionState state, const std::optional<UserPermissionsSnapshot>& permissions,
                                      bool openBeforeLogin) {
    switch (state) {
        case SessionState::ending: return {false, QStringLiteral("the session is ending")};
        case SessionState::inactive:
            if (openBeforeLogin) return {true, {}};
            return {false, QStringLiteral("nobody is signed in and the build does not allow it before login")};
        case SessionState::active: break;
    }
    const QString slug = QString::fromLatin1(debugMenuPermission);
    // An absent snapshot, as after a failed read, falls through to the refusal below.
    if (permissions) {
        const auto bySlug = UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(*permissions, true);
        const auto found = bySlug.find(slug);
        if (found != bySlug.end() && found->second.isActive) return {true, {}};
    }
    return {false, QStringLiteral("the signed-in user lacks the \"") + slug + QStringLiteral("\" permission")};
}

QCoro::Task<DebugMenuAccess> DebugMenuGate::check() {
    const SessionState state = _s.state ? _s.state() : SessionState::inactive;
    // Taken before the wait and compared after it: generation 7 turning into 8 refuses the menu
    // even if both sessions are active.
    const qint64 generation = _s.generation ? _s.generation() : 0;
    std::optional<UserPermissionsSnapshot> permissions;
    if (state == SessionState::active && _s.permissions) {
        try {
            auto reading = _s.permissions();
            permissions = co_await reading;
        } catch (const std::exception& e) {
            Log::e(QStringLiteral("DebugMenu: reading the permissions failed"), e);
        }
    }
    // The session may have moved on while the permissions were read.
    const SessionState now = _s.state ? _s.state() : SessionState::inactive;
    const qint64 generationNow = _s.generation ? _s.generation() : 0;
    DebugMenuAccess access = now != state || generationNow != generation
                                 ? DebugMenuAccess{false, QStringLiteral("the session changed while it was checked")}
                                 : decideDebugMenuAccess(state, permissions, _s.openBeforeLogin);
    // A grant before login records no generation, so it does not open the queue actions.
    if (access.allowed && state == SessionState::active) {
        _grantedGeneration = generation;
    } else if (!access.allowed) {
        _grantedGeneration.reset();
        Log::w(QStringLiteral("DebugMenu: refused — ") + access.reason);
    }
    co_return access;
}

// Without a generation source the answer is false, even though check() can grant with 0 in its
// place.
bool DebugMenuGate::mayActOnQueue() const {
    return _grantedGeneration && _s.state && _s.state() == SessionState::active && _s.generation &&
           _s.generation() == *_grantedGeneration;
}

}  // namespace marvo
