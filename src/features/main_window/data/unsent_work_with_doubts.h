#pragma once

#include <memory>

#include "features/main_window/data/main_repository.h"

namespace marvo {

class LocalStorage;
class RequestInDoubtDao;

// What a logout would lose (from `unsent`), and the signed-in company's repayments whose answer
// was lost: the logout keeps those, and the warning names them.
class UnsentWorkWithDoubts final : public UnsentWorkSource {
public:
    UnsentWorkWithDoubts(std::shared_ptr<UnsentWorkSource> unsent, RequestInDoubtDao& doubts, LocalStorage& storage)
        : _unsent(std::move(unsent)), _doubts(doubts), _storage(storage) {}
    QCoro::Task<UnsentWorkSummary> exitSummary() override;

private:
    std::shared_ptr<UnsentWorkSource> _unsent;
    RequestInDoubtDao& _doubts;
    LocalStorage& _storage;
};

}  // namespace marvo
