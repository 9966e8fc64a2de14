#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/presentation/page.h"
#include "features/draft_postpone/domain/entities/draft_postpone_entities.h"
#include "features/draft_postpone/presentation/blocs/draft_postpone_bloc.h"

class QBoxLayout;

namespace marvo {

class CustomButton;
class CustomSwitch;
class CustomTextField;
class FilterButton;
class LocalStorage;

namespace draft_postpone {

// How the drafts sheets close: with an order to restore, with "deleted", or with nothing.
struct DraftPostponeResult {
    std::optional<DraftPostponeArguments> arguments;
    bool deleted = false;
};
using DraftPostponeClose = std::function<void(std::optional<DraftPostponeResult>)>;

// The detail sheet of one draft or postponed order over the shared controller.
class SingleDraftPostponePage final : public Page<DraftPostponeBloc> {
public:
    SingleDraftPostponePage(std::shared_ptr<DraftPostponeBloc> bloc, LocalStorage& storage, QString orderId,
                            bool isPostpone, QHash<QString, bool> permissions, DraftPostponeClose onClose,
                            QWidget* parent = nullptr);

    // Hands the order back; waits for its customer while the lookup still runs.
    void complete();
    // Asks for confirmation, then deletes.
    void askDelete();
    [[nodiscard]] QWidget* buttonRow() const { return _buttons; }

protected:
    void render(const DraftPostponeState& state) override;
    void onEffect(const DraftPostponeEffect& effect) override;

private:
    // Hands the order back once completing was asked for and the order's reads have ended.
    void completeWhenRead();
    void renderOrder(const DraftPostponeState& state);
    void renderButtons(const OrderEntity& order);

    LocalStorage& _storage;
    QString _orderId;
    bool _isPostpone;
    QHash<QString, bool> _permissions;
    DraftPostponeClose _onClose;
    bool _completeRequested = false;
    bool _done = false;
    QBoxLayout* _body = nullptr;
    QWidget* _buttons = nullptr;
    QBoxLayout* _buttonRow = nullptr;
};

// The list sheet: drafts and postponed orders in two tabs, search, filter and pages.
class DraftPostponePage final : public Page<DraftPostponeBloc> {
public:
    DraftPostponePage(std::shared_ptr<DraftPostponeBloc> bloc, LocalStorage& storage, QHash<QString, bool> permissions,
                      DraftPostponeClose onClose, QWidget* parent = nullptr);
    ~DraftPostponePage() override;

    void selectTab(int tab);
    void openOrder(const QString& orderId);
    void toggleFilter();
    [[nodiscard]] int tab() const { return _tab; }
    // Whether the filter being edited differs from the applied one: dates, the customer, and the
    // chosen park statuses by their keys (the same number of other statuses is a change).
    [[nodiscard]] static bool selectionChanged(const std::optional<QDateTime>& start,
                                               const std::optional<QDateTime>& end,
                                               const std::optional<CustomerEntity>& customer,
                                               const std::vector<Option>& statuses, const DraftPostponeState& applied);

protected:
    void render(const DraftPostponeState& state) override;

private:
    void requestBoth(int draftPage, int postponePage, std::optional<std::vector<Option>> statuses);
    void applyFilter();

    LocalStorage& _storage;
    QHash<QString, bool> _permissions;
    DraftPostponeClose _onClose;
    int _tab = 1;  // the postponed orders: what the cashier comes here to continue
    bool _filterOpen = false;
    // The filter being edited.
    std::optional<QDateTime> _start;
    std::optional<QDateTime> _end;
    std::optional<CustomerEntity> _customer;
    std::vector<Option> _statuses;
    CustomSwitch* _switch = nullptr;
    CustomTextField* _search = nullptr;
    FilterButton* _filterButton = nullptr;
    QWidget* _filterPanel = nullptr;
    QBoxLayout* _filterBox = nullptr;
    QBoxLayout* _rows = nullptr;
    QBoxLayout* _pages = nullptr;
    std::shared_ptr<DraftPostponeBloc> _shared;
};

}  // namespace draft_postpone
}  // namespace marvo
