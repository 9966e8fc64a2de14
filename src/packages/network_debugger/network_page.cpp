/*
 * Shows a filtered, sorted table of captured network records with a waterfall and a details panel,
 * once the access policy allows it. Repository changes start a short timer whose timeout copies
 * the requests into _records; rebuild then derives _visible, hands it to the table model by
 * pointer, and brings the selection, panel and status line into step. The controls change one
 * piece of state, such as the filter, the pause flag or the selected key, and then call rebuild.
 * The selection is held as a record key, not a row number, so it survives new data and re-sorting.
 * While paused, the timed refresh leaves _records alone.
 */
#include "packages/network_debugger/network_page.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "core/debugging/network_capture.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "packages/network_debugger/network_request_details.h"

namespace network_debugger {

QString networkEnglish(const QString& text) { return text; }

// The visible records as table rows; built on demand by the view.
class NetworkRowsModel final : public QAbstractTableModel {
public:
    static constexpr int urlRole = Qt::UserRole + 1;
    static constexpr int failedRole = Qt::UserRole + 2;

    using QAbstractTableModel::QAbstractTableModel;

    // Keeps only the pointer: the caller owns the vector, must keep it alive, and must call this
    // again after changing its contents so that the view drops its old row count.
    void reset(const std::vector<Record>* rows, TimeRange range, QStringList headers) {
        beginResetModel();
        _rows = rows;
        _range = range;
        _headers = std::move(headers);
        endResetModel();
    }
    // Returns null before the first reset and for a row out of range, including the -1 of an
    // invalid index. The pointer goes stale as soon as the caller's vector changes.
    [[nodiscard]] const Record* at(int row) const {
        if (!_rows || row < 0 || row >= static_cast<int>(_rows->size())) return nullptr;
        return &(*_rows)[static_cast<std::size_t>(row)];
    }
    [[nodiscard]] const TimeRange& range() const { return _range; }

    int rowCount(const QModelIndex& parent) const override {
        // A valid parent has no rows, as the table is flat.
        return parent.isValid() || !_rows ? 0 : static_cast<int>(_rows->size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 5; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // The size check matters before the first reset, when there are already five columns but
        // no header texts.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= _headers.size()) return {};
        return _headers[section];
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const Record* r = at(index.row());
        if (!r) return {};
        // The URL, tooltip and failed roles are answered before the column is looked at, so they
        // give the same result in all five cells of a row.
        if (role == urlRole) return fieldText(*r, "url");
        if (role == Qt::ToolTipRole) return marvo::literalToolTip(fieldText(*r, "url"));
        if (role == failedRole) return isFailed(*r);
        if (role == Qt::ForegroundRole && index.column() == 2 && isFailed(*r)) return QColor::fromRgba(marvo::AppColors::error);
        if (role != Qt::DisplayRole) return {};
        switch (index.column()) {
            case 0: return rowName(*r);
            case 1: return rowMethod(*r);
            case 2: return rowStatus(*r);
            case 3: return millis(*r, "durationMicros");
            // The waterfall column has no text; RowDelegate paints its bar straight from the
            // record.
            default: return {};
        }
    }

private:
    const std::vector<Record>* _rows = nullptr;
    TimeRange _range;
    QStringList _headers;
};

namespace {

// The name cell (name over the grey URL) and the waterfall cell.
class RowDelegate final : public QStyledItemDelegate {
public:
    explicit RowDelegate(NetworkRowsModel* model, QObject* parent) : QStyledItemDelegate(parent), _model(model) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Columns 1 to 3 are plain text and take the standard painting; just the name and
        // waterfall cells are drawn by hand.
        if (index.column() != 0 && index.column() != 4) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem base(option);
        initStyleOption(&base, index);
        // The text must be cleared after initStyleOption, which fills it from the model. The style
        // then draws the background and selection without a name that would lie under the two
        // lines painted below.
        base.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter);
        painter->save();
        if (index.column() == 0) {
            // With the 40 pixel rows set by the page, the inset leaves 36 pixels, so the name and
            // the URL get 18 each.
            const QRect r = option.rect.adjusted(6, 2, -6, -2);
            QFont small = option.font;
            // The floor of 6 also covers a font sized in pixels, whose point size reads as -1: a 9
            // point font gives 7, while a pixel-sized one gives 6 instead of an invalid negative
            // size.
            small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
            const QFontMetrics fm(option.font);
            const QFontMetrics sm(small);
            if (option.state.testFlag(QStyle::State_Selected)) painter->setPen(option.palette.color(QPalette::HighlightedText));
            painter->drawText(QRect(r.left(), r.top(), r.width(), r.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                              fm.elidedText(index.data().toString(), Qt::ElideRight, r.width()));
            painter->setFont(small);
            // A selected row uses the highlight text colour for the URL too, since the grey is
            // meant for the normal background.
            const bool selected = option.state.testFlag(QStyle::State_Selected);
            painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : QColor::fromRgba(marvo::AppColors::textGrey));
            painter->drawText(QRect(r.left(), r.top() + r.height() / 2, r.width(), r.height() / 2),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              sm.elidedText(index.data(NetworkRowsModel::urlRole).toString(), Qt::ElideRight, r.width()));
        } else if (const Record* record = _model->at(index.row())) {
            const double w = option.rect.width();
            // The same time range is used for each row, so bars can be compared from row to row.
            // The bar's x is relative to the cell: with the cell at 500, an x of 10 and a width of
            // 20 paint from 510 to 530.
            const WaterfallBar bar = waterfallBar(*record, _model->range(), w);
            QPainterPath path;
            path.addRoundedRect(QRectF(option.rect.left() + bar.x, option.rect.center().y() - 3, bar.width, 6), 2, 2);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->fillPath(path, QColor::fromRgba(marvo::AppColors::primary));
        }
        painter->restore();
    }

private:
    NetworkRowsModel* _model;
};

QComboBox* choiceBox(const QStringList& choices, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItems(choices);
    return box;
}

}  // namespace

NetworkPage::NetworkPage(marvo::NetworkInspectionRepository* repository, std::shared_ptr<NetworkAccessPolicy> access,
                         Translate translate, std::function<NetworkFileLoggerStatus()> fileLogger, QWidget* parent)
    : QWidget(parent),
      _repository(repository),
      _access(std::move(access)),
      _translate(translate ? std::move(translate) : Translate(networkEnglish)),
      _fileLogger(std::move(fileLogger)) {
    // Builds every widget first and only then applies the access policy, because authorize ends in
    // rebuild, which uses the stacks, the table and the labels without null checks. An empty
    // translate was already replaced by networkEnglish, as t calls it unconditionally.
    setObjectName(QStringLiteral("NetworkPage"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    _refreshTimer = new QTimer(this);
    // Single shot, so an idle capture causes no refreshes; onChange starts the timer again when
    // there is something new.
    _refreshTimer->setSingleShot(true);
    _refreshTimer->setInterval(refreshDelayMs);
    connect(_refreshTimer, &QTimer::timeout, this, [this] { refresh(); });

    namespace layout = marvo::layout;
    using marvo::Space;
    _modes = new QStackedWidget(this);
    layout::Column{_modes}.spacing(Space::none).attachTo(this);
    _refusal = new marvo::PlainLabel(t("Network inspection is not authorized."), this);
    _refusal->setAlignment(Qt::AlignCenter);
    // The order of insertion counts: rebuild picks the refusal as page 0 and the inspecting
    // widget, added last, as page 1.
    _modes->addWidget(_refusal);

    auto* inspecting = new QWidget(this);
    auto* title = new marvo::PlainLabel(t("Network"), inspecting);
    QFont big = title->font();
    // The application font may be sized in pixels (no point size to add to).
    big.setPixelSize(QFontInfo(big).pixelSize() + 6);
    big.setBold(true);
    title->setFont(big);
    _pause = new QToolButton(inspecting);
    _pause->setObjectName(QStringLiteral("pause"));
    connect(_pause, &QToolButton::clicked, this, [this] { togglePaused(); });
    auto* clear = new QToolButton(inspecting);
    clear->setObjectName(QStringLiteral("clear"));
    clear->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    marvo::setPlainToolTip(clear, t("Clear request list"));
    connect(clear, &QToolButton::clicked, this, [this] { clearRequests(); });

    auto* filters = new QWidget(inspecting);
    _search = new QLineEdit(filters);
    _search->setFixedWidth(280);
    _search->setPlaceholderText(t("Filter URL, method, status…"));
    _search->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) { setSearch(text); });
    QBoxLayout* filterLine = nullptr;
    // into hands out the row's layout, to which the chips, boxes and labels below are appended.
    layout::Row{_search}.spacing(Space::xs).into(filterLine).attachTo(filters);
    _kinds = new QButtonGroup(this);
    _kinds->setExclusive(true);
    for (const QString& kind : kindChoices()) {
        auto* chip = new QToolButton(filters);
        chip->setText(kind);
        chip->setCheckable(true);
        chip->setChecked(kind == _filter.kind);
        chip->setObjectName(QStringLiteral("kind:") + kind);
        _kinds->addButton(chip);
        // The kind is captured by value because the loop variable is gone by the time the chip is
        // clicked.
        connect(chip, &QToolButton::clicked, this, [this, kind] { setKind(kind); });
        filterLine->addWidget(chip);
    }
    _methods = choiceBox(methodChoices(), filters);
    // textActivated fires for a user's choice but not for setCurrentText, so setMethod can update
    // the box without being called again. The two boxes below rely on the same.
    connect(_methods, &QComboBox::textActivated, this, [this](const QString& m) { setMethod(m); });
    _statuses = choiceBox(statusChoices(), filters);
    connect(_statuses, &QComboBox::textActivated, this, [this](const QString& s) { setStatusFilter(s); });
    _sorts = choiceBox(sortChoices(), filters);
    connect(_sorts, &QComboBox::textActivated, this, [this](const QString& s) { setSort(s); });
    filterLine->addWidget(_methods);
    filterLine->addWidget(_statuses);
    filterLine->addWidget(_sorts);
    auto* reverse = new QToolButton(filters);
    reverse->setObjectName(QStringLiteral("reverse"));
    reverse->setText(QStringLiteral("⇅"));
    marvo::setPlainToolTip(reverse, t("Reverse sort"));
    connect(reverse, &QToolButton::clicked, this, [this] { toggleReversed(); });
    filterLine->addWidget(reverse);
    _pausedLabel = new marvo::PlainLabel(t("Updates paused"), filters);
    filterLine->addWidget(_pausedLabel);
    filterLine->addStretch();
    auto* filterScroll = new QScrollArea(inspecting);
    filterScroll->setWidget(filters);
    filterScroll->setWidgetResizable(true);
    filterScroll->setFrameShape(QFrame::NoFrame);
    filterScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical scroll bar is off, so the height has to hold the whole row of filters, with 16
    // pixels to spare. A window too narrow for the row scrolls it sideways.
    filterScroll->setFixedHeight(filters->sizeHint().height() + 16);

    _splitter = new QSplitter(Qt::Horizontal, inspecting);
    _splitter->setHandleWidth(8);
    _splitter->setChildrenCollapsible(false);
    _listArea = new QStackedWidget(_splitter);
    _empty = new marvo::PlainLabel(_listArea);
    _empty->setAlignment(Qt::AlignCenter);
    _table = new QTableView(_listArea);
    _model = new NetworkRowsModel(this);
    _table->setModel(_model);
    _table->setItemDelegate(new RowDelegate(_model, _table));
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setAlternatingRowColors(true);
    _table->setShowGrid(false);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setDefaultSectionSize(40);
    _table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // Only the key is passed on, since the record pointer goes stale when select rebuilds
        // _visible.
        if (const Record* r = _model->at(index.row())) select(recordKey(*r));
    });
    // The empty text is page 0 and the table page 1, as rebuild expects.
    _listArea->addWidget(_empty);
    _listArea->addWidget(_table);
    _splitter->addWidget(_listArea);
    connect(_splitter, &QSplitter::splitterMoved, this, [this](int pos, int) {
        // Without a details panel the list has the splitter to itself and there is no split to
        // store. The flag ignores moves during applyLayout's own sizing.
        if (_adjustingSplit || _splitter->width() <= 0 || !_details) return;
        // The share is stored rather than the pixels, so it holds when the window is resized. On a
        // 1000 pixel splitter a drag to 200 gives 0.2, is raised to 0.35, and applyLayout moves
        // the divider back to match.
        _split = std::clamp(static_cast<double>(pos) / _splitter->width(), 0.35, 0.65);
        applyLayout();
    });

    _status = new marvo::PlainLabel(inspecting);
    _status->setObjectName(QStringLiteral("statusLine"));
    auto* statusScroll = new QScrollArea(inspecting);
    statusScroll->setWidget(_status);
    statusScroll->setWidgetResizable(true);
    statusScroll->setFrameShape(QFrame::NoFrame);
    statusScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    statusScroll->setFixedHeight(_status->sizeHint().height() + 16);
    layout::Column{
        layout::Row{layout::Cell{title, 1}, _pause, clear}.spacing(Space::xs),
        filterScroll,
        layout::Cell{_splitter, 1},
        statusScroll,
    }
        .styleMargins()
        .spacing(Space::xs)
        .attachTo(inspecting);
    _modes->addWidget(inspecting);

    authorize();
    // The policy is listened to even when it refuses now, so that a later grant opens the page.
    if (_access) _accessChanges = _access->changes().listen([this](const std::monostate&) { authorize(); });
    rebuild();
}

// The timer and both subscriptions have callbacks that capture this, so they are stopped before
// the members they use are destroyed.
NetworkPage::~NetworkPage() {
    _refreshTimer->stop();
    _repositoryChanges.cancel();
    _accessChanges.cancel();
}

// Decoded as UTF-8 because some texts hold characters outside ASCII, such as the ellipsis in the
// search hint. The English text itself is what the translator receives.
QString NetworkPage::t(const char* text) const { return _translate(QString::fromUtf8(text)); }

// Acts on the change of permission: a new grant loads the requests and subscribes, a repeated
// grant only rebuilds, and a refusal ends the repository subscription. A missing policy counts as
// a refusal.
void NetworkPage::authorize() {
    const bool allowed = _access && _access->isAllowed();
    if (allowed && !_authorised) {
        _authorised = true;
        if (_repository) _records = _repository->requests();
        subscribeToRepository();
    } else if (!allowed) {
        _authorised = false;
        _repositoryChanges.cancel();
    }
    rebuild();
}

void NetworkPage::subscribeToRepository() {
    // Cancelling first keeps a single subscription at a time, and leaves none when there is no
    // repository.
    _repositoryChanges.cancel();
    if (!_repository) return;
    _repositoryChanges = _repository->changes().listen([this](const std::monostate&) { onChange(); });
}

void NetworkPage::setRepository(marvo::NetworkInspectionRepository* repository) {
    if (repository == _repository) return;
    // Both subscriptions and the pending refresh are stopped before the pointer changes, so no
    // callback runs halfway through the switch.
    _repositoryChanges.cancel();
    _accessChanges.cancel();
    _refreshTimer->stop();
    _repository = repository;
    _records.clear();
    _selectedKey.reset();
    // Clearing the flag makes authorize treat an allowed page as newly granted; otherwise it would
    // skip loading and subscribing to the new repository. The filter, pause and split settings
    // carry over.
    _authorised = false;
    authorize();
    if (_access) _accessChanges = _access->changes().listen([this](const std::monostate&) { authorize(); });
}

void NetworkPage::onChange() {
    // Bursts of traffic are shown at most four times a second.
    if (!_refreshTimer->isActive()) _refreshTimer->start();
}

void NetworkPage::refresh() {
    // The timer may still fire after a pause or a refusal, so the state is checked here and not
    // just when it starts. Nothing is lost by skipping, as togglePaused reads the full list on
    // resuming.
    if (!_authorised || _paused || !_repository) return;
    _records = _repository->requests();
    rebuild();
}

// Searches all records, not just the visible ones, so a filter that hides the selected row doesn't
// close its details. The pointer is valid until _records changes.
const Record* NetworkPage::selectedRecord() const {
    if (!_selectedKey) return nullptr;
    for (const auto& r : _records)
        if (recordKey(r) == *_selectedKey) return &r;
    return nullptr;
}

// Brings all widgets into line with the page's state and is called after each change to it. Behind
// the refusal it stops after switching the page; authorize calls it again once access is granted.
void NetworkPage::rebuild() {
    _modes->setCurrentIndex(_authorised ? 1 : 0);
    if (!_authorised) return;
    // The model holds the address of _visible, so its reset has to follow this assignment
    // directly.
    _visible = visibleRecords(_records, _filter);
    // The range spans all records, not the filtered ones, so bars keep their place and scale while
    // the user filters.
    _model->reset(&_visible, timeRange(_records),
                  {t("Name / URL"), t("Method"), t("Status"), t("Time"), t("Waterfall")});
    // These four columns take 286 pixels and the stretching name column gets the rest, about 314
    // in a list 600 wide.
    _table->horizontalHeader()->resizeSection(1, 64);
    _table->horizontalHeader()->resizeSection(2, 72);
    _table->horizontalHeader()->resizeSection(3, 80);
    _table->horizontalHeader()->resizeSection(4, 70);
    _empty->setText(emptyText());
    _listArea->setCurrentIndex(_visible.empty() ? 0 : 1);

    const Record* selected = selectedRecord();
    // The selected record is no longer in _records, for instance after a refresh that came without
    // it, so the key is dropped and the panel closes below.
    if (!selected) _selectedKey.reset();
    // The model reset cleared the view's selection, so the row is found again by key. When the
    // filter hides it, no row is highlighted though the panel stays.
    for (int row = 0; row < static_cast<int>(_visible.size()); ++row)
        if (_selectedKey && recordKey(_visible[static_cast<std::size_t>(row)]) == *_selectedKey) _table->selectRow(row);
    if (!_selectedKey) _table->clearSelection();

    const auto dropDetails = [this] {
        if (!_details) return;
        _details->hide();
        // Taking the panel out of the splitter at once lets a successor take its place, while
        // deleteLater puts off the deletion: the panel's own close callback leads here through
        // select, so it may still be running.
        _details->setParent(nullptr);
        _details->deleteLater();
        _details = nullptr;
    };
    if (!selected) {
        dropDetails();
        _detailsKey.clear();
    } else if (!_details || _detailsKey != *_selectedKey || _detailsRecord != *selected) {
        const bool sameKey = _details && _detailsKey == *_selectedKey;
        // The same record keeps its open tab across the replacement; a different one starts at the
        // first tab. It must be read before dropDetails clears _details.
        const int tab = sameKey ? _details->tabs()->currentIndex() : 0;
        dropDetails();
        _details = new NetworkRequestDetails(*selected, [this] { select(std::nullopt); }, [] { return true; }, _translate);
        _details->tabs()->setCurrentIndex(tab);
        _splitter->addWidget(_details);
        _detailsKey = *_selectedKey;
        _detailsRecord = *selected;
    }

    _pause->setIcon(style()->standardIcon(_paused ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
    marvo::setPlainToolTip(_pause, _paused ? t("Resume live updates") : t("Pause live updates"));
    _pausedLabel->setVisible(_paused);
    _status->setText(statusLine());
    applyLayout();
}

void NetworkPage::applyLayout() {
    if (!_details) {
        _listArea->show();
        return;
    }
    // Below 850 pixels the panel takes the list's place instead of sharing the width.
    const bool narrow = _splitter->width() < narrowWidth;
    _listArea->setVisible(!narrow);
    _details->show();
    if (narrow) return;
    const int listPart = static_cast<int>(std::lround(_split * 100));
    const int panelPart = static_cast<int>(std::lround((1 - _split) * 100));
    // The handle's width is not shared out. With a split of 0.45 and a splitter of 1008 pixels,
    // the 8 pixel handle leaves 1000, which gives 450 to the list and 550 to the panel. The
    // minimum of 1 covers a splitter not yet laid out.
    const int usable = std::max(1, _splitter->width() - _splitter->handleWidth());
    _adjustingSplit = true;
    _splitter->setSizes({usable * listPart / 100, usable * panelPart / 100});
    _adjustingSplit = false;
}

// Asks relative to the page, so the answer doesn't depend on the page itself being on screen. It
// is false in the narrow layout with details open, and also while the refusal is showing, as the
// stack hides the inspecting widget.
bool NetworkPage::isListShown() const { return _listArea->isVisibleTo(const_cast<NetworkPage*>(this)); }

QString NetworkPage::emptyText() const {
    // Tells an empty capture from one whose records are all filtered out.
    return _records.empty() ? t("Requests will appear here as you use the app.") : t("No matching requests.");
}

QString NetworkPage::statusLine() const {
    const NetworkFileLoggerStatus files = _fileLogger ? _fileLogger() : NetworkFileLoggerStatus{};
    const qint64 evicted = _repository ? _repository->evictedCount() : 0;
    const qint64 filtered = _repository ? _repository->filteredCount() : 0;
    // Adds the repository's dropped records to the file logger's: 2 and 3 show as 5. Without a
    // repository or logger the respective counts are 0.
    const qint64 dropped = (_repository ? _repository->droppedCount() : 0) + files.droppedCount;
    return QString::number(_visible.size()) + QStringLiteral(" / ") + QString::number(_records.size()) +
           QStringLiteral(" requests · Evicted: ") + QString::number(evicted) + QStringLiteral(" · Filtered: ") +
           QString::number(filtered) + QStringLiteral(" · File logger: ") + files.status + QStringLiteral(" · Dropped: ") +
           QString::number(dropped);
}

void NetworkPage::setKind(const QString& kind) {
    _filter.kind = kind;
    // Keeps the chips right when the kind is set from code. setChecked doesn't emit clicked, so
    // this doesn't call back into setKind.
    for (QAbstractButton* b : _kinds->buttons()) b->setChecked(b->text() == kind);
    rebuild();
}

void NetworkPage::setMethod(const QString& method) {
    _filter.method = method;
    _methods->setCurrentText(method);
    rebuild();
}

void NetworkPage::setStatusFilter(const QString& status) {
    _filter.status = status;
    _statuses->setCurrentText(status);
    rebuild();
}

void NetworkPage::setSearch(const QString& text) {
    _filter.search = text;
    // setText emits textChanged, which calls this method again; that nested call finds the field
    // already equal and goes no further. The check also leaves the cursor alone while the user
    // types.
    if (_search->text() != text) _search->setText(text);
    rebuild();
}

void NetworkPage::setSort(const QString& sort) {
    _filter.sort = sort;
    _sorts->setCurrentText(sort);
    rebuild();
}

void NetworkPage::toggleReversed() {
    _filter.reversed = !_filter.reversed;
    rebuild();
}

void NetworkPage::togglePaused() {
    _paused = !_paused;
    // Resuming reads the requests at once, since changes during the pause were skipped and the
    // next one may be long in coming.
    if (!_paused && _authorised && _repository) _records = _repository->requests();
    rebuild();
}

void NetworkPage::clearRequests() {
    if (_repository) _repository->clearRequests();
    // Emptied here as well, so the list clears at once even while paused, when refresh would do
    // nothing.
    _records.clear();
    _selectedKey.reset();
    rebuild();
}

void NetworkPage::select(const std::optional<QString>& key) {
    // The single way to change the selection from the table, the Escape key and the panel's close
    // callback; an empty key closes the panel.
    _selectedKey = key;
    rebuild();
}

void NetworkPage::dragDivider(double dx) {
    // Guards the division below. At a width of 1000, a dx of 100 takes the split from 0.45 to
    // 0.55.
    if (_splitter->width() <= 0) return;
    _split = std::clamp(_split + dx / _splitter->width(), 0.35, 0.65);
    applyLayout();
}

void NetworkPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Reached when the page has the focus or the focused child passes the key up; other keys
        // go to the base class.
        select(std::nullopt);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NetworkPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Takes the focus on showing, so that Escape works before anything is clicked.
    setFocus(Qt::OtherFocusReason);
}

void NetworkPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width may have crossed the narrow limit, and the pane sizes have to be worked out again
    // from the stored share.
    applyLayout();
}

}  // namespace network_debugger
