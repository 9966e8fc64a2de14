/*
 * Replaces the app's network-facing interfaces with in-memory versions whose answers are plain
 * public fields, and builds an environment table to go with them. Overrides backed by a field read
 * it at call time, so a test that changes the field midway affects the next call. The default
 * environment is staging, the one whose API and socket addresses envFor takes from its caller, so
 * the two work together unchanged.
 */
#pragma once

#include <QString>

#include <map>

#include "core/config/env_config.h"
#include "core/network/device_identity.h"
#include "core/network/network_credentials.h"
#include "core/network/network_reachability.h"
#include "core/network/request_language.h"
#include "core/network/server_config.h"

namespace marvo::test {

struct FakeServerConfig : ServerConfig {
    ServerEnvironment env = ServerEnvironment::staging;
    QString subdomain = QStringLiteral("shop1");
    [[nodiscard]] ServerEnvironment environment() const override { return env; }
    [[nodiscard]] QString subDomain() const override { return subdomain; }
};

struct FakeCredentials : NetworkCredentials {
    QString access = QStringLiteral("access-1");
    QString refresh = QStringLiteral("refresh-1");
    // Counts calls, not changes: saving the same token twice gives 2, while assigning `access`
    // directly leaves it at 0.
    int accessSaves = 0;
    int refreshSaves = 0;
    // `co_return member;` would move the member out (QCoro takes the value as an rvalue).
    QCoro::Task<QString> accessToken() override {
        // The local is what gets moved out, so `access` keeps its value and a second call returns
        // the same token.
        QString copy = access;
        co_return copy;
    }
    QCoro::Task<QString> refreshToken() override {
        QString copy = refresh;
        co_return copy;
    }
    // No co_await comes before the assignment and a QCoro task starts running when called, so the
    // new token and count are in place once the call returns.
    QCoro::Task<> saveAccessToken(QString token) override {
        access = token;
        ++accessSaves;
        co_return;
    }
    QCoro::Task<> saveRefreshToken(QString token) override {
        refresh = token;
        ++refreshSaves;
        co_return;
    }
};

struct FakeDevice : DeviceIdentity {
    [[nodiscard]] QString deviceGuid() const override { return QStringLiteral("3f2b8c1e-0a4d-4e8f-9b2a-7c6d5e4f3a21"); }
    [[nodiscard]] QString appVersion() const override { return QStringLiteral("2.4.0"); }
};

struct FakeLanguage : RequestLanguage {
    QString current = QStringLiteral("ru");
    [[nodiscard]] QString code() const override { return current; }
};

struct FakeReachability : NetworkReachability {
    bool online = true;
    [[nodiscard]] bool isOnline() const override { return online; }
};

// Addresses of every environment pointing at the fake back office (staging) or at placeholders.
inline EnvConfig envFor(const QString& apiBase, const QString& wsUrl, int eposPort = 8092) {
    // Values are text, so the port goes in as decimal digits: the default 8092 becomes "8092".
    return EnvConfig(std::map<QString, QString>{
        {QStringLiteral("MARVO_PLATFORM_ID"), QStringLiteral("7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7")},
        {QStringLiteral("MARVO_API_DOMAIN_PRODUCTION"), QStringLiteral("api.example.com")},
        {QStringLiteral("MARVO_API_URL_STAGING"), apiBase},
        {QStringLiteral("MARVO_API_URL_DEVELOPMENT"), QStringLiteral("https://dev.example.com/api")},
        {QStringLiteral("MARVO_API_URL_QA"), QStringLiteral("https://qa.example.com/api")},
        {QStringLiteral("MARVO_WS_URL_STAGING"), wsUrl},
        {QStringLiteral("MARVO_WS_URL_PRODUCTION"), QStringLiteral("wss://ws.example.com/ws")},
        {QStringLiteral("MARVO_WEB_SUFFIX_STAGING"), QStringLiteral(".staging.example.com")},
        {QStringLiteral("MARVO_WEB_SUFFIX_PRODUCTION"), QStringLiteral(".example.com")},
        {QStringLiteral("MARVO_EPOS_LOCAL_PORT"), QString::number(eposPort)},
        {QStringLiteral("MARVO_EPOS_DEV_URL"), QStringLiteral("https://dev.example.com/epos/uzpos")},
    });
}

}  // namespace marvo::test
