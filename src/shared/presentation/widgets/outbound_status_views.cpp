/*
 * Shows the delivery status of a record, as a fixed icon or as content that follows the status
 * snapshots. OutboundStatusBuilder builds its content once in the constructor, subscribes to the
 * reader in showEvent() and lets go in hideEvent(). Each snapshot ends in rebuild(), which asks
 * the callback for a new widget and swaps it for the old one. OutboundRefusalBuilder reuses this
 * whole path by wrapping its own callback in the base's signature.
 */
#include "shared/presentation/widgets/outbound_status_views.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/di/service_locator.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo {

// The status is fixed at construction, so a change of status needs a new icon. The widget takes
// the size of its picture; for notQueued it is 0 x 0 and draws nothing.
OutboundStatusIcon::OutboundStatusIcon(OutboundEntityStatus status, QWidget* parent)
    : QWidget(parent), _status(status) {
    QBoxLayout* layout = nullptr;
    layout::Column{}.spacing(Space::xs).into(layout).attachTo(this);
    switch (status) {
    case OutboundEntityStatus::notQueued: setFixedSize(0, 0); return;
    case OutboundEntityStatus::synced: {
        auto* icon = new PlainLabel;
        icon->setObjectName(QStringLiteral("OutboundSynced"));
        icon->setPixmap(AppIcons::checkCircle(AppColors::color(AppColors::shopGreen), 16));
        layout->addWidget(icon);
        setFixedSize(16, 16);
        return;
    }
    case OutboundEntityStatus::sending:
    case OutboundEntityStatus::blocked:
        layout->addWidget(new AppLoadingIndicator(20, AppColors::color(AppColors::link), 1200));
        setFixedSize(20, 20);
        return;
    case OutboundEntityStatus::failed:
    case OutboundEntityStatus::blockedByConflict: {
        auto* icon = new PlainLabel;
        icon->setObjectName(QStringLiteral("OutboundWarning"));
        icon->setPixmap(AppIcons::warningTriangular(std::nullopt, 20));
        layout->addWidget(icon);
        setFixedSize(20, 20);
        return;
    }
    }
}

// Being a default argument, this runs at each construction, so a view made later gets the reader
// registered at that time.
std::shared_ptr<OutboundStatusSnapshots> OutboundStatusBuilder::defaultReader() {
    return ServiceLocator::instance().tryGet<OutboundStatusSnapshots>();
}

OutboundStatusBuilder::OutboundStatusBuilder(QString entityId, OutboundEntityKind entityKind,
                                             OutboundEntityStatus fallback, Builder builder,
                                             std::shared_ptr<OutboundStatusSnapshots> reader, QWidget* parent)
    : QWidget(parent), _id(std::move(entityId)), _kind(entityKind), _fallback(fallback), _builder(std::move(builder)),
      _reader(std::move(reader)), _shown(fallback) {
    QBoxLayout* column = nullptr;
    layout::Column{}.spacing(Space::xs).into(column).attachTo(this);
    // The cast is unchecked and holds only as long as Column creates a QVBoxLayout.
    _layout = static_cast<QVBoxLayout*>(column);
    // The callback runs already here, so whatever it captures must be ready before the view is
    // constructed.
    rebuild(_reader ? _reader->current() : OutboundStatusSnapshot{});
}

void OutboundStatusBuilder::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // An engaged _stream means that a subscription is live; a further show event without a hide
    // between must not add a second one.
    if (!_reader || _stream) return;
    // Subscribed only while shown; the reader belongs to the session and outlives the view.
    _stream = _reader->snapshots();
    _subscription = _stream->listen([this](const OutboundStatusSnapshot& s) { rebuild(s); });
    // Makes up for snapshots missed while hidden. Reading after listen() leaves no gap between the
    // two.
    rebuild(_reader->current());
}

void OutboundStatusBuilder::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    _subscription.cancel();
    // Emptying _stream is what lets the next showEvent() subscribe again.
    _stream.reset();
}

// The callback must return a fresh widget each time, since the previous one is scheduled for
// deletion here. It may return null, which leaves the view empty.
void OutboundStatusBuilder::rebuild(const OutboundStatusSnapshot& snapshot) {
    _shown = snapshot.of(_id, _fallback, _kind);
    QWidget* next = _builder(_shown, snapshot);
    if (_content) {
        _layout->removeWidget(_content);
        _content->deleteLater();
    }
    _content = next;
    if (_content) _layout->addWidget(_content);
}

OutboundRefusalBuilder::OutboundRefusalBuilder(const QString& entityId, OutboundEntityKind entityKind,
                                               OutboundEntityStatus fallback, RefusalBuilder builder,
                                               std::shared_ptr<OutboundStatusSnapshots> reader, QWidget* parent)
    : OutboundStatusBuilder(
          entityId, entityKind, fallback,
          [entityId, builder = std::move(builder)](OutboundEntityStatus status, const OutboundStatusSnapshot& s) {
              return builder(status, s.refusalCodeOf(entityId));
          },
          std::move(reader), parent) {}

}  // namespace marvo
