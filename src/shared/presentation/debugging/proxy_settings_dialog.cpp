/*
 * Edits the debug proxy's switch, host and port and stores them through DebugProxyService. The
 * constructor fills the fields from the current configuration, and each edit refreshes a subtitle
 * that previews the connection. The Apply button and Enter in the port field both start apply() in
 * the _tasks scope, where _busy keeps a second save from starting while one is pending. A
 * successful save closes the dialog and raises a notice; a failed one leaves it open for another
 * try.
 */
#include "shared/presentation/debugging/proxy_settings_dialog.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "core/debugging/debug_proxy_service.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"

namespace marvo {

namespace {
// Stores `entered`; a failure is logged and answers false.
QCoro::Task<bool> saveLogged(DebugProxyConfig entered) {
    // The failure is turned into a value so that apply() runs on past its co_await and can clear
    // the busy state.
    bool saved = true;
    try {
        co_await DebugProxyService::saveConfig(entered);
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("ProxySettingsDialog: save failed"), e);
        saved = false;
    }
    co_return saved;
}
}  // namespace

ProxySettingsDialog::ProxySettingsDialog(QWidget* parent) : QDialog(parent) {
    const DebugProxyConfig current = DebugProxyService::current();
    setWindowTitle(QStringLiteral("Proxy settings"));
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("✕"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    _enabled = new QCheckBox(QStringLiteral("Enable proxy"), this);
    _enabled->setChecked(current.enabled);
    _subtitle = new PlainLabel(this);
    // The fallback host only fills the field; nothing is stored until apply() runs.
    _host = new QLineEdit(current.host.isEmpty() ? QStringLiteral("127.0.0.1") : current.host, this);
    _host->setPlaceholderText(QStringLiteral("127.0.0.1"));
    _host->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    _port = new QLineEdit(current.port.isEmpty() ? QStringLiteral("8888") : current.port, this);
    _port->setPlaceholderText(QStringLiteral("8888"));
    // Keeps out anything but digits, yet accepts an empty field and a number of any length, so
    // Enter still reaches apply(), which judges the port.
    _port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), _port));
    _port->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* cancel = new CustomButton({.text = QStringLiteral("Cancel"), .onPressed = [this] { reject(); }}, this);
    _apply = new CustomButton({.text = QStringLiteral("Apply"),
                               .onPressed = [this] { _tasks.start(apply(), QStringLiteral("ProxySettingsDialog: apply")); }},
                              this);
    layout::Column{
        layout::Row{layout::Cell{new PlainLabel(QStringLiteral("Proxy settings"), this), 1}, close}.spacing(Space::xs),
        _enabled,
        _subtitle,
        new PlainLabel(QStringLiteral("Proxy host"), this),
        _host,
        new PlainLabel(QStringLiteral("Proxy port"), this),
        _port,
        layout::Row{cancel, _apply}.spacing(Space::xs),
    }
        .styleMargins()
        .spacing(Space::xs)
        .attachTo(this);

    connect(_enabled, &QCheckBox::toggled, this, [this] { refreshSubtitle(); });
    connect(_host, &QLineEdit::textChanged, this, [this] { refreshSubtitle(); });
    connect(_port, &QLineEdit::textChanged, this, [this] { refreshSubtitle(); });
    connect(_host, &QLineEdit::returnPressed, _port, qOverload<>(&QWidget::setFocus));
    connect(_port, &QLineEdit::returnPressed, this,
            [this] { _tasks.start(apply(), QStringLiteral("ProxySettingsDialog: apply")); });
    // The signals were connected after the fields got their values, so the first subtitle has to
    // be set here.
    refreshSubtitle();
}

void ProxySettingsDialog::refreshSubtitle() {
    _subtitle->setText(_enabled->isChecked() ? _host->text() + ":" + _port->text() : QStringLiteral("Direct connection"));
}

void ProxySettingsDialog::setBusy(bool busy) {
    // Kept apart from the button's loading state because Enter in the port field starts apply()
    // without going through the button.
    _busy = busy;
    CustomButton::Params params = _apply->params();
    params.isLoading = busy;
    _apply->setParams(params);
}

QCoro::Task<> ProxySettingsDialog::apply() {
    // Nothing suspends between this test and setBusy(true), so two quick starts cannot both pass.
    if (_busy) co_return;
    // Copied before the wait, so typing during the save does not change what is stored.
    const DebugProxyConfig entered{_enabled->isChecked(), _host->text().trimmed(), _port->text().trimmed()};
    // The switch and host are fixed here, so the port is the only part that varies in this check.
    const bool portOk = DebugProxyConfig{true, QStringLiteral("h"), entered.port}.isValid();
    // With the proxy off the check is skipped, so it can be switched off even while the host or
    // port is blank.
    if (entered.enabled && (entered.host.isEmpty() || !portOk)) {
        AppFlashBar::show(this, QStringLiteral("Enter a valid proxy host and port."), FlashBarType::error);
        co_return;
    }
    setBusy(true);
    auto saving = _tasks.guard(saveLogged(entered));
    const bool saved = co_await std::move(saving);
    // Cancel can hide the dialog while the save is pending; the outcome is then neither announced
    // nor turned into an accept.
    if (!isVisible()) co_return;
    // Cleared before the result is looked at, so that a failed save can be tried again.
    setBusy(false);
    if (!saved) co_return;  // stays open: nothing was stored, so nothing is announced
    // The notice goes to the parent's window because accept() hides this one.
    QWidget* context = parentWidget() ? parentWidget() : this;
    accept();
    AppFlashBar::show(context, QStringLiteral("Proxy settings updated. Restart to apply it to existing connections."),
                      FlashBarType::success);
}

}  // namespace marvo
