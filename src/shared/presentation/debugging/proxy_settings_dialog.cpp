#include "shared/presentation/debugging/proxy_settings_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async/detached.h"
#include "core/debugging/debug_proxy_service.h"
#include "core/services/logging/log.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"

namespace marvo {

ProxySettingsDialog::ProxySettingsDialog(QWidget* parent) : QDialog(parent) {
    const DebugProxyConfig current = DebugProxyService::current();
    setWindowTitle(QStringLiteral("Proxy settings"));
    auto* layout = new QVBoxLayout(this);

    auto* header = new QHBoxLayout();
    header->addWidget(new QLabel(QStringLiteral("Proxy settings"), this), 1);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("✕"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    layout->addLayout(header);

    _enabled = new QCheckBox(QStringLiteral("Enable proxy"), this);
    _enabled->setChecked(current.enabled);
    _subtitle = new QLabel(this);
    layout->addWidget(_enabled);
    layout->addWidget(_subtitle);

    layout->addWidget(new QLabel(QStringLiteral("Proxy host"), this));
    _host = new QLineEdit(current.host.isEmpty() ? QStringLiteral("127.0.0.1") : current.host, this);
    _host->setPlaceholderText(QStringLiteral("127.0.0.1"));
    _host->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    layout->addWidget(_host);

    layout->addWidget(new QLabel(QStringLiteral("Proxy port"), this));
    _port = new QLineEdit(current.port.isEmpty() ? QStringLiteral("8888") : current.port, this);
    _port->setPlaceholderText(QStringLiteral("8888"));
    _port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), _port));
    _port->setInputMethodHints(Qt::ImhDigitsOnly);
    layout->addWidget(_port);

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(new CustomButton({.text = QStringLiteral("Cancel"), .onPressed = [this] { reject(); }}, this));
    _apply = new CustomButton({.text = QStringLiteral("Apply"),
                               .onPressed = [this] { startDetached(apply(), QStringLiteral("ProxySettingsDialog: apply")); }},
                              this);
    buttons->addWidget(_apply);
    layout->addLayout(buttons);

    connect(_enabled, &QCheckBox::toggled, this, [this] { refreshSubtitle(); });
    connect(_host, &QLineEdit::textChanged, this, [this] { refreshSubtitle(); });
    connect(_port, &QLineEdit::textChanged, this, [this] { refreshSubtitle(); });
    connect(_host, &QLineEdit::returnPressed, _port, qOverload<>(&QWidget::setFocus));
    connect(_port, &QLineEdit::returnPressed, this,
            [this] { startDetached(apply(), QStringLiteral("ProxySettingsDialog: apply")); });
    refreshSubtitle();
}

ProxySettingsDialog::~ProxySettingsDialog() { *_alive = false; }

void ProxySettingsDialog::refreshSubtitle() {
    _subtitle->setText(_enabled->isChecked() ? _host->text() + ":" + _port->text() : QStringLiteral("Direct connection"));
}

void ProxySettingsDialog::setBusy(bool busy) {
    _busy = busy;
    CustomButton::Params params = _apply->params();
    params.isLoading = busy;
    _apply->setParams(params);
}

QCoro::Task<> ProxySettingsDialog::apply() {
    if (_busy) co_return;
    const DebugProxyConfig entered{_enabled->isChecked(), _host->text().trimmed(), _port->text().trimmed()};
    const bool portOk = DebugProxyConfig{true, QStringLiteral("h"), entered.port}.isValid();
    if (entered.enabled && (entered.host.isEmpty() || !portOk)) {
        AppFlashBar::show(this, QStringLiteral("Enter a valid proxy host and port."), FlashBarType::error);
        co_return;
    }
    setBusy(true);
    auto alive = _alive;
    bool saved = true;
    try {
        co_await DebugProxyService::saveConfig(entered);
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("ProxySettingsDialog: save failed"), e);
        saved = false;
    }
    if (!*alive || !isVisible()) co_return;
    setBusy(false);
    if (!saved) co_return;  // stays open: nothing was stored, so nothing is announced
    QWidget* context = parentWidget() ? parentWidget() : this;
    accept();
    AppFlashBar::show(context, QStringLiteral("Proxy settings updated. Restart to apply it to existing connections."),
                      FlashBarType::success);
}

}  // namespace marvo
