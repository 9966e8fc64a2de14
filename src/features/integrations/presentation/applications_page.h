#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "core/presentation/page.h"
#include "features/integrations/presentation/applications_bloc.h"

class QBoxLayout;

namespace marvo {

class CustomButton;

namespace layout {
class NamedStack;
}

// One catalogue application: logo, name, category, short description and its install state.
class ApplicationCard : public QWidget {
public:
    ApplicationCard(const ApplicationEntity& application, std::function<void()> onTap, QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* statusButton() const { return _status; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> _onTap;
    CustomButton* _status;
};

// The integrations screen: the catalogue's applications as cards.
class ApplicationsPage : public Page<ApplicationsBloc> {
public:
    using OpenDetails = std::function<void(const ApplicationEntity&)>;
    ApplicationsPage(std::shared_ptr<ApplicationsBloc> bloc, OpenDetails openDetails, QWidget* parent = nullptr);
    [[nodiscard]] std::vector<ApplicationCard*> cards() const;

protected:
    void render(const ApplicationsState& state) override;
    void onEffect(const ApplicationsEffect& effect) override;

private:
    OpenDetails _openDetails;
    layout::NamedStack* _views;
    QBoxLayout* _cards = nullptr;
    std::vector<ApplicationEntity> _shown;
};

// The logo of an application: the product's own for the payment application, a generic one else.
[[nodiscard]] QPixmap applicationLogo(const QString& id, int size);

}  // namespace marvo
