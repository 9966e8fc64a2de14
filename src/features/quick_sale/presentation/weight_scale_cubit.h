#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/async/timer_source.h"
#include "core/presentation/cubit.h"
#include "features/quick_sale/domain/grocery_cheque.h"
#include "features/scales/public/scale_weight_repository.h"

namespace marvo {

enum class WeightScaleReadStatus { initial, loading, success, failure };
// immediate: the weight replaces the line's quantity at once; draft: it goes into the open line sheet.
enum class WeightScaleReadMode { immediate, draft };

// The line a read is for, named by its id (a line's position changes as lines are added).
struct WeightScaleReadTarget {
    QString lineId;
    QString chequeId;
    ChequeSaleType saleType = ChequeSaleType::sale;
    WeightScaleReadMode mode = WeightScaleReadMode::immediate;
    bool operator==(const WeightScaleReadTarget&) const = default;
};

struct WeightScaleState {
    WeightScaleReadStatus status = WeightScaleReadStatus::initial;
    std::optional<WeightScaleReadTarget> target;
    std::optional<double> weight;  // kilograms
    // The localisation key of a failure.
    std::optional<QString> error;
    std::optional<ScaleWeightReadFailureType> failureType;
    bool operator==(const WeightScaleState&) const = default;

    [[nodiscard]] bool isSuccessFor(const WeightScaleReadTarget& t) const {
        return status == WeightScaleReadStatus::success && target == t;
    }
    [[nodiscard]] bool isLoadingFor(const WeightScaleReadTarget& t) const {
        return status == WeightScaleReadStatus::loading && target == t;
    }
};

// The application's one reader of stable weights for cart lines: one read at a time, a success
// held for 800 ms during which the same request is ignored.
class WeightScaleCubit : public Cubit<WeightScaleState> {
public:
    static constexpr std::chrono::milliseconds kSuccessHold{800};

    explicit WeightScaleCubit(ScaleWeightRepository& scale, TimerSource& timers = TimerSource::instance());
    ~WeightScaleCubit() override;

    QCoro::Task<> readWeight(WeightScaleReadTarget target);
    // Releases the scale, then closes the reader: nothing it started emits afterwards.
    QCoro::Task<> closeReader();

private:
    ScaleWeightRepository& _scale;
    TimerSource& _timers;
    std::unique_ptr<Timer> _hold;
};

}  // namespace marvo
