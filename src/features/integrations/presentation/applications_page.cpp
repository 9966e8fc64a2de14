/*
 * Draws the catalogue as a row of cards and switches between a loading, a failed and a list view
 * as the bloc's state changes. A tap on a card sends an open event to the bloc, which answers with
 * an effect, and only that effect calls the page's details callback. The card row always ends in a
 * stretch item, and both the rebuilding and the listing of cards count on it.
 */
#include "features/integrations/presentation/applications_page.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QMouseEvent>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo {

using layout::stretch;

QPixmap applicationLogo(const QString& id, int size) {
    return id == marvoPayApplicationId ? AppIcons::get(QStringLiteral("marvoLogo"), std::nullopt, size)
                                       : AppIcons::get(QStringLiteral("layers"), QColor::fromRgba(AppColors::primary), size);
}

ApplicationCard::ApplicationCard(const ApplicationEntity& a, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("applicationCard"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setSurface(this, Surface::card);
    setFixedWidth(380);
    setCursor(Qt::PointingHandCursor);
    auto* logo = new PlainLabel;
    logo->setPixmap(applicationLogo(a.id, 56));
    auto* name = styledText(a.name.value_or(QString()), TextStyle::body, Tone::strong);
    auto* category = styledText(a.category.value_or(QString()), TextStyle::bodySmall, Tone::hint);
    auto* description = styledText(a.shortDescription.value_or(QString()), TextStyle::bodySmall, Tone::normal);
    description->setWordWrap(true);
    // Room for three lines and 4 pixels more: a line spacing of 16 gives 52. Longer text is cut
    // off, so a long description cannot stretch the card.
    description->setMaximumHeight(description->fontMetrics().lineSpacing() * 3 + 4);
    description->setObjectName(QStringLiteral("applicationCardDescription"));
    CustomButton::Params look;
    look.height = 48;
    // The two branches differ in look only; either button calls the same _onTap as a click on the
    // card itself.
    if (a.isCompanyStatusActive) {
        look.color = QColor::fromRgba(AppColors::successText);
        look.textColor = QColor::fromRgba(AppColors::white);
        look.text = QStringLiteral("✓  ") + l10n("APPLICATIONS_INSTALLED");
        look.onPressed = [this] { _onTap(); };
        _status = new CustomButton(std::move(look));
    } else {
        _status = button(l10n("APPLICATIONS_INSTALL") + QStringLiteral("  →"), ButtonKind::primary, [this] { _onTap(); },
                         {.height = 48});
    }
    _status->setObjectName(QStringLiteral("applicationCardStatus"));
    layout::Column{
        layout::Row{logo, layout::Column{name, category, stretch}.spacing(Space::xxs).grow(1)}.spacing(Space::m),
        description,
        stretch,
        _status,
    }
        .margins(Space::xl)
        .spacing(Space::m)
        .attachTo(this);
}

void ApplicationCard::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that took the press, even when the pointer has left it,
    // so the position is tested: dragging off the card cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) _onTap();
    QWidget::mouseReleaseEvent(event);
}

ApplicationsPage::ApplicationsPage(std::shared_ptr<ApplicationsBloc> bloc, OpenDetails openDetails, QWidget* parent)
    : Page(std::move(bloc), parent), _openDetails(std::move(openDetails)) {
    setObjectName(QStringLiteral("applicationsPage"));
    auto* list = new QWidget;
    // The stretch is the one permanent item of _cards. It keeps the cards to the left and makes a
    // count of 1 mean "no cards".
    layout::Row{stretch}.spacing(Space::l).into(_cards).attachTo(list);
    auto* failed = styledText(l10n("APPLICATIONS_LOAD_FAILED"), TextStyle::body, Tone::danger);
    failed->setAlignment(Qt::AlignCenter);
    _views = layout::stack({{QStringLiteral("loading"), new AppLoadingIndicator(40, QColor::fromRgba(AppColors::primary))},
                            {QStringLiteral("failed"), failed},
                            {QStringLiteral("list"), layout::Column{list, stretch}.widget()}});
    layout::Column{
        styledText(l10n("MENU_APPLICATIONS"), TextStyle::pageTitle, Tone::strong),
        layout::Cell{_views, 1},
    }
        .margins(Space::xxl)
        .spacing(Space::l)
        .attachTo(this);
    // Comes last because render() uses _views and _cards, which have to be set by then.
    start();
}

std::vector<ApplicationCard*> ApplicationsPage::cards() const {
    std::vector<ApplicationCard*> out;
    // The stretch item has no widget, so the cast gives null for it and it is left out.
    for (int i = 0; i < _cards->count(); ++i)
        if (auto* card = dynamic_cast<ApplicationCard*>(_cards->itemAt(i)->widget())) out.push_back(card);
    return out;
}

void ApplicationsPage::render(const ApplicationsState& state) {
    switch (state.status) {
    case ApplicationsStatus::loading: _views->showPage(QStringLiteral("loading")); return;
    case ApplicationsStatus::failed: _views->showPage(QStringLiteral("failed")); return;
    case ApplicationsStatus::loaded: break;
    }
    _views->showPage(QStringLiteral("list"));
    // An unchanged list keeps its cards. An empty list has a count of 1 and falls through, where
    // both loops then have nothing to do.
    if (state.applications == _shown && _cards->count() > 1) return;
    _shown = state.applications;
    while (_cards->count() > 1) {
        // takeAt() hands over the layout item but does not delete its widget, so the card and the
        // item are deleted one after the other. Stopping at one item spares the stretch.
        QLayoutItem* item = _cards->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (const ApplicationEntity& a : state.applications) {
        // The entity is captured by value, since the card outlives the state passed to this call.
        auto* card = new ApplicationCard(a, [this, a] { controller().add(ApplicationsOpenEvent{a}); });
        // Inserting at a rising index keeps the order of the list and leaves the stretch last.
        _cards->insertWidget(at++, card);
    }
}

void ApplicationsPage::onEffect(const ApplicationsEffect& effect) {
    // A page built with an empty callback ignores the effect.
    if (const auto* opened = std::get_if<ApplicationOpened>(&effect); opened && _openDetails)
        _openDetails(opened->application);
}

}  // namespace marvo
