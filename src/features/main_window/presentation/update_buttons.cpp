/*
 * Shows the state of the program's self-update in the side menu and reports its errors.
 * DesktopUpdateButton listens to the controller's states, and render() turns each into a fresh
 * AppUpdateButton, which is drawn once in its constructor and not changed afterwards. A click
 * travels back through the control's onTap to the controller, which downloads or restarts; the
 * resulting state comes in through the same subscription. A state with an error may also put a
 * SnackBar on the window, which removes itself after showMs.
 */
#include "features/main_window/presentation/update_buttons.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/desktop_update/public/desktop_update_cubit.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo {
namespace {

// The glyph coordinates below are written for a square of 24, so another size needs them redrawn.
constexpr int iconSize = 24;

// The control's white pictograms, drawn rather than loaded: a download arrow over a tray, and a
// circular arrow for the restart.
class UpdateGlyph : public QWidget {
public:
    explicit UpdateGlyph(bool restart) : _restart(restart) {
        setFixedSize(iconSize, iconSize);
        setObjectName(restart ? QStringLiteral("updateIconRestart") : QStringLiteral("updateIconDownload"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(AppColors::color(AppColors::white), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        if (_restart) {
            const QRectF ring(4, 4, 16, 16);
            // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. This
            // one runs from 60 to 350 degrees and leaves a gap of 70 at the upper right, where the
            // arrowhead sits by the arc's start near (16, 5).
            p.drawArc(ring, 60 * 16, 290 * 16);
            QPainterPath head;
            head.moveTo(15.5, 2.5);
            head.lineTo(20.5, 5.5);
            head.lineTo(16.0, 9.5);
            p.drawPath(head);
        } else {
            // The shaft ends at y 15, just above the arrow's tip at 15.5, and the tray below is
            // open at the top.
            p.drawLine(QPointF(12, 3), QPointF(12, 15));
            QPainterPath head;
            head.moveTo(7, 10.5);
            head.lineTo(12, 15.5);
            head.lineTo(17, 10.5);
            p.drawPath(head);
            QPainterPath tray;
            tray.moveTo(4, 15);
            tray.lineTo(4, 20);
            tray.lineTo(20, 20);
            tray.lineTo(20, 15);
            p.drawPath(tray);
        }
    }

private:
    bool _restart;
};

// A white ring filling up to `value` (0..1).
class ProgressRing : public QWidget {
public:
    explicit ProgressRing(double value) : _value(value) {
        setFixedSize(iconSize, iconSize);
        setObjectName(QStringLiteral("updateProgressRing"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset of 3 leaves room for the pen: its stroke of 3 reaches 1.5 beyond the ring and
        // would be cut off at the widget's edge without it.
        const QRectF ring(3, 3, iconSize - 6, iconSize - 6);
        QColor track = AppColors::color(AppColors::white);
        track.setAlpha(70);
        p.setPen(QPen(track, 3));
        p.drawEllipse(ring);
        p.setPen(QPen(AppColors::color(AppColors::white), 3, Qt::SolidLine, Qt::RoundCap));
        // Starts at twelve o'clock, and the minus sign makes it run clockwise: a value of 0.25
        // gives -1440, a quarter turn. The value must already lie in 0..1, which spinnerValue()
        // sees to.
        p.drawArc(ring, 90 * 16, -int(_value * 360 * 16));
    }

private:
    double _value;
};

}  // namespace

QString toText(AppUpdateButtonPhase phase) {
    // Indexed by the enum's value, so the names must follow the enum's order, and a new phase
    // needs an entry here and in labelKeyOf(); without one the index runs past the table.
    static const char* names[] = {"available", "checking", "downloading", "ready", "applying", "failed"};
    return QStringLiteral("AppUpdateButtonPhase.") + QString::fromLatin1(names[int(phase)]);
}

const char* labelKeyOf(AppUpdateButtonPhase phase) {
    // The same indexing as in toText(): ready is 3 and gives the restart label, failed is 5 and
    // gives the retry label.
    static const char* keys[] = {"SIDEBAR_UPDATE_DOWNLOAD",  "SIDEBAR_UPDATE_CHECKING", "SIDEBAR_UPDATE_DOWNLOADING",
                                 "SIDEBAR_UPDATE_RESTART",   "SIDEBAR_UPDATE_APPLYING", "SIDEBAR_UPDATE_RETRY"};
    return keys[int(phase)];
}

bool isBusy(AppUpdateButtonPhase phase) {
    return phase == AppUpdateButtonPhase::checking || phase == AppUpdateButtonPhase::downloading ||
           phase == AppUpdateButtonPhase::applying;
}

AppUpdateButtonPhase appUpdatePhaseOf(DesktopUpdatePhase phase) {
    switch (phase) {
        case DesktopUpdatePhase::ready: return AppUpdateButtonPhase::ready;
        case DesktopUpdatePhase::downloading: return AppUpdateButtonPhase::downloading;
        case DesktopUpdatePhase::checking: return AppUpdateButtonPhase::checking;
        case DesktopUpdatePhase::applying: return AppUpdateButtonPhase::applying;
        case DesktopUpdatePhase::failed: return AppUpdateButtonPhase::failed;
        case DesktopUpdatePhase::idle:
        case DesktopUpdatePhase::available: break;
    }
    // A phase not handled in the switch also ends here and is offered as available.
    return AppUpdateButtonPhase::available;
}

// ---- the control ----

AppUpdateButton::AppUpdateButton(Params params, QWidget* parent) : QWidget(parent), _p(std::move(params)) {
    setObjectName(QStringLiteral("AppUpdateButton"));
    setAttribute(Qt::WA_StyledBackground);  // the application sheet fills it with the primary colour
    setFixedHeight(56);
    setCursor(busy() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // Collapsed, the tooltip is the one place where the label and the version can be read.
    setPlainToolTip(this, label() + QLatin1Char('\n') + versionLine());

    QWidget* icon = nullptr;
    if (busy()) {
        // A known progress draws the ring, otherwise the indicator turns without an end.
        if (const auto value = spinnerValue()) icon = new ProgressRing(*value);
        else icon = new AppLoadingIndicator(iconSize, AppColors::color(AppColors::white));
        // Replaces the name the ring gave itself, so either kind of spinner is found under one
        // name.
        icon->setObjectName(QStringLiteral("updateSpinner"));
    } else {
        // A failed update gets the download arrow as well, since a click on it downloads again.
        icon = new UpdateGlyph(_p.phase == AppUpdateButtonPhase::ready);
    }
    if (!_p.expanded) {
        layout::Row{layout::stretch, icon, layout::stretch}.margins(Space::s).attachTo(this);
        return;
    }
    // One line each, cut with an ellipsis where the menu is too narrow.
    const auto elided = [](const QString& text, TextStyle style) {
        auto* l = styledText(text, style, Tone::onPrimary);
        // With no minimum and an ignored size hint, a long text cannot push the menu wider. The
        // cut at 170 pixels is made once, here, and does not follow a later resize.
        l->setMinimumWidth(0);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setText(l->fontMetrics().elidedText(text, Qt::ElideRight, 170));
        return l;
    };
    auto* title = elided(label(), TextStyle::bodySmall);
    title->setObjectName(QStringLiteral("updateLabel"));
    auto* version = elided(versionLine(), TextStyle::caption);
    version->setObjectName(QStringLiteral("updateVersion"));
    QWidget* texts = layout::Column{title, version}.spacing(Space::none).widget();
    layout::Row{icon, layout::Cell{texts, 1}}
        .margins(Space::m, Space::s)
        .spacing(Space::m)
        .attachTo(this);
}

QString AppUpdateButton::label() const { return l10n(labelKeyOf(_p.phase)); }

QString AppUpdateButton::versionLine() const { return QStringLiteral("v") + desktopUpdateDisplayVersion(_p.version); }

std::optional<double> AppUpdateButton::spinnerValue() const {
    if (!busy() || !_p.progress) return std::nullopt;
    // A progress of 1.2 is drawn as a full ring, a negative one as an empty ring.
    return std::clamp(*_p.progress, 0.0, 1.0);
}

QString AppUpdateButton::iconName() const {
    if (busy()) return {};
    return _p.phase == AppUpdateButtonPhase::ready ? QStringLiteral("restart") : QStringLiteral("download");
}

void AppUpdateButton::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the control cancels the click, as with an ordinary button.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (busy() || !_p.onTap) return;
    _p.onTap();
}

// ---- the self-update adapter ----

DesktopUpdateButton::DesktopUpdateButton(std::shared_ptr<DesktopUpdateCubit> cubit, bool expanded, QWidget* parent)
    : QWidget(parent), _cubit(cubit), _expanded(expanded) {
    setObjectName(QStringLiteral("DesktopUpdateButton"));
    layout::Column{}.into(_column).attachTo(this);
    // Without a controller there is nothing to draw or to listen to, and control() stays null.
    if (!cubit) return;
    // The state at hand is drawn; only new states tell of their errors.
    render(cubit->state(), false);
    // The listener holds a guarded pointer, so a state that arrives after the button is gone is
    // ignored.
    QPointer<DesktopUpdateButton> self(this);
    _states = cubit->stream().listen([self](const DesktopUpdateState& state) {
        if (self) self->render(state, true);
    });
}

void DesktopUpdateButton::render(const DesktopUpdateState& state, bool announceError) {
    // The old control may be the one whose click led to this state, with its handler still
    // running, so it is hidden now and deleted later.
    if (_control) {
        _control->hide();
        _control->deleteLater();
        _control = nullptr;
    }
    if (state.update) {
        AppUpdateButton::Params p;
        p.phase = appUpdatePhaseOf(state.phase);
        p.version = state.update->version;
        // The controller counts in percent, the control in 0..1: 45 becomes 0.45. In the other
        // busy phases the progress stays empty and the spinner is indefinite.
        if (state.phase == DesktopUpdatePhase::downloading) p.progress = state.progress / 100.0;
        p.expanded = _expanded;
        // Fixed when the control is drawn, so a click does what the visible label says.
        const bool restart = state.phase == DesktopUpdatePhase::ready;
        // The closure lives as long as the control, and a weak pointer keeps it from holding the
        // controller alive. Once the controller is gone, a click does nothing.
        std::weak_ptr<DesktopUpdateCubit> weak = _cubit;
        p.onTap = [weak, restart] {
            auto cubit = weak.lock();
            if (!cubit) return;
            // The controller outlives the click: it is the process's.
            startDetached(restart ? cubit->restart() : cubit->download(), QStringLiteral("DesktopUpdateButton"));
        };
        _control = new AppUpdateButton(std::move(p));
        _column->addWidget(_control);
    }
    // Without an offered update the whole widget is hidden, not left as an empty place in the
    // menu.
    setVisible(_control != nullptr);
    if (announceError && state.error) {
        auto cubit = _cubit.lock();
        // The message belongs to the window, so it appears even if this button has just been
        // hidden.
        if (cubit && !cubit->showStartupForceUpdate()) SnackBar::show(this, l10n("SIDEBAR_UPDATE_ERROR"));
    }
}

// ---- snack bar ----

SnackBar* SnackBar::show(QWidget* context, const QString& message) {
    // window() gives the widget itself when it has no parent, so a null result here means that no
    // context was passed.
    QWidget* window = context ? context->window() : nullptr;
    if (!window) return nullptr;
    return new SnackBar(window, message);
}

SnackBar::SnackBar(QWidget* window, const QString& message) : PlainLabel(message, window) {
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_StyledBackground);
    setTextStyle(this, TextStyle::bodySmall, Tone::onPrimary);
    adjustSize();
    // At least 320 wide, but with 32 pixels of the window left free, and the window wins: in a
    // window of 300 the message gets 268. The outer maximum keeps the width from turning negative
    // in a tiny window.
    const int width = std::min(std::max(sizeHint().width(), 320), std::max(window->width() - 32, 0));
    resize(width, sizeHint().height());
    // Centred, 24 pixels above the bottom edge: a width of 320 in a window of 1000 starts at x
    // 340. The place is computed once and does not follow a resize.
    move((window->width() - width) / 2, window->height() - height() - 24);
    raise();
    // Qualified because the static show() of this class hides the inherited one.
    QLabel::show();
    // With this object as the timer's context, the call is dropped if the window takes the message
    // down earlier.
    QTimer::singleShot(showMs, this, [this] {
        hide();
        deleteLater();
    });
}

}  // namespace marvo
