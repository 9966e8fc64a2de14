#pragma once

#include <memory>

#include "core/presentation/page.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/inbound_sync_bloc.h"

class QLabel;
class QProgressBar;

namespace marvo {

class CustomButton;

// What the dashboard shows until the first load of a login is done: a progress bar, the resource
// being loaded (and whether the server is still preparing it), and on failure the reason, the
// attempts made and a retry button. Asks for the initial pass when it is first shown.
class FirstLoadView final : public Page<InboundSyncBloc> {
public:
    explicit FirstLoadView(std::shared_ptr<InboundSyncBloc> bloc, QWidget* parent = nullptr);

    [[nodiscard]] QProgressBar* bar() const { return _bar; }
    [[nodiscard]] QLabel* stageLabel() const { return _stage; }
    [[nodiscard]] QLabel* awaitingLabel() const { return _awaiting; }
    [[nodiscard]] QLabel* messageLabel() const { return _message; }
    [[nodiscard]] QLabel* failureLabel() const { return _failure; }
    [[nodiscard]] QLabel* attemptsLabel() const { return _attempts; }
    [[nodiscard]] CustomButton* retryButton() const { return _retry; }

protected:
    void render(const InboundSyncState& state) override;

private:
    QLabel* _title;
    QProgressBar* _bar;
    QLabel* _stage;
    QLabel* _awaiting;
    QLabel* _message;
    QLabel* _failure;
    QLabel* _attempts;
    CustomButton* _retry;
};

}  // namespace marvo
