#pragma once

#include <qcoro/qcorotask.h>

namespace marvo {

class KeyValueStore;
class LocalStorage;
class SecureStore;

// Whether start-up may resume the previous run's session. A logout whose token removal failed
// leaves the token in the secret store; the mark written here keeps that session from resuming.
namespace session_resume {

inline constexpr const char* endedKey = "sessionEndedAtLogout";

// A stored access token and no mark of an ended session.
[[nodiscard]] bool canResume(const LocalStorage& settings, const KeyValueStore& store);
// After the settings were cleared: marks the session as ended when the secret store still holds
// (or cannot say whether it holds) an access token.
QCoro::Task<> markIfTokenSurvived(SecureStore& secure, KeyValueStore& store);
// A session that begins from a fresh login is resumable again.
QCoro::Task<> clearMark(KeyValueStore& store);

}  // namespace session_resume
}  // namespace marvo
