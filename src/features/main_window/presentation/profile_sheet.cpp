/*
 * Builds the account side sheet, with logout, shop change, log export and program details, and the
 * nested sheet that lists the shops. Each action runs as a coroutine in the task scope: it opens a
 * further sheet or dialog and waits for the answer. Logout and shop change finish by closing the
 * account sheet with a result for whoever opened it, while the other two leave it open. An answer
 * without a value means the user backed out, and the account sheet then stays as it was.
 */
#include "features/main_window/presentation/profile_sheet.h"

#include <QScrollArea>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include "core/async/detached.h"
#include "core/debugging/diagnostic_export_cubit.h"
#include "shared/presentation/debugging/diagnostic_export_dialog.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/main_window/presentation/main_window_dialogs.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"

namespace marvo {
namespace {

QLabel* iconOf(const QString& name, QRgb color, int size = 24) {
    auto* l = new PlainLabel;
    l->setPixmap(AppIcons::get(name, QColor::fromRgba(color), size));
    return l;
}

ModalSheetOptions leftSheet(QWidget* context, bool firstLayer) {
    ModalSheetOptions o;
    o.side = Side::left;
    o.width = 384;
    // The height is read once from the context's window, so the options should be made right
    // before the sheet is shown.
    o.height = context->window()->height();
    o.radius = 0;
    o.isFirstLayer = firstLayer;
    return o;
}

}  // namespace

ActionTile::ActionTile(QWidget* leading, QWidget* trailing, const QString& title, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("ActionTile"));
    setFixedHeight(56);
    setCursor(Qt::PointingHandCursor);
    // A QWidget subclass without its own paintEvent draws no style sheet background unless this is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    _title = styledText(title, TextStyle::bodySmall, Tone::strong);
    // The title's cell takes all spare width, which pushes the trailing widget to the right edge.
    layout::Row{leading, layout::Cell{_title, 1}, trailing}.margins(Space::l, Space::none).spacing(Space::xs).attachTo(this);
}

// Qt sends the release to the widget that was pressed even if the pointer has left it. The rect
// test therefore lets the user cancel a tap by dragging off the tile.
void ActionTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) _onTap();
}

ProfileSheet::ProfileSheet(Params params, QWidget* parent) : QWidget(parent), _p(std::move(params)) {
    setObjectName(QStringLiteral("ProfileSheet"));
    auto* close = dialogCloseButton([this] { closeWith(std::nullopt); });
    const UserEntity& u = _p.user;
    // Trimming removes the joining space when one part is missing: no first name and the last name
    // "Lee" give "Lee", not " Lee". With both missing the label is empty.
    const QString name = (u.firstName.value_or(QString()) + QLatin1Char(' ') + u.lastName.value_or(QString())).trimmed();
    auto* nameLabel = styledText(name, TextStyle::body, Tone::strong);
    nameLabel->setObjectName(QStringLiteral("profileSheetName"));
    auto* shopLabel = styledText(u.shopName.value_or(QString()), TextStyle::bodySmall, Tone::hint);
    shopLabel->setObjectName(QStringLiteral("profileSheetShop"));
    auto* avatar = iconOf(QStringLiteral("profile"), AppColors::primary, 48);
    auto* card = layout::Row{avatar, layout::Column{nameLabel, shopLabel}.spacing(Space::xxs), layout::stretch}
                     .margins(Space::l)
                     .spacing(Space::m)
                     .widget();
    card->setObjectName(QStringLiteral("profileCard"));
    card->setAttribute(Qt::WA_StyledBackground);

    CustomButton::Params lp;
    lp.text = l10n("LOGOUT");
    lp.color = QColor::fromRgba(AppColors::panelGrey);
    lp.textColor = QColor::fromRgba(AppColors::error);
    lp.onPressed = [this] { _tasks.start(confirmLogout(), QStringLiteral("ProfileSheet: logout")); };
    _logout = new CustomButton(lp);
    _logout->setObjectName(QStringLiteral("profileLogout"));

    _changeShop = new ActionTile(iconOf(QStringLiteral("cashBox"), AppColors::primary), iconOf(QStringLiteral("arrowRight"), AppColors::textGrey, 16),
                                 l10n("CHANGE_SHOP"), [this] { _tasks.start(changeShop(), QStringLiteral("ProfileSheet: shop")); });
    _download = new ActionTile(iconOf(QStringLiteral("zip"), AppColors::primary), iconOf(QStringLiteral("arrowRight"), AppColors::textGrey, 16),
                               l10n("DOWNLOAD_LOGS"), [this] { _tasks.start(downloadLogs(), QStringLiteral("ProfileSheet: logs")); });
    auto* about = new ActionTile(iconOf(QStringLiteral("info"), AppColors::primary), iconOf(QStringLiteral("arrowRight"), AppColors::textGrey, 16),
                                 l10n("ABOUT_APP"), [this] { _tasks.start(showAbout(), QStringLiteral("ProfileSheet: about")); });
    layout::Column{
        layout::Row{styledText(l10n("ACCOUNT"), TextStyle::sectionTitle, Tone::strong), layout::stretch, close},
        card,
        _logout,
        layout::stretch,
        _changeShop,
        _download,
        about,
    }.margins(Space::xxl).spacing(Space::l).attachTo(this);

    if (_p.exporter) {
        // `last` lives in the lambda and starts with the present status, so a failure from before
        // the sheet opened is not reported again. Only a change into failure shows the message:
        // failure, failure gives none, while leaving failure and coming back gives one.
        _exportStatus = _p.exporter->stream().listen([this, last = _p.exporter->state().status](const DiagnosticExportState& s) mutable {
            if (s.status == DiagnosticExportStatus::failure && last != DiagnosticExportStatus::failure)
                AppFlashBar::show(this, l10n("DIAGNOSTIC_EXPORT_FAILED"), FlashBarType::error);
            last = s.status;
        });
    }
}

// The listener captures `this`, and the shared exporter can outlive the sheet, so listening has to
// stop here.
ProfileSheet::~ProfileSheet() { _exportStatus.cancel(); }

// Does nothing when the widget is not inside a ModalSheet. A nullopt result means closed without a
// choice.
void ProfileSheet::closeWith(std::optional<QVariant> result) {
    if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close(std::move(result));
}

// Performs no logout itself: it translates the confirmation's "yes" or "force" into this sheet's
// own result, and the opener acts on it. Without an answer the sheet stays open.
QCoro::Task<> ProfileSheet::confirmLogout() {
    auto confirmation = showModalSheet(this, new LogoutConfirmSheet, leftSheet(this, false));
    const std::optional<QVariant> answer = co_await _tasks.guard(std::move(confirmation));
    if (!answer) co_return;
    const QString text = answer->toString();
    if (text == QLatin1String(LogoutConfirmSheet::yes)) closeWith(QVariant(QString::fromLatin1(logout)));
    else if (text == QLatin1String(LogoutConfirmSheet::force)) closeWith(QVariant(QString::fromLatin1(forceLogout)));
}

QCoro::Task<> ProfileSheet::changeShop() {
    std::vector<Option> shops;
    // Missing ids and names become empty strings, so a shop without an id gets an empty key.
    for (const ShopEntity& s : _p.user.shops) shops.push_back(Option{s.id.value_or(QString()), s.name.value_or(QString()), {}});
    const Option current{_p.user.currentShopId.value_or(QString()), _p.user.shopName.value_or(QString()), {}};
    auto shopChoice = showModalSheet(this, new ChangeShopSheet(shops, current), leftSheet(this, false));
    const std::optional<QVariant> chosen = co_await _tasks.guard(std::move(shopChoice));
    // Covers both leaving the list without a choice and a result that holds no Option; value()
    // would give a default one for the latter.
    if (!chosen || !chosen->canConvert<Option>()) co_return;
    const Option option = chosen->value<Option>();
    // Picking the shop already in use asks for no change and leaves the account sheet open. Only
    // the key counts, so a differing name does not matter.
    if (option.key == current.key) co_return;
    // The request goes out first and closing is the last step, so no member is used once the sheet
    // has been told to close.
    if (_p.requestShopChange) _p.requestShopChange(option);
    closeWith(*chosen);
}

QCoro::Task<> ProfileSheet::showAbout() {
    auto about = showDialogCustom(this, new AppInfoDialog(_p.version, _p.buildNumber));
    co_await _tasks.guard(std::move(about));
}

// Keeps the flag and the tile's text in step; change `_downloading` only through here.
void ProfileSheet::setDownloading(bool on) {
    _downloading = on;
    _download->titleLabel()->setText(l10n(on ? "DOWNLOADING" : "DOWNLOAD_LOGS"));
}

QCoro::Task<> ProfileSheet::downloadLogs() {
    // The flag is set before the first co_await, so another tap ends here both while the dialog is
    // open and while the export runs.
    if (_downloading) co_return;
    // This copy of the shared pointer keeps the exporter alive for the coroutine, independent of
    // `_p`.
    std::shared_ptr<DiagnosticExportCubit> exporter = _p.exporter;
    setDownloading(true);
    auto sourcesChoice = showDiagnosticExportDialog(this);
    const auto sources = co_await _tasks.guard(std::move(sourcesChoice));
    // A dismissed dialog or an absent exporter skips the sharing, but the tile still gets its
    // normal text back below.
    if (sources && exporter) {
        auto sharing = exporter->shareLogs(*sources);
        co_await _tasks.guard(std::move(sharing));
    }
    setDownloading(false);
}

ChangeShopSheet::ChangeShopSheet(std::vector<Option> shops, Option current, QWidget* parent)
    : QWidget(parent), _shops(std::move(shops)) {
    setObjectName(QStringLiteral("ChangeShopSheet"));
    auto* back = new QToolButton;
    back->setIcon(QIcon(AppIcons::get(QStringLiteral("arrowBack"))));
    back->setFixedSize(40, 40);
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] {
        // Closes without a value, which changeShop takes as no choice.
        if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close(std::nullopt);
    });
    QBoxLayout* rows = nullptr;
    // `into` hands out the column's box layout, so the rows can be added one by one in the loop.
    auto* list = layout::Column{}.spacing(Space::s).into(rows).widget();
    // Reads `_shops`, since the parameter was moved from in the initialiser list.
    for (int i = 0; i < int(_shops.size()); ++i) {
        const bool isCurrent = _shops[size_t(i)].key == current.key;
        CustomButton::Params p;
        p.text = _shops[size_t(i)].name + (isCurrent ? QStringLiteral("  ✓") : QString());
        p.color = QColor::fromRgba(AppColors::panelGrey);
        p.textColor = QColor::fromRgba(isCurrent ? AppColors::primary : AppColors::textGrey);
        // Captures the position, not the shop; choose looks it up in `_shops`, whose order must
        // therefore stay as it was when the rows were built.
        p.onPressed = [this, i] { choose(i); };
        auto* row = new CustomButton(p);
        row->setObjectName(QStringLiteral("shopRow%1").arg(i));
        rows->addWidget(row);
    }
    // Takes up the space left over, so a short list stays at the top instead of spreading out.
    rows->addStretch();
    layout::Column{
        layout::Row{back, styledText(l10n("CHANGE_SHOP"), TextStyle::sectionTitle, Tone::strong), layout::stretch},
        layout::Cell{layout::scroll(list), 1},
    }.margins(Space::xxl).spacing(Space::l).attachTo(this);
}

void ChangeShopSheet::choose(int index) {
    // An index outside the list is ignored and the sheet stays open; with no shops that applies to
    // every index.
    if (index < 0 || index >= int(_shops.size())) return;
    // The choice is stored only once the server has confirmed it (the main window's shop change).
    if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close(QVariant::fromValue(_shops[size_t(index)]));
}

}  // namespace marvo
