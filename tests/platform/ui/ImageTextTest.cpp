// The image's fill amount and the text's UTF-16 content, including the half-typed surrogate
// pair the typewriter leaves for a moment.

#include <cmath>
#include <limits>

#include "UiFixture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

// No canvas is built here, as fill amounts and text conversion do not depend on layout.
class ImageTextTest : public uitest::UiTest {};

TEST_F(ImageTextTest, FillAmountIsKeptWithinZeroAndOne) {
    struct Row {
        const char* name;
        float set;
        float expected;
    };
    // Not a number needs its own row because every ordered comparison with it is false, so a plain
    // pair of limit checks would let it through. It must end as 0.
    const Row rows[] = {
        {"inside", 0.25f, 0.25f},
        {"empty", 0, 0},
        {"full", 1, 1},
        {"below zero", -0.5f, 0},
        {"above one, as a refuel overshoots", 1.003f, 1},
        {"infinite", std::numeric_limits<float>::infinity(), 1},
        {"minus infinite", -std::numeric_limits<float>::infinity(), 0},
        {"not a number", std::nanf(""), 0},
    };
    Image& image = w.createObject("Filler")->addComponent<Image>().get();
    const FieldInfo* field = registry().of<Image>().findField("fillAmount");
    ASSERT_NE(field, nullptr);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Starts from 0.5, a value no row expects, so a set that was ignored cannot pass by
        // accident.
        image.setFillAmount(0.5f);
        image.setFillAmount(r.set);
        EXPECT_EQ(image.fillAmount(), r.expected);
        // A scene or the script driver sets it by name, through the same clamp.
        image.setFillAmount(0.5f);
        field->set(image, Value{r.set});
        EXPECT_EQ(image.fillAmount(), r.expected);
    }
}

TEST_F(ImageTextTest, ATextHoldsALoneHighSurrogateAndShowsItAsTheReplacementCharacter) {
    Text& text = w.createObject("InstructionText")->addComponent<Text>().get();
    // "Go " then U+1F68C (bus), typed one code unit at a time.
    text.setText(u"Go ");
    // U+1F68C lies above U+FFFF, so UTF-16 splits it: 0xF68C remains after taking off 0x10000, its
    // top ten bits give D83D and its low ten give DE8C.
    text.setText(text.text() + u'\xD83D');
    EXPECT_EQ(text.text(), u"Go \xD83D") << "the half pair is kept as it is";
    // EF BF BD is U+FFFD in UTF-8, which has no valid form for half a pair.
    EXPECT_EQ(text.textUtf8(), "Go \xEF\xBF\xBD");
    const FieldInfo* field = registry().of<Text>().findField("text");
    EXPECT_EQ(std::get<std::string>(field->get(text)), "Go \xEF\xBF\xBD");
    // Appends to the UTF-16 text, where the high half survives. Starting from the UTF-8 form would
    // leave a replacement character that can no longer be joined.
    text.setText(text.text() + u'\xDE8C');
    // Three units for "Go " and two for the pair.
    EXPECT_EQ(text.text().size(), 5u);
    EXPECT_EQ(text.textUtf8(), "Go \xF0\x9F\x9A\x8C");
}

TEST_F(ImageTextTest, Utf16ToUtf8ReplacesEachLoneSurrogate) {
    struct Row {
        const char* name;
        std::u16string in;
        std::string out;
    };
    // Some literals are split because a hex escape swallows every hex digit after it: "\xAC5"
    // would be one escape. In the last row only the first high half is replaced, so a failed match
    // must not use up the unit after it.
    const Row rows[] = {
        {"plain and two-byte", u"Caf\u00E9", "Caf\xC3\xA9"},
        {"three-byte", u"\u20AC5",
         "\xE2\x82\xAC"
         "5"},
        {"a pair", u"\xD83D\xDE8C", "\xF0\x9F\x9A\x8C"},
        {"a high half at the end", u"a\xD83D", "a\xEF\xBF\xBD"},
        {"a high half before a letter",
         u"\xD83D"
         u"b",
         "\xEF\xBF\xBD"
         "b"},
        {"a low half alone",
         u"\xDE8C"
         u"c",
         "\xEF\xBF\xBD"
         "c"},
        {"halves in the wrong order", u"\xDE8C\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"two high halves, then a pair", u"\xD83D\xD83D\xDE8C", "\xEF\xBF\xBD\xF0\x9F\x9A\x8C"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(utf16ToUtf8(r.in), r.out);
    }
}

TEST_F(ImageTextTest, Utf8ToUtf16ReplacesMalformedBytesAndKeepsWhatFollows) {
    struct Row {
        const char* name;
        std::string in;
        std::u16string out;
    };
    // A cut-short but so far valid sequence becomes one replacement: E2 82 before "a" gives one.
    // Where the second byte can never follow the first, each byte is replaced by itself, so E0 80
    // AF gives three, because E0 needs A0 to BF next.
    const Row rows[] = {
        {"valid text of every length", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x8C",
         u"a\u00E9\u20AC\xD83D\xDE8C"},
        {"a sequence cut short before a letter",
         "\xE2\x82"
         "a",
         u"\uFFFD"
         u"a"},
        {"a sequence cut short at the end", "ok\xF0\x9F\x9A", u"ok\uFFFD"},
        {"a stray continuation byte",
         "\x80"
         "x",
         u"\uFFFD"
         u"x"},
        {"an overlong NUL", "\xC0\x80", u"\uFFFD\uFFFD"},
        {"an overlong slash", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a byte never used",
         "\xFF"
         "z",
         u"\uFFFD"
         u"z"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(utf8ToUtf16(r.in), r.out);
    }
}

}  // namespace
