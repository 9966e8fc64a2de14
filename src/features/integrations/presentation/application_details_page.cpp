/*
 * Builds the details screen once and then updates its widgets from the bloc's state. Buttons send
 * events to the bloc; its effects come back through onEffect(), which opens a sheet, a dialog or
 * an error bar, and the outcome of a sheet or dialog can send the next event. render() adjusts the
 * buttons on each state but refills the texts, summary and contacts only when the application
 * itself has changed. The commission card is fed separately through setCommissions() and starts
 * with built-in texts.
 */
#include "features/integrations/presentation/application_details_page.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/integrations/presentation/applications_page.h"
#include "features/integrations/presentation/connected_shops_sheet.h"
#include "features/integrations/presentation/marvo_pay_onboarding_sheet.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"

namespace marvo {

using layout::stretch;

namespace {

// The line has no parent yet; the layout it is added to gives it one, and with that an owner.
QFrame* rule() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(QStringLiteral("integrationsRule"));
    return line;
}

// Title and content share one returned widget, so render() can hide a whole section, heading
// included, with a single setVisible(). `titleKey` is a localization key, not the text.
QWidget* section(const char* titleKey, QWidget* content) {
    return layout::Column{styledText(l10n(titleKey), TextStyle::sectionTitle, Tone::strong), content}
        .spacing(Space::m)
        .widget();
}

QWidget* panel(Surface surface) {
    auto* w = new QWidget;
    w->setAttribute(Qt::WA_StyledBackground);
    setSurface(w, surface);
    return w;
}

// An absent text and an empty one are treated alike: both give the localized text of `key`.
QString orEmptyValue(const std::optional<QString>& text, const char* key) {
    return text && !text->isEmpty() ? *text : l10n(key);
}

// One row of the commission card: `key` finds the provider's text in the map given to
// setCommissions(), and `fallback` is shown while that map has none. The order of the array is the
// order of the rows.
struct Provider {
    const char* key;
    const char* icon;
    const char* fallback;
};
const Provider providers[] = {{"payme", "marvoPayPayme", "1%"}, {"click", "marvoPayClick", "1.2%"}, {"uzum", "marvoPayUzum", "1.2%"}};

}  // namespace

// An exception from the formatter ends here as the dash, so a malformed date cannot interrupt
// render().
QString installedAtText(const std::optional<QString>& date) {
    if (!date || date->isEmpty()) return QStringLiteral("—");
    try {
        return StringDateFormat::formatDDMMYYYY(*date);
    } catch (...) {
        return QStringLiteral("—");
    }
}

// Builds a row per provider with a rule before each but the first, so three providers get two
// rules. The percentage labels are kept in `_texts`, where the other methods look them up by key.
MarvoPayCommissionCard::MarvoPayCommissionCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("marvoPayCommissionCard"));
    setAttribute(Qt::WA_StyledBackground);
    setSurface(this, Surface::panel);
    QBoxLayout* rows = nullptr;
    layout::Column{}.margins(Space::xl).spacing(Space::m).into(rows).attachTo(this);
    bool first = true;
    for (const Provider& p : providers) {
        if (!first) rows->addWidget(rule());
        first = false;
        auto* logo = new PlainLabel;
        logo->setPixmap(AppIcons::get(QString::fromLatin1(p.icon)));
        auto* text = styledText(QString::fromLatin1(p.fallback), TextStyle::sectionTitle, Tone::strong);
        text->setAlignment(Qt::AlignRight);
        auto* note = styledText(l10n("APPLICATIONS_MARVO_PAY_COMMISSION_FIRST_MONTH"), TextStyle::caption, Tone::hint);
        note->setAlignment(Qt::AlignRight);
        _texts[QString::fromLatin1(p.key)] = text;
        rows->addLayout(layout::Row{logo, stretch, layout::Column{text, note}.spacing(Space::xxxs)}.build());
    }
}

// Walks the built-in providers, not the given map, so unknown keys are ignored. Given only click
// as "0.9%", the card shows 1% for payme, 0.9% for click and 1.2% for uzum. A later call without
// click returns it to 1.2%, because a missing or empty text restores the default.
void MarvoPayCommissionCard::setCommissions(const std::map<QString, QString>& remote) {
    for (const Provider& p : providers) {
        const auto found = remote.find(QString::fromLatin1(p.key));
        _texts[QString::fromLatin1(p.key)]->setText(found != remote.end() && !found->second.isEmpty()
                                                        ? found->second
                                                        : QString::fromLatin1(p.fallback));
    }
}

// Returns the text now on the card, default or remote, and an empty string for an unknown
// provider.
QString MarvoPayCommissionCard::commissionOf(const QString& provider) const {
    const auto found = _texts.find(provider);
    return found == _texts.end() ? QString() : found->second->text();
}

ApplicationDeleteDialog::ApplicationDeleteDialog(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("applicationDeleteDialog"));
    setFixedWidth(460);
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::get(QStringLiteral("warningCircular"), QColor::fromRgba(AppColors::error), 56));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = styledText(l10n("APPLICATIONS_DELETE_TITLE"), TextStyle::sectionTitle, Tone::strong);
    title->setAlignment(Qt::AlignCenter);
    auto* message = styledText(Localization::text(QStringLiteral("APPLICATIONS_DELETE_MESSAGE"), {{QStringLiteral("name"), name}}),
                               TextStyle::body, Tone::normal);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    _cancel = button(l10n("APPLICATIONS_DELETE_CANCEL"), ButtonKind::secondary, [this] { closeDialogOf(this, 0); });
    // The 1 is what confirmDelete() compares with; any other result leaves the application alone.
    _confirm = button(l10n("APPLICATIONS_DELETE_CONFIRM"), ButtonKind::danger, [this] { closeDialogOf(this, 1); });
    layout::Column{icon, title, message, layout::Row{layout::Cell{_cancel, 1}, layout::Cell{_confirm, 1}}.spacing(Space::m)}
        .margins(Space::xxxl)
        .spacing(Space::l)
        .attachTo(this);
}

ApplicationDetailsPage::ApplicationDetailsPage(std::shared_ptr<ApplicationDetailsBloc> bloc, WizardFactory wizard,
                                               std::function<void()> back, QWidget* parent)
    : Page(std::move(bloc), parent), _wizard(std::move(wizard)) {
    setObjectName(QStringLiteral("applicationDetailsPage"));
    auto* backButton = button(QStringLiteral("‹"), ButtonKind::quiet, std::move(back), {.width = 48, .height = 48});
    backButton->setObjectName(QStringLiteral("applicationDetailsBack"));
    _title = styledText({}, TextStyle::pageTitle, Tone::strong);
    // Install and edit send the same event, as both open the wizard; render() shows at most one of
    // them, depending on whether the application is active.
    _install = button(l10n("APPLICATIONS_INSTALL"), ButtonKind::primary,
                      [this] { controller().add(ApplicationDetailsOnboardingRequestedEvent{}); }, {.width = 200});
    _edit = button(l10n("APPLICATIONS_EDIT"), ButtonKind::primary,
                   [this] { controller().add(ApplicationDetailsOnboardingRequestedEvent{}); }, {.width = 200});
    _delete = button(l10n("APPLICATIONS_DELETE"), ButtonKind::secondary,
                     [this] { controller().add(ApplicationDetailsDeleteRequestedEvent{}); }, {.width = 200});
    _delete->setObjectName(QStringLiteral("applicationDeleteButton"));

    // The summary: logo, then label and value pairs.
    auto* summary = panel(Surface::panel);
    summary->setObjectName(QStringLiteral("applicationSummaryCard"));
    summary->setFixedWidth(340);
    _logo = new PlainLabel;
    // The logo is item 0 of this layout. renderSummary() relies on that and replaces everything
    // after it.
    layout::Column{_logo}.margins(Space::xl).spacing(Space::m).into(_summaryValues).attachTo(summary);

    // Installation data.
    auto* dataCard = panel(Surface::panel);
    _installedAt = styledText({}, TextStyle::body, Tone::strong);
    _installedAt->setObjectName(QStringLiteral("applicationInstalledAt"));
    _showList = button(l10n("APPLICATIONS_MARVO_PAY_SHOW_LIST") + QStringLiteral("  ›"), ButtonKind::quiet,
                       [this] { controller().add(ApplicationDetailsConnectedShopsRequestedEvent{}); }, {.height = 44});
    layout::Column{
        layout::Row{styledText(l10n("APPLICATIONS_INFO_INSTALLED_AT"), TextStyle::body, Tone::normal), stretch, _installedAt},
        rule(),
        layout::Row{styledText(l10n("APPLICATIONS_MARVO_PAY_CONNECTED_SHOPS"), TextStyle::body, Tone::normal), stretch, _showList},
    }
        .margins(Space::xl)
        .spacing(Space::m)
        .attachTo(dataCard);
    _data = section("APPLICATIONS_DATA", dataCard);

    auto* descriptionPanel = panel(Surface::panel);
    _description = styledText({}, TextStyle::body, Tone::normal);
    _description->setWordWrap(true);
    layout::Column{_description}.margins(Space::xl).attachTo(descriptionPanel);
    _commissions = new MarvoPayCommissionCard;
    _commission = section("APPLICATIONS_MARVO_PAY_COMMISSION", _commissions);
    auto* pills = new QWidget;
    // The stretch has to stay the last item: it keeps the pills to the left, and renderSummary()
    // inserts them in front of it.
    layout::Row{stretch}.spacing(Space::s).into(_contactPills).attachTo(pills);
    _contacts = section("APPLICATIONS_CONTACTS", pills);

    auto* content = new QWidget;
    layout::Row{
        layout::Cell{summary, 0, Qt::AlignTop},
        layout::Column{_data, section("APPLICATIONS_DESCRIPTION", descriptionPanel), _commission, _contacts, stretch}
            .spacing(Space::xxl)
            .grow(1),
    }
        .margins(Space::xxl)
        .spacing(Space::xxl)
        .attachTo(content);

    layout::Column{
        layout::Row{backButton, _title, stretch, _edit, _delete, _install}.margins(Space::xxl, Space::l).spacing(Space::m),
        rule(),
        layout::Cell{layout::scroll(content), 1},
    }
        .spacing(Space::none)
        .attachTo(this);
    // Comes last because render() uses the widgets built above without checking their pointers.
    start();
}

void ApplicationDetailsPage::setCommissions(const std::map<QString, QString>& remote) { _commissions->setCommissions(remote); }

// Rebuilds the summary and the contact pills. Four pairs of three widgets each make 12 items after
// the logo, and the next call takes index 1 twelve times, since the rest move up. takeAt() passes
// ownership to the caller and deleting a layout item does not delete its widget, so both are
// deleted.
void ApplicationDetailsPage::renderSummary(const ApplicationEntity& a) {
    while (_summaryValues->count() > 1) {
        QLayoutItem* item = _summaryValues->takeAt(1);
        delete item->widget();
        delete item;
    }
    _logo->setPixmap(applicationLogo(a.id, 72));
    // A missing developer or category gets the placeholder text and a missing price the "free"
    // text, while a missing name stays blank.
    const std::pair<const char*, QString> pairs[] = {
        {"APPLICATIONS_INFO_NAME", a.name.value_or(QString())},
        {"APPLICATIONS_INFO_DEVELOPER", orEmptyValue(a.createdBy, "APPLICATIONS_INFO_EMPTY_VALUE")},
        {"APPLICATIONS_INFO_CATEGORY", orEmptyValue(a.category, "APPLICATIONS_INFO_EMPTY_VALUE")},
        {"APPLICATIONS_INFO_PRICE", orEmptyValue(a.priceInfo, "APPLICATIONS_FREE")},
    };
    for (const auto& [key, value] : pairs) {
        _summaryValues->addWidget(rule());
        _summaryValues->addWidget(styledText(l10n(key), TextStyle::caption, Tone::hint));
        auto* shown = styledText(value, TextStyle::body, Tone::strong);
        shown->setWordWrap(true);
        _summaryValues->addWidget(shown);
    }
    // Takes from the front until only the trailing stretch is left.
    while (_contactPills->count() > 1) {
        QLayoutItem* item = _contactPills->takeAt(0);
        delete item->widget();
        delete item;
    }
    // Counts the pills so that each goes in front of the stretch in order: two phones and a site
    // take positions 0, 1 and 2, and the stretch ends at 3.
    int at = 0;
    const auto pill = [this, &at](const char* icon, const QString& text) {
        auto* box = panel(Surface::subtle);
        auto* picture = new PlainLabel;
        picture->setPixmap(AppIcons::get(QString::fromLatin1(icon), QColor::fromRgba(AppColors::textGrey), 20));
        layout::Row{picture, styledText(text, TextStyle::bodySmall, Tone::strong)}.margins(Space::m, Space::s).spacing(Space::s).attachTo(box);
        _contactPills->insertWidget(at++, box);
    };
    for (const QString& phone : a.phoneNumbers) pill("phone", phone);
    if (a.site && !a.site->isEmpty()) pill("telegram", *a.site);
}

void ApplicationDetailsPage::render(const ApplicationDetailsState& state) {
    const ApplicationEntity& a = state.application;
    const bool payment = a.id == marvoPayApplicationId;
    const bool installed = a.isCompanyStatusActive;
    const bool onboarding = state.isRunning(ApplicationDetailsAction::onboarding);
    const bool removing = state.isRunning(ApplicationDetailsAction::remove);
    // Starts from the button's current parameters and changes only two, so the size and the other
    // settings given at creation survive.
    const auto look = [](CustomButton* b, bool visible, bool busy, bool disabled) {
        b->setVisible(visible);
        CustomButton::Params p = b->params();
        p.isLoading = busy;
        p.isDisabled = disabled;
        b->setParams(std::move(p));
    };
    // Edit and delete block each other: the one whose action runs shows loading and the other is
    // disabled. This mirrors the exclusive pair in the bloc's guarded().
    look(_edit, payment && installed, onboarding, removing);
    look(_delete, payment && installed, removing, onboarding);
    look(_install, payment && !installed, onboarding, false);
    look(_showList, true, state.isRunning(ApplicationDetailsAction::connectedShops), false);
    // A state that differs only in `running` stops here, so starting or ending an action does not
    // rebuild the summary. On the first call `_shown` is empty and everything is filled.
    if (_shown && *_shown == a) return;
    _shown = a;
    _title->setText(a.name.value_or(QString()));
    _data->setVisible(installed);
    _installedAt->setText(installedAtText(a.appActivateDate));
    _description->setText(a.fullDescription && !a.fullDescription->isEmpty() ? *a.fullDescription
                                                                               : a.shortDescription.value_or(QString()));
    _commission->setVisible(payment);
    _contacts->setVisible(hasContactInfo(a));
    renderSummary(a);
}

// Sheets and dialogs outlast this call, so each runs as a coroutine in `_tasks` with its own copy
// of the effect's data. An error with an empty message shows nothing.
void ApplicationDetailsPage::onEffect(const ApplicationDetailsEffect& effect) {
    if (const auto* error = std::get_if<ShowApplicationError>(&effect)) {
        if (!error->message.isEmpty()) AppFlashBar::show(this, error->message, FlashBarType::error);
    } else if (const auto* open = std::get_if<OpenOnboardingSheet>(&effect)) {
        _tasks.start(openOnboarding(*open), QStringLiteral("ApplicationDetailsPage: wizard"));
    } else if (const auto* shops = std::get_if<OpenConnectedShopsSheet>(&effect)) {
        _tasks.start(openConnectedShops(*shops), QStringLiteral("ApplicationDetailsPage: connected shops"));
    } else if (const auto* ask = std::get_if<ConfirmApplicationDelete>(&effect)) {
        _tasks.start(confirmDelete(ask->name), QStringLiteral("ApplicationDetailsPage: delete"));
    }
}

QCoro::Task<> ApplicationDetailsPage::openOnboarding(OpenOnboardingSheet open) {
    auto* sheet = new MarvoPayOnboardingSheet(_wizard(open.applicationId, std::move(open.shops)));
    ModalSheetOptions options;
    options.side = Side::right;
    // The window's whole height: the ids step lists a row per shop under its header.
    options.fullHeight = true;
    options.barrierDismissible = false;
    auto shown = showModalSheet(this, sheet, options);
    co_await _tasks.guard(std::move(shown));
    // The wizard may have changed the installation, whatever way it closed.
    controller().add(ApplicationDetailsRefreshedEvent{});
}

// The sheet's edit callback only sets a flag and closes the sheet; the wizard is requested after
// the wait, so the two sheets do not stack. The flag is shared by pointer because the callback and
// this coroutine may end at different times.
QCoro::Task<> ApplicationDetailsPage::openConnectedShops(OpenConnectedShopsSheet open) {
    auto editWanted = std::make_shared<bool>(false);
    auto* sheet = new ConnectedShopsSheet(std::move(open.rows), [editWanted](QWidget* content) {
        *editWanted = true;
        if (auto* s = ModalSheet::of(content)) s->close();
    });
    ModalSheetOptions options;
    options.side = Side::bottom;
    options.padding = QMargins(0, 64, 0, 0);  // almost the window's height
    auto shown = showModalSheet(this, sheet, options);
    co_await _tasks.guard(std::move(shown));
    // Goes through the bloc like a press on the edit button, so the shops are read anew and the
    // request is dropped if a deletion is running.
    if (*editWanted) controller().add(ApplicationDetailsOnboardingRequestedEvent{});
}

// Takes the name by value, as the effect it came from may be gone before the dialog closes. The
// deletion itself starts in the bloc, and only on the confirmed event.
QCoro::Task<> ApplicationDetailsPage::confirmDelete(QString name) {
    auto shown = showDialogCustom(this, new ApplicationDeleteDialog(name));
    const int result = co_await _tasks.guard(std::move(shown));
    if (result == 1) controller().add(ApplicationDetailsDeleteConfirmedEvent{});
}

}  // namespace marvo
