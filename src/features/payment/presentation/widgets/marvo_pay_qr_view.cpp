/*
 * Runs the sheet for one QR payment. Bloc states and the cashier's clicks change a few fields (the
 * screen, the slow flag, the screens to return to), and render() rebuilds header and body from
 * those fields and the bloc's current state. Codes arrive as key presses through an
 * application-wide event filter, or from the paste field in QA, and both meet in submitScan(). The
 * body's rebuild also decides whether that filter is on. Success and the close button both end in
 * finish(), which reports through onDone once.
 */
#include "features/payment/presentation/widgets/marvo_pay_qr_view.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <memory>

#include "core/async/timer_source.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/printing/public/barcode_painter.h"
#include "shared/presentation/dialogs/app_flash_bar.h"

namespace marvo {

namespace {

constexpr int sheetWidth = 768;
constexpr int bodyWidth = 512;

// A widget that runs a callback on a click.
class Clickable : public QWidget {
public:
    // With an empty callback the widget is just a painted panel: no hand cursor, and a release
    // goes on to the base class. The banners and placeholders use it that way.
    explicit Clickable(std::function<void()> onClick, QWidget* parent = nullptr)
        : QWidget(parent), _onClick(std::move(onClick)) {
        if (_onClick) setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The mouse stays grabbed from press to release, so a release can land outside; dragging
        // off the widget therefore cancels the click.
        if (_onClick && rect().contains(event->position().toPoint())) {
            auto onClick = _onClick;  // the click may rebuild (and delete) this widget
            onClick();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        // A default QColor is invalid, so a widget given neither colour paints nothing.
        if (!_fill.isValid() && !_frame.isValid()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(_frame.isValid() ? QPen(_frame, 1, _dashed ? Qt::DashLine : Qt::SolidLine) : Qt::NoPen);
        p.setBrush(_fill.isValid() ? QBrush(_fill) : Qt::NoBrush);
        // The 1 px pen is centred on its path. Moving the path in by half a pixel keeps the whole
        // stroke inside: for a width of 100 it runs from 0.5 to 99.5 instead of being cut at the
        // edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }

public:
    QColor _fill;
    QColor _frame;
    bool _dashed = false;

private:
    std::function<void()> _onClick;
};

// Turns in eight steps per second.
class SpinningIcon : public QWidget {
public:
    explicit SpinningIcon(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(40, 40);
        // A child of the icon, so the ticking ends when a render replaces the icon.
        auto* timer = new QTimer(this);
        timer->setInterval(125);
        QObject::connect(timer, &QTimer::timeout, this, [this] {
            _step = (_step + 1) % 8;
            update();
        });
        timer->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(width() / 2.0, height() / 2.0);
        // Each step turns the whole star by one spoke. At step 2 the faintest spoke is drawn at 90
        // degrees and the strongest at 90 + 7 * 45 = 405, which is 45, right next to it.
        p.rotate(_step * 45.0);
        for (int i = 0; i < 8; ++i) {
            QColor c(AppColors::primary);
            // Opacity climbs from 0.25 at spoke 0 to 1.0 at spoke 7, which gives the fading tail.
            c.setAlphaF(0.25 + 0.75 * i / 7.0);
            p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -10), QPointF(0, -17));
            p.rotate(45.0);
        }
    }

private:
    int _step = 0;
};

// The checkout address as a QR code, without text.
class QrCodeView : public QWidget {
public:
    explicit QrCodeView(QString data, QWidget* parent = nullptr) : QWidget(parent), _data(std::move(data)) {
        setFixedSize(192, 192);
        setObjectName(QStringLiteral("marvoPayQrCode"));
    }
    [[nodiscard]] const QString& data() const { return _data; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        paintBarcode(p, QRectF(rect()), BarcodeSymbology::qrCode, _data.toUtf8());
    }

private:
    QString _data;
};

QLabel* iconLabel(const QPixmap& pixmap, QWidget* parent = nullptr) {
    auto* label = new PlainLabel(parent);
    label->setPixmap(pixmap);
    return label;
}

}  // namespace

bool isQaServerType(const QString& serverType) {
    // The names are matched exactly: "STAGING" gives false, "QA" gives true, and an empty string
    // is read as PROD and gives false.
    const QString type = serverType.isEmpty() ? QStringLiteral("PROD") : serverType;
    return type != QLatin1String("PROD") && type != QLatin1String("STAGING") && type != QLatin1String("DEV");
}

MarvoPayQrView::MarvoPayQrView(Args args, MarvoPayRepository& repository, MarvoPayOnboardingRepository& onboarding,
                               TimerSource& timers, QWidget* parent)
    : QWidget(parent), _args(std::move(args)), _timers(timers) {
    setObjectName(QStringLiteral("marvoPayQrView"));
    setFixedWidth(sheetWidth);
    setAttribute(Qt::WA_StyledBackground);  // white, from the application sheet
    _header = new QWidget(this);
    _body = new QWidget(this);
    layout::Column{}.spacing(Space::l).into(_bodyLayout).attachTo(_body);  // the rows of the state, per render
    layout::Column{_header, layout::Cell{_body, 0, Qt::AlignHCenter}, layout::stretch}
        .margins(Space::xxxl, Space::xxl, Space::xxxl, Space::xxxl)
        .spacing(Space::xxl)
        .attachTo(this);
    if (_args.isQaEnvironment) {
        // Made without a parent, because it outlives the rows around it: renderBody() lends it to
        // the scan screen and clearBody() takes it out again. Outside QA the pointer stays null,
        // which the other methods test for.
        _paste = new QLineEdit;
        _paste->setObjectName(QStringLiteral("marvoPayPasteField"));
        _paste->setFixedSize(bodyWidth, 48);
        _paste->setPlaceholderText(l10n("MARVO_PAY_PASTE_CODE"));
        QObject::connect(_paste, &QLineEdit::returnPressed, this, [this] {
            // The text is copied out before submitting, since submitScan() rebuilds the body and
            // detaches this field.
            const QString text = _paste->text().trimmed();
            _paste->clear();
            submitScan(text);
        });
    }
    setMinimumHeight(560);

    _bloc = std::make_unique<MarvoPayBloc>(
        _args.orderId, _args.shopId, _args.amount,
        _args.withOfd ? MarvoPayFiscalizationMode::viaOfd : MarvoPayFiscalizationMode::viaEpos, repository, onboarding,
        timers);
    // Listening starts before the initial event is added, so the first state change cannot be
    // missed. render() reads the bloc's state, so it must not run before the bloc exists.
    _subscription = _bloc->stream().listen([this](const MarvoPayState& s) { onState(s); });
    _bloc->add(MarvoPayInitialEvent{});
    render();
}

// Everything that could call back into the view (key filter, slow timer, state subscription) is
// stopped before the bloc is closed, so closing it cannot trigger a render on a view being
// destroyed.
MarvoPayQrView::~MarvoPayQrView() {
    setScanInput(false);
    _slowTimer.reset();
    _subscription.cancel();
    // While detached the field belongs to nobody and is deleted here; while it sits in the body,
    // Qt deletes it with the parent.
    if (_paste && !_paste->parent()) delete _paste;
    _bloc->close();
}

QCoro::Task<MarvoPayResult> MarvoPayQrView::open(QWidget* context, Args args, MarvoPayRepository& repository,
                                                 MarvoPayOnboardingRepository& onboarding, TimerSource& timers) {
    // Shared by the view's callback and this coroutine, so neither depends on the other's
    // lifetime. If the dialog ends without onDone, the default result is returned.
    auto result = std::make_shared<MarvoPayResult>();
    auto* view = new MarvoPayQrView(std::move(args), repository, onboarding, timers);
    view->onDone = [result, view](MarvoPayResult r) {
        *result = std::move(r);
        // Looked up when the result arrives, because the view is in no dialog yet when this
        // callback is set.
        if (auto* dialog = qobject_cast<QDialog*>(view->window()))
            dialog->done(result->paid ? QDialog::Accepted : QDialog::Rejected);
    };
    auto shown = showDialogCustom(context, view, std::nullopt, /*barrierDismissible=*/false);
    co_await shown;
    co_return *result;
}

void MarvoPayQrView::finish(MarvoPayResult result) {
    // The first result wins: a second click on close, or a success after closing, is dropped. The
    // flag is set before onDone runs, so a call back into finish() from there does nothing.
    if (_done) return;
    _done = true;
    setScanInput(false);
    if (onDone) onDone(std::move(result));
}

// An error moves the sheet to the scan screen and remembers where the cashier was; the first
// error-free showing state after a retry restores that screen. Other states, such as loading,
// leave the remembered screen waiting.
void MarvoPayQrView::onState(const MarvoPayState& state) {
    const auto* showing = std::get_if<MarvoPayShowing>(&state);
    if (std::holds_alternative<MarvoPayFailed>(state) || (showing && showing->scanError)) {
        _slowTimer.reset();
        _slow = false;
        // Kept from the first error only. If the QR screen fails twice in a row, the second pass
        // would otherwise store the scan screen set just below and lose the way back to the QR
        // screen.
        if (!_screenBeforeError) _screenBeforeError = _screen;
        _screen = Screen::scan;  // where the close button is
    } else if (showing && _screenAfterRetry) {
        _screen = *_screenAfterRetry;
        _screenAfterRetry.reset();
    }
    render();
    // Comes last, since onDone may close the sheet and nothing should be drawn after that.
    if (const auto* success = std::get_if<MarvoPaySuccess>(&state))
        finish(MarvoPayResult{true, success->invoiceId, success->receiptUrl});
}

void MarvoPayQrView::setScreen(Screen screen) {
    _screen = screen;
    render();
}

void MarvoPayQrView::submitScan(const QString& text) {
    // A Return with nothing scanned before it ends here, without an event.
    if (text.isEmpty()) return;
    _bloc->add(MarvoPayScanEvent{text});
    onScanSubmitted();
}

// Starts the wait for a submitted code: after 15 seconds the banner changes from paying to
// processing. The earlier timer is dropped first, so an older scan cannot turn the new one slow.
void MarvoPayQrView::onScanSubmitted() {
    if (_screen == Screen::qr) return;
    _slowTimer.reset();
    _slow = false;
    // A new code may fail as well, and its error has to show even if the previous one was
    // dismissed.
    _scanErrorDismissed = false;
    // The callback holds a guarded pointer, which turns null when the view is gone, so a late
    // timer does not touch a deleted sheet.
    QPointer<MarvoPayQrView> self(this);
    _slowTimer = _timers.singleShot(slowAfter, [self] {
        if (!self) return;
        self->_slow = true;
        self->render();
    });
    render();
}

// Hands the remembered screen over to _screenAfterRetry, which onState() uses once the invoice
// shows again. Nothing is drawn here; the bloc's next state does that.
void MarvoPayQrView::onRetryInvoice() {
    _bloc->add(MarvoPayRetryEvent{});
    _screenAfterRetry = _screenBeforeError;
    _screenBeforeError.reset();
}

// Only the view changes: the bloc is sent nothing, so its state still holds the error and the flag
// makes renderBody() skip that row until the next code is submitted. The sheet goes back to the
// remembered screen, or to scan if there is none.
void MarvoPayQrView::onDismissScanError() {
    _scanErrorDismissed = true;
    _screen = _screenBeforeError.value_or(Screen::scan);
    _screenBeforeError.reset();
    render();
}

// Gathers single key presses into a code until Return or Enter ends it: "A", "1", Return submits
// "A1". With the paste field focused it takes nothing, so the field receives its own typing and
// Return.
bool MarvoPayQrView::handleScannerKey(int key, const QString& text) {
    if (_paste && _paste->hasFocus()) return false;
    // Taken even with an empty buffer, so the scanner's closing Return does not reach a focused
    // widget.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QString code = _buffer.trimmed();
        _buffer.clear();
        submitScan(code);
        return true;
    }
    // Keys without text, such as Shift, and control characters below 32, such as Tab (9) or Escape
    // (27), are not part of a code and go on to their normal handling.
    if (!text.isEmpty() && text.at(0).unicode() >= 32) {
        _buffer += text;
        return true;
    }
    return false;
}

// Installed on the application, so it sees the events of all its objects, not just this sheet's.
// Returning true swallows the key; receivers that are not widgets, such as a QWindow, fail the
// cast below and pass through.
bool MarvoPayQrView::eventFilter(QObject* watched, QEvent* event) {
    if (_scanInputActive && event->type() == QEvent::KeyPress && isVisible()) {
        // Only the window this sheet is in: keys of other windows are not the scanner's.
        auto* target = qobject_cast<QWidget*>(watched);
        if (target && target->window() == window()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (handleScannerKey(key->key(), key->text())) return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MarvoPayQrView::setScanInput(bool active) {
    // renderBody() calls this on each pass, so an unchanged value has to leave the installed
    // filter as it is.
    if (active == _scanInputActive) return;
    _scanInputActive = active;
    if (active)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void MarvoPayQrView::clearBody() {
    // Taken out before the loop, or the field would be deleted along with the rows.
    if (_paste) _paste->setParent(nullptr);
    while (auto* item = _bodyLayout->takeAt(0)) {
        if (auto* w = item->widget()) {
            // The row disappears at once but is deleted later, because the click that led here may
            // still be running inside it. Clearing the name keeps a search by object name from
            // finding the old row instead of its replacement.
            w->hide();
            w->setObjectName(QString());
            w->deleteLater();
        }
        // Frees just the layout item; a widget in it is left to deleteLater().
        delete item;
    }
}

QWidget* MarvoPayQrView::statusBanner(const QString& title, const QString& subtitle) {
    auto* banner = new Clickable(nullptr);
    banner->setObjectName(QStringLiteral("marvoPayBanner"));
    banner->_fill = QColor(AppColors::primarySoft);
    banner->setFixedWidth(bodyWidth);
    auto* t = styledText(title, TextStyle::sectionTitle, Tone::strong);
    t->setObjectName(QStringLiteral("marvoPayBannerTitle"));
    auto* s = styledText(subtitle, TextStyle::bodySmall, Tone::normal);
    s->setObjectName(QStringLiteral("marvoPayBannerSubtitle"));
    s->setWordWrap(true);
    layout::Row{new SpinningIcon, layout::Column{t, s}.spacing(Space::l).grow(1)}
        .margins(Space::xl, Space::l)
        .spacing(Space::l)
        .attachTo(banner);
    return banner;
}

QWidget* MarvoPayQrView::optionTile(bool enabled) {
    // The disabled tile, shown while a code is being processed, gets no callback at all and is
    // greyed out, so the cashier cannot switch screens midway.
    auto* tile = new Clickable(enabled ? std::function<void()>([this] { setScreen(Screen::qr); }) : nullptr);
    tile->setObjectName(QStringLiteral("marvoPayShowQr"));
    tile->setEnabled(enabled);
    const QColor accent = enabled ? QColor(AppColors::primary) : QColor(AppColors::disabledGrey);
    tile->_frame = accent;
    tile->setFixedWidth(bodyWidth);
    auto* title = styledText(l10n("MARVO_PAY_OPTION_SHOW_QR_TITLE"), TextStyle::body, enabled ? Tone::primary : Tone::hint);
    auto* caption = styledText(l10n("MARVO_PAY_OPTION_SHOW_QR_CAPTION"), TextStyle::caption, enabled ? Tone::normal : Tone::hint);
    caption->setWordWrap(true);
    layout::Column{iconLabel(AppIcons::get(QStringLiteral("qrCode"), accent, 28)), title, caption}
        .margins(Space::xl, Space::l)
        .spacing(Space::xs)
        .attachTo(tile);
    return tile;
}

QWidget* MarvoPayQrView::walletStrip(bool showAll) {
    auto* strip = new Clickable(nullptr);
    strip->setObjectName(QStringLiteral("marvoPayWallets"));
    strip->_frame = QColor(AppColors::borderGrey);
    strip->_dashed = true;
    strip->setFixedWidth(bodyWidth);
    QBoxLayout* row = nullptr;
    // Fills `row` with the built layout so the logos can be added in the loop. The stretch here
    // and the one added after the loop share the spare width and keep one logo or three centred.
    layout::Row{layout::stretch}.margins(Space::xxl, Space::l).spacing(Space::xxxl).into(row).attachTo(strip);
    const QStringList wallets = showAll ? QStringList{QStringLiteral("marvoPayClick"), QStringLiteral("marvoPayPayme"),
                                                      QStringLiteral("marvoPayUzum")}
                                        : QStringList{QStringLiteral("marvoPayPayme")};
    for (const auto& name : wallets) {
        auto* logo = iconLabel(AppIcons::get(name, std::nullopt, 40));
        logo->setObjectName(QStringLiteral("marvoPayWallet_") + name);
        row->addWidget(logo);
    }
    row->addStretch(1);
    return strip;
}

// Builds the error banner and, if `retry` is set, a tile under it. The callback decides what the
// tile means: asking for the invoice again after a failure, or dismissing a scan error.
QWidget* MarvoPayQrView::errorBody(const QString& title, const QString& subtitle, std::function<void()> retry) {
    auto* banner = new Clickable(nullptr);
    banner->setObjectName(QStringLiteral("marvoPayErrorBanner"));
    QColor fill(AppColors::error);
    fill.setAlphaF(0.08);
    banner->_fill = fill;
    banner->setFixedWidth(bodyWidth);
    auto* t = styledText(title, TextStyle::sectionTitle, Tone::strong);
    t->setObjectName(QStringLiteral("marvoPayErrorTitle"));
    auto* s = styledText(subtitle, TextStyle::bodySmall, Tone::normal);
    s->setObjectName(QStringLiteral("marvoPayErrorSubtitle"));
    s->setWordWrap(true);
    layout::Row{layout::Cell{iconLabel(AppIcons::close(QColor(AppColors::error), 28)), 0, Qt::AlignTop},
                layout::Column{t, s}.spacing(Space::l).grow(1)}
        .margins(Space::xl, Space::l)
        .spacing(Space::l)
        .attachTo(banner);
    Clickable* tile = nullptr;
    if (retry) {
        tile = new Clickable(std::move(retry));
        tile->setObjectName(QStringLiteral("marvoPayRetry"));
        tile->_frame = QColor(AppColors::primary);
        tile->setFixedWidth(bodyWidth);
        layout::Row{iconLabel(AppIcons::get(QStringLiteral("circleRightArrow"), QColor(AppColors::primary), 24)),
                    layout::Cell{styledText(l10n("MARVO_PAY_RETRY"), TextStyle::body, Tone::primary), 1}}
            .margins(Space::xl, Space::l)
            .spacing(Space::xs)
            .attachTo(tile);
    }
    return layout::Column{banner, tile}.spacing(Space::l).widget();
}

// Reads the state from the bloc instead of taking it as an argument, so methods that changed only
// a field of the view can call it too.
void MarvoPayQrView::render() {
    const MarvoPayState& state = _bloc->state();
    renderHeader(std::holds_alternative<MarvoPayFailed>(state));
    renderBody(state);
}

// Rebuilds the header from scratch. The old layout is deleted first because a widget that has a
// layout does not accept another; deleting it leaves the child widgets, which are retired
// separately.
void MarvoPayQrView::renderHeader(bool failed) {
    // Back pill or logo, title, subtitle; the close button on the scan screen only.
    delete _header->layout();
    // Later, not now: the click that asked for this render may still be inside one of them.
    for (auto* old : _header->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->setObjectName(QString());
        old->deleteLater();
    }
    QWidget* lead = nullptr;
    if (_screen == Screen::qr) {
        auto* back = new Clickable([this] { setScreen(Screen::scan); }, _header);
        back->setObjectName(QStringLiteral("marvoPayBack"));
        back->_fill = QColor(AppColors::keyGrey);
        layout::Row{iconLabel(AppIcons::get(QStringLiteral("chevronLeft"), QColor(AppColors::black), 20)),
                    styledText(l10n("MARVO_PAY_BACK"), TextStyle::bodySmall, Tone::strong)}
            .margins(Space::m, Space::s, Space::l, Space::s)
            .spacing(Space::xs)
            .attachTo(back);
        lead = back;
    } else {
        lead = iconLabel(AppIcons::get(QStringLiteral("marvoLogoFull"), std::nullopt, 36), _header);
        lead->setObjectName(QStringLiteral("marvoPayLogo"));
    }
    Clickable* close = nullptr;
    if (_screen == Screen::scan) {
        close = new Clickable([this] { finish(MarvoPayResult{}); }, _header);
        close->setObjectName(QStringLiteral("marvoPayClose"));
        close->setFixedSize(44, 44);
        close->_fill = QColor(AppColors::primarySoft);
        layout::Row{iconLabel(AppIcons::close(QColor(AppColors::primary), 24))}.margins(Space::sm).attachTo(close);
    }
    auto* title = styledText(l10n(_screen == Screen::qr ? "MARVO_PAY_TITLE_QR" : "MARVO_PAY_TITLE_SCAN"),
                             TextStyle::pageTitle, Tone::strong, _header);
    title->setObjectName(QStringLiteral("marvoPayTitle"));
    // Left blank after a failure, where the error banner in the body carries the explanation.
    auto* subtitle =
        styledText(failed ? QString() : l10n(_screen == Screen::qr ? "MARVO_PAY_SUBTITLE_QR" : "MARVO_PAY_SUBTITLE_SCAN"),
                   TextStyle::body, Tone::normal, _header);
    subtitle->setObjectName(QStringLiteral("marvoPaySubtitle"));
    subtitle->setWordWrap(true);
    layout::Column{layout::Row{lead, layout::stretch, close}.spacing(Space::s), title, subtitle}
        .spacing(Space::s)
        .attachTo(_header);
}

// Picks one body for the state and notes whether scanner keys are wanted with it. The order
// matters: a code being submitted hides an earlier scan error, and an undismissed scan error hides
// both screens.
void MarvoPayQrView::renderBody(const MarvoPayState& state) {
    // The first matching row wins.
    clearBody();
    bool scanInput = false;
    const auto* showing = std::get_if<MarvoPayShowing>(&state);
    if (const auto* f = std::get_if<MarvoPayFailed>(&state)) {
        // A retryable failure gets the general hint; otherwise the message is a translation key,
        // and without one the subtitle stays empty.
        const QString sub = f->retryable ? l10n("MARVO_PAY_ERROR_SUBTITLE") : (f->message ? l10n(*f->message) : QString());
        _bodyLayout->addWidget(errorBody(l10n("MARVO_PAY_ERROR_TITLE"), sub,
                                         f->retryable ? std::function<void()>([this] { onRetryInvoice(); }) : nullptr));
        scanInput = f->retryable;  // a code can still be scanned
    } else if (showing && showing->submitting) {
        _bodyLayout->addWidget(_slow ? statusBanner(l10n("MARVO_PAY_PROCESSING_TITLE"), l10n("MARVO_PAY_PROCESSING_SUBTITLE"))
                                     : statusBanner(l10n("MARVO_PAY_PAYING_TITLE"), l10n("MARVO_PAY_PAYING_SUBTITLE")));
        _bodyLayout->addWidget(optionTile(false));
    } else if (showing && showing->scanError && !_scanErrorDismissed) {
        const char* titleKey = showing->scanFailure == MarvoPayScanFailure::undecided ? "MARVO_PAY_SCAN_UNDECIDED_TITLE"
                               : showing->scanFailure == MarvoPayScanFailure::refused ? "MARVO_PAY_SCAN_REFUSED_TITLE"
                                                                                       : "MARVO_PAY_SCAN_ERROR_TITLE";
        // An error without text of its own gets a general hint that depends on which wallets the
        // shop offers.
        const QString sub = !showing->scanError->isEmpty()       ? l10n(*showing->scanError)
                            : showing->showAllWallets ? l10n("MARVO_PAY_SCAN_ERROR_SUBTITLE_ALL")
                                                      : l10n("MARVO_PAY_SCAN_ERROR_SUBTITLE_PAYME");
        _bodyLayout->addWidget(errorBody(l10n(titleKey), sub, [this] { onDismissScanError(); }));
        scanInput = true;
    } else if (showing && _screen == Screen::scan) {
        _bodyLayout->addWidget(walletStrip(showing->showAllWallets));
        _bodyLayout->addWidget(optionTile(true));
        if (_paste) {
            // Leaving its parent hid the field, so it must be shown again explicitly. It then
            // takes the focus, and handleScannerKey() leaves the typing to it.
            _bodyLayout->addWidget(_paste);
            _paste->show();
            _paste->setFocus();
        }
        scanInput = true;
    } else if (showing) {
        // The QR screen leaves scanInput false, so keys pressed while the buyer scans are not
        // collected as a code.
        _bodyLayout->addWidget(statusBanner(l10n("MARVO_PAY_PENDING_TITLE"), l10n("MARVO_PAY_PENDING_SUBTITLE")));
        _bodyLayout->addWidget(new QrCodeView(showing->checkoutUrl), 0, Qt::AlignHCenter);
    } else {
        // Loading (or success, until the sheet closes): two shimmering placeholders.
        for (int h : {96, 120}) {
            auto* block = new Clickable(nullptr);
            block->setObjectName(QStringLiteral("marvoPayLoading"));
            block->_fill = QColor(AppColors::keyGrey);
            block->setFixedSize(bodyWidth, h);
            _bodyLayout->addWidget(block);
        }
    }
    // Applied after the row is chosen. The _done test keeps a late render from switching the
    // filter on again after finish() turned it off.
    setScanInput(scanInput && !_done);
}

}  // namespace marvo
