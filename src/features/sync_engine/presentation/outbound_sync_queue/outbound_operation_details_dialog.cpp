/*
 * Shows one queue row as titled sections in a scrolling column. The constructor creates the column
 * and then calls the section builders, which turn the operation's fields into label and value
 * pairs and hand them to section(). That method adds the widgets and records the same text in
 * _shown, so shownFields() follows what is on screen. The copy-all button takes another path: it
 * copies the text of outboundPlainText(), built from the item and not from the rows shown.
 */
#include "features/sync_engine/presentation/outbound_sync_queue/outbound_operation_details_dialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/sync_engine/presentation/outbound_sync_queue/outbound_sync_labels.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

namespace {

using Field = OutboundOperationDetailsDialog::Field;

// Gives the localized word for either answer, not only for true.
QString yes(bool v) { return l10n(v ? msgKey("SYNC_QUEUE_DETAILS_YES") : msgKey("SYNC_QUEUE_DETAILS_NO")); }

// An absent or invalid time becomes nullopt, which makes section() leave the row out.
std::optional<QString> when(const std::optional<QDateTime>& t) {
    if (!t || !t->isValid()) return std::nullopt;
    return outboundDateTime(*t);
}

// Decided by label key, so a new field gets a copy button only when its key is added here.
bool copyable(const QString& labelKey) {
    return labelKey == QLatin1String("SYNC_QUEUE_DETAILS_OPERATION_ID") || labelKey == QLatin1String("SYNC_QUEUE_DETAILS_ENTITY_ID");
}

}  // namespace

OutboundOperationDetailsDialog::OutboundOperationDetailsDialog(OutboundQueueItem item, QWidget* parent)
    : QDialog(parent), _item(std::move(item)) {
    setObjectName(QStringLiteral("OutboundOperationDetailsDialog"));
    setWindowTitle(l10n(msgKey("SYNC_QUEUE_DETAILS_TITLE")));
    auto* copy = new QToolButton(this);
    copy->setObjectName(QStringLiteral("copyAll"));
    copy->setText(l10n(msgKey("SYNC_QUEUE_DETAILS_COPY")));
    setPlainToolTip(copy, l10n(msgKey("SYNC_QUEUE_DETAILS_COPY")));
    connect(copy, &QToolButton::clicked, this, [this] { copyAll(); });

    // Sets _content, which the section builders below write into, so it has to come before them.
    auto* box = layout::Column{}.styleMargins().spacing(Space::xs).into(_content).widget();
    box->setFixedWidth(560);
    // The order of these calls is the order on screen and in shownFields().
    stateAndErrorSections();
    dependencySection();
    identityAndContextSections();
    // Takes up the spare height, so that short content stays at the top instead of spreading out.
    _content->addStretch();
    QScrollArea* scroll = layout::scroll(box);
    // The minimum is 30 pixels wider than the fixed 560 of the column, which leaves room beside it
    // for a vertical scroll bar.
    scroll->setMinimumSize(590, 420);

    auto* close = new QPushButton(l10n(msgKey("SYNC_QUEUE_DETAILS_CLOSE")), this);
    close->setObjectName(QStringLiteral("SYNC_QUEUE_DETAILS_CLOSE"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Only the scroll area has a stretch factor here, so it takes the extra height when the dialog
    // grows.
    layout::Column{
        layout::Row{layout::Column{styledText(l10n(msgKey("SYNC_QUEUE_DETAILS_TITLE")), TextStyle::sectionTitle, Tone::strong),
                                   styledText(outboundRowTitle(_item.operation.kind, _item.title), TextStyle::bodySmall)}
                        .spacing(Space::xs)
                        .grow(1),
                    copy}
            .spacing(Space::xs),
        layout::Cell{scroll, 1},
        layout::Cell{close, 0, Qt::AlignRight},
    }.styleMargins().spacing(Space::xs).attachTo(this);
}

void OutboundOperationDetailsDialog::stateAndErrorSections() {
    const OutboundOperation& o = _item.operation;
    // Counters are always present as text, so zero attempts show as "0", while a missing next
    // attempt drops its row.
    section(QStringLiteral("SYNC_QUEUE_DETAILS_SECTION_STATE"),
            {{QStringLiteral("SYNC_QUEUE_DETAILS_STATUS"), outboundStatusLabel(o.status)},
             {QStringLiteral("SYNC_QUEUE_DETAILS_KIND"), outboundKindLabel(o.kind)},
             {QStringLiteral("SYNC_QUEUE_DETAILS_ATTEMPTS"), QString::number(o.attemptCount)},
             {QStringLiteral("SYNC_QUEUE_DETAILS_BACKOFF"), QString::number(o.backoffAttempt)},
             {QStringLiteral("SYNC_QUEUE_DETAILS_NEXT_ATTEMPT"), when(o.nextAttemptAtUtc)},
             {QStringLiteral("SYNC_QUEUE_DETAILS_NEEDS_ATTENTION"), yes(_item.needsAttention)},
             {QStringLiteral("SYNC_QUEUE_DETAILS_MAY_BE_HELD"), yes(outboundMayBeHeld(o))},
             {QStringLiteral("SYNC_QUEUE_DETAILS_HAS_DEPENDENTS"), yes(_item.hasDependents)},
             {QStringLiteral("SYNC_QUEUE_DETAILS_CANCELLABLE"), yes(_item.isCancellable())}});
    // One of the four values is enough for the section to appear; with none of them, even its
    // heading is left out.
    if (!o.lastErrorCode && !o.lastErrorMessage && !o.lastFailureClass && !o.lastErrorData) return;
    std::vector<Field> error{
        {QStringLiteral("SYNC_QUEUE_DETAILS_ERROR_CODE"), o.lastErrorCode, AppColors::error},
        {QStringLiteral("SYNC_QUEUE_DETAILS_FAILURE_CLASS"),
         o.lastFailureClass ? std::optional<QString>(outboundFailureClassLabel(*o.lastFailureClass)) : std::nullopt},
        {QStringLiteral("SYNC_QUEUE_DETAILS_ERROR_MESSAGE"), o.lastErrorMessage, AppColors::error}};
    // Indented JSON needs the fixed-width face for its levels to line up, hence the last argument.
    if (o.lastErrorData)
        error.push_back({QStringLiteral("SYNC_QUEUE_DETAILS_ERROR_DATA"), outboundPrettyJson(*o.lastErrorData), std::nullopt, true});
    section(QStringLiteral("SYNC_QUEUE_DETAILS_SECTION_ERROR"), error);
}

void OutboundOperationDetailsDialog::dependencySection() {
    const OutboundOperation& o = _item.operation;
    std::vector<Field> dependencies;
    // What blocks the row now comes first, in the error colour, followed by the stored
    // dependencies, whether or not they still block.
    for (const auto& r : _item.blockReasons)
        dependencies.push_back({QStringLiteral("SYNC_QUEUE_DETAILS_BLOCKED_BY"), outboundBlockText(r), AppColors::error});
    // The label may be nullopt for an entity type that has no text, and section() then skips that
    // row.
    for (const auto& d : o.dependencies)
        dependencies.push_back({QStringLiteral("SYNC_QUEUE_DETAILS_DEPENDENCY"), outboundDependencyLabel(d)});
    section(QStringLiteral("SYNC_QUEUE_DETAILS_SECTION_DEPENDENCIES"), dependencies);
    // The heading is already drawn at this point, so the sentence below fills an otherwise empty
    // section.
    if (!_item.blockReasons.empty() || !o.dependencies.empty()) return;
    auto* nothing = styledText(l10n(msgKey("SYNC_QUEUE_DETAILS_NO_DEPENDENCIES")), TextStyle::bodySmall, Tone::normal);
    _content->addWidget(nothing);
    // This text does not go through section(), so it is recorded by hand. It is the one entry in
    // _shown without a "label: " part.
    _shown << nothing->text();
}

// Optional ids such as the history root or the correlation id simply vanish from the list when
// they are not set.
void OutboundOperationDetailsDialog::identityAndContextSections() {
    const OutboundOperation& o = _item.operation;
    section(QStringLiteral("SYNC_QUEUE_DETAILS_SECTION_IDENTITY"),
            {{QStringLiteral("SYNC_QUEUE_DETAILS_OPERATION_ID"), o.operationId},
             {QStringLiteral("SYNC_QUEUE_DETAILS_ENTITY_ID"), o.entityId},
             {QStringLiteral("SYNC_QUEUE_DETAILS_DEDUPLICATION_KEY"), o.deduplicationKey},
             {QStringLiteral("SYNC_QUEUE_DETAILS_HISTORY_ROOT"), o.historyRootId},
             {QStringLiteral("SYNC_QUEUE_DETAILS_SEQUENCE"), QString::number(o.sequence)},
             {QStringLiteral("SYNC_QUEUE_DETAILS_SOURCE_REVISION"), QString::number(o.sourceRevision)},
             {QStringLiteral("SYNC_QUEUE_DETAILS_CORRELATION_ID"), o.correlationId}});
    section(QStringLiteral("SYNC_QUEUE_DETAILS_SECTION_TIMELINE"),
            {{QStringLiteral("SYNC_QUEUE_DETAILS_CREATED"), when(o.createdAtUtc)},
             {QStringLiteral("SYNC_QUEUE_DETAILS_UPDATED"), when(o.updatedAtUtc)},
             {QStringLiteral("SYNC_QUEUE_DETAILS_COMPLETED"), when(o.completedAtUtc)},
             {QStringLiteral("SYNC_QUEUE_DETAILS_ONLINE_FAILURE_SINCE"), when(o.onlineFailureSinceUtc)}});
    // skipOfd has three states: true and false are both shown as words, and unset leaves the row
    // out.
    section(QStringLiteral("SYNC_QUEUE_DETAILS_SECTION_CONTEXT"),
            {{QStringLiteral("SYNC_QUEUE_DETAILS_COMPANY_ID"), o.companyId},
             {QStringLiteral("SYNC_QUEUE_DETAILS_SHOP_ID"), o.shopId},
             {QStringLiteral("SYNC_QUEUE_DETAILS_USER_ID"), o.userId},
             {QStringLiteral("SYNC_QUEUE_DETAILS_DEVICE_ID"), o.deviceId},
             {QStringLiteral("SYNC_QUEUE_DETAILS_LEASE_OWNER"), o.leaseOwner},
             {QStringLiteral("SYNC_QUEUE_DETAILS_LEASE_UNTIL"), when(o.leaseUntilUtc)},
             {QStringLiteral("SYNC_QUEUE_DETAILS_SKIP_OFD"),
              o.flags.skipOfd ? std::optional<QString>(yes(*o.flags.skipOfd)) : std::nullopt}});
}

// Adds the heading and the line even if no field has a value; a caller that wants no empty section
// has to return before calling, as stateAndErrorSections() does for errors.
void OutboundOperationDetailsDialog::section(const QString& headingKey, const std::vector<Field>& fields) {
    _content->addWidget(styledText(l10n(headingKey), TextStyle::bodySmall, Tone::strong));
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    _content->addWidget(line);
    for (const Field& field : fields) {
        // Absent or blank values are left out.
        if (!field.value || field.value->trimmed().isEmpty()) continue;
        // The trimmed text serves the widget, the copy button and _shown alike: a value of "  A1 "
        // appears as "A1" in all three.
        const QString shown = field.value->trimmed();
        _content->addWidget(fieldRow(field, shown));
        _shown << l10n(field.labelKey) + QStringLiteral(": ") + shown;
    }
}

// Builds the row from widgets without a parent; they come under the dialog when the row is placed
// in the column.
QWidget* OutboundOperationDetailsDialog::fieldRow(const Field& field, const QString& shown) {
    auto* label = new PlainLabel(l10n(field.labelKey));
    // The same width in each row makes the values start at one vertical line.
    label->setFixedWidth(180);
    setTone(label, Tone::normal);
    auto* text = new PlainLabel(shown);
    // Long ids and messages have to fit the column's fixed width, so they wrap; the mouse
    // selection lets a part be copied from fields without a button.
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (field.colour) setTextColour(text, *field.colour);
    if (field.monospace) text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Stays null for fields that are not copyable, and the row is then built with that null in the
    // last place.
    QToolButton* copy = nullptr;
    if (copyable(field.labelKey)) {
        copy = new QToolButton;
        // The key makes the name distinct for each button, for example
        // "copy:SYNC_QUEUE_DETAILS_ENTITY_ID".
        copy->setObjectName(QStringLiteral("copy:") + field.labelKey);
        copy->setIcon(copy->style()->standardIcon(QStyle::SP_FileIcon));
        copy->setAutoRaise(true);
        // The text is captured by value, because `shown` refers to a local of section() that is
        // gone by the time of a click.
        connect(copy, &QToolButton::clicked, this, [shown] { QApplication::clipboard()->setText(shown); });
    }
    return layout::Row{layout::Cell{label, 0, Qt::AlignTop}, layout::Cell{text, 1}, copy}.spacing(Space::xs).widget();
}

void OutboundOperationDetailsDialog::copyAll() {
    QApplication::clipboard()->setText(outboundPlainText(_item));
    // The method is public and may be called on a dialog that was not shown; the clipboard is
    // filled then too, but no message appears.
    if (isVisible()) AppFlashBar::show(this, l10n(msgKey("SYNC_QUEUE_DETAILS_COPIED")), FlashBarType::success);
}

// The item is taken by value and moved into the dialog, so the caller's row may change or go
// during the wait. A null context gives a dialog without a parent, and context is not used after
// the dialog is made.
QCoro::Task<> showOutboundOperationDetailsDialog(QWidget* context, OutboundQueueItem item) {
    auto* dialog = new OutboundOperationDetailsDialog(std::move(item), context ? context->window() : nullptr);
    auto showing = awaitDialog(dialog);
    co_await showing;
}

}  // namespace marvo
