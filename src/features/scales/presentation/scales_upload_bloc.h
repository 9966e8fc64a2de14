#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/presentation/bloc.h"
#include "features/scales/public/shtrih_scales_repository.h"

namespace marvo {

// `invalidProducts`: a product does not fit the scale; nothing was sent (the message names it).
enum class ScalesErrorType { connectionRefused, connectionLost, invalidProducts };

struct ScalesUploadState {
    enum class Kind { idle, connecting, inProgress, success, error };
    Kind kind = Kind::idle;
    int uploaded = 0;
    int total = 0;
    ScalesErrorType errorType = ScalesErrorType::connectionLost;
    std::optional<QString> message;
    bool operator==(const ScalesUploadState&) const = default;

    static ScalesUploadState idle() { return {}; }
    static ScalesUploadState connecting() { return {Kind::connecting}; }
    static ScalesUploadState inProgress(int uploaded, int total) { return {Kind::inProgress, uploaded, total}; }
    static ScalesUploadState success(int total) { return {Kind::success, 0, total}; }
    static ScalesUploadState error(ScalesErrorType type, std::optional<QString> message) {
        return {Kind::error, 0, 0, type, std::move(message)};
    }
};

// The scale took the connection and the upload began: the connection sheet beneath can go.
struct ScaleConnectedEffect {
    bool operator==(const ScaleConnectedEffect&) const = default;
};
// Every product is on the scale and recorded as sent.
struct ScalesUploadFinishedEffect {
    bool operator==(const ScalesUploadFinishedEffect&) const = default;
};
using ScalesUploadEffect = std::variant<ScaleConnectedEffect, ScalesUploadFinishedEffect>;

struct ScalesUploadStartedEvent {
    QString host;
    QString port;
    QString pin;
};
struct ScalesUploadRetried {};

using ScalableProductLoader = std::function<QCoro::Task<std::vector<ScalableProductEntity>>()>;

// One upload to a label scale: store the connection, load the products, clear the scale, send
// them in chunks and record what was sent.
class ScalesUploadBloc : public Bloc<ScalesUploadState, ScalesUploadEffect> {
public:
    ScalesUploadBloc(ScalableProductLoader loader, std::shared_ptr<ShtrihScalesRepository> repository);

private:
    QCoro::Task<> onStarted(ScalesUploadStartedEvent event, Emit emit);
    QCoro::Task<> saveSnapshot(std::vector<ScalableProductEntity> products, Emit emit);

    ScalableProductLoader _loader;
    std::shared_ptr<ShtrihScalesRepository> _repository;
    QString _host;
    QString _port;
    QString _pin;
};

}  // namespace marvo
