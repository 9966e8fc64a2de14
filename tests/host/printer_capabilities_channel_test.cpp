/*
 * Tests the way from a printer name to its paper sizes at three levels: paperSizes over a fake
 * print server, the call handler with its argument checks, and the registered channel with its
 * maps. The fakes are lists of destinations whose order matters, since several entries can match
 * one name. The expectations together fix the lookup: an exact queue name first, then a scan over
 * normalised names, and the default paper only when no listed size is usable.
 */
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include "core/services/method_channel/host_channels.h"
#include "core/services/method_channel/method_channel.h"
#include "fake_cups.h"
#include "printer_capabilities_channel.h"
#include "support/run_sync.h"

using namespace marvo;
using marvo::test::FakeCups;
using marvo::test::FakeDestination;

namespace {
using Media = std::vector<std::optional<CupsMedia>>;

// Sizes are in hundredths of a millimetre: a width of 5800 is 58.0 mm and the fixed length of
// 29700 is 297.0 mm.
Media roll(const QString& name, int width) { return {CupsMedia{name, width, 29700}}; }

// Goes straight to paperSizes, past the argument checks and the conversion to maps.
std::vector<PaperSize> lookup(const std::vector<FakeDestination>& world, const QString& name) {
    FakeCups cups(world);
    return paperSizes(name, cups);
}

const MethodReply badArgs = MethodReply::error("bad_args", "printerUrl is required");
}  // namespace

TEST(PrinterCapabilities, argumentsWithoutAPrinterNameTextAreBadArgs) {
    // With no destinations, an accepted name would give a successful empty list, so bad_args can
    // only come from the argument check.
    const auto cups = FakeCups::factory({});
    const std::pair<const char*, QVariant> cases[] = {
        {"absent arguments", QVariant()},
        {"arguments not a map", QVariantList{"Receipt"}},
        {"arguments a text", QString("Receipt")},
        {"printerUrl missing", QVariantMap{{"printer", "Receipt"}}},
        {"printerUrl null", QVariantMap{{"printerUrl", QVariant::fromValue(nullptr)}}},
        {"printerUrl invalid", QVariantMap{{"printerUrl", QVariant()}}},
        {"printerUrl a number", QVariantMap{{"printerUrl", 58}}},
        {"printerUrl a list", QVariantMap{{"printerUrl", QVariantList{"Receipt"}}}},
    };
    for (const auto& [what, args] : cases)
        EXPECT_EQ(handlePrinterCapabilitiesCall({"getPaperSizes", args}, cups), badArgs) << what;
}

TEST(PrinterCapabilities, otherMethodsAreNotImplementedBeforeArgumentsAreLookedAt) {
    // The method name lacks the final "s" although the printer exists and has media. The second
    // pass has no arguments and would be answered with bad_args if these were checked first.
    const auto cups = FakeCups::factory({{"Receipt", {}, {}, roll("a", 8000), {}}});
    for (const QVariant& args : {QVariant(QVariantMap{{"printerUrl", "Receipt"}}), QVariant()})
        EXPECT_EQ(handlePrinterCapabilitiesCall({"getPaperSize", args}, cups), MethodReply::notImplemented());
}

// Letters and digits of other scripts stay, so Cyrillic names remain distinguishable; spaces,
// punctuation and signs such as "№" go. A name made of punctuation alone becomes empty.
TEST(PrinterCapabilities, normalisedNameKeepsOnlyLowerCaseLettersAndNumbers) {
    const std::pair<QString, QString> cases[] = {
        {"Front Desk_Printer-2", "frontdeskprinter2"},
        {"HP/LaserJet #5 (USB)", "hplaserjet5usb"},
        {QString::fromUtf8("Кассовый Принтер №1"), QString::fromUtf8("кассовыйпринтер1")},
        {QString::fromUtf8("Ümit’s Çek"), QString::fromUtf8("ümitsçek")},
        {"..--__", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(normalisedPrinterName(text), expected) << text.toStdString();
}

TEST(PrinterCapabilities, findsThePrinterByQueueNameInstanceOrDescription) {
    // Two entries share the queue name Receipt_80 and differ only in the instance.
    // "Receipt_80/Kitchen" normalises to "receipt80kitchen", which fits queue and instance joined,
    // while "receipt 80" has to give the plain queue. The empty name must match nothing, although
    // entries without instance or description have empty texts as well.
    const std::vector<FakeDestination> world = {
        {"Office_Laser", {}, "Office laser printer", roll("office", 21000), {}},
        {"Receipt_80", {}, "Thermal receipt", roll("receipt", 8000), {}},
        {"Receipt_80", "Kitchen", {}, roll("kitchen", 7200), {}},
        {"Label", {}, "Front Desk Printer", roll("label", 5800), {}},
    };
    struct Case {
        const char* what;
        QString name;
        QString expectedMedia;  // empty: no sizes
    };
    const Case table[] = {
        {"exact queue name", "Receipt_80", "receipt"},
        {"queue name with other case and punctuation", "receipt 80", "receipt"},
        {"instance alone", "KITCHEN", "kitchen"},
        {"queue and instance in one text", "Receipt_80/Kitchen", "kitchen"},
        {"description instead of queue name", "Front-Desk printer", "label"},
        {"unknown printer", "Warehouse", ""},
        {"empty name", "", ""},
    };
    for (const Case& c : table) {
        const auto sizes = lookup(world, c.name);
        if (c.expectedMedia.isEmpty()) {
            EXPECT_TRUE(sizes.empty()) << c.what;
        } else {
            ASSERT_EQ(sizes.size(), 1u) << c.what;
            EXPECT_EQ(sizes[0].name, c.expectedMedia) << c.what;
        }
    }
}

TEST(PrinterCapabilities, scanGoesOnPastAMatchWithoutUsableMedia) {
    // All three queues normalise to "receiptprinter" and none equals the requested text exactly,
    // so the scan decides. The first has no destination information, the second only a size of
    // zero width, and the third has a usable roll.
    const std::vector<FakeDestination> world = {
        {"receipt-printer", {}, {}, std::nullopt, CupsMedia{"d1", 8000, 20000}},
        {"RECEIPT_PRINTER", {}, {}, Media{CupsMedia{"zero", 0, 100}}, {}},
        {"Receipt Printer", {}, {}, roll("third", 5800), {}},
    };
    EXPECT_EQ(lookup(world, "receipt printer!"), (std::vector<PaperSize>{{"third", 58.0, 297.0}}));

    // No match has media: the first match's default paper answers.
    const std::vector<FakeDestination> firstTwo(world.begin(), world.begin() + 2);
    // 8000 by 20000 becomes 80.0 by 200.0 mm, reported under the name "Default" instead of the
    // medium's own "d1".
    EXPECT_EQ(lookup(firstTwo, "receipt printer!"), (std::vector<PaperSize>{{"Default", 80.0, 200.0}}));
}

// Found by its exact name, the printer answers alone: a look-alike queue with media is not asked.
TEST(PrinterCapabilities, exactNameWithoutMediaFallsBackToItsDefaultPaperNotToTheScan) {
    // The look-alike stands first and has a usable size, so a lookup that began with the scan
    // would answer 80 mm instead of the 215.9 mm expected here.
    const std::vector<FakeDestination> world = {
        {"receipt", {}, {}, roll("look-alike", 8000), {}},
        {"Receipt", {}, {}, Media{CupsMedia{"zero width", 0, 100}, std::nullopt}, CupsMedia{"letter", 21590, 27940}},
    };
    EXPECT_EQ(lookup(world, "Receipt"), (std::vector<PaperSize>{{"Default", 215.9, 279.4}}));

    auto noDefault = world;
    // A default paper with a zero side is refused like a listed one, which leaves the empty list.
    noDefault[1].defaultMedia = CupsMedia{"broken", 21590, 0};
    EXPECT_TRUE(lookup(noDefault, "Receipt").empty());
}

TEST(PrinterCapabilities, mediaListDropsRepeatedZeroAndFailedSizesAndConvertsToMillimetres) {
    // Repeats are judged by size, not by name: the second A4 entry goes and the first one's name
    // stays. Lengths of 100000 and 99999 differ by a hundredth of a millimetre and both remain, in
    // their original order.
    const std::vector<FakeDestination> world = {{"Receipt", {}, {}, Media{
        CupsMedia{"iso_a4_210x297mm", 21000, 29700},
        CupsMedia{"A4 borderless", 21000, 29700},
        CupsMedia{"roll_80_zero", 8000, 0},
        std::nullopt,
        CupsMedia{"roll_80", 8001, 100000},
        CupsMedia{"roll_80_other_length", 8001, 99999},
        CupsMedia{"negative", -5800, 100},
    }, {}}};
    EXPECT_EQ(lookup(world, "Receipt"), (std::vector<PaperSize>{{"iso_a4_210x297mm", 210.0, 297.0},
                                                                {"roll_80", 80.01, 1000.0},
                                                                {"roll_80_other_length", 80.01, 999.99}}));
}

TEST(PrinterCapabilities, channelAnswersAListOfNameWidthHeightMaps) {
    HostChannels channels;
    registerPrinterCapabilitiesChannel(channels, FakeCups::factory({{"Receipt", {}, {}, roll("roll_58", 5800), {}}}));
    const QVariant answer = marvo::test::runSync(channels.channel("marvo/printer_capabilities")
                                                     .invokeMethod("getPaperSizes", QVariantMap{{"printerUrl", "Receipt"}}));
    const QVariantList expected{QVariantMap{{"name", "roll_58"}, {"widthMm", 58.0}, {"heightMm", 297.0}}};
    EXPECT_EQ(answer, QVariant(expected));
    const QVariantMap entry = answer.toList().value(0).toMap();
    // QVariant compares numbers across types, so an integer 58 would pass the comparison above;
    // the type is checked separately.
    EXPECT_EQ(entry.value("widthMm").typeId(), QMetaType::Double);

    const QVariant unknown = marvo::test::runSync(channels.channel("marvo/printer_capabilities")
                                                      .invokeMethod("getPaperSizes", QVariantMap{{"printerUrl", "Nope"}}));
    // An unknown printer is a successful answer without entries, not an error the caller has to
    // catch.
    EXPECT_EQ(unknown, QVariant(QVariantList{}));
}

// The real CUPS binding, on whatever print server the machine has (often none): an unknown name
// answers the empty list, never an error.
TEST(PrinterCapabilities, systemCupsAnswersAnUnknownPrinterWithTheEmptyList) {
    // The function systemCups itself is passed as the factory, in the place the fakes take
    // elsewhere. The test relies on no local queue having a name that normalises to
    // "marvotestnosuchprinter".
    const MethodReply reply = handlePrinterCapabilitiesCall(
        {"getPaperSizes", QVariantMap{{"printerUrl", "marvo-test-no-such-printer"}}}, &systemCups);
    EXPECT_EQ(reply, MethodReply::success(QVariantList{}));
}
