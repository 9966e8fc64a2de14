#pragma once

#include "packages/mertech_weight_sdk/mertech_scale_reader.h"

namespace marvo {

class KeyValueStore;

// The serial port that last answered as a checkout scale, in the settings store
// ("checkout_scale_port"), so that detection tries it before writing to other devices.
class SettingsScalePortMemory final : public mertech_weight_sdk::ScalePortMemory {
public:
    static constexpr const char* key = "checkout_scale_port";
    explicit SettingsScalePortMemory(KeyValueStore& store) : _store(store) {}
    [[nodiscard]] std::optional<QString> lastPort() const override;
    void remember(const QString& port) override;

private:
    KeyValueStore& _store;
};

}  // namespace marvo
