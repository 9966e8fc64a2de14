/*
 * Decides whether a stored token may resume a session, with a boolean under endedKey as the veto.
 * markIfTokenSurvived() sets it when a token is still there after a logout, and clearMark() takes
 * it away.
 */
#include "core/services/session/session_resume.h"

#include <exception>

#include "core/local_source/local_storage.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/secure_store.h"

namespace marvo::session_resume {

bool canResume(const LocalStorage& settings, const KeyValueStore& store) {
    if (settings.marvoAccessToken().isEmpty()) return false;
    return !store.getBool(QString::fromLatin1(endedKey)).value_or(false);
}

QCoro::Task<> markIfTokenSurvived(SecureStore& secure, KeyValueStore& store) {
    // Starts as true so that a read that throws counts as a surviving token; otherwise a failed
    // check could let an ended session resume.
    bool survived = true;
    try {
        const std::optional<QString> token = co_await secure.read(QString::fromLatin1(LocalStorage::accessTokenKey));
        survived = token && !token->isEmpty();
    } catch (...) {
        Log::e(QStringLiteral("Session: reading the access token after the logout failed"), std::current_exception());
    }
    if (!survived) co_return;
    Log::w(QStringLiteral("Session: the access token outlived the logout; the session will not resume"));
    co_await store.setBool(QString::fromLatin1(endedKey), true);
}

QCoro::Task<> clearMark(KeyValueStore& store) {
    // Tests for presence, not value: a stored false is removed too, and without a mark the store
    // is left alone.
    if (store.getBool(QString::fromLatin1(endedKey)).has_value()) co_await store.remove(QString::fromLatin1(endedKey));
}

}  // namespace marvo::session_resume
