// Values as scripts write them: parsed by the type of the field they go to, compared the way the
// driver prints them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Fixture.h"
#include "client/driver/Paths.h"
#include "client/driver/Values.h"

using client::BadScript;
using client::NotFound;
using client::parseValue;
using client::sameValue;
using engine::FieldType;
using engine::Value;
using ::testing::HasSubstr;

namespace {

// Tests that look up objects or compare references need the small world this fixture builds;
// number parsing needs none and is tested apart at the end.
class Values : public clienttest::FixtureWorld {
protected:
    // The type of a field of the fixture's types, by "Type.field".
    static const FieldType& typeOf(const char* member) {
        // Asks for the type by the field's name, so the component tests below parse with the
        // declared type of the real field and not one written out by hand.
        return client::fieldOf(client::parseMember(member)).type;
    }
};

// Each row goes through both directions: parseValue reads the text by the type, then formatValue
// prints the result. Comparing the printed text lets one table cover types whose values have no
// common form.
TEST_F(Values, ParsedByTheFieldTypeAndPrintedTheWayGetPrintsThem) {
    struct Case {
        const char* name;
        FieldType type;
        const char* text;
        const char* printed;
    };
    const Case cases[] = {
        {"int", FieldType::Int, "-42", "-42"},
        {"float", FieldType::Float, "0.25", "0.25"},
        {"float from a whole number", FieldType::Float, "3", "3"},
        {"bool", FieldType::Bool, "true", "true"},
        {"bare string, rest of the line", FieldType::String, "Main  Street 7",
         "\"Main  Street 7\""},
        {"quoted string with escapes", FieldType::String, R"("say \"hi\"\n")",
         R"("say \"hi\"\u000a")"},
        {"the word null is a string", FieldType::String, "null", "\"null\""},
        {"vector", FieldType::Vector, "[1, 2.5, -3]", "[1,2.5,-3]"},
        {"colour without alpha", FieldType::Colour, "[1, 0, 0]", "[1,0,0,1]"},
        {"colour", FieldType::Colour, "[0, 0, 1, 0.5]", "[0,0,1,0.5]"},
        {"object by path", FieldType::Object, "Level/Route/Stop", "\"Level/Route/Stop\""},
        {"object by quoted path", FieldType::Object, "\"bus\"", "\"Bus1\""},
        {"empty reference", FieldType::Object, "null", "null"},
        {"sprite", FieldType::asset("sprite"), "bus_yellow", "\"bus_yellow\""},
        {"no sprite", FieldType::asset("sprite"), "null", "null"},
        {"array of floats", FieldType::arrayOf(FieldType::Float), "[0.5, 1]", "[0.5,1]"},
        {"array of objects", FieldType::arrayOf(FieldType::Object),
         R"(["Bus0", null, "GameManager:Links.target"])", R"(["Bus0",null,"Level/Route"])"},
        {"empty array", FieldType::arrayOf(FieldType::Int), "[]", "[]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::formatValue(parseValue(c.text, c.type)), c.printed) << c.name;
}

TEST_F(Values, ComponentReferencesTakeTheObjectsComponentOfTheFieldsType) {
    // The path names an object, yet the result is a component: the declared type of the field
    // decides which one is taken from UI/Bar.
    Value v = parseValue("UI/Bar", typeOf("Links.image"));
    // std::get throws if the value holds another alternative, so a plain object reference here
    // would fail the test too.
    EXPECT_EQ(std::get<engine::Ref<engine::Component>>(v), links->image);
    Value labels = parseValue(R"(["UI/Caption"])", typeOf("Links.labels"));
    EXPECT_TRUE(
        sameValue(labels, engine::ValueList{engine::Ref<engine::Component>(links->labels[1])}));
    // The other label must differ, or the check above would also pass for a comparison that
    // accepts any two component lists of equal length.
    EXPECT_FALSE(
        sameValue(labels, engine::ValueList{engine::Ref<engine::Component>(links->labels[0])}));
    EXPECT_THROW(parseValue("Level", typeOf("Links.image")), NotFound);  // Level has no Image
}

TEST_F(Values, TextThatIsNotOfTheTypeIsABadScript) {
    struct Case {
        const char* name;
        FieldType type;
        const char* text;
    };
    // Each row must be refused as a whole, with no part of it used: "1 2" is not read as 1, and
    // one wrong element spoils its array. 3000000000 is above 2147483647, the largest signed
    // 32-bit integer.
    const Case cases[] = {
        {"fraction for an int", FieldType::Int, "1.5"},
        {"word for an int", FieldType::Int, "three"},
        {"int out of range", FieldType::Int, "3000000000"},
        {"word for a float", FieldType::Float, "fast"},
        {"two numbers", FieldType::Float, "1 2"},
        {"yes for a bool", FieldType::Bool, "yes"},
        {"short vector", FieldType::Vector, "[1, 2]"},
        {"vector of words", FieldType::Vector, R"(["a", "b", "c"])"},
        {"unterminated string", FieldType::String, "\"open"},
        {"quoted path and more", FieldType::Object, "\"Level\" 3"},
        {"wrong element", FieldType::arrayOf(FieldType::Int), "[1, true]"},
        {"nothing", FieldType::Int, "   "},
        {"bad path", FieldType::Object, "Level//Spawn0"},
        // Asset names are names within their folder: a path once opened any file with .png added.
        {"sprite by absolute path", FieldType::asset("sprite"), "/etc/passwd"},
        {"sprite out of its folder", FieldType::asset("sprite"), "../scenes/MainScene"},
        {"sound in a sub-folder", FieldType::asset("audio"), "\"music/theme\""},
        {"sprite with its extension", FieldType::asset("sprite"), "bus0.png"},
        {"sprite array with a path", FieldType::arrayOf(FieldType::asset("sprite")),
         R"(["bus0", "/tmp/x"])"},
    };
    // The row's name is put in the failure message, since the line number is the same for every
    // row.
    for (const Case& c : cases) EXPECT_THROW(parseValue(c.text, c.type), BadScript) << c.name;
    // A well-formed path that leads to no object gives NotFound, while the malformed
    // "Level//Spawn0" above gives BadScript. The two must stay distinct types for both checks to
    // hold.
    EXPECT_THROW(parseValue("Nowhere", FieldType::Object), NotFound);
}

TEST_F(Values, ComparedWithinTheToleranceAndReferencesByObject) {
    using engine::Ref;
    using engine::SceneObject;
    struct Case {
        const char* name;
        Value actual, expected;
        bool same;
    };
    // The tolerance is 1e-4 for each component: 1.00009 is 0.00009 from 1 and passes, 1.0002 is
    // 0.0002 away and fails, and 2.001 in a single component is enough to make a vector differ.
    // Integers and strings get no tolerance. A float may equal an integer, but a bool does not
    // equal 1.
    const Case cases[] = {
        {"float within 1e-4", 1.00009f, 1.0f, true},
        {"float just outside", 1.0002f, 1.0f, false},
        {"float against a whole number", 2.0f, 2, true},
        {"ints exactly", 3, 4, false},
        {"vector within", engine::Vec3{1, 2, 3.00005f}, engine::Vec3{1, 2, 3}, true},
        {"vector outside", engine::Vec3{1, 2.001f, 3}, engine::Vec3{1, 2, 3}, false},
        {"colour alpha", engine::Color{1, 1, 1, 0.5f}, engine::Color{1, 1, 1, 1}, false},
        {"strings exactly", std::string("Bus"), std::string("bus"), false},
        {"same object", Value(bus0), Value(bus0), true},
        {"other object", Value(bus0), Value(bus1), false},
        {"empty and empty", Value(Ref<SceneObject>{}), Value(Ref<SceneObject>{}), true},
        {"object and empty", Value(bus0), Value(Ref<SceneObject>{}), false},
        {"arrays element by element", engine::ValueList{0.5f, 1.00001f},
         engine::ValueList{0.5f, 1.0f}, true},
        {"arrays of other lengths", engine::ValueList{0.5f}, engine::ValueList{0.5f, 1.0f}, false},
        {"bool and int", true, 1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(sameValue(c.actual, c.expected), c.same) << c.name;

    // A reference to an object being destroyed reads as empty.
    Value held(bus0);
    // The reference was taken while the object was alive, and the table above also uses bus0, so
    // this has to come last. A frame is run before the comparison; the test says nothing of what
    // the reference equals between the two.
    w.destroy(bus0);
    w.frame(1.0 / 60);
    EXPECT_TRUE(sameValue(held, Value(Ref<SceneObject>{})));
}

TEST(NumberWords, ParsedStrictlyAndPrintedShort) {
    EXPECT_EQ(client::parseInt("-7"), -7);
    EXPECT_FLOAT_EQ(client::parseFloat("0.125"), 0.125f);
    EXPECT_TRUE(client::parseBool("true"));
    EXPECT_THROW(client::parseBool("1"), BadScript);
    // The whole word has to be a number; reading the leading 7 and dropping the rest would hide a
    // typing mistake in a script.
    EXPECT_THROW(client::parseInt("7x"), BadScript);
    // The product prints as a bare 1, with no decimal point or trailing zeros.
    EXPECT_EQ(client::formatNumber(1.0 / 60 * 60), "1");
    // 0.1 has no exact binary form, so printing every digit of the double would give a longer
    // text.
    EXPECT_EQ(client::formatNumber(0.1), "0.1");
    // The division gives infinity, which JSON cannot write as a number, so null is printed in its
    // place.
    EXPECT_EQ(client::formatNumber(1.0 / 0.0), "null");
}

}  // namespace
