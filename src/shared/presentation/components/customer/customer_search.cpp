/*
 * Builds a customer picker from a text field, a suggestion overlay and a clear icon. Typed text
 * goes through firstPage(), which resets the shared Paging state and returns the rows to the
 * overlay; scrolling to the end runs loadMore(), which appends to that state and hands the whole
 * list back. Both await the search source, so a generation number tells whether an answer still
 * belongs to the text last searched. The failure flag is shared the same way and decides which
 * message an empty list shows. A chosen row goes through select(), the icon through clear(), and
 * both keep _selected in step before telling the host.
 */
#include "shared/presentation/components/customer/customer_search.h"

#include <QLabel>
#include <QPointer>

#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/search_field_with_overlay.h"
#include "shared/presentation/widgets/pressable_picture.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo {
namespace {

// The first page for `text`, which becomes the held one; a failure is logged, marked and shows
// as no rows.
QCoro::Task<std::vector<CustomerEntity>> firstPage(CustomerSearchSource source, QString text, std::shared_ptr<bool> failed,
                                                   std::shared_ptr<CustomerSearch::Paging> paging) {
    // The reset state has to carry the new number, or the counter would fall back to 0. If "an" is
    // asked as 4 and "ann" as 5, the late answer to "an" finds 5 here and leaves the held rows
    // alone. Until an answer is stored, or after a failure, page stays 0 and loadMore() does
    // nothing.
    const quint64 asked = ++paging->generation;
    *paging = CustomerSearch::Paging{text.trimmed(), {}, 0, 0, false, asked};
    std::vector<CustomerEntity> rows;
    bool broke = false;
    try {
        auto asking = source(text.trimmed(), 1);
        CustomerSearchPage page = co_await std::move(asking);
        rows = std::move(page.customers);
        if (paging->generation == asked) {
            paging->rows = rows;
            paging->total = page.total;
            paging->page = 1;
        }
    } catch (...) {
        Log::e(QStringLiteral("CustomerSearch: the customer search failed"), std::current_exception());
        broke = true;
    }
    *failed = broke;
    co_return rows;
}

// Builds one suggestion row: the name, and under it the first phone number when there is one;
// otherwise phone stays null. The customer's id is kept as a property of the row, empty when it is
// missing.
QWidget* customerRow(const CustomerEntity& customer) {
    auto* row = new QWidget;
    row->setFixedHeight(56);
    row->setObjectName(QStringLiteral("CustomerSearchRow"));
    row->setProperty("customerId", customer.id.value_or(QString()));
    auto* name = new PlainLabel(CustomerSearch::nameOf(customer));
    name->setFont(AppStyle::baseFont(16));
    QLabel* phone = nullptr;
    if (customer.phoneNumbers && !customer.phoneNumbers->empty()) {
        phone = new PlainLabel(customer.phoneNumbers->front());
        phone->setFont(AppStyle::baseFont(13, QFont::Normal));
        setTone(phone, Tone::hint);
    }
    layout::Column{name, phone}.spacing(Space::none).margins(Space::l, Space::xxs).attachTo(row);
    // A customer without a name is not offered. The row has no parent yet: showing it would make
    // it a window of its own for a moment, and that window would take the activation (and with it
    // the focus, which closes the list) from the window being typed in.
    if (CustomerSearch::nameOf(customer).isEmpty()) row->hide();
    return row;
}

}  // namespace

// Trimming removes the joining space when a part is missing: no first name and last name "Berg"
// gives "Berg", not " Berg". With both missing the result is empty, which customerRow() uses to
// hide the row.
QString CustomerSearch::nameOf(const CustomerEntity& customer) {
    return (customer.firstName.value_or(QString()) + QLatin1Char(' ') + customer.lastName.value_or(QString())).trimmed();
}

CustomerSearch::CustomerSearch(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)), _selected(_p.initial) {
    auto* clearIcon = new PressablePicture;
    clearIcon->setObjectName(QStringLiteral("CustomerSearchClear"));
    clearIcon->setPixmap(AppIcons::close(AppColors::color(AppColors::disabledGrey), 16));
    clearIcon->setCursor(Qt::PointingHandCursor);
    clearIcon->onTap = [this] { clear(); };
    _clearIcon = clearIcon;
    _field = new CustomTextField({.label = _p.label,
                                  .hintText = _p.hint,
                                  .suffixIcon = clearIcon,
                                  .initialValue = _selected ? nameOf(*_selected) : QString()});
    _field->setObjectName(QStringLiteral("CustomerSearchField"));
    // The callbacks hold the flag and the paging state by shared pointer rather than through this,
    // so a first page still running when the widget goes away has valid memory to write to.
    const std::shared_ptr<bool> failed = _failed;
    _search = new SearchFieldWithOverlay<CustomerEntity>(
        _field, _field->lineEdit(),
        {.suggestionsCallback =
             [source = _p.search, failed, paging = _paging](QString text) {
                 return firstPage(source, std::move(text), failed, paging);
             },
         .itemBuilder = [](const CustomerEntity& c) { return customerRow(c); },
         .onSelected = [this](const CustomerEntity& c) { select(c); },
         .loadingIndicator = [] { return new AppLoadingIndicator(24, AppColors::color(AppColors::primary)); },
         .emptyView =
             [failed] {
                 // The flag is read when this view is built, after the search has set it, so one
                 // view serves both a failed search and one without matches.
                 auto* label = new PlainLabel(l10n(*failed ? "NEW_SALE_CUSTOMER_SEARCH_FAILED" : "NEW_SALE_SEARCH_NO_RESULTS"));
                 label->setObjectName(QStringLiteral("CustomerSearchEmpty"));
                 label->setFixedHeight(48);
                 label->setContentsMargins(px(Space::l), 0, px(Space::l), 0);
                 label->setFont(AppStyle::baseFont(14));
                 setTone(label, *failed ? Tone::danger : Tone::hint);
                 return label;
             },
         .hideOnUnfocus = true,
         .maxHeight = 200});
    _search->onScrolledToEnd = [this] { _tasks.start(loadMore(), QStringLiteral("CustomerSearch: next page")); };
    layout::Column{_search}.margins(Space::none).attachTo(this);
    connect(_field->lineEdit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { _clearIcon->setVisible(!text.isEmpty()); });
    // The initial name was put in the field before textChanged was connected, so the icon's first
    // state is set by hand.
    _clearIcon->setVisible(!_field->text().isEmpty());
}

// Asks for the page after the last one held. It does nothing while a page is under way, before a
// first page has arrived, or once all matches are held: with 20 rows of 45 on page 1 it asks for
// page 2, with 45 of 45 it returns.
QCoro::Task<> CustomerSearch::loadMore() {
    const std::shared_ptr<Paging> paging = _paging;
    if (paging->loading || paging->page == 0 || int(paging->rows.size()) >= paging->total) co_return;
    // Remembered before the await, because a new first page can replace the contents of the shared
    // state while this one is being fetched.
    const quint64 asked = paging->generation;
    paging->loading = true;
    std::optional<CustomerSearchPage> found;
    try {
        auto asking = _p.search(paging->query, paging->page + 1);
        found = co_await _tasks.guard(std::move(asking));
    } catch (const HandlerEnded&) {
        // Passed on, so that the end of the task is not logged as a failed search by the handler
        // below.
        throw;
    } catch (...) {
        // The rows shown stay; scrolling to the end again asks once more.
        Log::e(QStringLiteral("CustomerSearch: the next page of customers failed"), std::current_exception());
    }
    // Checked before the loading flag is touched: firstPage() has reset the state, and the flag
    // may by now belong to a page asked for the newer text. Clearing it would let two pages run at
    // once.
    if (paging->generation != asked) co_return;  // another text was searched meanwhile
    paging->loading = false;
    if (!found) co_return;
    paging->rows.insert(paging->rows.end(), found->customers.begin(), found->customers.end());
    // Counted only after success, so a failed page is asked for again under the same number. If 40
    // rows are held, the count says 45 and the page is empty, the count becomes 40 and the check
    // at the top stops further requests.
    ++paging->page;
    // A page that brings nothing ends the paging even if the count said more.
    paging->total = found->customers.empty() ? int(paging->rows.size()) : found->total;
    _search->setSuggestions(paging->rows);
}

// Stores the customer before calling the host, so selected() already gives the new choice inside
// onSelect.
void CustomerSearch::select(const CustomerEntity& customer) {
    _selected = customer;
    _field->setText(nameOf(customer));
    _search->close();
    if (_p.onSelect) _p.onSelect(customer);
}

// Empties the text in every case but calls onCleared only if a customer was chosen; text typed
// without a choice goes silently. The choice is reset first, so the host sees none during the
// callback.
void CustomerSearch::clear() {
    _field->setText(QString());
    _search->close();
    if (!_selected) return;
    _selected.reset();
    if (_p.onCleared) _p.onCleared();
}

}  // namespace marvo
