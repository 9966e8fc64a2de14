/*
 * Loads pictures on demand for code that paints synchronously. draw() asks picture(), which starts
 * a load on a miss and returns none; read() later stores the result and calls the callback, so the
 * next paint finds it.
 */
#include "features/quick_sale/presentation/drawn_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/async/detached.h"
#include "shared/presentation/widgets/custom_cached_network_image.h"

namespace marvo {

DrawnPictures::DrawnPictures(QSize drawn, std::function<void()> arrived, QObject* parent)
    : QObject(parent), _drawn(drawn), _arrived(std::move(arrived)) {}

std::optional<QImage> DrawnPictures::picture(const QString& address) const {
    const auto found = _pictures.find(address);
    if (found != _pictures.end()) {
        // A stored null image marks a failed load, so it ends here without a new one.
        if (found->second.isNull()) return std::nullopt;
        return found->second;
    }
    if (_reading.insert(address).second) {
        // Read once; the list may be gone by the time the picture arrives.
        QPointer<DrawnPictures> self(const_cast<DrawnPictures*>(this));
        // Pointer and address are parameters, not captures: a coroutine copies its parameters into
        // its frame, while captures would die with the temporary lambda.
        startDetached(
            [](QPointer<DrawnPictures> self, QString address) -> QCoro::Task<> {
                auto reading = ImageCache::load(address);
                std::optional<QImage> image = co_await std::move(reading);
                if (self) self->read(address, std::move(image));
            }(self, address),
            QStringLiteral("DrawnPictures: picture"));
    }
    return std::nullopt;
}

void DrawnPictures::read(const QString& address, std::optional<QImage> image) {
    _reading.erase(address);
    // Kept at the size drawn: a list paints it often.
    _pictures[address] = image ? image->scaled(_drawn * 2, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation) : QImage();
    if (_arrived) _arrived();
}

bool DrawnPictures::draw(QPainter* p, const QRect& box, const QString& address, qreal radius) const {
    const auto shown = picture(address);
    if (!shown) return false;
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    p->save();
    p->setClipPath(clip);
    // The middle of the picture, in the box's proportions: the box is covered, nothing stretched.
    const QSize taken = box.size().scaled(shown->size(), Qt::KeepAspectRatio);
    // For a 100x50 box and a 200x200 picture, taken is 200x100 and starts at (0, 50), cutting
    // equal strips above and below.
    p->drawImage(box, *shown, QRect(QPoint((shown->width() - taken.width()) / 2, (shown->height() - taken.height()) / 2), taken));
    p->restore();
    return true;
}

}  // namespace marvo
