/*
 * Converts debts between three shapes: the store's snapshot, the API's DTOs and the entities the
 * rest of the app works with. The entity is the middle one, so a debt from the API reaches the
 * store through `fromDto` and then `toSnapshot`, and comes back through `fromSnapshot`. Small
 * helpers carry optional values across so that a missing value stays missing, while lists and the
 * statistics fall back to empty or zero in places. Everything here is a pure copy without shared
 * state, so calls need no particular order.
 */
#include "features/debts/data/client_debt_mappers.h"

namespace marvo::debts {

namespace {

// The store holds amounts as double and the entities as Num. A missing amount stays missing and
// does not turn into zero: nullopt gives nullopt, 0.0 gives a Num of zero.
std::optional<Num> numOf(const std::optional<double>& value) {
    if (!value) return std::nullopt;
    return Num(*value);
}
// The way back from `numOf`, with the same rule for a missing amount.
std::optional<double> realOf(const std::optional<Num>& value) {
    if (!value) return std::nullopt;
    return value->toDouble();
}
// Applies `f` to the value if there is one, and otherwise returns nullopt without calling `f`.
// `Out` has to be named at the call, since it appears only in the return type; `In` and `F` are
// deduced.
template <typename Out, typename In, typename F>
std::optional<Out> mapped(const std::optional<In>& in, F f) {
    if (!in) return std::nullopt;
    return f(*in);
}
// Copies in order; an empty vector gives an empty list.
QStringList listOf(const std::vector<QString>& v) { return QStringList(v.begin(), v.end()); }

// These four fill their results by position, so the order of values must follow the order in which
// the target struct declares its fields. Swapping two strings there would still compile.
ClientDebtShop shopOf(const ClientDebtShopRecord& r) { return {r.id, r.name}; }
ClientDebtCreatedBy createdByOf(const ClientDebtCreatedByRecord& r) { return {r.id, r.name, r.firstName, r.lastName}; }
ClientDebtShopRecord shopRecordOf(const ClientDebtShop& e) { return {e.id, e.name}; }
ClientDebtCreatedByRecord createdByRecordOf(const ClientDebtCreatedBy& e) { return {e.id, e.name, e.firstName, e.lastName}; }

// Joins several lambdas into one callable whose overload is picked by the argument's type. The
// using line brings every operator() into one scope; without it a call would be ambiguous between
// the bases.
template <typename... F>
struct Parts : F... {
    using F::operator()...;
};
// Lets `Parts{a, b}` deduce the lambda types, which cannot be written out by name.
template <typename... F>
Parts(F...) -> Parts<F...>;

// One transaction from the store's record to the screens' entity or back: the plain fields as they
// are, amounts, shop, creator, customer and each payment through `part`.
template <typename To, typename From, typename Part>
To transactionFrom(const From& f, const Part& part) {
    To t;
    t.id = f.id;
    t.externalId = f.externalId;
    t.debtId = f.debtId;
    t.comment = f.comment;
    // The static type of the field selects the lambda in `part`: an optional shop goes to the shop
    // lambda, an optional amount to the amount one. A field of a new type therefore needs its own
    // lambda in both callers.
    t.shop = part(f.shop);
    t.createdBy = part(f.createdBy);
    t.createdAt = f.createdAt;
    t.amount = part(f.amount);
    t.customer = part(f.customer);
    t.sourceType = f.sourceType;
    t.sourceId = f.sourceId;
    t.cashboxId = f.cashboxId;
    // Payments are appended one by one, so they keep their order.
    for (const auto& p : f.payments) t.payments.push_back(part(p));
    return t;
}

ClientDebtTransactionEntity transactionOf(const ClientDebtTransactionRecord& r) {
    return transactionFrom<ClientDebtTransactionEntity>(
        r, Parts{[](const std::optional<ClientDebtShopRecord>& x) { return mapped<ClientDebtShop>(x, shopOf); },
                 [](const std::optional<ClientDebtCreatedByRecord>& x) { return mapped<ClientDebtCreatedBy>(x, createdByOf); },
                 [](const std::optional<double>& x) { return numOf(x); },
                 [](const std::optional<ClientDebtTransactionCustomerRecord>& x) {
                     return mapped<CustomerDetailEntity>(x, [](const ClientDebtTransactionCustomerRecord& c) {
                         return CustomerDetailEntity{c.id, c.name, c.customerType, c.firstName, c.lastName, c.phoneNumbers};
                     });
                 },
                 [](const ClientDebtPaymentRecord& p) {
                     return ClientDebtPaymentEntity{p.id, numOf(p.amount),
                                                    mapped<ClientDebtPaymentEntityType>(p.paymentType, [](const ClientDebtPaymentTypeRecord& x) {
                                                        return ClientDebtPaymentEntityType{x.id, x.name, x.paymentTypeId};
                                                    })};
                 }});
}

// Mirrors the record-to-entity direction above: the same template with each lambda reversed. A
// field added to one set of lambdas is needed in the other too, or it is lost on a trip through
// the store.
ClientDebtTransactionRecord transactionRecordOf(const ClientDebtTransactionEntity& t) {
    return transactionFrom<ClientDebtTransactionRecord>(
        t, Parts{[](const std::optional<ClientDebtShop>& x) { return mapped<ClientDebtShopRecord>(x, shopRecordOf); },
                 [](const std::optional<ClientDebtCreatedBy>& x) { return mapped<ClientDebtCreatedByRecord>(x, createdByRecordOf); },
                 [](const std::optional<Num>& x) { return realOf(x); },
                 [](const std::optional<CustomerDetailEntity>& x) {
                     return mapped<ClientDebtTransactionCustomerRecord>(x, [](const CustomerDetailEntity& c) {
                         // A missing phone list is stored as an empty one, so it reads back as
                         // present but empty.
                         return ClientDebtTransactionCustomerRecord{c.id, c.name, c.customerType, c.firstName, c.lastName,
                                                                    c.phoneNumbers.value_or(QStringList())};
                     });
                 },
                 [](const ClientDebtPaymentEntity& p) {
                     return ClientDebtPaymentRecord{p.id, realOf(p.amount),
                                                    mapped<ClientDebtPaymentTypeRecord>(p.paymentType, [](const ClientDebtPaymentEntityType& x) {
                                                        return ClientDebtPaymentTypeRecord{x.id, x.name, x.paymentTypeId};
                                                    })};
                 }});
}

// The API's transaction does not go through `transactionFrom`: it is copied field by field, with
// amounts assigned directly instead of through `numOf`. A new transaction field has to be added
// both here and in the template.
ClientDebtTransactionEntity transactionOf(const ClientDebtTransactionDto& d) {
    ClientDebtTransactionEntity t;
    t.id = d.id;
    t.externalId = d.externalId;
    t.debtId = d.debtId;
    t.comment = d.comment;
    t.shop = mapped<ClientDebtShop>(d.shop, [](const ClientDebtShopDto& s) { return ClientDebtShop{s.id, s.name}; });
    t.createdBy = mapped<ClientDebtCreatedBy>(d.createdBy, [](const CreatedByDto& c) {
        return ClientDebtCreatedBy{c.id, c.name, c.firstName, c.lastName};
    });
    t.createdAt = d.createdAt;
    t.amount = d.amount;
    t.customer = mapped<CustomerDetailEntity>(d.customer, [](const CustomerDetailDto& c) {
        return CustomerDetailEntity{c.id, c.name, c.customerType, c.firstName, c.lastName,
                                    mapped<QStringList>(c.phoneNumbers, listOf)};
    });
    t.sourceType = d.sourceType;
    t.sourceId = d.sourceId;
    t.cashboxId = d.cashboxId;
    for (const auto& p : d.payments) {
        t.payments.push_back({p.id, p.amount, mapped<ClientDebtPaymentEntityType>(p.paymentType, [](const ClientDebtPaymentTypeDto& x) {
                                  return ClientDebtPaymentEntityType{x.id, x.name, x.paymentTypeId};
                              })});
    }
    return t;
}

}  // namespace

// `sale` tells about the order behind the debt and comes from the caller, not from the snapshot.
// The snapshot's company id is not carried into the entity.
ClientDebtEntity ClientDebtMappers::fromSnapshot(const ClientDebtSnapshot& s, const std::optional<OrderOrigin>& sale) {
    ClientDebtEntity d;
    d.id = s.id;
    d.orderId = s.orderId;
    d.orderNumber = s.orderNumber;
    d.externalId = s.externalId;
    d.amount = numOf(s.amount);
    d.comment = s.comment;
    d.repaymentDate = s.repaymentDate;
    d.createdBy = mapped<ClientDebtCreatedBy>(s.createdBy, createdByOf);
    d.createdAt = s.createdAt;
    d.status = s.status;
    d.customer = mapped<ClientDebtCustomerEntity>(s.customer, [](const ClientDebtCustomerRecord& c) {
        return ClientDebtCustomerEntity{c.id, c.name, c.firstName, c.lastName};
    });
    d.paidAmount = numOf(s.paidAmount);
    d.shop = mapped<ClientDebtShop>(s.shop, shopOf);
    d.updatedAt = s.updatedAt;
    d.payments = s.payments;
    d.createdAtTz = s.createdAtTz;
    d.repaymentAtTz = s.repaymentAtTz;
    d.contactPhones = s.contactPhones;
    std::vector<ClientDebtTransactionEntity> transactions;
    for (const auto& t : s.transactions) transactions.push_back(transactionOf(t));
    // Set even when the snapshot has no transactions, so the entity then holds an empty list and
    // not nullopt.
    d.transactions = std::move(transactions);
    // Without a sale both order fields keep the entity's defaults.
    if (sale) {
        d.orderCreatedOffline = sale->createdOffline;
        d.orderServerConfirmedAtMs = sale->serverConfirmedAtMs;
    }
    return d;
}

// The entity has no company id to copy, so the caller supplies it. The two order fields that
// `fromSnapshot` takes from `sale` are not written, and reading the debt back needs the sale again
// to fill them.
ClientDebtSnapshot ClientDebtMappers::toSnapshot(const ClientDebtEntity& d, const QString& companyId) {
    ClientDebtSnapshot s;
    s.companyId = companyId;
    s.id = d.id;
    s.orderId = d.orderId;
    s.orderNumber = d.orderNumber;
    s.externalId = d.externalId;
    s.amount = realOf(d.amount);
    s.paidAmount = realOf(d.paidAmount);
    s.comment = d.comment;
    s.repaymentDate = d.repaymentDate;
    s.createdAt = d.createdAt;
    s.status = d.status;
    s.updatedAt = d.updatedAt;
    s.createdAtTz = d.createdAtTz;
    s.repaymentAtTz = d.repaymentAtTz;
    s.customer = mapped<ClientDebtCustomerRecord>(d.customer, [](const ClientDebtCustomerEntity& c) {
        return ClientDebtCustomerRecord{c.id, c.name, c.firstName, c.lastName};
    });
    s.shop = mapped<ClientDebtShopRecord>(d.shop, shopRecordOf);
    s.createdBy = mapped<ClientDebtCreatedByRecord>(d.createdBy, createdByRecordOf);
    // Missing and empty lists become the same thing in the store: nullopt and an empty list are
    // both saved as empty. The transactions below follow the same rule.
    s.payments = d.payments.value_or(QStringList());
    s.contactPhones = d.contactPhones.value_or(QStringList());
    if (d.transactions)
        for (const auto& t : *d.transactions) s.transactions.push_back(transactionRecordOf(t));
    return s;
}

// Gives the entity the same shape as `fromSnapshot` does, but without the two order fields, which
// stay at their defaults.
ClientDebtEntity ClientDebtMappers::fromDto(const ClientDebtItemDto& dto) {
    ClientDebtEntity d;
    d.id = dto.id;
    d.orderId = dto.orderId;
    d.orderNumber = dto.orderNumber;
    d.externalId = dto.externalId;
    d.amount = dto.amount;
    d.comment = dto.comment;
    d.repaymentDate = dto.repaymentDate;
    d.createdBy = mapped<ClientDebtCreatedBy>(dto.createdBy, [](const CreatedByDto& c) {
        return ClientDebtCreatedBy{c.id, c.name, c.firstName, c.lastName};
    });
    d.createdAt = dto.createdAt;
    d.status = dto.status;
    d.customer = mapped<ClientDebtCustomerEntity>(dto.customer, [](const CustomerDto& c) {
        return ClientDebtCustomerEntity{c.id, c.name, c.firstName, c.lastName};
    });
    d.paidAmount = dto.paidAmount;
    d.shop = mapped<ClientDebtShop>(dto.shop, [](const ClientDebtShopDto& s) { return ClientDebtShop{s.id, s.name}; });
    d.updatedAt = dto.updatedAt;
    d.payments = listOf(dto.payments);
    d.createdAtTz = dto.createdAtTz;
    d.repaymentAtTz = dto.repaymentAtTz;
    d.contactPhones = listOf(dto.contactPhones);
    std::vector<ClientDebtTransactionEntity> transactions;
    // The argument's type picks the DTO overload of `transactionOf` here, and the record overload
    // in `fromSnapshot`.
    for (const auto& t : dto.transactions) transactions.push_back(transactionOf(t));
    d.transactions = std::move(transactions);
    return d;
}

CustomerWithDebtEntity ClientDebtMappers::fromDto(const CustomerWithDebtDto& dto) {
    return {dto.id, dto.firstName, dto.lastName, listOf(dto.phoneNumbers), dto.debtAmount};
}

// Missing figures become zero and a missing date becomes an empty string, so a reader of the
// entity cannot tell "not sent" from "none".
CustomerDebtStatisticsEntity ClientDebtMappers::fromDto(const CustomerDebtStatusResponse& dto) {
    CustomerDebtStatisticsEntity e;
    e.totalUnpaidDebtsCount = dto.totalUnpaidDebtsCount.value_or(0);
    e.totalActiveDebtAmount = dto.totalActiveDebtAmount.value_or(Num(0));
    e.lastDebtAmount = dto.lastDebtAmount.value_or(Num(0));
    e.lastRepaymentDate = dto.lastRepaymentDate.value_or(QString());
    return e;
}

PaymentForDebtRequest ClientDebtMappers::toDto(const PaymentForDebtEntity& e) {
    PaymentForDebtRequest r;
    r.amount = e.amount;
    r.shopId = e.shopId;
    r.financesActive = e.financesActive;
    // Each payment is filled by position, amount first and then the company's payment type.
    for (const auto& p : e.payments) r.payments.push_back({p.amount, p.companyPaymentTypeId});
    return r;
}

BulkRepaymentRequest ClientDebtMappers::toDto(const BulkRepaymentEntity& e) {
    BulkRepaymentRequest r;
    r.customerId = e.customerId;
    for (const auto& p : e.payments) r.payments.push_back({p.amount, p.companyPaymentTypeId});
    return r;
}

// Keeps the difference between no transactions and an empty list: nullopt leaves the request's
// field unset, while a list of zero transactions sets it to an empty list.
UpdateClientDebtRequest ClientDebtMappers::toDto(const UpdateClientDebtEntity& e) {
    UpdateClientDebtRequest r;
    r.amount = e.amount;
    r.comment = e.comment;
    r.customerId = e.customerId;
    r.repaymentDate = e.repaymentDate;
    if (e.transactions) {
        std::vector<UpdatedTransactionDto> list;
        for (const auto& t : *e.transactions) {
            UpdatedTransactionDto x;
            x.transactionId = t.transactionId;
            // Unlike the payments of the two requests above, these carry their own id as well,
            // placed first.
            for (const auto& p : t.payments) x.payments.push_back({p.id, p.amount, p.companyPaymentTypeId});
            list.push_back(std::move(x));
        }
        r.transactions = std::move(list);
    }
    return r;
}

}  // namespace marvo::debts
