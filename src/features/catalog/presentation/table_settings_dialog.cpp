/*
 * Lets the user show, hide and reorder table columns in a list whose rows each carry an index into
 * the choice the dialog opened with. The rows are the working copy: options() reads order and
 * check marks back from them, and isTheSame() compares the result with the start. An edit by
 * mouse, key, button or check box ends in refresh(), which brings the select-all box and the
 * buttons into line. Columns of shops the caller did not pass stay in the list as hidden rows, so
 * code that walks the rows has to decide how to treat them.
 */
#include "features/catalog/presentation/table_settings_dialog.h"

#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <algorithm>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/catalog/presentation/catalog_table_model.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/touch_check_box.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

using layout::stretch;

namespace {
constexpr int maxListHeight = 384;
constexpr int lineHeight = 48;
constexpr int optionRole = Qt::UserRole + 1;  // the option's place in the list the dialog opened with

// A press anywhere on a line shows or hides its column, not only on its box; pressing and moving
// still drags the line.
class WholeLineToggle final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The constructor reckons with this same line height when it sizes the list.
        size.setHeight(std::max(size.height(), lineHeight));
        return size;
    }

protected:
    // Toggles on the release of the left button inside the line, so a press that moves off it
    // changes nothing. Events other than the mouse ones handled here go to the base class, which
    // is what lets Space toggle the current line.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) return false;
            const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        // The box's own press would toggle a second time on release.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) return false;
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
};
}  // namespace

TableSettingsDialog::TableSettingsDialog(std::vector<TableSettingOption> options, bool showByShops,
                                         const std::vector<CatalogShop>& shops, const CatalogCurrency& currency,
                                         QWidget* parent)
    : QWidget(parent), _initial(std::move(options)), _initialByShops(showByShops) {
    setObjectName(QStringLiteral("catalogTableSettings"));
    _list = new QListWidget;
    _list->setObjectName(QStringLiteral("catalogTableColumns"));
    _list->setItemDelegate(new WholeLineToggle(_list));
    _list->setDragDropMode(QAbstractItemView::InternalMove);
    _list->setDefaultDropAction(Qt::MoveAction);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setUniformItemSizes(true);
    // The current line is tinted, not filled (the app style): it is the keyboard's place, not a choice.
    _filling = true;
    for (std::size_t i = 0; i < _initial.size(); ++i) {
        const TableSettingOption& option = _initial[i];
        auto* item = new QListWidgetItem(CatalogTableModel::titleOf(option.column(), shops, currency), _list);
        // The drop flag is left out on purpose of the order: a dragged line can then land only
        // between lines, not on top of another one.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(option.isSelected ? Qt::Checked : Qt::Unchecked);
        item->setData(optionRole, int(i));
        // The columns of a shop the user may not see keep their place in the choice, unoffered.
        item->setHidden(perShop(option.type) && std::none_of(shops.begin(), shops.end(), [&option](const CatalogShop& shop) {
                            return shop.id == option.shopId;
                        }));
    }
    _filling = false;
    // Done before the handlers below are connected, because refresh() uses the check box and the
    // buttons, which do not exist yet.
    if (const int first = offeredRow(-1, 1); first >= 0) _list->setCurrentRow(first);
    _list->installEventFilter(this);
    _list->setMinimumWidth(std::max(360, _list->sizeHintForColumn(0) + 48));
    int offered = 0;
    for (int row = 0; row < _list->count(); ++row) offered += _list->item(row)->isHidden() ? 0 : 1;
    // Tall enough for the offered lines, at least one and at most eight. With a frame of 1, three
    // lines give 3 * 48 + 2 = 146, while ten would give 482 and are cut to 384, leaving the list
    // to scroll.
    _list->setFixedHeight(std::min(maxListHeight, std::max(lineHeight, offered * lineHeight) + 2 * _list->frameWidth()));
    connect(_list, &QListWidget::itemChanged, this, [this] {
        if (!_filling) refresh();
    });
    // This covers a reorder the model makes as a move. moveCurrent() takes the line out and
    // inserts it again, which is not reported as a move, so it calls refresh() itself.
    connect(_list->model(), &QAbstractItemModel::rowsMoved, this, [this] { refresh(); });
    connect(_list, &QListWidget::currentRowChanged, this, [this] { refresh(); });

    _selectAll = new TouchCheckBox(l10n("CATALOG_TABLE_SELECT_ALL"));
    _selectAll->setObjectName(QStringLiteral("catalogTableSelectAll"));
    // Listens to clicked, not toggled: refresh() also sets this box, and that must not come back
    // here and overwrite the lines.
    connect(_selectAll, &QCheckBox::clicked, this, [this](bool checked) { setAll(checked); });
    _byShops = new TouchCheckBox(l10n("CATALOG_TABLE_SHOW_BY_SHOPS"));
    _byShops->setObjectName(QStringLiteral("catalogShowByShops"));
    // Set before the connection for the same reason as the current row: refresh() would meet
    // buttons that are still null.
    _byShops->setChecked(showByShops);
    connect(_byShops, &QCheckBox::toggled, this, [this] { refresh(); });

    _up = button(l10n("CATALOG_TABLE_MOVE_UP"), ButtonKind::secondary, [this] { moveCurrent(-1); }, {.height = 48});
    _up->setObjectName(QStringLiteral("catalogTableMoveUp"));
    _down = button(l10n("CATALOG_TABLE_MOVE_DOWN"), ButtonKind::secondary, [this] { moveCurrent(1); }, {.height = 48});
    _down->setObjectName(QStringLiteral("catalogTableMoveDown"));
    auto* hint = styledText(l10n("CATALOG_TABLE_KEYS_HINT"), TextStyle::bodySmall, Tone::hint);
    hint->setWordWrap(true);

    auto* cancel = button(l10n("CANCEL"), ButtonKind::quiet, [this] { closeDialogOf(this, QDialog::Rejected); });
    _save = button(l10n("APPLY"), ButtonKind::primary, [this] {
        if (!isTheSame()) closeDialogOf(this, QDialog::Accepted);
    });
    _save->setObjectName(QStringLiteral("catalogTableSettingsSave"));
    layout::Column{
        styledText(l10n("CATALOG_TABLE_SETTINGS_TITLE"), TextStyle::sectionTitle, Tone::strong),
        _byShops,
        _selectAll,
        layout::Row{layout::Cell{_list, 1}, layout::Column{_up, _down, stretch}.spacing(Space::s)}.spacing(Space::m),
        hint,
        layout::Row{stretch, cancel, _save}.spacing(Space::m),
    }
        .margins(Space::xxl)
        .spacing(Space::l)
        .attachTo(this);
    refresh();
    setFocusProxy(_list);
}

// Walks the rows in their present order and looks up each one's option by the stored index,
// replacing only its selection. Hidden rows are included, so the result has as many entries as the
// dialog was given.
std::vector<TableSettingOption> TableSettingsDialog::options() const {
    std::vector<TableSettingOption> out;
    out.reserve(std::size_t(_list->count()));
    for (int row = 0; row < _list->count(); ++row) {
        const QListWidgetItem* item = _list->item(row);
        TableSettingOption option = _initial[std::size_t(item->data(optionRole).toInt())];
        option.isSelected = item->checkState() == Qt::Checked;
        out.push_back(std::move(option));
    }
    return out;
}

bool TableSettingsDialog::showByShops() const { return _byShops->isChecked(); }

// Compares the outcome, not whether something was touched: a line moved down and back up, or a box
// ticked and cleared again, counts as unchanged. Order matters as much as selection.
bool TableSettingsDialog::isTheSame() const { return showByShops() == _initialByShops && options() == _initial; }

QListWidgetItem* TableSettingsDialog::itemOf(const CatalogColumn& column) const {
    for (int row = 0; row < _list->count(); ++row) {
        QListWidgetItem* item = _list->item(row);
        if (_initial[std::size_t(item->data(optionRole).toInt())].column() == column) return item;
    }
    return nullptr;
}

// The search starts beside `from`, so -1 with a step of 1 begins at row 0. `by` must not be 0,
// since the loop would then never leave a hidden row.
int TableSettingsDialog::offeredRow(int from, int by) const {
    for (int row = from + by; row >= 0 && row < _list->count(); row += by)
        if (!_list->item(row)->isHidden()) return row;
    return -1;
}

void TableSettingsDialog::moveCurrent(int by) {
    const int from = _list->currentRow();
    // Past the next offered line: the unoffered ones between keep their order.
    const int to = from < 0 ? -1 : offeredRow(from, by);
    if (to < 0) return;
    // Mutes the itemChanged handler only. A change of the current row still runs refresh() while
    // the line is out of the list, so refresh() must cope with one row fewer.
    _filling = true;
    QListWidgetItem* item = _list->takeItem(from);
    // The same index serves both directions. With A, hidden B and C, moving A down has `to` = 2:
    // taking A leaves B, C, and inserting at 2 gives B, C, A. Moving C up has `to` = 0 and gives
    // C, A, B. The list takes back the ownership of the item that takeItem() gave up.
    _list->insertItem(to, item);
    _filling = false;
    _list->setCurrentRow(to);
    _list->scrollToItem(item);
    refresh();
}

// Catches Ctrl+Up and Ctrl+Down before the list handles them. They are consumed even when the line
// is already at the end and nothing moves, so the list does not act on them itself.
bool TableSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::ControlModifier) {
            if (key->key() == Qt::Key_Up) {
                moveCurrent(-1);
                return true;
            }
            if (key->key() == Qt::Key_Down) {
                moveCurrent(1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TableSettingsDialog::setAll(bool selected) {
    // Without this each changed line would run refresh(), which rebuilds and compares the whole
    // choice; one call at the end is enough. Hidden lines are passed over and keep their
    // selection.
    _filling = true;
    for (int row = 0; row < _list->count(); ++row)
        if (!_list->item(row)->isHidden()) _list->item(row)->setCheckState(selected ? Qt::Checked : Qt::Unchecked);
    _filling = false;
    refresh();
}

void TableSettingsDialog::refresh() {
    // Hidden lines do not count against "all", as the user cannot tick them. A list with no
    // offered line therefore shows the box as checked.
    bool all = true;
    for (int row = 0; row < _list->count() && all; ++row)
        all = _list->item(row)->isHidden() || _list->item(row)->checkState() == Qt::Checked;
    {
        const QSignalBlocker quiet(_selectAll);
        _selectAll->setChecked(all);
    }
    const int current = _list->currentRow();
    // A button is enabled only if there is an offered line to pass on its side. On the topmost
    // offered line "up" is disabled even when hidden rows lie above it.
    for (auto [b, movable] : {std::pair{_up, current >= 0 && offeredRow(current, -1) >= 0},
                              std::pair{_down, current >= 0 && offeredRow(current, 1) >= 0}}) {
        auto p = b->params();
        p.isDisabled = !movable;
        b->setParams(p);
    }
    auto p = _save->params();
    p.isDisabled = isTheSame();
    _save->setParams(p);
}

}  // namespace marvo
