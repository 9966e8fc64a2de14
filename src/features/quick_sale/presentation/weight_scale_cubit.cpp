/*
 * Turns one reading of the scale into a run of states: loading, then success with the weight or
 * failure with a message key. A success falls back to initial when the _hold timer fires, which
 * lets the same target be read again. closeReader drops that timer, closes the scale and then the
 * cubit.
 */
#include "features/quick_sale/presentation/weight_scale_cubit.h"

#include "core/async/attempt.h"
#include "core/async/detached.h"
#include "core/services/logging/log.h"

namespace marvo {

WeightScaleCubit::WeightScaleCubit(ScaleWeightRepository& scale, TimerSource& timers)
    : Cubit(WeightScaleState{}), _scale(scale), _timers(timers) {
    startDetached(_scale.start(), QStringLiteral("WeightScaleCubit: starting the scale"));
}

WeightScaleCubit::~WeightScaleCubit() { _hold.reset(); }

QCoro::Task<> WeightScaleCubit::readWeight(WeightScaleReadTarget target) {
    if (isClosed()) co_return;
    const auto& now = state();
    if (now.status == WeightScaleReadStatus::loading) co_return;
    // Only the identical target is held back; another line, or the same line in the other mode, is
    // read at once.
    if (now.status == WeightScaleReadStatus::success && now.target == target) co_return;
    // The reset of the previous success must not fire during this new read.
    _hold.reset();
    auto emit = emitter();
    emit(WeightScaleState{WeightScaleReadStatus::loading, target, std::nullopt, std::nullopt, std::nullopt});

    auto reading = attempt(_scale.readStableWeight());
    const Attempt<double> read = co_await std::move(reading);
    if (emit.isDone()) co_return;  // closed while reading
    if (read.failure) {
        QString key = QStringLiteral("UNEXPECTED_ERROR_OCCURRED");
        ScaleWeightReadFailureType type = ScaleWeightReadFailureType::unknown;
        try {
            // Rethrown to learn its type; an exception of another class keeps the general key and
            // the unknown type.
            std::rethrow_exception(read.failure);
        } catch (const ScaleWeightReadException& e) {
            type = e.type();
            if (type == ScaleWeightReadFailureType::unstable) key = QStringLiteral("SCALES_ERROR_READ_WEIGHT_UNSTABLE");
            // Both types share one text, but failureType still tells them apart for the listener.
            if (type == ScaleWeightReadFailureType::disconnected || type == ScaleWeightReadFailureType::parseFailed)
                key = QStringLiteral("SCALES_ERROR_READ_WEIGHT_DISCONNECTED");
        } catch (...) {
        }
        Log::e(QStringLiteral("Scale weight read failed"), read.failure);
        emit(WeightScaleState{WeightScaleReadStatus::failure, target, std::nullopt, key, type});
        co_return;
    }
    const double weight = *read.value;
    if (weight < 0) {
        emit(WeightScaleState{WeightScaleReadStatus::failure, target, std::nullopt,
                              QStringLiteral("SCALES_ERROR_READ_WEIGHT_NEGATIVE"), std::nullopt});
        co_return;
    }
    // An exact 0 is reported as an empty scale, so a success carries a weight above 0.
    if (weight == 0) {
        emit(WeightScaleState{WeightScaleReadStatus::failure, target, std::nullopt,
                              QStringLiteral("SCALES_ERROR_READ_WEIGHT_EMPTY"), std::nullopt});
        co_return;
    }
    emit(WeightScaleState{WeightScaleReadStatus::success, target, weight, std::nullopt, std::nullopt});
    // The hold belongs to the reader: closing or destroying it cancels the reset.
    _hold = _timers.singleShot(kSuccessHold, [this, target, emit] {
        if (isClosed()) return;
        // Only the status changes in this copy, so the target and weight remain in the initial
        // state.
        auto held = state();
        if (held.status != WeightScaleReadStatus::success || held.target != target) return;
        held.status = WeightScaleReadStatus::initial;
        emit(std::move(held));
    });
}

QCoro::Task<> WeightScaleCubit::closeReader() {
    _hold.reset();
    auto closing = attempt(_scale.close());
    const Attempt<void> closed = co_await std::move(closing);
    // A failed close is logged and the cubit closes all the same.
    if (closed.failure) Log::e(QStringLiteral("WeightScaleCubit: closing the scale failed"), closed.failure);
    close();
}

}  // namespace marvo
