#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace marvo::mertech_weight_sdk {

namespace control {
inline constexpr char soh = 0x01;
inline constexpr char stx = 0x02;
inline constexpr char etx = 0x03;
inline constexpr char eot = 0x04;
inline constexpr char enq = 0x05;
inline constexpr char ack = 0x06;
inline constexpr char dc1 = 0x11;
inline constexpr char nak = 0x15;
}  // namespace control

// The scale's factory password for the POS2-M status request.
inline constexpr const char* pos2mFactoryPassword = "8652";

enum class MertechProtocol { pos2m, casMPassive, casM };
[[nodiscard]] QString protocolName(MertechProtocol protocol);
[[nodiscard]] std::optional<MertechProtocol> protocolFromName(const QString& name);

struct MertechWeightSample {
    double weight = 0;  // kilograms
    bool stable = false;
    bool operator==(const MertechWeightSample&) const = default;
};

// Which bytes of a CAS-M frame the BCC covers, in detection order.
enum class CasMBccCoverage { sohToUnit, stxToUnit, payloadToUnit };

// Two lower-case hex digits per byte, separated by blanks; "<no bytes>" when empty.
[[nodiscard]] QString formatBytes(const QByteArray& bytes);

// The first complete 15-byte CAS-M frame (BCC not checked), or none.
[[nodiscard]] std::optional<QByteArray> extractCasMFrame(const QByteArray& bytes);
// Throws MertechScaleParseException.
[[nodiscard]] CasMBccCoverage detectCasMBccCoverage(const QByteArray& bytes);
[[nodiscard]] MertechWeightSample parseCasMWeightFrame(const QByteArray& bytes, CasMBccCoverage expected);

// Learns the BCC coverage from the first frame that parses and holds it until reset.
class CasMBccValidator {
public:
    MertechWeightSample parse(const QByteArray& bytes);
    void reset() { _coverage.reset(); }
    [[nodiscard]] std::optional<CasMBccCoverage> coverage() const { return _coverage; }

private:
    std::optional<CasMBccCoverage> _coverage;
};

// STX, 0x05, 0x3A, four password characters, LRC.
[[nodiscard]] QByteArray buildPos2MStatusRequest(const QByteArray& password = pos2mFactoryPassword);
// The first complete, LRC-valid status frame, or none.
[[nodiscard]] std::optional<QByteArray> extractPos2MFrame(const QByteArray& bytes);
// Throws MertechScaleParseException or MertechScaleProtocolException (device error code).
[[nodiscard]] MertechWeightSample parsePos2MStatusFrame(const QByteArray& bytes);

}  // namespace marvo::mertech_weight_sdk
