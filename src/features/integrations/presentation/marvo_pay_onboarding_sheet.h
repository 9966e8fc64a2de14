#pragma once

#include <QWidget>

#include <map>
#include <memory>
#include <vector>

#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/integrations/presentation/marvo_pay_onboarding_bloc.h"

class QBoxLayout;
class QGridLayout;
class QLabel;

namespace marvo {

class CustomButton;
class CustomTextField;

namespace layout {
class NamedStack;
}

// The shops step: a field listing the chosen shops that opens the list of the company's shops.
class MarvoPayShopsStep : public QWidget {
public:
    MarvoPayShopsStep(MarvoPayOnboardingBloc& bloc, QWidget* parent = nullptr);
    void present(const MarvoPayOnboardingState& state);
    [[nodiscard]] CustomButton* field() const { return _field; }
    [[nodiscard]] CustomButton* allShops() const { return _all; }
    // The list entry of the shop at `index` of the shop list.
    [[nodiscard]] CustomButton* entry(int index) const { return _entries.at(static_cast<size_t>(index)); }
    [[nodiscard]] bool isOpen() const;

protected:
    // A press anywhere outside the field and the open list closes the list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggle();
    void setOpen(bool open);
    MarvoPayOnboardingBloc& _bloc;
    CustomButton* _field;
    QWidget* _list;
    CustomButton* _all;
    QBoxLayout* _entriesBox = nullptr;
    std::vector<CustomButton*> _entries;
    std::vector<ShopEntity> _shops;
    std::vector<QString> _chosen;
};

// One provider id of one shop, with its apply-to-all pill.
class MarvoPayIdField : public QWidget {
public:
    MarvoPayIdField(MarvoPayOnboardingBloc& bloc, QString shopId, MarvoPayIntegrationField field, QWidget* parent = nullptr);
    void present(const MarvoPayOnboardingRow& row, bool severalRows);
    [[nodiscard]] CustomTextField* edit() const { return _edit; }
    [[nodiscard]] CustomButton* applyToAll() const { return _apply; }

private:
    void updateApply();
    MarvoPayOnboardingBloc& _bloc;
    QString _shopId;
    MarvoPayIntegrationField _field;
    CustomTextField* _edit;
    CustomButton* _apply;
    QString _value;
    bool _mayApply = false;
    bool _focused = false;
};

// The ids step: one line per chosen shop, the table scrolling sideways.
class MarvoPayIntegrationsStep : public QWidget {
public:
    MarvoPayIntegrationsStep(MarvoPayOnboardingBloc& bloc, QWidget* parent = nullptr);
    void present(const MarvoPayOnboardingState& state);
    [[nodiscard]] MarvoPayIdField* field(int row, MarvoPayIntegrationField field) const;

private:
    MarvoPayOnboardingBloc& _bloc;
    QGridLayout* _grid = nullptr;
    std::vector<QString> _shown;
    std::vector<std::map<MarvoPayIntegrationField, MarvoPayIdField*>> _fields;
    std::vector<QWidget*> _rowWidgets;
};

// The fiscal codes step with its notice.
class MarvoPayFiscalizationStep : public QWidget {
public:
    MarvoPayFiscalizationStep(MarvoPayOnboardingBloc& bloc, QWidget* parent = nullptr);
    void present(const MarvoPayOnboardingState& state);
    [[nodiscard]] CustomTextField* ikpu() const { return _ikpu; }
    [[nodiscard]] CustomTextField* packageCode() const { return _package; }

private:
    CustomTextField* _ikpu;
    CustomTextField* _package;
};

// The dialog after a successful installation.
class MarvoPayInstallSuccessView : public QWidget {
public:
    explicit MarvoPayInstallSuccessView(QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* back() const { return _back; }

private:
    CustomButton* _back;
};

// The setup wizard in a sheet: header, step pills, the current step, its message and the action.
class MarvoPayOnboardingSheet : public Page<MarvoPayOnboardingBloc> {
public:
    // Starts the wizard's read of the configurations.
    explicit MarvoPayOnboardingSheet(std::shared_ptr<MarvoPayOnboardingBloc> bloc, QWidget* parent = nullptr);

    [[nodiscard]] CustomButton* action() const { return _action; }
    [[nodiscard]] CustomButton* closeButton() const { return _close; }
    [[nodiscard]] std::vector<CustomButton*> pills() const { return _pills; }
    [[nodiscard]] QLabel* message() const { return _message; }
    [[nodiscard]] MarvoPayShopsStep* shopsStep() const { return _shopsStep; }
    [[nodiscard]] MarvoPayIntegrationsStep* integrationsStep() const { return _idsStep; }
    [[nodiscard]] MarvoPayFiscalizationStep* fiscalizationStep() const { return _fiscalStep; }
    // As high as the window allows, 900 wide.
    [[nodiscard]] QSize sizeHint() const override { return {900, 4000}; }

protected:
    void render(const MarvoPayOnboardingState& state) override;
    void onEffect(const MarvoPayOnboardingEffect& effect) override;

private:
    QCoro::Task<> showSuccess();
    void renderPills(const MarvoPayOnboardingState& state);
    CustomButton* _close;
    QBoxLayout* _pillsBox = nullptr;
    std::vector<CustomButton*> _pills;
    std::vector<MarvoPayOnboardingStep> _pillSteps;
    MarvoPayOnboardingStep _pillStep = MarvoPayOnboardingStep::shops;
    layout::NamedStack* _steps;
    MarvoPayShopsStep* _shopsStep;
    MarvoPayIntegrationsStep* _idsStep;
    MarvoPayFiscalizationStep* _fiscalStep;
    QLabel* _message;
    CustomButton* _action;
    TaskScope _tasks;
};

}  // namespace marvo
