/*
 * Covers a window with a picture preview: one large picture, a pager, two arrow buttons and a row
 * of thumbnails. Every change of picture goes through showImage(), which makes the image widget,
 * the pager text and the thumbnails anew from _current and _side. fit() computes _side from the
 * overlay's size, so it has to run before showImage(). dismiss() is the closing path for taps and
 * Escape, and showProductImagePreview() turns the resulting signal, or the overlay's destruction,
 * into the end of a coroutine.
 */
#include "shared/presentation/widgets/image_preview.h"

#include <algorithm>

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "core/async/completer.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/widgets/custom_cached_network_image.h"

namespace marvo {

namespace {

// Flips the icon left to right, which makes the next arrow out of the back arrow. The source's
// device pixel ratio is carried over: a bitmap 48 pixels wide at ratio 2 still counts as 24 wide.
QPixmap mirrored(const QPixmap& icon) {
    QPixmap out = QPixmap::fromImage(icon.toImage().mirrored(true, false));
    out.setDevicePixelRatio(icon.devicePixelRatio());
    return out;
}

}  // namespace

ImagePreviewOverlay::ImagePreviewOverlay(QWidget* window, QStringList images) : QWidget(window), _images(std::move(images)) {
    setObjectName(QStringLiteral("ImagePreviewOverlay"));
    setFocusPolicy(Qt::StrongFocus);
    _pager = styledText(QString(), TextStyle::sectionTitle, Tone::onPrimary);
    _pager->setAlignment(Qt::AlignCenter);
    _back = new CircularButton({[this] { back(); }});
    _back->setObjectName(QStringLiteral("image_preview_back"));
    CircularButton::Params next;
    next.onTap = [this] { this->next(); };
    next.icon = mirrored(AppIcons::get(QStringLiteral("arrowBack")));
    _next = new CircularButton(next);
    _next->setObjectName(QStringLiteral("image_preview_next"));
    _slot = layout::Column{}.margins(Space::none).into(_imageSlot).widget();
    auto* thumbs = layout::Row{}.spacing(Space::s).margins(Space::none).into(_thumbRow).widget();
    // The pager on a dark pill: the backdrop only dims the screen under it.
    auto* pill = layout::Row{_pager}.margins(Space::m, Space::xs).widget();
    pill->setAttribute(Qt::WA_StyledBackground);
    setFillColour(pill, AppColors::black);
    _content = layout::Column{layout::Cell{pill, 0, Qt::AlignHCenter},
                              layout::Row{_back, _slot, _next}.spacing(Space::l),
                              layout::Cell{thumbs, 0, Qt::AlignHCenter}}
                   .spacing(Space::l)
                   .widget();
    layout::Column{layout::stretch, layout::Cell{_content, 0, Qt::AlignCenter}, layout::stretch}.attachTo(this);
    if (window) {
        setGeometry(window->rect());
        // The overlay sits in no layout of the window, so it has to watch the window's resize
        // events to go on covering it.
        window->installEventFilter(this);
    }
    fit();
    showImage(0);
    show();
    raise();
    // Without the focus, the arrow keys and Escape would not reach keyPressEvent().
    setFocus(Qt::OtherFocusReason);
}

// The position is shown counting from one: with three pictures and _current at 1 the text gets 2
// and 3. An empty list gives 0 and 0.
QString ImagePreviewOverlay::pagerText() const {
    return Localization::text(QStringLiteral("PRICE_TAG_PAGER"),
                              {{QStringLiteral("current"), QString::number(count() == 0 ? 0 : _current + 1)},
                               {QStringLiteral("total"), QString::number(count())}});
}

// back() and next() pass their index unchecked and rely on the range test here, so there is no
// wrapping round: next() on the last of three pictures asks for index 3 and returns.
void ImagePreviewOverlay::showImage(int index) {
    if (index < 0 || index >= count()) {
        // Out of the list: nothing changes (the first call draws the placeholder of an empty list).
        if (_image && index != _current) return;
    } else {
        // Stored before the widgets are made, because the path, the pager and the thumbnail widths
        // below are all read from _current.
        _current = index;
    }
    if (_image) _image->deleteLater();
    CustomCachedNetworkImage::Params p;
    // An empty list still gets here with _current at 0, at the start and again when a resize
    // changes _side, so the element may be read only after the count test.
    p.path = count() > 0 ? _images[_current] : QString();
    p.width = _side;
    p.height = _side;
    p.iconSize = _side / 4;
    _image = new CustomCachedNetworkImage(p);
    _image->setObjectName(QStringLiteral("image_preview_image"));
    _imageSlot->addWidget(_image);
    _pager->setText(pagerText());
    rebuildThumbnails();
}

// Makes the whole row again, since the widths depend on _current. _thumbs is emptied together with
// the row, so thumbnails() lists just the widgets added here, in the order of _images.
void ImagePreviewOverlay::rebuildThumbnails() {
    layout::clear(_thumbRow);
    _thumbs.clear();
    for (int i = 0; i < count(); ++i) {
        CustomCachedNetworkImage::Params p;
        p.path = _images[i];
        p.width = i == _current ? kThumbCurrent : kThumbOther;
        p.height = kThumbCurrent;
        p.iconSize = 16;
        // showImage() clears the row that holds the tapped thumbnail, so the call waits for the
        // next turn of the event loop, when the tap handler has returned. Passing the overlay as
        // context drops the call if the overlay is destroyed first.
        p.onTap = [this, i] { QTimer::singleShot(0, this, [this, i] { showImage(i); }); };
        auto* thumb = new CustomCachedNetworkImage(p);
        _thumbRow->addWidget(thumb);
        _thumbs.push_back(thumb);
    }
}

// _closing keeps finished() to one emission even if a second tap or key arrives before the
// deletion. The deletion is deferred because this runs inside the overlay's own event handlers.
void ImagePreviewOverlay::dismiss() {
    if (_closing) return;
    _closing = true;
    hide();
    Q_EMIT finished();
    deleteLater();
}

void ImagePreviewOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppColors::color(AppColors::scrim));
}

void ImagePreviewOverlay::mouseReleaseEvent(QMouseEvent* event) {
    // A tap that no control of the preview took closes it.
    if (event->button() == Qt::LeftButton) dismiss();
}

void ImagePreviewOverlay::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape: dismiss(); return;
    case Qt::Key_Left: back(); return;
    case Qt::Key_Right: next(); return;
    default: QWidget::keyPressEvent(event);
    }
}

bool ImagePreviewOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        const int before = _side;
        fit();
        // The picture and thumbnails are made again only when the side really changed; a larger
        // window that still allows 360 just moves the overlay's content.
        if (_side != before) showImage(_current);
    }
    return QWidget::eventFilter(watched, event);
}

void ImagePreviewOverlay::fit() {
    // 360 a side where the window has room (a small window, a sheet's own, gets less), so that
    // the pager, the buttons and the thumbnails stay in sight.
    _side = std::clamp(std::min(width() - 2 * 48 - 96, height() - 160), kMinSide, kImageSide);
    _slot->setFixedSize(_side, _side);
}

QCoro::Task<> showProductImagePreview(QWidget* context, QStringList images) {
    if (!context) co_return;
    // The window owns the overlay, and dismiss() deletes it, so the pointer must not be used after
    // the co_await below.
    auto* overlay = new ImagePreviewOverlay(context->window(), std::move(images));
    Completer<bool> done;
    QObject::connect(overlay, &ImagePreviewOverlay::finished, overlay, [done] { done.complete(true); });
    // An overlay gone with its window counts as closed; resumed after its destruction, not in it.
    QObject::connect(overlay, &QObject::destroyed, [done] { QTimer::singleShot(0, [done] { done.complete(false); }); });
    auto closed = done.future();
    co_await std::move(closed);
}

}  // namespace marvo
