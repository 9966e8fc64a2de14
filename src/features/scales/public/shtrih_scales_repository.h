#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

#include "packages/shtrih_api/shtrih_models.h"

namespace marvo {

// A weighed product as a label scale needs it.
struct ScalableProductEntity {
    qint64 plu = 0;   // 0 when the product has none
    qint64 code = 0;  // the product's scale code; 0 when none
    QString name;
    double retailPrice = 0;
    bool operator==(const ScalableProductEntity&) const = default;
};
[[nodiscard]] QString toString(const ScalableProductEntity& product);

struct ShtrihScalesUploadStarted {
    int total = 0;
    bool operator==(const ShtrihScalesUploadStarted&) const = default;
};
struct ShtrihScalesUploadProgressed {
    int uploaded = 0;
    int total = 0;
    bool operator==(const ShtrihScalesUploadProgressed&) const = default;
};
struct ShtrihScalesUploadFinished {
    int total = 0;
    bool operator==(const ShtrihScalesUploadFinished&) const = default;
};
using ShtrihScalesUploadProgress =
    std::variant<ShtrihScalesUploadStarted, ShtrihScalesUploadProgressed, ShtrihScalesUploadFinished>;
[[nodiscard]] QString toString(const ShtrihScalesUploadProgress& progress);

// `check`: a product does not fit the scale's fields; the upload was refused before any packet.
enum class ShtrihScalesUploadPhase { connect, upload, check };

class ShtrihScalesUploadException : public std::runtime_error {
public:
    ShtrihScalesUploadException(ShtrihScalesUploadPhase phase, QString message);
    [[nodiscard]] ShtrihScalesUploadPhase phase() const { return _phase; }
    [[nodiscard]] const QString& message() const { return _message; }

private:
    ShtrihScalesUploadPhase _phase;
    QString _message;
};

// Receives each progress event; answering false stops listening (the upload ends at the next event
// it would emit).
using ShtrihUploadListener = std::function<bool(const ShtrihScalesUploadProgress&)>;

// The label scale's stored connection, the upload and the last upload's fingerprint.
class ShtrihScalesRepository {
public:
    virtual ~ShtrihScalesRepository() = default;
    virtual QCoro::Task<std::optional<QString>> getHost() = 0;
    virtual QCoro::Task<QString> getPort() = 0;
    virtual QCoro::Task<QString> getPin() = 0;
    virtual QCoro::Task<> saveHost(QString host) = 0;
    virtual QCoro::Task<> savePort(QString port) = 0;
    virtual QCoro::Task<> savePin(QString pin) = 0;
    virtual QCoro::Task<std::optional<int>> getCount() = 0;
    virtual QCoro::Task<> saveCount(int count) = 0;
    virtual QCoro::Task<std::optional<QString>> getSnapshot() = 0;
    virtual QCoro::Task<> saveSnapshot(QString snapshot) = 0;
    // Checks every product against the scale's fields, clears the scale, then sends the products
    // in chunks of 50. Fails with ShtrihScalesUploadException (phase check, before any packet, for
    // a product that does not fit) or std::invalid_argument for a port that is not a number.
    virtual QCoro::Task<> uploadProducts(QString host, QString port, std::vector<shtrih_api::ShtrihProduct> products,
                                         ShtrihUploadListener listener) = 0;
};

// The PLU records of a product list: products with a PLU of at least 1, in order, prices rounded
// half away from zero.
struct PluProductListMapper {
    [[nodiscard]] static std::vector<shtrih_api::ShtrihProduct> toPluProducts(const std::vector<ScalableProductEntity>& products);
};

// A fingerprint of a product list, independent of its order (FNV-1a 64 over a canonical text).
struct ShtrihScalesSnapshot {
    [[nodiscard]] static QString hashOf(const std::vector<ScalableProductEntity>& products);
    // FNV-1a 64 over the UTF-16 units of `text` (high byte first), as a signed decimal.
    [[nodiscard]] static QString fnv1a64(const QString& text);
    // Stored while an upload runs: no list hashes to it, so a cancelled or failed upload leaves
    // the catalogue asking for a new one.
    static constexpr const char* incomplete = "incomplete";
};

}  // namespace marvo
