#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_exceptions.h"


namespace marvo {

namespace {
QString nameOf(SyncResource r) { return QString::fromLatin1(enumName(r)); }
QString urlOrNone(const std::optional<QString>& url) {
    return url && !url->isEmpty() ? *url : QStringLiteral("no url");
}
QString chunkText(SyncResource resource, const std::optional<QString>& url, std::optional<int> status) {
    QString text = QStringLiteral("InboundSyncCacheChunkException: a cache chunk of ") + nameOf(resource) +
                   QStringLiteral(" could not be downloaded (");
    if (status) text += QStringLiteral("HTTP %1, ").arg(*status);
    return text + urlOrNone(url) + u')';
}
}  // namespace

InboundSyncPreconditionException::InboundSyncPreconditionException(SyncResource resource, QString message)
    : InboundSyncException(resource,
                           QStringLiteral("InboundSyncPreconditionException: ") + nameOf(resource) + QStringLiteral(" — ") + message),
      _message(std::move(message)) {}

InboundSyncPaginationCeilingException::InboundSyncPaginationCeilingException(SyncResource resource, qint64 pages, qint64 fetched)
    : InboundSyncException(resource, QStringLiteral("InboundSyncPaginationCeilingException: %1 still had rows after %2 pages "
                                                    "(%3 fetched); the cursor stays where it was")
                                         .arg(nameOf(resource))
                                         .arg(pages)
                                         .arg(fetched)),
      _pages(pages),
      _fetched(fetched) {}

InboundSyncReconcileIncompleteException::InboundSyncReconcileIncompleteException(SyncResource resource, qint64 failedChunks,
                                                                                 qint64 checked)
    : InboundSyncException(resource, QStringLiteral("InboundSyncReconcileIncompleteException: %1 chunk(s) of %2 were not checked "
                                                    "(%3 products in the pass); the resource is not recorded as reconciled")
                                         .arg(failedChunks)
                                         .arg(nameOf(resource))
                                         .arg(checked)),
      _failedChunks(failedChunks),
      _checked(checked) {}

InboundSyncWriteException::InboundSyncWriteException(SyncResource resource)
    : InboundSyncException(resource, QStringLiteral("InboundSyncWriteException: writing ") + nameOf(resource) +
                                         QStringLiteral(" did not commit")) {}

InboundSyncBadAnswerException::InboundSyncBadAnswerException(SyncResource resource, QString message)
    : InboundSyncException(resource,
                           QStringLiteral("InboundSyncBadAnswerException: ") + nameOf(resource) + QStringLiteral(" — ") + message),
      _message(std::move(message)) {}

InboundSyncCacheTimeoutException::InboundSyncCacheTimeoutException(SyncResource resource)
    : InboundSyncCacheUnavailableException(resource,
                                           QStringLiteral("InboundSyncCacheTimeoutException: no cache answer for ") + nameOf(resource)) {}

InboundSyncCacheEmptyException::InboundSyncCacheEmptyException(SyncResource resource)
    : InboundSyncCacheUnavailableException(resource, QStringLiteral("InboundSyncCacheEmptyException: the cache snapshot for ") +
                                                         nameOf(resource) + QStringLiteral(" names no chunks")) {}

InboundSyncCacheChunkException::InboundSyncCacheChunkException(SyncResource resource, std::optional<QString> url,
                                                               std::optional<int> statusCode)
    : InboundSyncCacheChunkException(resource, url, statusCode, chunkText(resource, url, statusCode)) {}

InboundSyncCacheChunkException::InboundSyncCacheChunkException(SyncResource resource, std::optional<QString> url,
                                                               std::optional<int> statusCode, const QString& text)
    : InboundSyncException(resource, text), _url(std::move(url)), _statusCode(statusCode) {}

InboundSyncCacheChunkGoneException::InboundSyncCacheChunkGoneException(SyncResource resource, std::optional<QString> url,
                                                                       int statusCode)
    : InboundSyncCacheChunkException(resource, url, statusCode,
                                     QStringLiteral("InboundSyncCacheChunkGoneException: a cache chunk of %1 is gone from "
                                                    "storage — HTTP %2 (%3)")
                                         .arg(nameOf(resource))
                                         .arg(statusCode)
                                         .arg(urlOrNone(url))) {}

InboundSyncCacheChunkFormatException::InboundSyncCacheChunkFormatException(SyncResource resource, std::optional<QString> url)
    : InboundSyncCacheChunkException(resource, url, std::nullopt,
                                     QStringLiteral("InboundSyncCacheChunkFormatException: a cache chunk of %1 is not in the "
                                                    "expected shape (%2)")
                                         .arg(nameOf(resource), urlOrNone(url))) {}

QString inboundErrorText(std::exception_ptr error) {
    if (!error) return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace marvo
