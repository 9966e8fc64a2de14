#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <stdexcept>

class QNetworkAccessManager;

namespace marvo {

// A template image could not be had; the print run stops.
class PriceTagImageUnavailableException : public std::runtime_error {
public:
    explicit PriceTagImageUnavailableException(const QString& url)
        : std::runtime_error(("PriceTagImageUnavailableException: " + url).toStdString()), _url(url) {}
    [[nodiscard]] const QString& url() const { return _url; }

private:
    QString _url;
};

// The images of price-tag templates, downloaded once into a folder and read from it afterwards.
// Addresses come from the server: only http and https are fetched (a file:, data: or other
// address is refused before any request), and a download that does not finish in time fails.
class TemplateImageFetcher {
public:
    TemplateImageFetcher(QNetworkAccessManager& network, QString folder,
                         std::chrono::milliseconds timeout = std::chrono::seconds(15))
        : _network(network), _folder(std::move(folder)), _timeout(timeout) {}

    // The image file's bytes. Throws PriceTagImageUnavailableException with the address.
    QCoro::Task<QByteArray> fetch(QString url);

    [[nodiscard]] static bool isWebAddress(const QString& url);

private:
    [[nodiscard]] QString fileFor(const QString& url) const;

    QNetworkAccessManager& _network;
    QString _folder;
    std::chrono::milliseconds _timeout;
};

}  // namespace marvo
