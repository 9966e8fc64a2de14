/*
 * Builds the contents of the logout, app info, offline and closed-shift dialogs as plain widgets;
 * opening them is left to the caller. Small helpers make the icons, texts and buttons. The logout
 * sheet reports its outcome through ModalSheet as a string or nothing, while the dialogs that
 * close themselves go through closeDialogOf with an integer, where 0 carries no consent. The two
 * dialogs about losing work take their texts from one UnsentWorkSummary and leave out what is
 * zero. The closed-shift dialog runs a coroutine that may outlive it, so that code works on copies
 * until it knows the dialog still exists.
 */
#include "features/main_window/presentation/main_window_dialogs.h"

#include <QDate>
#include <QPointer>
#include <QDialog>
#include <QLabel>
#include <QToolButton>

#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/modal_sheet.h"

namespace marvo {
namespace {

// The label is created without a parent, so the caller has to place it in a layout. Colour and
// size go to AppIcons::get as given, including when they are not set.
QLabel* picture(const QString& icon, std::optional<QColor> color = std::nullopt, std::optional<int> size = std::nullopt) {
    auto* label = new PlainLabel;
    label->setPixmap(AppIcons::get(icon, color, size));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Wrapping matters in the dialogs of fixed width: a long translation grows in height instead of
// being cut off.
QLabel* centredText(const QString& text, TextStyle style, Tone tone) {
    auto* label = styledText(text, style, tone);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Sets a click handler only. A button that also needs a long press, like the logout sheet's
// confirmation, has to fill CustomButton::Params itself.
CustomButton* button(QString text, QColor fill, QColor textColor, std::function<void()> onPressed) {
    CustomButton::Params p;
    p.text = std::move(text);
    p.color = fill;
    p.textColor = textColor;
    p.onPressed = std::move(onPressed);
    return new CustomButton(p);
}

// QColor::fromRgba keeps the alpha of the value; QColor's constructor from a QRgb would ignore it.
const QColor red = QColor::fromRgba(AppColors::error);
const QColor soft = QColor::fromRgba(AppColors::panelGrey);

}  // namespace

// The button is also the context of its connection, so onClose can run for as long as the button
// exists. Whatever onClose captures must live that long; the dialogs here capture themselves and
// hold the button in their own layout.
QWidget* dialogCloseButton(std::function<void()> onClose) {
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("dialogClose"));
    close->setIcon(QIcon(AppIcons::close(QColor::fromRgba(AppColors::textGrey), 20)));
    close->setFixedSize(40, 40);
    close->setAutoRaise(true);
    QObject::connect(close, &QToolButton::clicked, close, std::move(onClose));
    return close;
}

// Three outcomes leave this sheet: the `yes` string on a click of the confirming button, the
// `force` string on a long press of it, and no value from the back arrow or Cancel. The sheet only
// reports the choice; it ends no session itself.
LogoutConfirmSheet::LogoutConfirmSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LogoutConfirmSheet"));
    // The enclosing sheet is looked up at the moment of the click, because the widget is not yet
    // inside one while its constructor runs. Outside a ModalSheet the buttons do nothing.
    auto closeWith = [this](std::optional<QVariant> result) {
        if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close(std::move(result));
    };
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("logoutBack"));
    back->setIcon(QIcon(AppIcons::get(QStringLiteral("arrowBack"))));
    back->setFixedSize(40, 40);
    connect(back, &QToolButton::clicked, this, [closeWith] { closeWith(std::nullopt); });
    // This local hides the class constant of the same name, so the handlers below must write
    // LogoutConfirmSheet::yes to send the string.
    CustomButton::Params yes;
    yes.text = l10n("LOGOUT_YES");
    yes.color = soft;
    yes.textColor = red;
    yes.onPressed = [closeWith] { closeWith(QVariant(QString::fromLatin1(LogoutConfirmSheet::yes))); };
    yes.onLongPress = [closeWith] { closeWith(QVariant(QString::fromLatin1(LogoutConfirmSheet::force))); };
    _yes = new CustomButton(yes);
    _yes->setObjectName(QStringLiteral("logoutYes"));
    _cancel = button(l10n("CANCEL"), soft, AppColors::color(AppColors::black), [closeWith] { closeWith(std::nullopt); });
    _cancel->setObjectName(QStringLiteral("logoutCancel"));
    layout::Column{
        layout::Row{back, styledText(l10n("LOGOUT"), TextStyle::sectionTitle, Tone::strong), layout::stretch},
        layout::stretch,
        picture(QStringLiteral("warningTriangular"), red, 48),
        centredText(l10n("LOGOUT_CONFIRM"), TextStyle::body, Tone::strong),
        layout::stretch,
        _yes,
        _cancel,
    }.margins(Space::xxl).spacing(Space::m).attachTo(this);
}

namespace {

// Sales leave the switch by `break` and share the final return, which also covers a value outside
// the enumerators. With no default branch, a compiler can warn when a new kind is not handled
// here.
const char* unsentKindKey(UnsentWorkKind kind) {
    switch (kind) {
    case UnsentWorkKind::customers: return "SYNC_QUEUE_KIND_CUSTOMERS";
    case UnsentWorkKind::products: return "SYNC_QUEUE_KIND_PRODUCTS";
    case UnsentWorkKind::goodsReceipts: return "SYNC_QUEUE_KIND_PRODUCT_IMPORTS";
    case UnsentWorkKind::sales: break;
    }
    return "SYNC_QUEUE_KIND_SALES";
}

// "Not sent: Customers — 1, Sales — 2", in the order of the kinds; empty when no kind is known.
QString unsentLine(const std::map<UnsentWorkKind, int>& unsent) {
    // Kinds with a count of zero are skipped, so customers 1 and sales 0 list customers only, and
    // a map holding nothing but zeros gives the same empty result as an empty map.
    QStringList items;
    for (const auto& [kind, count] : unsent)
        if (count > 0)
            items << Localization::text(QStringLiteral("SYNC_UNSENT_ITEM"),
                                        {{QStringLiteral("kind"), l10n(unsentKindKey(kind))},
                                         {QStringLiteral("count"), QString::number(count)}});
    // Returning early keeps the list's lead-in from appearing with nothing after it; the dialogs
    // hide the label when the text is empty.
    if (items.isEmpty()) return {};
    return Localization::text(QStringLiteral("SYNC_UNSENT_LIST"), {{QStringLiteral("list"), items.join(QStringLiteral(", "))}});
}

}  // namespace

namespace {

// The counts are added up before the map is moved into the summary; after the move `unsent` could
// no longer be relied on. Customers 1 and sales 2 add 3 to the count. Open cheques and drafts keep
// the summary's defaults, as this form has no figures for them.
UnsentWorkSummary summaryOf(bool needsUser, std::map<UnsentWorkKind, int> unsent, int repaymentsInDoubt) {
    UnsentWorkSummary summary;
    for (const auto& [kind, count] : unsent) summary.count += count;
    summary.needsUser = needsUser;
    summary.byKind = std::move(unsent);
    summary.repaymentsInDoubt = repaymentsInDoubt;
    return summary;
}

// "Not finished: Open cheques — 1, Drafts and postponed sales — 2"; empty when there are none.
QString openSalesLine(const UnsentWorkSummary& summary) {
    QStringList items;
    // The array fixes the order of the line: open cheques come before drafts. With no open cheques
    // and 2 drafts, only the drafts item is written.
    const std::pair<const char*, int> kinds[] = {{"LOGOUT_KIND_OPEN_CHEQUES", summary.openCheques},
                                                 {"LOGOUT_KIND_DRAFTS", summary.drafts}};
    for (const auto& [key, count] : kinds)
        if (count > 0)
            items << Localization::text(QStringLiteral("SYNC_UNSENT_ITEM"),
                                        {{QStringLiteral("kind"), l10n(key)}, {QStringLiteral("count"), QString::number(count)}});
    if (items.isEmpty()) return {};
    return Localization::text(QStringLiteral("LOGOUT_OPEN_SALES_LIST"), {{QStringLiteral("list"), items.join(QStringLiteral(", "))}});
}

}  // namespace

// Delegates to the summary form. The temporary summary lives only until that constructor returns,
// which is enough because it is read there and no reference to it is kept.
SyncRequiredDialog::SyncRequiredDialog(bool needsUser, std::map<UnsentWorkKind, int> unsent, int repaymentsInDoubt,
                                       QWidget* parent)
    : SyncRequiredDialog(summaryOf(needsUser, std::move(unsent), repaymentsInDoubt), parent) {}

// Closes with `forceLogout` when the cashier chooses to log out anyway and with 0 on Cancel. The
// texts are fixed at construction, so a summary that changes later needs a new dialog.
SyncRequiredDialog::SyncRequiredDialog(const UnsentWorkSummary& summary, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SyncRequiredDialog"));
    setFixedWidth(440);
    const bool needsUser = summary.needsUser;
    const int repaymentsInDoubt = summary.repaymentsInDoubt;
    _anyway = button(l10n("LOGOUT_ANYWAY"), soft, red, [this] { closeDialogOf(this, forceLogout); });
    _anyway->setObjectName(QStringLiteral("logoutAnyway"));
    _cancel = button(l10n("CANCEL"), soft, AppColors::color(AppColors::black), [this] { closeDialogOf(this, 0); });
    _cancel->setObjectName(QStringLiteral("syncRequiredCancel"));
    const QString unsentText = unsentLine(summary.byKind);
    const QString openText = openSalesLine(summary);
    // Nothing queued for the server: the title and description speak of what is there.
    const bool nothingUnsent = !summary.losesUnsentWork() && !needsUser;
    const bool onlyOpenSales = nothingUnsent && !openText.isEmpty();
    // Only repayments in doubt: nothing is lost by the logout, so the warning says what stays.
    const bool onlyDoubts = nothingUnsent && openText.isEmpty() && repaymentsInDoubt > 0;
    // The first match wins, and errors that need the user come before everything else. With
    // nothing queued, 2 drafts and 1 repayment in doubt, the title speaks of open sales and the
    // doubts still get their own line; without the drafts, the title is the one for doubts. A
    // summary that fits no case gets the general title.
    const char* titleKey = needsUser        ? "SYNC_ERRORS_TITLE"
                           : onlyOpenSales  ? "LOGOUT_OPEN_SALES_TITLE"
                           : onlyDoubts     ? "LOGOUT_REPAYMENTS_IN_DOUBT_TITLE"
                                            : "SYNC_REQUIRED_TITLE";
    auto* title = centredText(l10n(titleKey), TextStyle::sectionTitle, Tone::strong);
    title->setObjectName(QStringLiteral("syncRequiredTitle"));
    auto* what = centredText(unsentText, TextStyle::body, Tone::strong);
    what->setObjectName(QStringLiteral("syncRequiredUnsent"));
    // Hidden explicitly, an empty label stays hidden when the dialog is shown and takes no room in
    // the column.
    what->setVisible(!what->text().isEmpty());
    auto* open = centredText(openText, TextStyle::body, Tone::strong);
    open->setObjectName(QStringLiteral("syncRequiredOpenSales"));
    open->setVisible(!openText.isEmpty());
    auto* doubts = centredText(repaymentsInDoubt > 0 ? Localization::text(QStringLiteral("LOGOUT_REPAYMENTS_IN_DOUBT"),
                                                                          {{QStringLiteral("count"), QString::number(repaymentsInDoubt)}})
                                                     : QString(),
                               TextStyle::body, Tone::strong);
    doubts->setObjectName(QStringLiteral("syncRequiredInDoubt"));
    doubts->setVisible(repaymentsInDoubt > 0);
    const char* descriptionKey = needsUser ? "SYNC_ERRORS_DESCRIPTION" : onlyOpenSales ? "LOGOUT_OPEN_SALES_DESCRIPTION"
                                                                                       : "SYNC_REQUIRED_DESCRIPTION";
    auto* description = centredText(l10n(descriptionKey), TextStyle::body, Tone::normal);
    // With only doubts the key chosen above is the general "sync required" one, which does not
    // fit, so the description is hidden and the title and doubts line stand alone.
    description->setVisible(!onlyDoubts);
    layout::Column{
        picture(QStringLiteral("warningTriangular"), QColor::fromRgba(AppColors::warning), 48),
        title,
        what,
        open,
        doubts,
        description,
        layout::Gap{Space::s},
        layout::Row{layout::Cell{_cancel, 1}, layout::Cell{_anyway, 1}}.spacing(Space::m),
    }.margins(Space::xxl).spacing(Space::m).attachTo(this);
}

// Only the Confirm button closes with `confirmed`; Cancel and the corner cross both give 0, so
// dismissing the dialog by either never counts as consent. It lists the queued kinds alone,
// without open cheques, drafts or repayments in doubt.
ForceLogoutConfirmDialog::ForceLogoutConfirmDialog(const UnsentWorkSummary& summary, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ForceLogoutConfirmDialog"));
    setFixedWidth(440);
    _cancel = button(l10n("CANCEL"), soft, AppColors::color(AppColors::black), [this] { closeDialogOf(this, 0); });
    _cancel->setObjectName(QStringLiteral("forceLogoutCancel"));
    _confirm = button(l10n("CONFIRM"), red, AppColors::color(AppColors::white), [this] { closeDialogOf(this, confirmed); });
    _confirm->setObjectName(QStringLiteral("forceLogoutConfirm"));
    auto* what = centredText(unsentLine(summary.byKind), TextStyle::body, Tone::strong);
    what->setObjectName(QStringLiteral("forceLogoutUnsent"));
    what->setVisible(!what->text().isEmpty());
    layout::Column{
        layout::Row{layout::stretch, dialogCloseButton([this] { closeDialogOf(this, 0); })},
        picture(QStringLiteral("warningTriangular"), red, 48),
        centredText(l10n("FORCE_LOGOUT_TITLE"), TextStyle::sectionTitle, Tone::strong),
        what,
        centredText(l10n("FORCE_LOGOUT_DESCRIPTION"), TextStyle::body, Tone::normal),
        layout::Gap{Space::s},
        layout::Row{layout::Cell{_cancel, 1}, layout::Cell{_confirm, 1}}.spacing(Space::m),
    }.margins(Space::xxl).spacing(Space::m).attachTo(this);
}

AppInfoDialog::AppInfoDialog(const QString& version, const QString& buildNumber, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AppInfoDialog"));
    setFixedWidth(420);
    auto* versionLine = centredText(
        Localization::text(QStringLiteral("MAIN_PAGE_APP_VERSION"), {{QStringLiteral("version"), version + QLatin1Char('+') + buildNumber}}),
        TextStyle::body, Tone::normal);
    versionLine->setObjectName(QStringLiteral("appVersion"));
    layout::Column{
        layout::Row{layout::stretch, dialogCloseButton([this] { closeDialogOf(this, 0); })},
        picture(QStringLiteral("marvoLogoFull")),
        centredText(QStringLiteral("MARVO 2.0 Desktop App"), TextStyle::sectionTitle, Tone::strong),
        versionLine,
        centredText(QStringLiteral("© %1 MARVO").arg(QDate::currentDate().year()), TextStyle::caption, Tone::hint),
    }.margins(Space::xxl).spacing(Space::m).attachTo(this);
}

// Has no close or cancel button, and Retry does not close it. The callback receives this widget so
// that it can close the dialog itself once it sees fit; it must hold a function, as it is called
// without a test.
BeOnlineDialog::BeOnlineDialog(std::function<void(QWidget*)> retry, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BeOnlineDialog"));
    setFixedWidth(440);
    auto* again = button(l10n("SCALES_RETRY"), QColor::fromRgba(AppColors::primary), AppColors::color(AppColors::white),
                         [this, retry = std::move(retry)] { retry(this); });
    layout::Column{
        picture(QStringLiteral("wifiError"), red, 48),
        centredText(l10n("MAIN_PAGE_OFFLINE_TOO_LONG_TITLE"), TextStyle::sectionTitle, Tone::strong),
        centredText(l10n("MAIN_PAGE_OFFLINE_TOO_LONG_DESCRIPTION"), TextStyle::body, Tone::normal),
        again,
    }.margins(Space::xxl).spacing(Space::m).attachTo(this);
}

// The handler needs `this->reconnect()`: the plain name would mean the constructor's parameter,
// which has already been moved into `_reconnect`. The coroutine is started detached because a
// click handler cannot wait for it.
CashboxHistoryClosed::CashboxHistoryClosed(ClosedHistoryData closed, ShiftOpener openShift, ShiftReconnect reconnect,
                                           QWidget* parent)
    : QWidget(parent), _closed(std::move(closed)), _openShift(std::move(openShift)), _reconnect(std::move(reconnect)) {
    setObjectName(QStringLiteral("CashboxHistoryClosed"));
    setFixedWidth(440);
    _button = button(l10n("CASHBOX_RECONNECT"), QColor::fromRgba(AppColors::primary), AppColors::color(AppColors::white),
                     [this] { startDetached(this->reconnect(), QStringLiteral("CashboxHistoryClosed: reconnect")); });
    _button->setObjectName(QStringLiteral("cashboxReconnect"));
    layout::Column{
        picture(QStringLiteral("warningTriangular"), QColor::fromRgba(AppColors::primary), 48),
        centredText(l10n("CASHBOX_REMOVED_TITLE"), TextStyle::sectionTitle, Tone::strong),
        centredText(l10n("CASHBOX_REMOVED_DESCRIPTION"), TextStyle::body, Tone::normal),
        layout::Gap{Space::s},
        _button,
    }.margins(Space::xxl).spacing(Space::m).attachTo(this);
}

QCoro::Task<> CashboxHistoryClosed::reconnect() {
    // A second click while the shift page is open or the sales are being moved ends here, so one
    // dialog never runs two reconnections at once.
    if (_busy) co_return;
    _busy = true;
    // The dialog may be destroyed during either wait. Everything needed after the first one is
    // therefore copied into the coroutine's own frame, and members are touched again only after
    // `self` has been checked.
    QPointer<CashboxHistoryClosed> self(this);
    const ClosedHistoryData closed = _closed;
    const ShiftOpener openShift = _openShift;
    const ShiftReconnect reconnectTo = _reconnect;
    std::optional<OpenedShift> opened;
    if (openShift) {
        auto page = openShift(this, closed.shopId.value_or(QString()), closed.cashboxId.value_or(QString()));
        opened = co_await page;
    }
    // No opened shift, or no reconnect callback, skips the move but still closes the dialog below.
    // The move does not depend on the dialog: once a shift was opened it goes ahead even if the
    // dialog is gone.
    if (opened && reconnectTo) {
        // An opened shift without a cashbox id is taken to be on the closed shift's cashbox. With
        // closed cashbox "c1" and shift "h1", and an opened shift "h2" with no cashbox, the call
        // is reconnectTo("c1", "h1", "h2").
        const QString cashbox = opened->cashboxId.isEmpty() ? closed.cashboxId.value_or(QString()) : opened->cashboxId;
        auto moving = reconnectTo(cashbox, closed.cashboxHistoryId.value_or(QString()), opened->historyId);
        co_await moving;
    }
    if (!self) co_return;
    self->_busy = false;
    // The result is 0 whether or not a shift was opened, so the caller cannot learn from it that
    // the cashier reconnected; the reconnect callback is what tells.
    closeDialogOf(self, 0);
}

}  // namespace marvo
