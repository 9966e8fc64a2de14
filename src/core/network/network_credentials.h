#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace marvo {

// What the transport reads and saves of the session's tokens (kept in the secure store).
class NetworkCredentials {
public:
    virtual ~NetworkCredentials() = default;
    virtual QCoro::Task<QString> accessToken() = 0;   // empty when absent
    virtual QCoro::Task<QString> refreshToken() = 0;  // empty when absent
    virtual QCoro::Task<> saveAccessToken(QString token) = 0;
    virtual QCoro::Task<> saveRefreshToken(QString token) = 0;
};

}  // namespace marvo
