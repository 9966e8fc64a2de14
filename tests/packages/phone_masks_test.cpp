/*
 * Drives the phone mask formatter the way a text field does and checks the country table behind
 * it. Field keeps the last formatted value and passes it with the proposed one on each edit, so a
 * case depends on its whole sequence of keys, caret included. The table tests look up masks, dial
 * codes and flags by country code and check numbers against a mask.
 */
#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include "packages/international_phone_numbers/international_phone_numbers_library.h"
#include "packages/international_phone_numbers/input_formatters/mask_text_input_formatter.h"

using namespace international_phone_numbers;
using marvo::TextEditingValue;
using Lib = InternationalPhoneNumbersLibrary;

namespace {
// What a text field does on a key press: insert at the caret (or erase before it), then format.
struct Field {
    std::shared_ptr<MaskTextInputFormatter> formatter;
    TextEditingValue value = TextEditingValue::withCaret({}, 0);

    void edit(TextEditingValue proposed) { value = formatter->formatEditUpdate(value, proposed); }
    void type(QChar c) {
        QString t = value.text;
        t.insert(value.extent, c);
        edit(TextEditingValue::withCaret(t, value.extent + 1));
    }
    void typeAll(const QString& s) {
        for (QChar c : s) type(c);
    }
    // Needs a caret of at least 1, since the character before it is the one removed.
    void backspace() {
        QString t = value.text;
        t.remove(value.extent - 1, 1);
        edit(TextEditingValue::withCaret(t, value.extent - 1));
    }
};
}  // namespace

TEST(PhoneMasks, typingLaysDigitsIntoTheMask) {
    Field uz{Lib::inputFormatter("UZ")};
    struct Step {
        QChar key;
        const char* text;
    };
    // Literals wait for the digit that follows them: after 9 and 0 the text is "(90", and ") " is
    // written together with the 1.
    for (const auto& s : {Step{'9', "(9"}, Step{'0', "(90"}, Step{'1', "(90) 1"}, Step{'2', "(90) 12"}}) {
        uz.type(s.key);
        EXPECT_EQ(uz.value, TextEditingValue::atEnd(s.text)) << "after typing " << char(s.key.unicode());
    }
}

TEST(PhoneMasks, editingCases) {
    {
        Field f{Lib::inputFormatter("UZ")};
        // The text is "(90) 1" at this point; erasing the 1 also takes ") " away.
        f.typeAll("901");
        f.backspace();
        EXPECT_EQ(f.value, TextEditingValue::atEnd("(90")) << "literals before a removed digit go too";
    }
    {
        Field f{Lib::inputFormatter("UZ")};
        f.typeAll("90a");
        EXPECT_EQ(f.value, TextEditingValue::atEnd("(90) ")) << "a refused letter leaves the literals written";
        EXPECT_EQ(f.formatter->getUnmaskedText(), "90");
    }
    {
        Field f{Lib::inputFormatter("BA")};
        // The 33 is a literal of this mask. Taken as typed digits, it would fill the first slots
        // and give "33 331 234".
        f.edit(TextEditingValue::atEnd("33 123 456"));
        EXPECT_EQ(f.value.text, "33 123 456") << "a pasted number's leading 33 is not typed digits";
    }
    {
        Field f{Lib::inputFormatter("US")};
        f.typeAll("2125550123");
        EXPECT_EQ(f.value.text, "(212) 555 0123");
        f.type('9');
        EXPECT_EQ(f.value, TextEditingValue::atEnd("(212) 555 0123")) << "no slot for an eleventh digit";
    }
    {
        Field f{Lib::inputFormatter("GB")};
        f.typeAll("07911a");
        EXPECT_EQ(f.value.text, "07911a") << "no mask passes everything";
    }
}

TEST(PhoneMasks, updateMaskRelaysEnteredDigits) {
    Field f{Lib::inputFormatter("UZ")};
    f.typeAll("901234567");
    EXPECT_EQ(f.value.text, "(90) 123 45 67");
    // The filter makes # a slot for one digit; other mask characters are literals. Nine digits
    // meet six slots, so 567 is dropped, from the unmasked text as well.
    const auto relaid = f.formatter->updateMask({{QLatin1Char('#'), QRegularExpression("[0-9]")}}, Lib::getMask("BA"));
    EXPECT_EQ(relaid.text, "33 901 234") << "digits beyond the new mask are dropped";
    EXPECT_EQ(f.formatter->getUnmaskedText(), "901234");
}

TEST(PhoneMasks, tableLookups) {
    struct Case {
        const char* name;
        QString actual;
        QString expected;
    };
    // Only the first dash separates dial part and mask, so the dash inside "###-####" survives. A
    // country without a mask and an unknown code both give an empty string, not an error.
    const Case cases[] = {
        {"country without mask", Lib::getMask("GB"), ""},
        {"dial part cut at first dash", Lib::getMask("AL"), "(###) ### ###"},
        {"mask with inner dash", Lib::getMask("SX"), "###-####"},
        {"hint", Lib::getHintStyleOfMask("UZ"), "(XX) XXX XX XX"},
        {"dial with a space", Lib::getDialCodeOfTheCountry("KY"), "+ 345"},
        {"unknown dial", Lib::getDialCodeOfTheCountry("XX"), ""},
        {"Russian-named row", Lib::getDialCodeOfTheCountry("UZ"), "+998"},
        {"flag path", Lib::getCountryFlagInSvg("UZ"), ":/flags/UZ - Узбекистан.svg"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;

    const auto countries = Lib::getCountries();
    ASSERT_EQ(countries.size(), 237u);
    EXPECT_EQ(countries.front().code, "AF");
    EXPECT_EQ(countries.back().name, "Zimbabwe");
    EXPECT_EQ(CountryModel::fromJson(countries[5].toJson()), countries[5]);

    // A number has to fill the mask: one digit short fails. Against an empty mask a blank number
    // passes and "1" does not.
    EXPECT_TRUE(Lib::checkIfPhoneNumberValid("(##) ### ## ##", "(90) 123 45 67"));
    EXPECT_FALSE(Lib::checkIfPhoneNumberValid("(##) ### ## ##", "(90) 123 45 6"));
    EXPECT_TRUE(Lib::checkIfPhoneNumberValid("", "  "));
    EXPECT_FALSE(Lib::checkIfPhoneNumberValid("", "1"));
}
