#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/async/stream.h"
#include "shared/domain/outbound_status.h"

class QVBoxLayout;

namespace marvo {

// The icon of a delivery status: nothing, a green check, a blue spinner or a warning triangle.
class OutboundStatusIcon : public QWidget {
    Q_OBJECT
public:
    explicit OutboundStatusIcon(OutboundEntityStatus status, QWidget* parent = nullptr);
    [[nodiscard]] OutboundEntityStatus status() const { return _status; }

private:
    OutboundEntityStatus _status;
};

// Hands the current delivery status of one record to `builder` and shows what it builds, again on
// every new snapshot of the queue. Outside a session (no reader) it builds once from the fallback.
class OutboundStatusBuilder : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(OutboundEntityStatus, const OutboundStatusSnapshot&)>;
    // `reader` defaults to the one the session scope registered, if any.
    OutboundStatusBuilder(QString entityId, OutboundEntityKind entityKind, OutboundEntityStatus fallback,
                          Builder builder, std::shared_ptr<OutboundStatusSnapshots> reader = defaultReader(),
                          QWidget* parent = nullptr);
    [[nodiscard]] OutboundEntityStatus shownStatus() const { return _shown; }
    [[nodiscard]] QWidget* content() const { return _content; }
    [[nodiscard]] static std::shared_ptr<OutboundStatusSnapshots> defaultReader();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild(const OutboundStatusSnapshot& snapshot);

    QString _id;
    OutboundEntityKind _kind;
    OutboundEntityStatus _fallback;
    Builder _builder;
    std::shared_ptr<OutboundStatusSnapshots> _reader;
    std::optional<Stream<OutboundStatusSnapshot>> _stream;  // kept beside the subscription
    Subscription _subscription;
    QVBoxLayout* _layout;
    QWidget* _content = nullptr;
    OutboundEntityStatus _shown;
};

// As OutboundStatusBuilder, handing over the server's refusal code of a product instead of the
// snapshot.
class OutboundRefusalBuilder : public OutboundStatusBuilder {
    Q_OBJECT
public:
    using RefusalBuilder = std::function<QWidget*(OutboundEntityStatus, std::optional<QString>)>;
    OutboundRefusalBuilder(const QString& entityId, OutboundEntityKind entityKind, OutboundEntityStatus fallback,
                           RefusalBuilder builder,
                           std::shared_ptr<OutboundStatusSnapshots> reader = OutboundStatusBuilder::defaultReader(),
                           QWidget* parent = nullptr);
};

}  // namespace marvo
