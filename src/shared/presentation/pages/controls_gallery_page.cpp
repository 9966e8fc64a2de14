/*
 * Builds one page that shows the program's shared controls side by side in several states, filled
 * with made-up data. Helper functions build the content of the sections as bare widgets, and the
 * page's constructor wraps these in titled cards and sets them in a two-column grid. The event
 * handlers passed to the controls are empty, so a press reaches no other part of the program.
 * Dates, amounts and orders are fixed, so the page follows neither the clock nor stored data. The
 * icon section paints itself, with one routine that both measures and draws the rows, so its
 * height and its picture agree.
 */
#include "shared/presentation/pages/controls_gallery_page.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_gradients.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/input_formatter/sum_text_input_formatter.h"
#include "packages/custom_keyboard/custom_keyboard.h"
#include "packages/custom_keyboard/keyboard_layouts.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/buttons/short_cut_container_widget.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/components/date/app_date_select.h"
#include "shared/presentation/components/date/date_select_overlay.h"
#include "shared/presentation/components/phone/custom_multi_phone_field.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "shared/presentation/pagination/pagination_widget.h"
#include "shared/presentation/widgets/state_views.h"
#include "shared/presentation/components/order/order_item_widget.h"
#include "shared/presentation/components/order/order_sections.h"
#include "shared/presentation/components/order/product_item.h"
#include "shared/presentation/popup_menu/custom_popup_menu.h"
#include "shared/presentation/text_fields/multi_selectable_search.h"
#include "shared/presentation/widgets/custom_cached_network_image.h"
#include "shared/presentation/widgets/decorations.h"
#include "shared/presentation/widgets/outbound_status_views.h"
#include "shared/presentation/widgets/wrap_box.h"

namespace marvo {
namespace {

// Short form for the page: the palette names its colours as QRgb, while the controls' parameters
// take a QColor.
QColor c(QRgb rgba) { return AppColors::color(rgba); }

// Every titled card of the page is made here, so a change of margins or surface shows in all of
// them. The card takes `content` over through its layout.
QWidget* section(const QString& title, QWidget* content) {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("GallerySection"));
    setSurface(card, Surface::card);
    // The stretch at the end takes up spare height: a card made taller by its neighbour in the
    // grid keeps its title and content at the top.
    layout::Column{styledText(title, TextStyle::sectionTitle, Tone::strong), content, layout::stretch}
        .margins(Space::xl, Space::l)
        .spacing(Space::m)
        .attachTo(card);
    return card;
}

QWidget* caption(const QString& text) { return styledText(text, TextStyle::caption, Tone::hint); }

// Puts the caption under the control. Neither has a parent at first; the column's widget takes
// both, and is itself taken over by the row or grid it is placed in, so nothing is deleted by
// hand.
QWidget* captioned(const QString& text, QWidget* w) {
    return layout::Column{w, caption(text)}.spacing(Space::xs).widget();
}

QWidget* buttons() {
    const QString pay = l10n("GALLERY_PAY");
    // It captures nothing and each control stores its own copy, so the handlers stay valid after
    // this function returns.
    const auto noop = [] {};
    const auto button = [](const QString& note, CustomButton::Params p) {
        return captioned(note, new CustomButton(std::move(p)));
    };
    // Wraps when the column is narrow (longer captions in some languages).
    auto* row = new WrapBox(px(Space::m), px(Space::m));
    auto* label = new PlainLabel(l10n("GALLERY_WIDGET_BUTTON"));
    row->add(captioned(QStringLiteral("WidgetButton"), new WidgetButton(label, {.onTap = noop,
                                                                                    .padding = {16, 8, 16, 8}})));
    row->add(captioned(QStringLiteral("CircularButton"),
                           new CircularButton({.onTap = noop, .icon = AppIcons::close(), .padding = 14})));
    row->add(captioned(QStringLiteral("CircularButton"),
                           new CircularButton({.onTap = noop, .color = c(AppColors::primarySoft)})));
    row->add(captioned(QStringLiteral("AppTextButton"), new AppTextButton(l10n("GALLERY_CANCEL"),
                                                                               c(AppColors::link), noop)));
    // The same button twice, differing only in its flag, to show the closed and the open look
    // together.
    row->add(captioned(l10n("GALLERY_STATE_CLOSED"), new FilterButton(noop, false)));
    row->add(captioned(l10n("GALLERY_STATE_OPEN"), new FilterButton(noop, true)));
    row->add(captioned(QStringLiteral("ShortCut"),
                           new ShortCutContainerWidget({QStringLiteral("F1"), c(AppColors::borderGrey), {}})));
    // Two rows of three buttons set the number of columns. The wrapped row below spans 3, and that
    // span has to follow if a column is added or removed.
    return layout::Grid{
        {
            button(l10n("GALLERY_STATE_PRIMARY"), {.text = pay, .onPressed = noop, .color = c(AppColors::primary),
                                                   .textColor = Qt::white}),
            button(l10n("GALLERY_STATE_SECONDARY"), {.text = l10n("GALLERY_CANCEL"), .onPressed = noop,
                                                     .color = c(AppColors::panelLightGrey), .textColor = c(AppColors::link)}),
            button(l10n("GALLERY_STATE_DESTRUCTIVE"), {.text = l10n("GALLERY_DELETE"), .onPressed = noop,
                                                       .color = c(AppColors::panelGrey), .textColor = c(AppColors::error)}),
        },
        {
            button(l10n("GALLERY_STATE_SHORTCUT"), {.text = pay, .onPressed = noop, .color = c(AppColors::primary),
                                                    .textColor = Qt::white, .shortcut = QStringLiteral("L"),
                                                    .shortcutBorderColor = c(AppColors::primaryLight),
                                                    .shortcutTextColor = QColor(Qt::white)}),
            button(l10n("GALLERY_STATE_DISABLED"), {.text = pay, .onPressed = noop, .color = c(AppColors::primary),
                                                    .textColor = Qt::white, .isDisabled = true,
                                                    .shortcut = QStringLiteral("L"),
                                                    .shortcutBorderColor = c(AppColors::disabledGrey)}),
            button(l10n("GALLERY_STATE_LOADING"), {.text = pay, .onPressed = noop, .color = c(AppColors::primary),
                                                   .textColor = Qt::white, .isLoading = true}),
        },
        {layout::Span{row, 3}},
    }
        .spacing(Space::m)
        .widget();
}

// The two-way switches differ only in their last value, 0 and 1. The three-way one counts its
// options from 0, so index 1 is the middle label, the card.
QWidget* switches() {
    // One switch a row: each is as wide as its longer label needs.
    return layout::Column{
        new CustomSwitch({l10n("GALLERY_RETAIL"), l10n("GALLERY_WHOLESALE"), [] {}, {}, {}, 0}),
        new CustomSwitch({l10n("GALLERY_RETAIL"), l10n("GALLERY_WHOLESALE"), [] {}, {}, {}, 1}),
        new MultiOptionSwitch({.labels = {l10n("GALLERY_CASH"), l10n("GALLERY_CARD"), l10n("GALLERY_DEBT")},
                               .onChanged = [](int) {},
                               .height = 48,
                               .selectedIndex = 1}),
    }
        .spacing(Space::m)
        .widget();
}

QWidget* textFields() {
    // Designated initialisers must name the fields in the order the parameter type declares them,
    // or the code does not compile. Fields left out keep their defaults, so each field below
    // states only what sets it apart.
    auto* plain = new CustomTextField({.label = l10n("GALLERY_NAME"), .isRequired = true,
                                       .hintText = l10n("GALLERY_NAME_HINT")});
    auto* focused = new CustomTextField({.label = l10n("GALLERY_NOTE"), .initialValue = l10n("GALLERY_NOTE_VALUE")});
    // The state is set on the field's body, and no keyboard focus is asked for. Keyboard focus
    // belongs to one widget at a time and would move away at the first click elsewhere.
    focused->body()->setFocused(true);
    // The error look comes from `hasError`, given by hand; the sample barcode is only there to
    // fill the field.
    auto* error = new CustomTextField({.label = l10n("GALLERY_BARCODE"), .hasError = true,
                                       .initialValue = QStringLiteral("47800012")});
    auto* searchIcon = new PlainLabel;
    searchIcon->setPixmap(AppIcons::search(c(AppColors::disabledGrey)));
    searchIcon->setAlignment(Qt::AlignCenter);
    auto* search = new CustomTextField({.hintText = l10n("GALLERY_SEARCH_HINT"), .prefixIcon = searchIcon});
    // The starting value goes through the money formatter with the same currency as the suffix, so
    // the field opens with a formatted amount and not with bare digits.
    auto* amount = new CustomTextField({.label = l10n("GALLERY_AMOUNT"), .suffixText = QStringLiteral("UZS"),
                                        .inputFormatters = {std::make_shared<SumTextInputFormatter>()},
                                        .initialValue = FormatNumber::formatMoney(1234567, QStringLiteral("UZS"))});
    auto* readOnly = new CustomTextField({.label = l10n("GALLERY_READ_ONLY"), .readOnly = true,
                                          .fillColor = c(AppColors::panelLightGrey),
                                          .initialValue = FormatNumber::formatRetailMoneyWithCurrency(
                                              98765.4321, QStringLiteral("UZS"), 2)});
    auto* phone = new CustomMultiPhoneField({.onChanged = [](const QString&) {}});
    // The number is set after construction, through the field's own method, and not among the
    // parameters. Nine digits stand for a filled field.
    phone->setNumber(QStringLiteral("901234567"));
    auto* phoneEmpty = new CustomMultiPhoneField({.onChanged = [](const QString&) {},
                                                  .initialCountry = QStringLiteral("KZ")});
    auto* phoneError = new CustomMultiPhoneField({.hasError = true, .onChanged = [](const QString&) {}});
    // Only four of the nine digits used above, so that the sample looks cut short beside its error
    // mark.
    phoneError->setNumber(QStringLiteral("9012"));
    // A fixed moment instead of the current time, so that the page looks the same on any day. The
    // period below begins `addDays(-6)` earlier, on 6 March, and ends on 12 March: seven days with
    // both ends counted.
    const QDateTime day(QDate(2024, 3, 12), QTime(14, 25));
    // Four rows of three captioned fields. The captions name the states, as the fields' own labels
    // do not tell them apart.
    return layout::Grid{
        {
            captioned(l10n("GALLERY_STATE_IDLE"), plain),
            captioned(l10n("GALLERY_STATE_FOCUSED"), focused),
            captioned(l10n("GALLERY_STATE_ERROR"), error),
        },
        {
            captioned(l10n("GALLERY_STATE_SEARCH"), search),
            captioned(l10n("GALLERY_STATE_AMOUNT"), amount),
            captioned(l10n("GALLERY_STATE_READ_ONLY"), readOnly),
        },
        {
            captioned(l10n("GALLERY_STATE_PHONE_FILLED"), phone),
            captioned(l10n("GALLERY_STATE_PHONE_EMPTY"), phoneEmpty),
            captioned(l10n("GALLERY_STATE_ERROR"), phoneError),
        },
        {
            captioned(l10n("GALLERY_STATE_DATE"), new DateSelectOverlay({.mode = DateSelectMode::single,
                                                                         .label = l10n("GALLERY_DATE"),
                                                                         .date = day,
                                                                         .onChanged = [](std::optional<QDateTime>) {}})),
            captioned(l10n("GALLERY_STATE_PERIOD"), new DateSelectOverlay({.mode = DateSelectMode::range,
                                                                           .label = l10n("GALLERY_PERIOD"),
                                                                           .startDate = day.addDays(-6),
                                                                           .endDate = day})),
            captioned(l10n("GALLERY_STATE_HINT"), new DateSelectOverlay({.mode = DateSelectMode::single,
                                                                         .label = l10n("GALLERY_DATE"),
                                                                         .hint = QStringLiteral("dd.mm.yyyy"),
                                                                         .onChanged = [](std::optional<QDateTime>) {}})),
        },
    }
        .spacing(Space::l)
        .widget();
}

QWidget* calendarAndKeyboards() {
    // The same fixed day as in the date fields, here at midnight. The calendar's limits follow
    // from it: 60 days back is 12 January 2024 (February had 29 days) and 14 days on is 26 March.
    const QDateTime day(QDate(2024, 3, 12), QTime(0, 0));
    auto* calendar = new AppDateSelect({.mode = DateSelectMode::range,
                                        .onSelectionChanged = [](const DateSelection&) {},
                                        .minDate = day.addDays(-60),
                                        .maxDate = day.addDays(14),
                                        .initialRange = std::pair{std::optional(day.addDays(-4)), std::optional(day)},
                                        .displayDate = day});
    // The height is counted in touch targets, eight of them, so it grows with that constant while
    // the width stays at 340.
    calendar->setFixedSize(340, 8 * AppStyle::minTouchTarget);
    auto* keyboard = new custom_keyboard::CustomKeyboard({[](const QString&) {}, custom_keyboard::cyrillicLayout, {}});
    keyboard->setFixedSize(620, 256);
    // A cell factor of 0 gives the three controls no share of the spare width; the stretch at the
    // end takes it. Aligning them to the top keeps the shorter ones from being centred against the
    // tallest.
    return layout::Row{
        layout::Cell{captioned(l10n("GALLERY_STATE_PERIOD"), calendar), 0, Qt::AlignTop},
        layout::Cell{captioned(QStringLiteral("CustomKeyboard"), keyboard), 0, Qt::AlignTop},
        layout::Cell{captioned(QStringLiteral("CompactNumericKeypad"),
                               new custom_keyboard::CompactNumericKeypad([](const QString&) {})),
                     0, Qt::AlignTop},
        layout::stretch,
    }
        .spacing(Space::xxl)
        .widget();
}

QWidget* lists() {
    auto* scan = new PlainLabel;
    scan->setPixmap(AppIcons::get(QStringLiteral("barcodeIcon"), std::nullopt, 24));
    auto* empty = new EmptyCart(l10n("GALLERY_EMPTY_TITLE"), l10n("GALLERY_EMPTY_SUBTITLE"), true);
    // A height is set so that the empty state takes a fixed strip of the column, not whatever
    // height is spare there.
    empty->setFixedHeight(140);
    // Tab indexes count from 0: the first tab is selected and the warning is on index 2, the third
    // one. In the bottom row the stretch pushes the two paging controls to opposite ends.
    return layout::Column{
        new PageTabSelection({.tabs = {l10n("GALLERY_TAB_ALL"), l10n("GALLERY_TAB_PAID"), l10n("GALLERY_TAB_NOT_SENT")},
                              .selectedIndex = 0,
                              .onTabSelected = [](int) {},
                              .warningIndex = 2}),
        new PageSearchBar({.hintText = l10n("GALLERY_SEARCH_HINT"), .onFilterTap = [] {}}),
        new GrocerySearchField({.hintText = l10n("GALLERY_SEARCH_HINT"), .prefixIcon = scan}),
        empty,
        layout::Row{
            new PaginationWidget(5, 20, [](int) {}),
            layout::stretch,
            new PaginationSortWidget(20, [](int) {}),
        }
            .spacing(Space::xs)
            .widget(),
    }
        .spacing(Space::l)
        .widget();
}

// A filled order for the sections that show one. Its amounts fit together, so a change to one of
// them should be carried through to the others.
OrderEntity sampleOrder() {
    OrderEntity o;
    o.id = QStringLiteral("gallery-order");
    o.orderNumber = QStringLiteral("10248");
    o.createdOffline = true;
    o.serverConfirmedAtMs = 1710000000000;
    o.displaySoldAt = QStringLiteral("2024-03-12 14:25:07");
    // The detail has to be created before it is dereferenced on the next line; dereferencing an
    // empty optional is undefined behaviour. `d` refers into `o`, so what is written through it is
    // returned with the order.
    o.orderDetail = OrderDetailEntity{};
    auto& d = *o.orderDetail;
    d.totalPrice = 186000;
    d.totalProductsMeasurementValue = 7;
    d.totalReturnedMeasurementValue = 1;
    d.loyaltyBalanceIncome = 2500;
    d.shiftId = 318;
    d.shop = ShopEntity{};
    d.shop->name = QStringLiteral("Chilonzor");
    d.customer = OrderCustomerEntity{};
    d.customer->name = QStringLiteral("Алишер Каримов");
    d.customer->firstName = QStringLiteral("Алишер");
    d.customer->phoneNumbers = std::vector<QString>{QStringLiteral("+998 90 123 45 67")};
    d.comment = l10n("GALLERY_NOTE_VALUE");
    // Cash received less the change handed back is 150000 - 14000 = 136000. With the 50000 of the
    // second payment that makes 186000, the order's `totalPrice`.
    OrderPaymentEntity cash;
    cash.companyPaymentType.name = QStringLiteral("Наличные");
    cash.paidAmount = 150000;
    cash.returnedAmount = 14000;
    OrderPaymentEntity qr;
    qr.companyPaymentType.name = QStringLiteral("MarvoPay");
    qr.companyPaymentType.paymentTypeId = QStringLiteral("a2ed9cff-9576-432f-849b-7bbcc2fed645");
    qr.paidAmount = 50000;
    d.orderPayments = std::vector<OrderPaymentEntity>{cash, qr};
    return o;
}

// A filled sale line with a unit, a discount, a marking code and a seller, so that the optional
// parts of a product row have something to show.
OrderItemEntity sampleLine() {
    OrderItemEntity l;
    l.product.name = QStringLiteral("Молоко 3,2 % 1 л");
    l.product.sku = QStringLiteral("MLK-032");
    l.product.barcode = QStringLiteral("4780001234567");
    l.product.measurementUnit = MeasurementUnitEntity{};
    l.product.measurementUnit->shortName = QStringLiteral("шт");
    l.product.measurementUnit->precision = QStringLiteral("1");
    // Three pieces at 15000 make 45000; the 10 % discount takes off 4500 and leaves 40500, the
    // line's `totalPrice`. Change the price, the quantity or the discount, and the total has to be
    // worked out again.
    l.measurementValue = 3;
    l.totalPrice = 40500;
    l.price = 15000;
    l.discountPercent = 10;
    l.markingCodes = std::vector<QString>{QStringLiteral("0104780001234567215abcDEF")};
    SellersEntity seller;
    seller.seller.name = QStringLiteral("Дилноза");
    l.sellers = std::vector<SellersEntity>{seller};
    return l;
}

QWidget* orders() {
    const OrderEntity order = sampleOrder();
    // A copy, so the changes below leave `order` as it was; `order` is used again for the payment
    // and detail sections. Reaching through `orderDetail` is allowed because `sampleOrder` has
    // filled it.
    OrderEntity parked = order;
    parked.createdOffline = false;
    parked.parkStatus = QStringLiteral("expired");
    parked.orderNumber = QStringLiteral("10249");
    parked.orderDetail->hasDiscount = true;
    parked.orderDetail->loyaltyBalanceIncome = 0;
    // The same line as a return of one piece. Its `salePrice` of 13500 is 15000 less 10 %, and
    // three at that price give the 40500 the line still carries. Resetting the codes and sellers
    // shows the row without those parts.
    OrderItemEntity returned = sampleLine();
    returned.discountPercent = 0;
    returned.returnedMeasurementValue = 1;
    returned.salePrice = 13500;
    returned.markingCodes.reset();
    returned.sellers.reset();
    // Set by `into(icons)` while the column is being built. The loop further down adds to that
    // layout, so it must stay after the column.
    QBoxLayout* icons = nullptr;
    // The quantities passed to the product rows match their lines: 3 for the sale, and -1 for the
    // return, whose returned measure is 1.
    auto* rows = layout::Column{
        new OrderItemWidget({.onTap = [] {}, .order = order, .title = l10n("GALLERY_SALE"),
                             .customerName = QStringLiteral("Алишер Каримов"),
                             .date = QStringLiteral("2024-03-12 14:25:07"), .reader = nullptr}),
        new OrderItemWidget({.onTap = [] {}, .order = parked, .isPostponed = true, .title = l10n("GALLERY_DRAFT"),
                             .date = QStringLiteral("2024-03-12 15:02:44"), .reader = nullptr}),
        new ProductItem({.line = sampleLine(), .onSelected = [](bool) {}, .onTap = [] {},
                         .orderType = QStringLiteral("SALE"), .quantity = 3}),
        new ProductItem({.line = returned, .isReturned = true, .orderType = QStringLiteral("SALE"), .quantity = -1}),
        layout::Row{}.spacing(Space::l).into(icons),
        layout::stretch,
    }
                     .spacing(Space::m)
                     .widget();
    // Each status is paired with its translation key, so another status needs only another pair.
    // Every turn adds an icon, its text and a gap to the row made above.
    for (const auto& [status, key] : std::vector<std::pair<OutboundEntityStatus, const char*>>{
             {OutboundEntityStatus::synced, "SYNCHRONIZED"},
             {OutboundEntityStatus::sending, "GALLERY_STATE_SENDING"},
             {OutboundEntityStatus::failed, "GALLERY_STATE_FAILED"}}) {
        icons->addWidget(new OutboundStatusIcon(status));
        auto* l = new PlainLabel(l10n(key));
        l->setFont(AppStyle::baseFont(14));
        icons->addWidget(l);
        icons->addSpacing(px(Space::s));
    }
    // Added after the loop, so the spare width gathers at the right and the statuses stay together
    // on the left.
    icons->addStretch();
    // One column of three rows: the order and product rows, then the payments, then the details,
    // both of these for the unchanged `order`.
    return layout::Grid{
        {rows},
        {new PaymentsSection(order)},
        {new DetailsSection(order, QStringLiteral("Касса 1"), true)},
    }
        .spacing(Space::xxl, Space::l)
        .widget();
}

QWidget* decorations() {
    // The trailing underscore is needed because `short` is a C++ keyword.
    auto* short_ = new PlainLabel(l10n("GALLERY_SETTING_TEXT"));
    short_->setFont(AppStyle::baseFont(14));
    auto* sectionBody = layout::Column{short_}.spacing(Space::xs).widget();
    auto* sectionRow = new SettingsSectionRow(l10n("GALLERY_SETTINGS_SECTION"), sectionBody);
    // Takes the row's own margins away, so that its edges line up with the divider above it and
    // the dotted line below. The row must already have a layout here, as the pointer is used
    // unchecked.
    sectionRow->layout()->setContentsMargins(QMargins());
    sectionBody->setFixedWidth(300);
    auto* toggles = layout::Column{
        new SettingToggleCard(l10n("GALLERY_SETTING_TITLE"), l10n("GALLERY_SETTING_TEXT"), true, [](bool) {}),
        new SettingToggleCard(l10n("GALLERY_SETTING_TITLE"), l10n("GALLERY_SETTING_TEXT"), false, [](bool) {}),
        layout::Column{new SettingsDivider, sectionRow, new DottedLine}.spacing(Space::l).widget(),
    }
                        .spacing(Space::m)
                        .widget();

    // Both options are also chosen, under the same ids "1" and "2", so the field opens with its
    // tags in place.
    auto* tags = new MultiSelectableSearch({.hint = l10n("GALLERY_TAGS_HINT"),
                                            .options = {{"1", QStringLiteral("Молочное")}, {"2", QStringLiteral("Хлеб")}},
                                            .chosen = {{"1", QStringLiteral("Молочное")}, {"2", QStringLiteral("Хлеб")}},
                                            .label = l10n("GALLERY_TAGS"),
                                            .onClearAll = [] {}});

    // A label without text asks for next to no room, so each bar gets a fixed size: 16 high, with
    // widths of 180 and 120 to look like two lines of uneven length.
    const auto skeletonBar = [](int width) {
        auto* bar = new PlainLabel;
        bar->setObjectName(QStringLiteral("GallerySkeletonBar"));
        bar->setFixedSize(width, 16);
        return bar;
    };
    auto* skeleton = layout::Column{skeletonBar(180), skeletonBar(120)}.spacing(Space::s).widget();
    auto* framed = new PlainLabel(l10n("GALLERY_EMPTY_TITLE"));
    framed->setContentsMargins(px(Space::l), px(Space::sm), px(Space::l), px(Space::sm));
    // The first four seller colours, indexes 0 to 3, the same four that the icon section paints as
    // dots.
    auto* dots = layout::Row{new Circle(AppColors::sellerColor(0)), new Circle(AppColors::sellerColor(1)),
                             new Circle(AppColors::sellerColor(2)), new Circle(AppColors::sellerColor(3))}
                     .margins(Space::none, Space::s)
                     .spacing(Space::xs)
                     .widget();
    auto* hover = new PlainLabel(l10n("GALLERY_STATE_HOVER_MENU"));
    hover->setObjectName(QStringLiteral("GalleryHoverButton"));
    hover->setContentsMargins(px(Space::m), px(Space::s), px(Space::m), px(Space::s));
    // The menu is passed as a function that makes its content, a new label at each call, whereas
    // the button is built beforehand and handed over. The stretch at the end keeps the samples at
    // the left.
    auto* misc = layout::Row{
        captioned(l10n("GALLERY_STATE_SHIMMER"), new MakeShimmer(skeleton, true)),
        layout::Cell{captioned(QStringLiteral("DashedBorder"), new DashedBorder(framed)), 0, Qt::AlignTop},
        layout::Cell{captioned(QStringLiteral("Circle"), dots), 0, Qt::AlignTop},
        layout::Cell{captioned(QStringLiteral("CustomCachedNetworkImage"),
                               new CustomCachedNetworkImage({.path = QString(), .height = 56, .width = 56})),
                     0, Qt::AlignTop},
        layout::Cell{captioned(QStringLiteral("CustomPopupMenu"),
                               new CustomPopupMenu({.button = hover, .menu = [] { return new PlainLabel; }})),
                     0, Qt::AlignTop},
        layout::stretch,
    }
                     .spacing(Space::l)
                     .widget();
    // The toggles span two rows beside the tag search. The empty second row is there for that span
    // to reach into; without it `misc` would move up into the toggles' cells.
    return layout::Grid{
        {layout::Span{captioned(QStringLiteral("SettingToggleCard · SettingsSectionRow · DottedLine"), toggles), 1, 2},
         captioned(QStringLiteral("MultiSelectableSearch"), tags)},
        {},
        {layout::Span{misc, 2}},
    }
        .spacing(Space::xxl, Space::l)
        .columnStretches({1, 1})
        .widget();
}

// The step from one row of icons to the next. It includes `iconGap`, so an icon has 48 - 8 = 40 of
// height to be centred in.
constexpr int iconRow = 48;
constexpr int iconGap = 8;
constexpr int extrasHeight = 84;  // below the last row of icons

// Lays the table's icons out in rows `width` wide, hands each to `draw` (when given) and returns
// the height of the rows.
int layoutIcons(int width, const std::function<void(QPointF, const QPixmap&)>& draw) {
    int x = 0, y = 0;
    for (const QString& name : AppIcons::names()) {
        const QPixmap pm = AppIcons::get(name, std::nullopt, 24);
        // A pixmap counts device pixels. Divided by its ratio it gives the size in the painter's
        // units: 48 pixels at a ratio of 2 are 24.
        const QSizeF s = QSizeF(pm.size()) / pm.devicePixelRatio();
        // Icons narrower than 32 share one cell width, so they stand in even columns; a wider one
        // gets its own width, rounded up to a whole unit so that it does not touch the next.
        const int cell = std::max(32, static_cast<int>(std::ceil(s.width())));
        // The test of `x > 0` keeps the first icon of a row where it is even if it is wider than
        // the widget; otherwise an empty row would come before it. At a width of 1300, cells of 32
        // start every 40, so 32 of them fit and the next one (1280 + 32 = 1312) wraps.
        if (x > 0 && x + cell > width) {
            x = 0;
            y += iconRow;
        }
        // Centres the icon in its cell: one of 24 by 24 in a cell of 32 is moved 4 to the right
        // and (48 - 8 - 24) / 2 = 8 down.
        if (draw) draw(QPointF(x + (cell - s.width()) / 2, y + (iconRow - iconGap - s.height()) / 2), pm);
        x += cell + iconGap;
    }
    // `y` is the top of the last row, so one more row is added for its height. The answer is
    // therefore at least 48, even for a table without icons.
    return y + iconRow;
}
// An empty function means nothing is drawn, so the same walk over the icons serves for measuring
// alone.
int iconRowsHeight(int width) { return layoutIcons(width, {}); }

// Every icon of the table at its own size (24 where the caller picks it), then the seller
// colours and the promo-code gradients.
class Swatches : public QWidget {
public:
    // The real width is not known before the widget is laid out, so the first height assumes 1300;
    // the resize event puts it right.
    Swatches() { setFixedHeight(iconRowsHeight(1300) + extrasHeight); }

protected:
    // A new width can change the number of rows, so the height is worked out again. Fixing the
    // height may bring another resize event, but at the same width it gives the same height, and
    // the chain ends there.
    void resizeEvent(QResizeEvent*) override { setFixedHeight(iconRowsHeight(width()) + extrasHeight); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Draws the icons and keeps the height they took, which is where the extras begin.
        const int top = layoutIcons(width(), [&p](QPointF at, const QPixmap& pm) { p.drawPixmap(at, pm); });
        // With three rows `top` is 144 and the origin moves to 96, so a chip drawn at 48 lands at
        // 144, right under the icons. The positions below all count from this moved origin.
        p.translate(0, top - iconRow);  // the extras were laid out below one row of icons
        int x = 0;
        for (int i = 0; i < 4; ++i) {
            p.setBrush(AppColors::sellerColor(i));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(x, 52, 28, 28));
            x += 40;
        }
        // The chips start to the right of the four dots, which end at 148. Nine of them in steps
        // of 106 reach 180 + 8 * 106 + 96 = 1124.
        x = 180;
        for (int i = 0; i < 9; ++i) {
            const QRectF chip(x, 48, 96, 36);
            // The gradient is made for the chip's own rectangle, so it has to be asked for again
            // at each position.
            p.setBrush(AppGradients::promoCodeGradient(i, chip));
            p.drawRoundedRect(chip, 12, 12);
            p.setPen(Qt::white);
            p.setFont(AppStyle::baseFont(14));
            p.drawText(chip, Qt::AlignCenter, QStringLiteral("PROMO%1").arg(i + 1));
            // The white pen is for the text only. Left in place it would outline the next chip;
            // the first one relies on the dots' loop having set no pen.
            p.setPen(Qt::NoPen);
            x += 106;
        }
        p.setPen(c(AppColors::textGrey));
        p.setFont(AppStyle::baseFont(14));
        // The line covers 96 to 128 from the moved origin, that is 48 to 80 below the icons, which
        // fits in `extrasHeight` (84). Anything drawn lower needs that constant raised, or it is
        // cut off.
        p.drawText(QRect(0, 96, width(), 32), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("%1   ·   %2   ·   %3   ·   %4")
                       .arg(FormatNumber::formatMoneyWithCurrency(1234567.891, QStringLiteral("UZS")),
                            FormatNumber::formatMoneyWithCurrency(12345.678, QStringLiteral("USD")),
                            FormatNumber::formatShortPrice(2'500'000), FormatNumber::formatMeasure(1.5, "0.001")));
    }
};

}  // namespace

// Builds the whole page at once, with the titles looked up in the translations as it runs. The
// widgets made here have no parent until the closing `attachTo` puts the grid on the page, which
// then owns them.
ControlsGalleryPage::ControlsGalleryPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ControlsGalleryPage"));
    // A subclass of QWidget does not paint a style sheet's background by itself; this attribute
    // makes Qt draw it.
    setAttribute(Qt::WA_StyledBackground);
    auto* title = styledText(l10n("GALLERY_TITLE"), TextStyle::pageTitle, Tone::strong);
    title->setObjectName(QStringLiteral("PageTitle"));
    auto* states = layout::Column{
        new TipWidget(l10n("GALLERY_TIP_TITLE"), l10n("GALLERY_TIP_TEXT")),
        layout::Row{new AppLoadingIndicator(24, c(AppColors::primary)), layout::Cell{new MainLoader, 1}}.spacing(Space::m),
    }
                       .spacing(Space::m)
                       .widget();
    // Two cards stacked in one grid cell beside the taller buttons card. The stretch keeps them at
    // the top instead of spreading them over that height.
    auto* right = layout::Column{
        section(l10n("GALLERY_SECTION_SWITCHES"), switches()),
        section(l10n("GALLERY_SECTION_STATES"), states),
        layout::stretch,
    }
                      .spacing(Space::xxl)
                      .widget();
    // The title and the wide sections span both columns; only the buttons and the `right` column
    // share a row. The stretches of 3 and 2 divide the width, so 1000 to share out would go 600
    // and 400.
    layout::Grid{
        {layout::Span{title, 2}},
        {section(l10n("GALLERY_SECTION_BUTTONS"), buttons()), right},
        {layout::Span{section(l10n("GALLERY_SECTION_FIELDS"), textFields()), 2}},
        {layout::Span{section(l10n("GALLERY_SECTION_KEYBOARDS"), calendarAndKeyboards()), 2}},
        {layout::Span{section(l10n("GALLERY_SECTION_LISTS"), lists()), 2}},
        {layout::Span{section(l10n("GALLERY_SECTION_ORDERS"), orders()), 2}},
        {layout::Span{section(l10n("GALLERY_SECTION_DECORATION"), decorations()), 2}},
        {layout::Span{section(l10n("GALLERY_SECTION_ICONS"), new Swatches), 2}},
    }
        .margins(Space::xxl)
        .spacing(Space::xxl)
        .columnStretches({3, 2})
        .attachTo(this);
}

}  // namespace marvo
