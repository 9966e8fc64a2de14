#pragma once

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <variant>

#include "core/presentation/bloc.h"

namespace marvo {

class ShtrihScalesRepository;

struct ScalesUploadFormState {
    std::array<bool, 4> octetErrors{};
    bool portError = false;
    std::optional<QString> prefillHost;
    std::optional<QString> prefillPort;
    std::optional<QString> prefillPin;
    bool operator==(const ScalesUploadFormState&) const = default;
};

// A submit was refused: the sheet shows why, once per submit (the same refusal twice shows twice).
struct ScalesFormRefusedEffect {
    QString message;
    bool operator==(const ScalesFormRefusedEffect&) const = default;
};
// The address was accepted and stored: the sheet opens the upload dialog for it.
struct ScalesAddressAcceptedEffect {
    QString host;
    QString port;
    bool operator==(const ScalesAddressAcceptedEffect&) const = default;
};
using ScalesUploadFormEffect = std::variant<ScalesFormRefusedEffect, ScalesAddressAcceptedEffect>;

struct ScalesUploadFormStarted {};
struct ScalesUploadFormSubmitted {
    std::array<QString, 4> octets;  // as typed
    QString port;
    QString pin;
};
struct ScalesUploadFormOctetEdited {
    int index = 0;
};
struct ScalesUploadFormPortEdited {};
struct ScalesUploadFormConnectionFailed {};

// What is wrong with an address and port as typed, checked in this order.
struct ScalesAddressCheck {
    enum class Problem { none, requiredFields, ipFormat, portFormat };
    Problem problem = Problem::none;
    std::array<bool, 4> octetErrors{};
    bool portError = false;
    [[nodiscard]] const char* messageKey() const;
    // Octets trimmed and joined with ".".
    QString host;
    QString port;
};
// Empty fields first; then octets 0-255 (the unspecified address, the limited broadcast and
// multicast are refused with every octet marked: one packet there would reach every scale of the
// network); then the port 1-65535.
[[nodiscard]] ScalesAddressCheck checkScalesAddress(const std::array<QString, 4>& octets, const QString& port);

// The label-scale connection form: prefill, validation and the validated address for the dialog.
class ScalesUploadFormBloc : public Bloc<ScalesUploadFormState, ScalesUploadFormEffect> {
public:
    explicit ScalesUploadFormBloc(std::shared_ptr<ShtrihScalesRepository> repository);

private:
    QCoro::Task<> onStarted(ScalesUploadFormStarted event, Emit emit);
    QCoro::Task<> onSubmitted(ScalesUploadFormSubmitted event, Emit emit);

    std::shared_ptr<ShtrihScalesRepository> _repository;
};

}  // namespace marvo
