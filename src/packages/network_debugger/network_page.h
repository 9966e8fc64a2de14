#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/async/stream.h"
#include "packages/network_debugger/network_records.h"
#include "packages/network_debugger/network_request_details.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolButton;

namespace marvo {
class NetworkInspectionRepository;
}

namespace network_debugger {

class NetworkRowsModel;

// Whether the inspector may show the capture, and when that may have changed.
class NetworkAccessPolicy {
public:
    virtual ~NetworkAccessPolicy() = default;
    [[nodiscard]] virtual bool isAllowed() const = 0;
    [[nodiscard]] virtual marvo::Stream<std::monostate> changes() const = 0;
};


// The inspector's own texts are English: every text as it stands.
QString networkEnglish(const QString& text);

// What the status line shows of the capture's file worker.
struct NetworkFileLoggerStatus {
    QString status;
    qint64 droppedCount = 0;
};

// The inspector of the captured HTTP requests and websocket connections: a live, filtered and
// sorted list with a waterfall, and the details of the selected record beside it (or over it when
// narrow). It only reads the capture, but for "Clear request list".
class NetworkPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int narrowWidth = 850;
    static constexpr int refreshDelayMs = 250;

    NetworkPage(marvo::NetworkInspectionRepository* repository, std::shared_ptr<NetworkAccessPolicy> access,
                Translate translate, std::function<NetworkFileLoggerStatus()> fileLogger = {},
                QWidget* parent = nullptr);
    ~NetworkPage() override;

    // The same page over another capture starts afresh; the same capture changes nothing.
    void setRepository(marvo::NetworkInspectionRepository* repository);

    [[nodiscard]] bool isAuthorised() const { return _authorised; }
    [[nodiscard]] const std::vector<Record>& records() const { return _records; }
    [[nodiscard]] const std::vector<Record>& visible() const { return _visible; }
    [[nodiscard]] const NetworkFilter& filter() const { return _filter; }
    [[nodiscard]] const std::optional<QString>& selectedKey() const { return _selectedKey; }
    [[nodiscard]] bool isPaused() const { return _paused; }
    [[nodiscard]] double split() const { return _split; }
    [[nodiscard]] QString statusLine() const;
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] NetworkRequestDetails* details() const { return _details; }
    [[nodiscard]] bool isListShown() const;
    [[nodiscard]] QTableView* table() const { return _table; }
    [[nodiscard]] QLineEdit* searchField() const { return _search; }

    // What the controls do (the controls call these).
    void setKind(const QString& kind);
    void setMethod(const QString& method);
    void setStatusFilter(const QString& status);
    void setSearch(const QString& text);
    void setSort(const QString& sort);
    void toggleReversed();
    void togglePaused();
    void clearRequests();
    void select(const std::optional<QString>& key);
    // Adds a drag of `dx` pixels on the divider to the split, kept within 35 % and 65 %.
    void dragDivider(double dx);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void authorize();
    void subscribeToRepository();
    void onChange();
    void refresh();
    void rebuild();
    void applyLayout();
    [[nodiscard]] const Record* selectedRecord() const;
    [[nodiscard]] QString t(const char* text) const;

    marvo::NetworkInspectionRepository* _repository = nullptr;
    std::shared_ptr<NetworkAccessPolicy> _access;
    Translate _translate;
    std::function<NetworkFileLoggerStatus()> _fileLogger;

    bool _authorised = false;
    std::vector<Record> _records;
    std::vector<Record> _visible;
    NetworkFilter _filter;
    bool _paused = false;
    std::optional<QString> _selectedKey;
    double _split = 0.45;
    bool _adjustingSplit = false;
    marvo::Subscription _repositoryChanges;
    marvo::Subscription _accessChanges;

    QTimer* _refreshTimer = nullptr;
    QStackedWidget* _modes = nullptr;
    QLabel* _refusal = nullptr;
    QToolButton* _pause = nullptr;
    QLabel* _pausedLabel = nullptr;
    QLineEdit* _search = nullptr;
    QButtonGroup* _kinds = nullptr;
    QComboBox* _methods = nullptr;
    QComboBox* _statuses = nullptr;
    QComboBox* _sorts = nullptr;
    QSplitter* _splitter = nullptr;
    QStackedWidget* _listArea = nullptr;
    QLabel* _empty = nullptr;
    QTableView* _table = nullptr;
    NetworkRowsModel* _model = nullptr;
    QPointer<NetworkRequestDetails> _details;
    QString _detailsKey;
    Record _detailsRecord;
    QLabel* _status = nullptr;
};

}  // namespace network_debugger
