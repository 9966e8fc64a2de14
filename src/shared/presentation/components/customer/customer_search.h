#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/presentation/task_scope.h"
#include "shared/domain/customer_search_page.h"

namespace marvo {

class CustomTextField;
template <typename T>
class SearchFieldWithOverlay;

// Asks the local customer store for a page (first 1) of the customers matching a text; raises
// when the store cannot be read. Each feature hands its own data path in.
using CustomerSearchSource = std::function<QCoro::Task<CustomerSearchPage>(QString query, int page)>;

// The customer picker of filter panels and forms: a field whose suggestions are the local
// customers matching the typed text (name, phone or card), the first page of them as soon as the
// field is focused and the next one whenever the list is scrolled to its end while fewer than all
// matches are shown (one page asked at a time). Choosing one puts its name in the field and tells
// the host; the clear icon empties the text and tells the host that no customer is chosen any more.
class CustomerSearch : public QWidget {
public:
    struct Params {
        std::optional<CustomerEntity> initial;
        QString hint;
        std::optional<QString> label;
        CustomerSearchSource search;
        std::function<void(const CustomerEntity&)> onSelect;
        std::function<void()> onCleared;
    };

    explicit CustomerSearch(Params params, QWidget* parent = nullptr);

    // First and last name, a missing part empty, trimmed.
    [[nodiscard]] static QString nameOf(const CustomerEntity& customer);

    void select(const CustomerEntity& customer);
    void clear();
    [[nodiscard]] const std::optional<CustomerEntity>& selected() const { return _selected; }
    [[nodiscard]] CustomTextField* field() const { return _field; }
    [[nodiscard]] SearchFieldWithOverlay<CustomerEntity>* search() const { return _search; }
    // Whether the last search failed (its overlay says so).
    [[nodiscard]] bool lastSearchFailed() const { return *_failed; }

    // The matches of the shown text held so far, page by page.
    struct Paging {
        QString query;
        std::vector<CustomerEntity> rows;
        int total = 0;
        int page = 0;
        bool loading = false;
        quint64 generation = 0;  // counts first pages: a later page of an older text is dropped
    };

private:
    QCoro::Task<> loadMore();

    Params _p;
    std::shared_ptr<Paging> _paging = std::make_shared<Paging>();
    TaskScope _tasks;
    std::optional<CustomerEntity> _selected;
    std::shared_ptr<bool> _failed = std::make_shared<bool>(false);
    CustomTextField* _field;
    QWidget* _clearIcon;
    SearchFieldWithOverlay<CustomerEntity>* _search;
};

}  // namespace marvo
