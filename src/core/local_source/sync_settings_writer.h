#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace marvo {

// Where the inbound synchronisation stores the company settings the server sent. Each call
// completes once its key is written.
class SyncSettingsWriter {
public:
    virtual ~SyncSettingsWriter() = default;
    // An absent flag is stored as false.
    virtual QCoro::Task<> writeMultipleBarcodesEnabled(std::optional<bool> value) = 0;
    virtual QCoro::Task<> writeGs1Enabled(std::optional<bool> value) = 0;
    virtual QCoro::Task<> writePermitNegativeMarginality(std::optional<bool> value) = 0;
    virtual QCoro::Task<> writeAllowNegativeBalance(std::optional<bool> value) = 0;
    virtual QCoro::Task<> writeOrderSequence(qint64 value) = 0;
    virtual QCoro::Task<> writeOrderPrefix(QString value) = 0;
    virtual QCoro::Task<> writeTimeZone(QString value) = 0;
    virtual QCoro::Task<> writeSellerUserIds(QStringList value) = 0;
    virtual QCoro::Task<> writeDeviceId(QString value) = 0;
    virtual QCoro::Task<> writeServerUtcTimeDifference(qint64 seconds) = 0;
};

}  // namespace marvo
