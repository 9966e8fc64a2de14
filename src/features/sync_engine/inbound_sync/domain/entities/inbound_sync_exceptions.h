#pragma once

// The errors of the inbound engine. Each renders as its class name, ": " and a sentence naming
// the resource; a cursor keeps that text (cut to 1000 units) as its last error.

#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

#include "features/sync_engine/inbound_sync/domain/entities/sync_resource.h"

namespace marvo {

class InboundSyncException : public std::runtime_error {
public:
    [[nodiscard]] SyncResource resource() const { return _resource; }
    [[nodiscard]] QString toString() const { return QString::fromStdString(what()); }

protected:
    InboundSyncException(SyncResource resource, const QString& text)
        : std::runtime_error(text.toStdString()), _resource(resource) {}

private:
    SyncResource _resource;
};

// Data the resource needs is not there yet; the run records a skip.
class InboundSyncPreconditionException : public InboundSyncException {
public:
    InboundSyncPreconditionException(SyncResource resource, QString message);
    [[nodiscard]] const QString& message() const { return _message; }

private:
    QString _message;
};

// Paging did not end within its page limit; the run fails without a retry.
class InboundSyncPaginationCeilingException : public InboundSyncException {
public:
    InboundSyncPaginationCeilingException(SyncResource resource, qint64 pages, qint64 fetched);
    [[nodiscard]] qint64 pages() const { return _pages; }
    [[nodiscard]] qint64 fetched() const { return _fetched; }

private:
    qint64 _pages;
    qint64 _fetched;
};

// Some reconcile chunks were not checked; the resource is not recorded as reconciled.
class InboundSyncReconcileIncompleteException : public InboundSyncException {
public:
    InboundSyncReconcileIncompleteException(SyncResource resource, qint64 failedChunks, qint64 checked);
    [[nodiscard]] qint64 failedChunks() const { return _failedChunks; }
    [[nodiscard]] qint64 checked() const { return _checked; }

private:
    qint64 _failedChunks;
    qint64 _checked;
};

// A local write reported failure; the attempt is retried.
class InboundSyncWriteException : public InboundSyncException {
public:
    explicit InboundSyncWriteException(SyncResource resource);
};

// The server's answer lacks what the resource needs.
class InboundSyncBadAnswerException : public InboundSyncException {
public:
    InboundSyncBadAnswerException(SyncResource resource, QString message);
    [[nodiscard]] const QString& message() const { return _message; }

private:
    QString _message;
};

// The server's bootstrap cache is not available: no answer in time, or no chunks.
class InboundSyncCacheUnavailableException : public InboundSyncException {
protected:
    using InboundSyncException::InboundSyncException;
};

class InboundSyncCacheTimeoutException : public InboundSyncCacheUnavailableException {
public:
    explicit InboundSyncCacheTimeoutException(SyncResource resource);
};

class InboundSyncCacheEmptyException : public InboundSyncCacheUnavailableException {
public:
    explicit InboundSyncCacheEmptyException(SyncResource resource);
};

// A chunk file of a bootstrap cache could not be had.
class InboundSyncCacheChunkException : public InboundSyncException {
public:
    InboundSyncCacheChunkException(SyncResource resource, std::optional<QString> url, std::optional<int> statusCode);
    [[nodiscard]] const std::optional<QString>& url() const { return _url; }
    [[nodiscard]] std::optional<int> statusCode() const { return _statusCode; }

protected:
    InboundSyncCacheChunkException(SyncResource resource, std::optional<QString> url, std::optional<int> statusCode,
                                   const QString& text);

private:
    std::optional<QString> _url;
    std::optional<int> _statusCode;
};

// The stored chunk file is gone (a 4xx answer other than 408 and 429).
class InboundSyncCacheChunkGoneException : public InboundSyncCacheChunkException {
public:
    InboundSyncCacheChunkGoneException(SyncResource resource, std::optional<QString> url, int statusCode);
};

// The chunk was not in the expected shape (or had no address).
class InboundSyncCacheChunkFormatException : public InboundSyncCacheChunkException {
public:
    InboundSyncCacheChunkFormatException(SyncResource resource, std::optional<QString> url);
};

// An operation exceeded its time limit: an attempt that ran past its resource's time-out, or a
// progress-watched one that reported nothing for its stall limit.
class SyncTimeoutException : public std::runtime_error {
public:
    SyncTimeoutException(std::chrono::milliseconds limit, const QString& message)
        : std::runtime_error(("SyncTimeoutException: " + message).toStdString()), _limit(limit) {}
    [[nodiscard]] std::chrono::milliseconds limit() const { return _limit; }

private:
    std::chrono::milliseconds _limit;
};

// The text form of any error the engine meets: the message of our own and the standard errors,
// "unknown error" for anything else.
QString inboundErrorText(std::exception_ptr error);

}  // namespace marvo
