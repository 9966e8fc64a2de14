#pragma once

#include <QString>

namespace marvo {

class RandomSource;

// Where new identifiers come from: UUID version 4 text, lower case, with hyphens
// ("3f0c6a2e-5b1d-4c8e-9a7f-0123456789ab"). Tests install a deterministic one.
class IdGenerator {
public:
    virtual ~IdGenerator() = default;
    [[nodiscard]] virtual QString newId() = 0;

    // The process-wide generator: random UUIDs from the system source unless a test installed another.
    static IdGenerator& instance();
    static void setInstance(IdGenerator* generator);  // nullptr restores the default
};

// Version 4 UUIDs drawn from a random source (a seeded source makes them reproducible).
class UuidV4Generator final : public IdGenerator {
public:
    explicit UuidV4Generator(RandomSource& random) : _random(random) {}
    [[nodiscard]] QString newId() override;

private:
    RandomSource& _random;
};

}  // namespace marvo
