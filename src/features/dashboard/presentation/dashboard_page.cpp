#include "features/dashboard/presentation/dashboard_page.h"

#include <QHash>
#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/buttons/button.h"

namespace marvo::dashboard {
namespace {

QString figure(qint64 n) { return FormatNumber::formatNumber(double(n)); }

QString named(const char* key, std::initializer_list<std::pair<const char*, QString>> values) {
    QHash<QString, QString> args;
    for (const auto& [k, v] : values) args.insert(QString::fromLatin1(k), v);
    return Localization::text(QString::fromLatin1(key), args);
}

}  // namespace

DashboardPage::DashboardPage(std::shared_ptr<DashboardBloc> bloc, std::function<void()> openSyncErrors, QWidget* parent)
    : Page(std::move(bloc), parent), _openSyncErrors(std::move(openSyncErrors)) {
    setObjectName(QStringLiteral("dashboardPage"));
    _products = styledText({}, TextStyle::sectionTitle, Tone::primary);
    _products->setObjectName(QStringLiteral("dashboardProducts"));
    _percent = styledText({}, TextStyle::body, Tone::strong);
    _percent->setObjectName(QStringLiteral("dashboardProductsPercent"));
    _customers = styledText({}, TextStyle::sectionTitle, Tone::primary);
    _customers->setObjectName(QStringLiteral("dashboardCustomers"));
    _orders = styledText({}, TextStyle::sectionTitle, Tone::primary);
    _orders->setObjectName(QStringLiteral("dashboardOrders"));
    _synced = styledText({}, TextStyle::bodySmall, Tone::normal);
    _process = styledText({}, TextStyle::bodySmall, Tone::normal);
    _failed = styledText({}, TextStyle::bodySmall, Tone::danger);
    _syncErrors = button(l10n("DASHBOARD_OPEN_SYNC_ERRORS"), ButtonKind::secondary, [this] {
        if (_openSyncErrors) _openSyncErrors();
    });
    _syncErrors->setObjectName(QStringLiteral("dashboardSyncErrors"));
    auto* refresh = button(l10n("DASHBOARD_REFRESH"), ButtonKind::primary, [this] { controller().add(LoadDashboard{}); });
    refresh->setObjectName(QStringLiteral("dashboardRefresh"));
    layout::Column{
        layout::Row{styledText(l10n("DASHBOARD_TITLE"), TextStyle::pageTitle, Tone::strong), layout::stretch, refresh},
        layout::Row{layout::Cell{card("DASHBOARD_PRODUCTS", _products, {_percent}), 1},
                    layout::Cell{card("DASHBOARD_CUSTOMERS", _customers, {}), 1},
                    layout::Cell{card("DASHBOARD_ORDERS", _orders, {_synced, _process, _failed, _syncErrors}), 1}}
            .spacing(Space::l),
        layout::stretch,
    }
        .margins(Space::xxl)
        .spacing(Space::xxl)
        .attachTo(this);
    controller().add(LoadDashboard{});
    start();
}

// The controller is the window's (its sync indicator reads it too): it outlives the page.
DashboardPage::~DashboardPage() = default;

QWidget* DashboardPage::card(const char* title, QLabel* figure, std::initializer_list<QWidget*> below) {
    auto* heading = styledText(l10n(title), TextStyle::body, Tone::strong);
    heading->setWordWrap(true);
    QBoxLayout* rows = nullptr;
    auto* body = layout::Column{heading, figure}.margins(Space::l).spacing(Space::s).into(rows).widget();
    for (QWidget* w : below) rows->addWidget(w);
    rows->addStretch();
    setSurface(body, Surface::card);
    return body;
}

void DashboardPage::render(const DashboardState& s) {
    _products->setText(named("DASHBOARD_PRODUCTS_OF", {{"local", figure(s.dbProductsCount)}, {"server", figure(s.apiProductsCount)}}));
    const QString percent = named("DASHBOARD_PERCENT", {{"percent", QString::number(percentOf(s.dbProductsCount, s.apiProductsCount))}});
    _percent->setText(s.getProductsStatus == Progress::failure ? l10n("DASHBOARD_TOTAL_FAILED") : percent);
    _customers->setText(s.getCustomersStatus == Progress::failure ? l10n("DASHBOARD_TOTAL_FAILED") : figure(s.apiCustomersCount));
    _orders->setText(figure(s.offlineOrders));
    _synced->setText(named("DASHBOARD_ORDERS_SYNCED", {{"count", figure(s.successOrders)}}));
    _process->setText(named("DASHBOARD_ORDERS_SENDING", {{"count", figure(s.processOrders)}}));
    _failed->setText(named("DASHBOARD_ORDERS_FAILED", {{"count", figure(s.failedOrders)}}));
    _syncErrors->setVisible(s.failedOrders > 0);
}

}  // namespace marvo::dashboard
