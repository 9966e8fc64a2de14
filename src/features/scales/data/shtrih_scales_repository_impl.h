/*
 * Declares the label scale repository, which joins the stored connection settings and upload
 * record with the upload itself.
 */
#pragma once

#include "features/scales/public/shtrih_scales_repository.h"

namespace marvo {

class ScalesLocalSource;
class TimerSource;

class ShtrihScalesRepositoryImpl final : public ShtrihScalesRepository {
public:
    // Products per call to the scale, and so also the step of progress events and the longest
    // stretch between two chances to stop.
    static constexpr int chunkSize = 50;

    // Keeps a reference to local, which must outlive this object. With null timers, an upload uses
    // the shared TimerSource instance.
    explicit ShtrihScalesRepositoryImpl(ScalesLocalSource& local, TimerSource* timers = nullptr);

    QCoro::Task<std::optional<QString>> getHost() override;
    QCoro::Task<QString> getPort() override;
    QCoro::Task<QString> getPin() override;
    QCoro::Task<> saveHost(QString host) override;
    QCoro::Task<> savePort(QString port) override;
    QCoro::Task<> savePin(QString pin) override;
    QCoro::Task<std::optional<int>> getCount() override;
    QCoro::Task<> saveCount(int count) override;
    QCoro::Task<std::optional<QString>> getSnapshot() override;
    QCoro::Task<> saveSnapshot(QString snapshot) override;
    // Returns normally both when all products were sent and when the listener stopped the upload;
    // only the finished event tells the two apart.
    QCoro::Task<> uploadProducts(QString host, QString port, std::vector<shtrih_api::ShtrihProduct> products,
                                 ShtrihUploadListener listener) override;

    // "#<position> plu=… scaleCode=… price=… name="…" error="…"" entries joined with "; ".
    [[nodiscard]] static QString formatFailures(const std::vector<shtrih_api::ShtrihUploadResult>& failures, int firstIndex);
    // Longer than 120 characters: the first 120 and "...".
    [[nodiscard]] static QString trimLogValue(const QString& value);

private:
    ScalesLocalSource& _local;
    // Not owned, and may be null.
    TimerSource* _timers;
};

}  // namespace marvo
