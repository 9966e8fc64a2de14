// The demo back office on loopback with its company, and a plain HTTP client that calls it as
// the program would.
#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "core/record/json_codec.h"
#include "demo_company.h"
#include "support/fake_back_office.h"
#include "support/run_sync.h"

namespace marvo::test {

struct DemoServer {
    explicit DemoServer(int products = demo::DemoCompany::defaultProductCount)
        : company(server, QStringLiteral("cashier-pw"), QStringLiteral("admin-pw"), products) {}
    FakeBackOffice server;
    demo::DemoCompany company;
    QNetworkAccessManager http;

    struct Answer {
        int status = 0;
        Json body;
    };
    Answer call(const QByteArray& method, const QString& path, const Json& body = nullptr, bool withToken = true) {
        QNetworkRequest request(QUrl(server.apiBase() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (withToken) request.setRawHeader("Authorization", "Bearer " + server.accessToken.toUtf8());
        QNetworkReply* reply = http.sendCustomRequest(request, method, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
        EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        Answer out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                   Json::parse(reply->readAll().toStdString(), nullptr, false)};
        reply->deleteLater();
        return out;
    }
    Answer login(const demo::DemoUser& user, const QString& password) {
        return call("POST", QStringLiteral("/v2/auth/standard/login"),
                    {{"company_id", company.companyId().toStdString()}, {"password", password.toStdString()},
                     {"phone", user.phone.toStdString()}, {"device_guid", "g-1"}, {"device_name", "Till"}});
    }
};

}  // namespace marvo::test
