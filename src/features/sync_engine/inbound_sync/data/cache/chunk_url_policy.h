#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace marvo {

// Which addresses a cache answer may send the program to for its chunk files: http or https on
// the configured back-office host, or on one of the storage hosts the configuration names.
// Anything else (another host, another scheme, a local file, user information in the address)
// is refused, so a forged or mistaken answer cannot make the workstation fetch arbitrary
// addresses. Host names compare without regard to case; a port, when the allowed entry names
// one, must match too.
class ChunkUrlPolicy {
public:
    ChunkUrlPolicy() = default;
    // `backOfficeUrl`: the configured API address; `storageHosts`: further allowed hosts
    // ("files.example.com" or "files.example.com:9000").
    explicit ChunkUrlPolicy(const QString& backOfficeUrl, const QStringList& storageHosts = {});

    [[nodiscard]] bool allows(const QString& url) const;
    // The address for logs and error texts: without query, fragment and user information, which
    // may carry a signature or a token.
    [[nodiscard]] static QString forDisplay(const QString& url);

private:
    struct Host {
        QString name;
        int port = -1;  // -1: any
    };
    QList<Host> _hosts;
};

}  // namespace marvo
