#pragma once

#include <QWidget>

#include <map>
#include <memory>

#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/integrations/presentation/application_details_bloc.h"

class QBoxLayout;
class QLabel;

namespace marvo {

class CustomButton;
class MarvoPayOnboardingBloc;

// The installed-at date as day.month.year in local time; "—" when absent or unreadable.
[[nodiscard]] QString installedAtText(const std::optional<QString>& date);

// The providers' commissions; a text of the remote configuration replaces a default.
class MarvoPayCommissionCard : public QWidget {
public:
    explicit MarvoPayCommissionCard(QWidget* parent = nullptr);
    void setCommissions(const std::map<QString, QString>& remote);
    [[nodiscard]] QString commissionOf(const QString& provider) const;

private:
    std::map<QString, QLabel*> _texts;
};

// Asks before the application is deleted; closes with 1 on confirm.
class ApplicationDeleteDialog : public QWidget {
public:
    explicit ApplicationDeleteDialog(const QString& name, QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* confirm() const { return _confirm; }
    [[nodiscard]] CustomButton* cancel() const { return _cancel; }

private:
    CustomButton* _confirm;
    CustomButton* _cancel;
};

// The details of one catalogue application, with installation, editing and deletion of the
// payment application.
class ApplicationDetailsPage : public Page<ApplicationDetailsBloc> {
public:
    // Builds the wizard's controller for the sheet the page opens.
    using WizardFactory = std::function<std::shared_ptr<MarvoPayOnboardingBloc>(const QString& applicationId,
                                                                                std::vector<ShopEntity> shops)>;
    ApplicationDetailsPage(std::shared_ptr<ApplicationDetailsBloc> bloc, WizardFactory wizard, std::function<void()> back,
                           QWidget* parent = nullptr);
    void setCommissions(const std::map<QString, QString>& remote);

    [[nodiscard]] CustomButton* installButton() const { return _install; }
    [[nodiscard]] CustomButton* editButton() const { return _edit; }
    [[nodiscard]] CustomButton* deleteButton() const { return _delete; }
    [[nodiscard]] CustomButton* showListButton() const { return _showList; }
    [[nodiscard]] QWidget* dataSection() const { return _data; }
    [[nodiscard]] QLabel* installedAt() const { return _installedAt; }

protected:
    void render(const ApplicationDetailsState& state) override;
    void onEffect(const ApplicationDetailsEffect& effect) override;

private:
    QCoro::Task<> openOnboarding(OpenOnboardingSheet open);
    QCoro::Task<> openConnectedShops(OpenConnectedShopsSheet open);
    QCoro::Task<> confirmDelete(QString name);
    void renderSummary(const ApplicationEntity& a);

    WizardFactory _wizard;
    QLabel* _title;
    CustomButton* _install;
    CustomButton* _edit;
    CustomButton* _delete;
    CustomButton* _showList;
    QWidget* _data;
    QLabel* _installedAt;
    QLabel* _description;
    QWidget* _commission;
    MarvoPayCommissionCard* _commissions;
    QWidget* _contacts;
    QBoxLayout* _contactPills = nullptr;
    QBoxLayout* _summaryValues = nullptr;
    QLabel* _logo;
    std::optional<ApplicationEntity> _shown;
    TaskScope _tasks;
};

}  // namespace marvo
