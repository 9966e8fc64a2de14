/*
 * Checks how PrinterCapabilitiesService turns the paper sizes a printer reports into receipt roll
 * widths, first the rounding of a single size, then whole replies through a MethodChannel whose
 * handler the test swaps. A missing host, a malformed reply or an error must come out as an empty
 * list and not as an exception.
 */
#include <gtest/gtest.h>

#include <QVariantList>
#include <QVariantMap>

#include "core/services/method_channel/method_channel.h"
#include "core/utils/printer/printer_capabilities_service.h"
#include "support/run_sync.h"

using namespace marvo;
using marvo::test::runSync;

namespace {

TEST(PrinterCapabilities, sizesBecomeRollWidths) {
    struct Case {
        double width, height;
        std::optional<int> expected;
    };
    // Widths are rounded, then drawn to the common rolls: 79.4 gives 80, and 55.5 gives 58 while
    // 55.4 stays 55. Below 45 or above 100 after rounding there is no roll, as 44.4 and 100.5
    // show. A large size may be in points: 226.77 x 25.4 / 72 is 80 mm, and 164.41 gives 58. With
    // a height of only 400, 226.77 is not read that way.
    const Case cases[] = {
        {80, 297, 80},        {79.4, 3276, 80},      {57.5, 200, 58},       {55.4, 100, 55},
        {55.5, 100, 58},      {44.6, 100, 45},       {44.4, 100, std::nullopt}, {100.4, 500, 100},
        {100.5, 50, std::nullopt}, {210, 297, std::nullopt}, {226.77, 841.89, 80}, {226.77, 400, std::nullopt},
        {164.41, 2000, 58},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrinterCapabilitiesService::normaliseReceiptWidth({QStringLiteral("x"), c.width, c.height}), c.expected)
            << c.width << " x " << c.height;
}

TEST(PrinterCapabilities, hostAnswersAndFailures) {
    MethodChannel channel(QStringLiteral("marvo/printer_capabilities"));
    PrinterCapabilitiesService service(channel);
    EXPECT_TRUE(runSync(service.getReceiptPaperWidthsMm(QStringLiteral("p"))).empty()) << "no host";

    QVariant answer;
    // Captures `answer` by reference, so each assignment below changes the next reply without a
    // new handler.
    channel.setMethodCallHandler([&](const MethodCall&) { return MethodReply::success(answer); });
    // Takes QVariants so that a row can carry a value of the wrong type, such as a width given as
    // text.
    const auto size = [](const QVariant& name, const QVariant& w, const QVariant& h) {
        return QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("widthMm"), w}, {QStringLiteral("heightMm"), h}};
    };
    // A4 is no roll and drops out, 57.5 becomes 58, and 79.6 becomes a second 80 that is merged
    // with the first, leaving 80 and 58. Whole and fractional numbers are both accepted.
    answer = QVariantList{size("Roll 80", 80, 3000), size("A4", 210.0, 297.0), size("Roll 58", 57.5, 3000.0),
                          size("Other 80", 79.6, 200.0)};
    EXPECT_EQ(runSync(service.getReceiptPaperWidthsMm(QStringLiteral("p"))), (std::vector<int>{80, 58}));
    answer = QVariantList{size("bad", "80", 3000)};
    EXPECT_TRUE(runSync(service.getPaperSizes(QStringLiteral("p"))).empty()) << "a width that is text";
    answer = QVariantList{QStringLiteral("not a map")};
    EXPECT_TRUE(runSync(service.getPaperSizes(QStringLiteral("p"))).empty());
    answer = QVariant();
    EXPECT_TRUE(runSync(service.getPaperSizes(QStringLiteral("p"))).empty()) << "null";
    channel.setMethodCallHandler([](const MethodCall&) { return MethodReply::error("bad_args", "printerUrl is required"); });
    EXPECT_TRUE(runSync(service.getPaperSizes(QStringLiteral("p"))).empty()) << "the host's error";
}

}  // namespace
