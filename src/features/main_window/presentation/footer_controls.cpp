/*
 * Draws the controls at the foot of the side menu, in a wide and a narrow form where the menu can
 * collapse, together with the cards, dialog and veil they bring up. Setters store the new state
 * and then run one redraw method, so the order in which figures, connection and unsent counts
 * arrive does not matter. Hover and support cards are children of the window, not of the button
 * that opens them, so each button has to remove its own card. Taps are passed on through callbacks
 * given at construction, which may be empty.
 */
#include "features/main_window/presentation/footer_controls.h"

#include <QEnterEvent>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QToolButton>

#include <cmath>

#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/main_window/presentation/main_window_dialogs.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/widgets/decorations.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/widgets/pressable_picture.h"

namespace marvo {
namespace {

QLabel* iconLabel(const QString& name, std::optional<QColor> color = std::nullopt, std::optional<int> size = std::nullopt) {
    auto* l = new PlainLabel;
    l->setPixmap(AppIcons::get(name, color, size));
    return l;
}

// The card belongs to the window so that it can reach past the edges of the anchor, which would
// clip a child of its own. It therefore does not go away with the anchor; whoever opens it must
// hide and delete it.
QFrame* floatingCard(QWidget* anchor, const QString& name) {
    auto* card = new QFrame(anchor->window());
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground);  // the application sheet draws it under `name`
    return card;
}

// Puts the card 8 to the right of the anchor with their bottom edges level. An anchor 200 wide and
// 56 high at (10, 700) with a card 190 high gives (218, 566). Near the top of the window the y is
// held at 8 or more, so the card does not start above it.
void placeBeside(QWidget* card, QWidget* anchor) {
    // The height is used in the next step, so the card must have its final size first.
    card->adjustSize();
    const QPoint at = anchor->mapTo(anchor->window(), QPoint(anchor->width() + 8, anchor->height() - card->height()));
    card->move(at.x(), std::max(8, at.y()));
    card->raise();
    card->show();
}

// One row of the support pop-over: a rounded row 56 high, the icon in a 56 by 56 tile, the label.
class OptionItem : public QFrame {
public:
    OptionItem(const QString& label, const QPixmap& icon, std::function<void()> onTap) : _onTap(std::move(onTap)) {
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(56);
        setMinimumWidth(240);
        setProperty("optionLabel", label);
        setProperty("supportOption", true);  // the application sheet draws the row and its labels
        auto* tile = new PlainLabel;
        tile->setFixedSize(56, 56);
        tile->setAlignment(Qt::AlignCenter);
        tile->setPixmap(icon);
        auto* text = styledText(label, TextStyle::bodySmall, Tone::strong);
        layout::Row{tile, layout::Cell{text, 1}}.margins(Space::none).spacing(Space::xs).attachTo(this);
    }

protected:
    // Acts on release and only if the pointer is still inside, so a press can be cancelled by
    // dragging off the row.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) _onTap();
    }

private:
    std::function<void()> _onTap;
};

}  // namespace

// ---- progress ----

ProgressBar::ProgressBar(bool expanded, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _expanded(expanded), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("SyncProgressBar"));
    setCursor(Qt::PointingHandCursor);
    // Only the parts of the chosen form are built. The pointers of the other form stay null, which
    // is why the methods below test each one before using it.
    if (_expanded) {
        setMinimumHeight(100);
        _dot = new PlainLabel;
        _dot->setObjectName(QStringLiteral("syncDot"));
        _dot->setFixedSize(10, 10);
        _bar = new QProgressBar;
        _bar->setRange(0, 100);
        _bar->setTextVisible(false);
        _bar->setFixedHeight(8);
        _percent = styledText({}, TextStyle::bodySmall, Tone::strong);
        _unsentLabel = styledText({}, TextStyle::bodySmall, Tone::danger);
        _unsentLabel->setObjectName(QStringLiteral("syncUnsent"));
        _unsentLabel->setWordWrap(true);
        // Takes no room in the column until showState has a text for it.
        _unsentLabel->hide();
        layout::Column{
            layout::Row{_dot, styledText(l10n("MAIN_PAGE_SYNCHRONIZATION"), TextStyle::bodySmall, Tone::strong), layout::stretch}
                .spacing(Space::s),
            layout::Row{layout::Cell{_bar, 1}, _percent}.spacing(Space::s),
            _unsentLabel,
        }.margins(Space::m).spacing(Space::s).attachTo(this);
        setSurface(this, Surface::panel);
        setAttribute(Qt::WA_StyledBackground);
    } else {
        _icon = new QToolButton;
        _icon->setFixedSize(48, 48);
        _icon->setAutoRaise(true);
        // The tool button handles clicks on itself, so in the narrow form mouseReleaseEvent serves
        // just the area around it.
        connect(_icon, &QToolButton::clicked, this, [this] {
            if (_onTap) _onTap();
        });
        layout::Row{layout::stretch, _icon, layout::stretch}.margins(Space::none).attachTo(this);
    }
    // Both calls end in showState, so they come after the parts exist; they give the widget a
    // defined look before the first real figures arrive.
    setOnline(true);
    setFigures({});
}

// The bar gets the clamped share but the label the real one: an overall share of 1.25 fills the
// bar to 100 and reads "125 %".
void ProgressBar::setFigures(const SyncFigures& figures) {
    _figures = figures;
    const SyncFractions f = syncFractions(figures);
    // A share beyond the whole (more delivered than counted) is drawn full, not empty.
    const double drawn = std::clamp(f.overall, 0.0, 1.0);
    // The exact comparison works for the normal full case, since four shares of 1.0 add up to 4.0
    // and divide to 1.0 without rounding.
    _complete = f.overall == 1.0;
    if (_bar) _bar->setValue(percentOf(drawn));
    if (_percent) _percent->setText(QString::number(percentOf(f.overall)) + QStringLiteral(" %"));
    showState();
}

void ProgressBar::setOnline(bool online) {
    _online = online;
    showState();
}

void ProgressBar::setUnsent(UnsentCounts unsent) {
    _unsent = unsent;
    showState();
}

// One line for each thing that is wrong, joined by line breaks: offline with 3 waiting and 0
// refused gives two lines. Online with nothing waiting or refused gives an empty text, which
// showState takes as the sign to hide the label.
QString ProgressBar::unsentText() const {
    QStringList lines;
    if (!_online) lines << l10n("SYNC_PANEL_OFFLINE");
    if (_unsent.waiting > 0)
        lines << Localization::text(QStringLiteral("SYNC_PANEL_WAITING"), {{QStringLiteral("count"), QString::number(_unsent.waiting)}});
    if (_unsent.refused > 0)
        lines << Localization::text(QStringLiteral("SYNC_PANEL_REFUSED"), {{QStringLiteral("count"), QString::number(_unsent.refused)}});
    return lines.join(QLatin1Char('\n'));
}

// Green only while everything is sent and the back office answers.
void ProgressBar::showState() {
    const bool allWell = _online && !_unsent.any();
    if (_dot) setFillColour(_dot, allWell ? AppColors::success : AppColors::error);
    if (_unsentLabel) {
        _unsentLabel->setText(unsentText());
        _unsentLabel->setVisible(!_unsentLabel->text().isEmpty());
    }
    // The narrow form has no bar, so its icon must also tell whether the sync is complete; it
    // turns green only when _complete holds as well. The dot of the wide form leaves that to the
    // bar below it.
    if (_icon) {
        _icon->setIcon(QIcon(AppIcons::get(QStringLiteral("stats"),
                                           QColor::fromRgba(_complete && allWell ? AppColors::success : AppColors::error), 24)));
        setPlainToolTip(_icon, unsentText());
    }
}

// Without a bar the value is worked out again from the stored figures with the same clamp and cut,
// so both forms answer the same number.
int ProgressBar::barValue() const { return _bar ? _bar->value() : percentOf(std::clamp(syncFractions(_figures).overall, 0.0, 1.0)); }

QString ProgressBar::percentText() const { return _percent ? _percent->text() : QString(); }

// Builds a new card at each entry from the figures of that moment. Figures that arrive while the
// pointer rests here show up at the next entry.
void ProgressBar::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Two entries without a leave between them would otherwise put two cards on the window.
    if (_card) _card->deleteLater();
    auto* card = floatingCard(this, QStringLiteral("syncStatsCard"));
    auto* stats = new StatsTooltip(syncFractions(_figures), card);
    layout::Column{stats}.margins(Space::s).attachTo(card);
    _card = card;
    placeBeside(card, this);
}

void ProgressBar::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (_card) {
        // Hidden at once, because deleteLater removes the card only when control is back in the
        // event loop.
        _card->hide();
        _card->deleteLater();
    }
    _card = nullptr;
}

void ProgressBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) _onTap();
}

// The texts are fixed at construction; there is no setter. Each percentage is also kept in a list,
// in row order, so it can be read back without searching the labels.
StatsTooltip::StatsTooltip(const SyncFractions& f, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatsTooltip"));
    struct Row {
        const char* icon;
        const char* title;
        double fraction;
    };
    // The clients row is a constant 1.0, the same value syncFractions gives to customers.
    const Row rows[] = {{"cash", "TRANSACTIONS", f.orders},
                        {"cube", "PRODUCTS", f.products},
                        {"people", "MENU_CLIENTS", 1.0},
                        {"setting", "SETTINGS", f.settings}};
    QBoxLayout* column = nullptr;
    auto* grid = layout::Column{}.margins(Space::s).spacing(Space::m).into(column).widget();
    for (const Row& r : rows) {
        const QString percent = QString::number(percentOf(r.fraction)) + QLatin1Char('%');
        _percentages << percent;
        auto* value = styledText(percent, TextStyle::bodySmall, Tone::primary);
        value->setObjectName(QStringLiteral("statsValue"));
        auto* row = layout::Row{iconLabel(QString::fromLatin1(r.icon), QColor::fromRgba(AppColors::primary), 20),
                                styledText(l10n(r.title), TextStyle::bodySmall, Tone::strong), layout::stretch, value}
                        .spacing(Space::s)
                        .widget();
        row->setMinimumWidth(220);
        column->addWidget(row);
    }
    layout::Column{grid}.margins(Space::none).attachTo(this);
}

QStringList StatsTooltip::percentages() const { return _percentages; }

// ---- support ----

SupportButton::SupportButton(bool expanded, SupportContacts contacts, UrlOpener openUrl, QWidget* parent)
    : QWidget(parent), _expanded(expanded), _contacts(std::move(contacts)), _openUrl(std::move(openUrl)) {
    setObjectName(QStringLiteral("SupportButton"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(_expanded ? 56 : 48);
    setAttribute(Qt::WA_StyledBackground);
    setFillColour(this, _expanded ? AppColors::primary : AppColors::white);
    _icon = new PlainLabel;
    _icon->setObjectName(QStringLiteral("supportIcon"));
    _label = styledText({}, TextStyle::bodySmall, Tone::onPrimary);
    _label->setObjectName(QStringLiteral("supportLabel"));
    if (!_expanded) _label->hide();  // shown before it is in the row, it would be a window of its own
    layout::Row{layout::stretch, _icon, _label, layout::stretch}.spacing(Space::s).attachTo(this);
    refresh();
}

// Derives the icon and the text from whether the pop-over is open, so it has to run after each
// change of _popover. While open, the button shows the chevron turned upwards and the cancel text.
void SupportButton::refresh() {
    const bool open = popoverOpen();
    const QColor tint = AppColors::color(_expanded ? AppColors::white : AppColors::primary);
    _icon->setPixmap(open ? AppIcons::get(QStringLiteral("chevronDown"), tint).transformed(QTransform().rotate(180))
                          : AppIcons::asset(QStringLiteral("support.svg"), {24, 24}, tint));  // drawn in the button's ink
    _label->setText(open ? l10n("PRINT_CANCEL") : l10n("MAIN_PAGE_NEED_HELP"));
}

void SupportButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // A second tap on the button closes the pop-over without opening the contacts.
    if (popoverOpen()) closePopover(false);
    else openPopover();
}

void SupportButton::openPopover() {
    if (popoverOpen()) return;
    auto* card = floatingCard(this, QStringLiteral("supportPopover"));
    QBoxLayout* column = nullptr;
    layout::Column{}.margins(Space::s).spacing(Space::s).into(column).attachTo(card);
    struct Row {
        QString label;
        const char* icon;
        std::optional<QColor> tint;
    };
    // The position in this array is the number choose receives: 0 for the contacts, 1 for
    // Telegram, 2 for WhatsApp. Reordering the rows means changing choose too.
    const Row rows[] = {{l10n("APPLICATIONS_CONTACTS"), "info.svg", QColor::fromRgba(AppColors::primary)},
                        {QStringLiteral("Telegram"), "telegram_circle.svg", std::nullopt},
                        {QStringLiteral("WhatsApp"), "whatsup.svg", std::nullopt}};
    for (int i = 0; i < 3; ++i) {
        auto* row = new OptionItem(rows[i].label, AppIcons::asset(QString::fromLatin1(rows[i].icon), {32, 32}, rows[i].tint),
                                   [this, i] { choose(i); });
        row->setObjectName(QStringLiteral("supportRow%1").arg(i));
        column->addWidget(row);
    }
    // Stored before refresh, which asks popoverOpen and would otherwise draw the closed look.
    _popover = card;
    placeBeside(card, this);
    refresh();
}

// Row 0 swaps the pop-over for the contacts dialog. The chat rows leave it open whatever the
// outcome.
void SupportButton::choose(int row) {
    // A tap that arrives after the pop-over has closed is dropped.
    if (!popoverOpen()) return;
    if (row == 0) {
        closePopover(true);
        return;
    }
    const QUrl url = row == 1 ? _contacts.telegram : _contacts.whatsapp;
    // A chat that cannot be opened says so; the pop-over stays for another choice.
    bool opened = false;
    try {
        // The checks run from left to right, so the opener is called only with a usable address
        // and only if there is one. An unusable address, a missing opener, a false answer and an
        // exception all end in the same notice below.
        opened = url.isValid() && !url.isEmpty() && _openUrl && _openUrl(url);
    } catch (...) {
        Log::e(QStringLiteral("SupportButton: the chat link could not be opened"), std::current_exception());
    }
    if (!opened) {
        Log::w(QStringLiteral("SupportButton: the chat link could not be opened: ") + url.toString());
        AppFlashBar::show(this, l10n("SUPPORT_CHAT_OPEN_FAILED"), FlashBarType::error);
    }
}

SupportButton::~SupportButton() {
    // The pop-over lives on the window and its rows call this button: it goes first.
    if (_popover) {
        // Hiding comes first so that no further tap reaches a row while the card waits for its
        // deletion.
        _popover->hide();
        _popover->deleteLater();
    }
}

void SupportButton::closePopover(bool openContacts) {
    if (_popover) {
        _popover->hide();
        // This can run inside the tap handler of a row on this very card. Deleting the card
        // directly would destroy the row while its handler is still running.
        _popover->deleteLater();
    }
    _popover = nullptr;
    refresh();
    if (openContacts) {
        QPointer<SupportButton> self(this);
        // The lambda captures nothing on purpose. Its object dies at the end of this block while
        // the coroutine may still be suspended, and captures would die with it; parameters are
        // copied into the coroutine's own frame. The button is passed as a QPointer because it can
        // be destroyed in the meantime.
        auto show = [](QPointer<SupportButton> self, SupportContacts contacts) -> QCoro::Task<> {
            if (!self) co_return;
            co_await showDialogCustom(self, new SupportContactsDialog(contacts));
        };
        startDetached(show(self, _contacts), QStringLiteral("SupportButton: contacts"));
    }
}

// These paths carry no leading ":" or "/", so StackedProfiles reads them from the application
// resources.
QStringList SupportContactsDialog::pictures() {
    return {QStringLiteral("assets/images/support1.png"), QStringLiteral("assets/images/support2.png"),
            QStringLiteral("assets/images/support3.png"), QStringLiteral("assets/images/support4.png")};
}

SupportContactsDialog::SupportContactsDialog(const SupportContacts& contacts, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SupportContactsDialog"));
    setFixedWidth(520);
    auto* phoneLabel = styledText(contacts.phone, TextStyle::sectionTitle, Tone::strong);
    _phone = phoneLabel;
    phoneLabel->setObjectName(QStringLiteral("supportPhone"));
    // Lets the number be marked with the mouse and copied.
    phoneLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With an overlap of 0.3, the four pictures take 1 + 3 * 0.7 = 3.1 picture widths.
    auto* box = layout::Row{layout::Column{styledText(l10n("MARVO_PAY_SUPPORT_PHONE_LABEL"), TextStyle::caption, Tone::hint),
                                           phoneLabel},
                            layout::stretch, new StackedProfiles(pictures(), 0.3)}
                    .margins(Space::l)
                    .widget();
    box->setObjectName(QStringLiteral("supportPhoneBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    auto* title = styledText(l10n("MAIN_PAGE_SUPPORT_TITLE"), TextStyle::sectionTitle, Tone::strong);
    auto* text = styledText(l10n("MAIN_PAGE_SUPPORT_DESCRIPTION"), TextStyle::body, Tone::normal);
    text->setWordWrap(true);
    layout::Column{
        layout::Row{iconLabel(QStringLiteral("exclamationIcon")), layout::stretch, dialogCloseButton([this] { closeDialogOf(this, 0); })},
        title,
        text,
        box,
    }.margins(Space::xxl).spacing(Space::m).attachTo(this);
    // The number follows the remote configuration while the dialog is open.
    if (contacts.watchPhone) {
        QPointer<QLabel> label(phoneLabel);
        // The callback holds the label weakly, since an update may come when the dialog is gone.
        // An empty number is ignored and the last one shown stays.
        _phoneUpdates = contacts.watchPhone([label](const QString& phone) {
            if (label && !phone.isEmpty()) label->setText(phone);
        });
    }
}

// Read from the label, so it follows later updates and not just the contacts given at
// construction.
QString SupportContactsDialog::phone() const { return _phone->text(); }

// ---- stacked pictures ----

StackedProfiles::StackedProfiles(QStringList assets, double overlap, QWidget* parent)
    : QWidget(parent), _assets(std::move(assets)), _overlap(overlap) {
    setObjectName(QStringLiteral("StackedProfiles"));
    for (const QString& asset : _assets) {
        // A path starting with ":" or "/" is used as it is; others are taken from the resources,
        // so "assets/images/support1.png" becomes ":/assets/images/support1.png".
        const QString path = asset.startsWith(QLatin1Char(':')) || asset.startsWith(QLatin1Char('/')) ? asset
                                                                                                     : QStringLiteral(":/") + asset;
        _pictures.push_back(QPixmap(path));
    }
    setFixedSize(sizeHint());
}

// Each picture starts where the uncovered part of the one before it ends: with an overlap of 0.3,
// the starts are 0, 0.7, 1.4 and 2.1 picture sizes.
double StackedProfiles::offsetOf(int index) const { return pictureSize * (1.0 - _overlap) * index; }

double StackedProfiles::totalWidth() const {
    // One full picture plus a step for each further one. The empty list needs its own case,
    // because the formula would subtract a step and still leave a width.
    return _assets.isEmpty() ? 0.0 : pictureSize + (_assets.size() - 1) * pictureSize * (1.0 - _overlap);
}

bool StackedProfiles::loaded(int index) const {
    // The negative test must come before the cast to size_t, which would turn -1 into a huge
    // number.
    return index >= 0 && size_t(index) < _pictures.size() && !_pictures[size_t(index)].isNull();
}

QSize StackedProfiles::sizeHint() const { return {int(std::ceil(totalWidth())), pictureSize}; }

void StackedProfiles::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn from left to right, so each circle covers the right edge of the one before it.
    for (int i = 0; i < int(_pictures.size()); ++i) {
        const QRectF circle(offsetOf(i), 0, pictureSize, pictureSize);
        // A soft shadow: black at 10 %, fading over a few pixels around the circle.
        p.setPen(Qt::NoPen);
        // Goes from the widest and faintest ring inwards: ring 4 reaches 1.5 beyond the circle
        // with alpha 6, ring 1 lies on the circle with alpha 26. The layers add up, which makes
        // the shade darker towards the edge.
        for (int ring = 4; ring >= 1; --ring) {
            QColor shade = AppColors::color(AppColors::black);
            shade.setAlpha(26 / ring);
            p.setBrush(shade);
            p.drawEllipse(circle.adjusted(-ring * 0.5 + 0.5, -ring * 0.5 + 0.5, ring * 0.5 - 0.5, ring * 0.5 - 0.5));
        }
        QPainterPath clip;
        clip.addEllipse(circle.adjusted(1, 1, -1, -1));
        // The clip has to be undone after each picture, or the shadow of the next one would be cut
        // to this circle.
        p.save();
        p.setClipPath(clip);
        const QPixmap& picture = _pictures[size_t(i)];
        if (!picture.isNull()) {
            // Expanding makes the shorter side fill the square, so the circle is covered without
            // distortion; the longer side runs over.
            const QPixmap filled = picture.scaled(QSize(pictureSize, pictureSize) * picture.devicePixelRatio(),
                                                  Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            const QRectF source((filled.width() - pictureSize) / 2.0, (filled.height() - pictureSize) / 2.0, pictureSize,
                                pictureSize);
            p.drawPixmap(circle, filled, source);
        } else {
            p.fillRect(circle, AppColors::color(AppColors::divider));
            const QPixmap person = AppIcons::get(QStringLiteral("profile"), AppColors::color(AppColors::disabledGrey), 32);
            // 16 is half of the icon's 32, which centres it in the circle.
            p.drawPixmap(QPointF(circle.center().x() - 16, circle.center().y() - 16), person);
        }
        p.restore();
    }
}

// ---- profile button ----

QString ProfileButton::labelOf(const std::optional<QString>& first, const std::optional<QString>& last) {
    // "Anna" and "Smith" give "Anna S."; without a last name a space stands in place of the
    // initial.
    const QString l = last.value_or(QString());
    return first.value_or(QString()) + QLatin1Char(' ') + (l.isEmpty() ? QStringLiteral(" ") : l.left(1)) + QLatin1Char('.');
}

QString ProfileButton::initialsOf(const std::optional<QString>& first, const std::optional<QString>& last) {
    // A missing or empty name yields a space, so the result keeps its two places: "anna" with no
    // last name gives "A ".
    const auto initial = [](const std::optional<QString>& s) {
        return s && !s->isEmpty() ? s->left(1).toUpper() : QStringLiteral(" ");
    };
    return initial(first) + initial(last);
}

ProfileButton::ProfileButton(Params params, QWidget* parent) : QWidget(parent), _p(std::move(params)) {
    setObjectName(QStringLiteral("ProfileButton"));
    setCursor(Qt::PointingHandCursor);
    auto* avatar = styledText(initialsOf(_p.firstName, _p.lastName), TextStyle::bodySmall, Tone::onPrimary);
    avatar->setObjectName(QStringLiteral("profileInitials"));
    avatar->setFixedSize(32, 32);
    avatar->setAlignment(Qt::AlignCenter);
    // The narrow form ends here with the avatar alone; _name stays null and nameText answers an
    // empty text.
    if (!_p.expanded) {
        layout::Row{layout::stretch, avatar, layout::stretch}.margins(Space::s).attachTo(this);
        return;
    }
    _name = styledText(labelOf(_p.firstName, _p.lastName), TextStyle::bodySmall, Tone::strong);
    _name->setObjectName(QStringLiteral("profileName"));
    auto* shop = styledText(_p.shopName, TextStyle::caption, Tone::hint);
    shop->setObjectName(QStringLiteral("profileShop"));
    // Keeps a long shop name from widening the button.
    shop->setMaximumWidth(170);
    layout::Row{avatar, layout::Column{_name, shop}.spacing(Space::xxs), layout::stretch}.margins(Space::s).spacing(Space::s).attachTo(this);
}

QString ProfileButton::nameText() const { return _name ? _name->text() : QString(); }

void ProfileButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _p.onTap) _p.onTap();
}

InternetSwitch::InternetSwitch(bool enabled, std::function<void(bool)> onToggle, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("internetSwitch"));
    auto* label = styledText(l10n("MENU_INTERNET_SWITCH"), TextStyle::bodySmall, Tone::onPrimary);
    label->setObjectName(QStringLiteral("internetLabel"));
    // Captures this and not the switch, because _toggle is assigned only after the switch has been
    // constructed. The new value is set and the repaint requested before onToggle runs, so the
    // receiver finds the control already in its new state.
    _toggle = new OnOffSwitch(enabled, [this, onToggle = std::move(onToggle)](bool on) {
        _toggle->setValue(on);
        update();
        if (onToggle) onToggle(on);
    });
    _toggle->setObjectName(QStringLiteral("internetToggle"));
    setMinimumHeight(56);  // as tall as the other footer tiles
    layout::Row{label, layout::stretch, _toggle}.margins(Space::m, Space::xs).attachTo(this);
}

// The colour is read from the switch each time, so there is no second copy of the state to keep in
// step.
QRgb InternetSwitch::fill() const { return _toggle->value() ? AppColors::success : AppColors::error; }

void InternetSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(fill()));
    painter.drawRoundedRect(rect(), 12, 12);
}

OverlayLayer::OverlayLayer(std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), _onDismiss(std::move(onDismiss)) {
    setObjectName(QStringLiteral("overlayLayer"));
    hide();
    // The layer is not in a layout, so it watches its parent to learn of size changes.
    if (parent) parent->installEventFilter(this);
}

// Takes over the view and deletes the one it replaces; passing the current view again keeps it.
// Null removes the view and hides the layer.
void OverlayLayer::setView(QWidget* view) {
    if (_view && _view != view) _view->deleteLater();
    _view = view;
    if (!view) {
        hide();
        return;
    }
    view->setParent(this);
    // Needed after setParent, which hides a widget when it moves it.
    view->show();
    fit();
    show();
    // Siblings added to the parent since the last view would otherwise lie above the veil.
    raise();
}

// The layer takes the parent's size first, since the view is bounded by it. In a layer of 800 by
// 600, a view that wants 400 by 700 gets 400 by 600 at (200, 0).
void OverlayLayer::fit() {
    if (parentWidget()) setGeometry(parentWidget()->rect());
    if (_view) {
        const QSize size = _view->sizeHint().boundedTo(this->size());
        _view->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    }
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) fit();
    // The event is only observed; the parent still has to handle its own resize.
    return false;
}

void OverlayLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor veil = AppColors::color(AppColors::black);
    veil.setAlpha(51);  // 20 %
    painter.fillRect(rect(), veil);
}

void OverlayLayer::mouseReleaseEvent(QMouseEvent* event) {
    // A release that the view does not handle travels up to this layer, so one inside the view
    // must not count as a click beside it.
    if (_view && _view->geometry().contains(event->position().toPoint())) return;
    // The layer does not hide itself here; the receiver decides, for example by calling setView
    // with null.
    if (_onDismiss) _onDismiss();
}

}  // namespace marvo
