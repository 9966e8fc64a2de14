/*
 * Shows one upload to a label scale from connecting to its result, switching a stack of views as
 * the state of the upload bloc changes. The constructor builds the views, fills the retry fields
 * and sends the first upload event, so the opener only has to show the dialog. render picks the
 * view and feeds it the numbers, while onEffect passes the connection and the finish on to the
 * callbacks in the params. After a lost connection the address can be edited, and retry sends the
 * same event with the new values. The buttons that end the dialog go through closeWith, whose code
 * tells the opener what happened.
 */
#include "features/scales/presentation/scales_upload_progress_dialog.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QProgressBar>

#include <cmath>

#include "core/async/clock.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/scales/presentation/scales_fields.h"
#include "features/scales/presentation/scales_upload_form_bloc.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/custom_text_field.h"

namespace marvo {
namespace {

QLabel* iconLabel(const QString& name, QRgb color, int size) {
    auto* label = new PlainLabel;
    label->setPixmap(AppIcons::get(name, AppColors::color(color), size));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Word wrap is turned on as well, so a long translation breaks into lines instead of widening the
// view.
QLabel* centred(QLabel* label) {
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

CustomButton* button(const QString& name, const QString& text, bool primary, std::function<void()> onPressed) {
    CustomButton::Params p;
    p.text = text;
    p.color = AppColors::color(primary ? AppColors::primary : AppColors::panelGrey);
    p.textColor = AppColors::color(primary ? AppColors::white : AppColors::textGrey);
    p.onPressed = std::move(onPressed);
    auto* b = new CustomButton(p);
    b->setObjectName(name);
    return b;
}

// A green disc with a white check mark.
QLabel* successIcon(int size) {
    // The pixmap has twice the pixels and a device pixel ratio of 2, so the painting below still
    // counts in logical units: for size 64 it holds 128 by 128 pixels, the disc is drawn 64 wide
    // and the pen is 6.4 thick.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::color(AppColors::success));
    painter.drawEllipse(QRectF(0, 0, size, size));
    painter.setPen(QPen(AppColors::color(AppColors::white), size / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygonF{QPointF(size * 0.28, size * 0.52), QPointF(size * 0.44, size * 0.67),
                                   QPointF(size * 0.72, size * 0.36)});
    painter.end();
    auto* label = new PlainLabel;
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The text is escaped here, so callers pass it plain; escaping it beforehand would show the
// entities to the user.
QString accentSpan(const QString& text) {
    return QStringLiteral("<span style=\"color:%1\">%2</span>")
        .arg(AppColors::color(AppColors::primary).name(), text.toHtmlEscaped());
}

}  // namespace

ScalesUploadErrorView::ScalesUploadErrorView(const QString& icon, QRgb iconColor, const QString& title,
                                             const std::vector<ScalesUploadErrorBlock>& blocks,
                                             const std::vector<QWidget*>& actions, QWidget* parent)
    : QWidget(parent) {
    auto* paragraph = centred(styledRichText(paragraphHtml(blocks), TextStyle::bodySmall, Tone::normal));
    paragraph->setObjectName(QStringLiteral("scalesErrorParagraph"));
    // The layout is handed back through box so that the actions can be added after the column is
    // built. The stretch at the top and the one added last share the spare height and keep the
    // content in the middle.
    QBoxLayout* box = nullptr;
    layout::Column{layout::stretch, iconLabel(icon, iconColor, 56),
                   centred(styledText(title, TextStyle::sectionTitle, Tone::strong)), paragraph}
        .spacing(Space::l)
        .into(box)
        .attachTo(this);
    for (QWidget* action : actions) box->addWidget(action, 0, Qt::AlignHCenter);
    box->addStretch();
}

QString ScalesUploadErrorView::paragraphHtml(const std::vector<ScalesUploadErrorBlock>& blocks) {
    QString html;
    // Blocks are parted by an empty line and an accent follows its text after a single break, so
    // two blocks with an accent on the second give text, empty line, text, accent. The break goes
    // in front of a block from the second on, which leaves none at either end; no blocks give an
    // empty string.
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i > 0) html += QStringLiteral("<br><br>");
        html += blocks[i].text.toHtmlEscaped();
        if (blocks[i].accent) html += QStringLiteral("<br>") + accentSpan(*blocks[i].accent);
    }
    return html;
}

ScalesUploadSuccessView::ScalesUploadSuccessView(std::function<void()> onContinue, QWidget* parent) : QWidget(parent) {
    // The count stays empty until setTotal, which render calls before it shows this view.
    _count = centred(styledRichText({}, TextStyle::body, Tone::normal));
    _count->setObjectName(QStringLiteral("scalesSuccessCount"));
    layout::Column{layout::stretch, successIcon(64),
                   centred(styledText(l10n("SCALES_SUCCESS_TITLE"), TextStyle::sectionTitle, Tone::strong)), _count,
                   button(QStringLiteral("scalesContinue"), l10n("SCALES_CONTINUE"), true, std::move(onContinue)),
                   layout::stretch}
        .spacing(Space::l)
        .attachTo(this);
}

void ScalesUploadSuccessView::setTotal(int total) { _count->setText(countHtml(total)); }

QString ScalesUploadSuccessView::countHtml(int total) {
    // The plural form depends on the total, but the number itself is put between the two halves
    // here, so that it alone is coloured. The halves are escaped because the result is set as rich
    // text.
    const auto text = Localization::pluralAround(QStringLiteral("SCALES_SUCCESS_COUNT"), total);
    return text.before.toHtmlEscaped() + accentSpan(QString::number(total)) + text.after.toHtmlEscaped();
}

// The base class is initialised before _p, so the bloc gets its copies of the loader and the
// repository while params still holds them; only then is params moved.
ScalesUploadProgressDialog::ScalesUploadProgressDialog(Params params, QWidget* parent)
    : Page(std::make_shared<ScalesUploadBloc>(params.loader, params.repository), parent), _p(std::move(params)) {
    setObjectName(QStringLiteral("ScalesUploadProgressDialog"));
    setFixedWidth(768);
    setAttribute(Qt::WA_StyledBackground);
    setSurface(this, Surface::card);
    _progressView = buildProgressView();
    _lostView = buildConnectionLostView();
    _refusedView = buildNotConnectedView();
    _successView = new ScalesUploadSuccessView([this] { closeWith({true, false}); });
    // The name has to be set before the stack is built, since the stack takes each page under the
    // objectName it has at that moment. The other three views are named inside their build
    // methods.
    _successView->setObjectName(QStringLiteral("scalesSuccessView"));
    _stack = layout::stack({{_progressView->objectName(), _progressView},
                            {_lostView->objectName(), _lostView},
                            {_refusedView->objectName(), _refusedView},
                            {_successView->objectName(), _successView}});
    layout::Column{_stack}.margins(Space::xxxl).attachTo(this);

    // These fields belong to the connection lost view and exist only once buildConnectionLostView
    // has run. Filling them now means that view opens with the address just tried.
    _ip->setHost(_p.host);
    _portField->field()->setText(_p.port);
    _pinField->field()->setText(_p.pin);
    controller().add(ScalesUploadStartedEvent{_p.host, _p.port, _p.pin});
    start();
}

ScalesUploadProgressDialog::~ScalesUploadProgressDialog() { controller().close(); }

QWidget* ScalesUploadProgressDialog::buildProgressView() {
    _bar = new QProgressBar;
    // A scale of 1000 steps lets the bar move between whole percents: 2 of 3 records put it at 666
    // while the label reads 66%.
    _bar->setRange(0, 1000);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(8);
    _percent = styledText(QStringLiteral("0%"), TextStyle::bodySmall, Tone::strong);
    _percent->setObjectName(QStringLiteral("scalesPercent"));
    _detail = centred(styledText({}, TextStyle::bodySmall, Tone::normal));
    _detail->setObjectName(QStringLiteral("scalesDetail"));
    auto* view = layout::Column{
        layout::stretch,
        iconLabel(QStringLiteral("scales"), AppColors::primary, 56),
        centred(styledText(l10n("SCALES_UPLOADING_TITLE"), TextStyle::sectionTitle, Tone::strong)),
        centred(styledText(l10n("SCALES_UPLOADING_SUBTITLE"), TextStyle::bodySmall, Tone::hint)),
        layout::Row{layout::Cell{_bar, 1}, _percent}.spacing(Space::m),
        _detail,
        button(QStringLiteral("scalesCancel"), l10n("SCALES_CANCEL_UPLOAD"), false, [this] { closeWith({}); }),
        layout::stretch,
    }.spacing(Space::l).widget();
    view->setObjectName(QStringLiteral("scalesProgressView"));
    return view;
}

QWidget* ScalesUploadProgressDialog::buildConnectionLostView() {
    // The dialog keeps the error marks of its own fields, apart from those in the form bloc of the
    // sheet. An edit lifts the mark of its octet alone; with no mark set the callback returns
    // before it touches _ip.
    _ip = new ScalesIpField([this](int index) {
        if (!_octetErrors[static_cast<size_t>(index)]) return;
        _octetErrors[static_cast<size_t>(index)] = false;
        _ip->setErrors(_octetErrors);
    });
    // Works like the octet callback, with the single mark of the port.
    _portField = new ScalesPortField([this] {
        if (!_portError) return;
        _portError = false;
        _portField->setError(false);
    });
    _pinField = new ScalesPinField;
    auto* view = layout::Column{
        iconLabel(QStringLiteral("wifiError"), AppColors::error, 56),
        centred(styledText(l10n("SCALES_ERROR_CONNECTION_LOST_TITLE"), TextStyle::sectionTitle, Tone::strong)),
        centred(styledText(l10n("SCALES_ERROR_CONNECTION_LOST_DESC"), TextStyle::bodySmall, Tone::normal)),
        _ip,
        layout::Row{layout::Cell{_portField, 1}, layout::Cell{_pinField, 1}}.spacing(Space::l),
        layout::Row{layout::Cell{button(QStringLiteral("scalesLostCancel"), l10n("SCALES_CANCEL_UPLOAD"), false,
                                        [this] { closeWith({}); }),
                                 1},
                    layout::Cell{button(QStringLiteral("scalesRetry"), l10n("SCALES_RETRY"), true, [this] { retry(); }), 1}}
            .spacing(Space::l),
    }.spacing(Space::l).widget();
    view->setObjectName(QStringLiteral("scalesConnectionLostView"));
    return view;
}

// Leaving this view ends the dialog with code 2, on which the sheet marks all its address fields;
// the cancel buttons end it with 0 and leave the sheet's marks alone.
QWidget* ScalesUploadProgressDialog::buildNotConnectedView() {
    auto* view = new ScalesUploadErrorView(
        QStringLiteral("exclamation"), AppColors::warning, l10n("SCALES_ERROR_NOT_CONNECTED_TITLE"),
        {{l10n("SCALES_ERROR_NOT_CONNECTED_DESC"), std::nullopt},
         {l10n("SCALES_ERROR_NOT_CONNECTED_SCALE_HINT"), l10n("SCALES_ERROR_NOT_CONNECTED_SCALE_PATH")},
         {l10n("SCALES_ERROR_NOT_CONNECTED_PC_HINT"), l10n("SCALES_ERROR_NOT_CONNECTED_PC_PATH")}},
        {button(QStringLiteral("scalesGotIt"), l10n("SCALES_GOT_IT"), true, [this] { closeWith({false, true}); })});
    view->setObjectName(QStringLiteral("scalesNotConnectedView"));
    return view;
}

// The message becomes the accent of the only block, so it is escaped and shown on its own line.
// The button ends the dialog with code 0, as a cancel does, because the address was not at fault.
QWidget* ScalesUploadProgressDialog::buildInvalidProductsView(const QString& message) {
    auto* view = new ScalesUploadErrorView(
        QStringLiteral("exclamation"), AppColors::warning, l10n("SCALES_ERROR_INVALID_PRODUCT_TITLE"),
        {{l10n("SCALES_ERROR_INVALID_PRODUCT_DESC"), message}},
        {button(QStringLiteral("scalesInvalidGotIt"), l10n("SCALES_GOT_IT"), true, [this] { closeWith({}); })});
    view->setObjectName(QStringLiteral("scalesInvalidProductsView"));
    return view;
}

int ScalesUploadProgressDialog::percentOf(int uploaded, int total) {
    // A total of 0 counts as no progress, which avoids a division by zero, and the clamp holds the
    // result between 0 and 100 even if uploaded exceeds total.
    const double fraction = total == 0 ? 0.0 : std::clamp(double(uploaded) / double(total), 0.0, 1.0);
    return static_cast<int>(fraction * 100);
}

QString ScalesUploadProgressDialog::detailLine(int uploaded, int total, qint64 nowMs) const {
    QString line = Localization::text(QStringLiteral("SCALES_UPLOADED_COUNT"),
                                      {{QStringLiteral("uploaded"), QString::number(uploaded)},
                                       {QStringLiteral("total"), QString::number(total)}});
    // The estimate needs a first report to measure from, at least one record since then and some
    // records left. The report that sets the starting point therefore shows the counts alone.
    if (_firstProgressAtMs && _firstProgressUploaded < uploaded && uploaded < total) {
        const qint64 elapsed = nowMs - *_firstProgressAtMs;
        if (elapsed > 0) {
            // The pace is measured from the first report, so time spent connecting and records
            // already counted by then do not distort it. With 10 records at the first report and
            // 50 of 200 two seconds later, 2000 ms over 40 records is 50 ms each; the 150 left
            // take 7500 ms, shown as 8 seconds.
            const double perRecord = double(elapsed) / double(uploaded - _firstProgressUploaded);
            const auto seconds = static_cast<qint64>(std::ceil(perRecord * (total - uploaded) / 1000.0));
            if (seconds > 0) {
                line += QStringLiteral(" • ") +
                        Localization::text(QStringLiteral("SCALES_REMAINING"), {{QStringLiteral("seconds"), QString::number(seconds)}});
            }
        }
    }
    return line;
}

// Reads the name from the widget on show, so it also answers for the invalid products view, which
// is added to the stack later.
QString ScalesUploadProgressDialog::currentView() const { return _stack->currentWidget()->objectName(); }

void ScalesUploadProgressDialog::render(const ScalesUploadState& state) {
    using Kind = ScalesUploadState::Kind;
    const qint64 now = Clock::instance().nowMs();
    // The starting point is set before detailLine reads it below, and once per attempt: later
    // reports leave it alone until retry resets it.
    if (state.kind == Kind::inProgress && !_firstProgressAtMs) {
        _firstProgressAtMs = now;
        _firstProgressUploaded = state.uploaded;
    }
    switch (state.kind) {
    case Kind::idle:
    case Kind::connecting:
    case Kind::inProgress: {
        // Before the first report there are no counts to trust, so idle and connecting are drawn
        // as 0 of 0, which also puts the bar back to zero after a retry.
        const int uploaded = state.kind == Kind::inProgress ? state.uploaded : 0;
        const int total = state.kind == Kind::inProgress ? state.total : 0;
        _bar->setValue(total == 0 ? 0 : static_cast<int>(std::clamp(double(uploaded) / total, 0.0, 1.0) * 1000));
        _percent->setText(QString::number(percentOf(uploaded, total)) + QLatin1Char('%'));
        _detail->setText(detailLine(uploaded, total, now));
        _stack->showPage(_progressView->objectName());
        break;
    }
    case Kind::success:
        // The total is set before the page is shown, so the view does not appear with an old or
        // empty count.
        _successView->setTotal(state.total);
        _stack->showPage(_successView->objectName());
        break;
    case Kind::error:
        if (state.errorType == ScalesErrorType::invalidProducts) {
            // The refusal names the products: its view is drawn for each message.
            if (_productsView) {
                // removeWidget takes the old view out of the stack without deleting it. Deletion
                // is left to the event loop, so a view whose own button or event is still being
                // handled is not destroyed underneath it.
                _stack->removeWidget(_productsView);
                _productsView->deleteLater();
            }
            _productsView = buildInvalidProductsView(state.message.value_or(QString()));
            _stack->addWidget(_productsView);
            _stack->setCurrentWidget(_productsView);
            break;
        }
        // Any error type other than invalidProducts and connectionLost ends up on the not
        // connected view, including one added later.
        _stack->showPage((state.errorType == ScalesErrorType::connectionLost ? _lostView : _refusedView)->objectName());
        break;
    }
}

void ScalesUploadProgressDialog::onEffect(const ScalesUploadEffect& effect) {
    if (std::holds_alternative<ScaleConnectedEffect>(effect)) {
        // The scale took the connection: the sheet beneath goes (once, whatever the retries).
        if (_sheetClosed) return;
        // Set before the callback runs, so a second connection after a retry finds it already set
        // and does not close the sheet again.
        _sheetClosed = true;
        if (_p.closeSheet) _p.closeSheet();
    } else if (std::holds_alternative<ScalesUploadFinishedEffect>(effect)) {
        // Runs when the upload finishes, without waiting for the continue button on the success
        // view.
        if (_p.onSuccess) _p.onSuccess();
    }
}

void ScalesUploadProgressDialog::retry() {
    // The same check as in the form, so the fields here accept and refuse the same addresses with
    // the same messages. A refusal sends no event and stays on this view.
    const ScalesAddressCheck check = checkScalesAddress(_ip->octets(), _portField->field()->text());
    if (check.problem != ScalesAddressCheck::Problem::none) {
        _octetErrors = check.octetErrors;
        _portError = check.portError;
        _ip->setErrors(_octetErrors);
        _portField->setError(_portError);
        AppFlashBar::show(this, l10n(check.messageKey()), FlashBarType::error);
        return;
    }
    // The marks are cleared in the members and in the fields together; the edit callbacks decide
    // by the members, so the two must agree.
    _octetErrors = {};
    _portError = false;
    _ip->setErrors(_octetErrors);
    _portField->setError(false);
    // The new attempt is timed afresh. Keeping the old starting point would count the time the
    // user spent on this view as upload time and inflate the estimate.
    _firstProgressAtMs.reset();
    _firstProgressUploaded = 0;
    // The trimmed host and port from the check are sent, not the text as typed; the pin is outside
    // the check and is trimmed here.
    controller().add(ScalesUploadStartedEvent{check.host, check.port, _pinField->field()->text().trimmed()});
}

void ScalesUploadProgressDialog::closeWith(ScalesUploadProgressDialogResult result) {
    // The signal goes out first, while the dialog is still open, and it is sent even when the
    // widget sits in a window that is not a QDialog. In that case nothing is closed here and the
    // listener has to act on the code.
    Q_EMIT closed(result.code());
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->done(result.code());
}

}  // namespace marvo
