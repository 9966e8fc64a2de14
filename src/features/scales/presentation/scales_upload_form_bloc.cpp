/*
 * Checks the address and port typed for a label scale and stores them once they pass.
 * checkScalesAddress is a plain function over the text, so the upload dialog runs the same check
 * when it retries. The bloc keeps the error marks and the prefill values in its state and sends
 * the outcome of a submit as an effect. A start event reads the stored values into the state,
 * edits lift marks one field at a time, and a submit either marks the fields and refuses, or
 * saves, clears the marks and announces the address.
 */
#include "features/scales/presentation/scales_upload_form_bloc.h"

#include "core/services/localization/localization.h"
#include "features/scales/public/shtrih_scales_repository.h"
#include "packages/shtrih_api/shtrih_client.h"

namespace marvo {

const char* ScalesAddressCheck::messageKey() const {
    switch (problem) {
    case Problem::requiredFields: return msgKey("SCALES_ERROR_REQUIRED_FIELDS");
    case Problem::ipFormat: return msgKey("SCALES_ERROR_IP_FORMAT");
    case Problem::portFormat: return msgKey("SCALES_ERROR_PORT_FORMAT");
    case Problem::none: break;
    }
    // Reached for none, which has no message; onSubmitted and the dialog's retry test problem
    // before they ask for a key.
    return "";
}

ScalesAddressCheck checkScalesAddress(const std::array<QString, 4>& octets, const QString& port) {
    ScalesAddressCheck check;
    std::array<QString, 4> trimmed;
    for (int i = 0; i < 4; ++i) trimmed[i] = octets[i].trimmed();
    check.port = port.trimmed();
    bool anyEmpty = check.port.isEmpty();
    for (int i = 0; i < 4; ++i) {
        check.octetErrors[i] = trimmed[i].isEmpty();
        anyEmpty = anyEmpty || check.octetErrors[i];
    }
    // Empty fields are reported before any format error, and just the empty ones are marked: 10,
    // blank, 0, 300 with a port marks the second octet alone, not the 300.
    if (anyEmpty) {
        check.problem = ScalesAddressCheck::Problem::requiredFields;
        check.portError = check.port.isEmpty();
        return check;
    }
    bool anyInvalid = false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int value = trimmed[i].toInt(&ok);
        check.octetErrors[i] = !ok || value < 0 || value > 255;
        anyInvalid = anyInvalid || check.octetErrors[i];
    }
    check.host = QStringList(trimmed.begin(), trimmed.end()).join(QLatin1Char('.'));
    // Four octets in range can still form a refused address. No single octet is to blame then, so
    // all four are marked.
    if (!anyInvalid && shtrih_api::isRefusedScaleAddress(check.host)) {
        check.octetErrors = {true, true, true, true};
        anyInvalid = true;
    }
    // Returns before the port is read as a number, so a bad port next to a bad address is marked
    // only on a later submit.
    if (anyInvalid) {
        check.problem = ScalesAddressCheck::Problem::ipFormat;
        return check;
    }
    check.octetErrors = {};
    bool ok = false;
    const int portNumber = check.port.toInt(&ok);
    if (!ok || portNumber < 1 || portNumber > 65535) {
        check.problem = ScalesAddressCheck::Problem::portFormat;
        check.portError = true;
    }
    return check;
}

ScalesUploadFormBloc::ScalesUploadFormBloc(std::shared_ptr<ShtrihScalesRepository> repository)
    : Bloc(ScalesUploadFormState{}), _repository(std::move(repository)) {
    on<ScalesUploadFormStarted>(
        [this](ScalesUploadFormStarted e, Emit emit) { return onStarted(e, std::move(emit)); });
    on<ScalesUploadFormSubmitted>([this](ScalesUploadFormSubmitted e, Emit emit) {
        return onSubmitted(std::move(e), std::move(emit));
    });
    on<ScalesUploadFormOctetEdited>([this](ScalesUploadFormOctetEdited e) -> QCoro::Task<> {
        // The index is tested before it reaches the array, and an octet without a mark causes no
        // new state.
        if (e.index < 0 || e.index > 3 || !state().octetErrors[e.index]) co_return;
        auto next = state();
        next.octetErrors[e.index] = false;
        emit(next);
    });
    on<ScalesUploadFormPortEdited>([this](ScalesUploadFormPortEdited) -> QCoro::Task<> {
        if (!state().portError) co_return;
        auto next = state();
        next.portError = false;
        emit(next);
    });
    on<ScalesUploadFormConnectionFailed>([this](ScalesUploadFormConnectionFailed) -> QCoro::Task<> {
        auto next = state();
        next.octetErrors = {true, true, true, true};
        next.portError = true;
        emit(next);
        co_return;
    });
}

QCoro::Task<> ScalesUploadFormBloc::onStarted(ScalesUploadFormStarted, Emit emit) {
    const std::optional<QString> host = co_await emit.guard(_repository->getHost());
    const QString port = co_await emit.guard(_repository->getPort());
    const QString pin = co_await emit.guard(_repository->getPin());
    // The state is taken after the three reads, so marks changed while they ran are kept.
    auto next = emit.state();
    next.prefillHost = host;
    next.prefillPort = port;
    next.prefillPin = pin;
    emit(next);
}

QCoro::Task<> ScalesUploadFormBloc::onSubmitted(ScalesUploadFormSubmitted event, Emit emit) {
    const ScalesAddressCheck check = checkScalesAddress(event.octets, event.port);
    if (check.problem != ScalesAddressCheck::Problem::none) {
        auto next = emit.state();
        next.octetErrors = check.octetErrors;
        next.portError = check.portError;
        emit(next);
        emit.effect(ScalesFormRefusedEffect{l10n(check.messageKey())});
        co_return;
    }
    auto savedHost = _repository->saveHost(check.host);
    co_await emit.guard(std::move(savedHost));
    auto savedPort = _repository->savePort(check.port);
    co_await emit.guard(std::move(savedPort));
    // The pin takes no part in the address check; it is only trimmed.
    auto savedPin = _repository->savePin(event.pin.trimmed());
    co_await emit.guard(std::move(savedPin));
    auto next = emit.state();
    next.octetErrors = {};
    next.portError = false;
    emit(next);
    // Sent after the saves and the cleared marks, because the sheet opens the upload dialog as
    // soon as it gets this effect.
    emit.effect(ScalesAddressAcceptedEffect{check.host, check.port});
}

}  // namespace marvo
