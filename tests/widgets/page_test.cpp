#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "core/presentation/cubit.h"
#include "core/presentation/page.h"

using namespace marvo;

namespace {

class CountCubit : public Cubit<int> {
public:
    explicit CountCubit(int initial = 0) : Cubit(initial) {}
    void set(int value) { emit(value); }
    [[nodiscard]] bool listened() const { return stream().hasListeners(); }
};

// A page that records every state it renders.
class CountPage : public Page<CountCubit> {
public:
    explicit CountPage(std::shared_ptr<CountCubit> cubit, bool startNow = true) : Page(std::move(cubit)) {
        auto* layout = new QVBoxLayout(this);
        _label = new QLabel(this);
        layout->addWidget(_label);
        if (startNow) start();
    }
    std::vector<int> rendered;
    [[nodiscard]] QString text() const { return _label->text(); }

protected:
    void render(const int& state) override {
        rendered.push_back(state);
        _label->setText(QString::number(state));
    }

private:
    QLabel* _label;
};

using Seen = std::vector<int>;

TEST(Page, rendersTheCurrentStateAtOnceAndThenFollowsChanges) {
    auto cubit = std::make_shared<CountCubit>(7);
    CountPage page(cubit);
    EXPECT_EQ(page.rendered, Seen{7}) << "the first state is rendered before any event-loop turn";
    EXPECT_TRUE(cubit->listened());
    cubit->set(8);  // in the same turn as the start: must not be lost
    QCoreApplication::processEvents();
    EXPECT_EQ(page.rendered, (Seen{7, 8}));
    EXPECT_EQ(page.text(), "8");
}

TEST(Page, aPageStartedByBeingShownRendersTheStateOfThatMoment) {
    auto cubit = std::make_shared<CountCubit>(1);
    CountPage page(cubit, false);
    cubit->set(2);  // changed between building and showing
    EXPECT_TRUE(page.rendered.empty());
    EXPECT_FALSE(cubit->listened());
    page.show();
    EXPECT_EQ(page.rendered, Seen{2});
    EXPECT_TRUE(cubit->listened());
}

TEST(Page, changesInOneTurnGiveOneRenderOfTheLatestState) {
    auto cubit = std::make_shared<CountCubit>();
    CountPage page(cubit);
    for (int i = 1; i <= 50; ++i) cubit->set(i);
    EXPECT_EQ(page.rendered, Seen{0}) << "renders wait for the end of the turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(page.rendered, (Seen{0, 50}));
    EXPECT_EQ(page.renderCount(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.renderCount(), 2) << "no render without a change";
}

TEST(Page, aDestroyedPageIsNeitherRenderedNorCalledAndReleasesItsController) {
    auto cubit = std::make_shared<CountCubit>();
    std::weak_ptr<CountCubit> weak = cubit;
    auto page = std::make_unique<CountPage>(cubit);
    cubit->set(1);  // a render is pending when the page goes
    page.reset();
    EXPECT_FALSE(cubit->listened()) << "the subscription ends with the page";
    cubit->set(2);
    QCoreApplication::processEvents();  // the pending render must not reach the freed page

    auto owned = std::make_unique<CountPage>(std::move(cubit));
    EXPECT_FALSE(weak.expired()) << "the page keeps its controller alive";
    owned.reset();
    EXPECT_TRUE(weak.expired());
}

}  // namespace
