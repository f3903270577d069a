// The typewriter: one UTF-16 code unit every 0.04 s of game time, appended behind whatever the
// text shows, read back before every character.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Engine.h"
#include "platform/core/detail/WorldBuild.h"
#include "platform/ui/Text.h"
#include "presentation/T_Text.h"
#include "support/EngineTest.h"
#include "support/RowName.h"

using namespace engine;

namespace {

// Frames of 0.01 s, so that a wait of 0.04 s ends exactly four frames after it began.
constexpr double kDt = 0.01;

// One change of the text element: the frame it showed in and what the element then held.
struct Typed {
    std::int64_t frame;
    std::u16string text;
};

class TypewriterTest : public testsupport::EngineTest {
protected:
    TypewriterTest() {
        game::registerAllTypes();
        audio().recorder()->plays.clear();
        textObject = w.createObject("InstructionText");
        text = textObject->addComponent<Text>();
    }

    // The typewriter, built as a scene load builds it; it starts typing on the first frame.
    T_Text& typewriter(std::u16string statement, std::u16string shown = {}) {
        text->setText(shown);
        last = std::move(shown);
        engine::detail::BuildScope scope(w);
        Ref<SceneObject> o = w.createObject("Typewriter");
        o->addComponent<AudioSource>();
        T_Text& t = o->addComponent<T_Text>().get();
        t.Statement = std::move(statement);
        t.MyText = text;
        t.clip = AudioClip{"ButtonClick"};
        return t;
    }

    // Runs frames and records every change of the text.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            w.frame(kDt);
            if (text->text() != last) history.push_back({w.time().frame, last = text->text()});
        }
    }
    std::vector<std::u16string> texts() const {
        std::vector<std::u16string> out;
        for (const Typed& t : history) out.push_back(t.text);
        return out;
    }

    Ref<SceneObject> textObject;
    Ref<Text> text;
    std::vector<Typed> history;
    std::u16string last;
};

struct TypingCase {
    const char* name;
    std::u16string shown;  // on the element when typing begins
    std::u16string statement;
    std::vector<std::u16string> steps;  // what the element shows after each character
};
void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

class TypingTable : public TypewriterTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(TypingTable, AppendsOneCodeUnitEveryFourHundredthsOfASecond) {
    const TypingCase& c = GetParam();
    typewriter(c.statement, c.shown);
    run(4 * static_cast<int>(c.steps.size()) + 20);

    if (c.steps.empty()) {
        EXPECT_EQ(text->text(), c.shown);
        EXPECT_EQ(w.runningSequences(), 0u) << "an empty statement ends on the first step";
        return;
    }
    ASSERT_EQ(texts(), c.steps);
    // The first character comes with the start, in frame 1; each later one four frames on.
    for (std::size_t i = 0; i < history.size(); ++i)
        EXPECT_EQ(history[i].frame, 1 + 4 * static_cast<std::int64_t>(i)) << "character " << i;
    EXPECT_EQ(w.runningSequences(), 0u);
    EXPECT_EQ(log().errorCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, TypingTable,
    ::testing::Values(
        TypingCase{"IntoEmptyText", u"", u"Go", {u"G", u"Go"}},
        TypingCase{"BehindTextAlreadyShown", u"Level 1: ", u"Go", {u"Level 1: G", u"Level 1: Go"}},
        TypingCase{"EmptyStatementLeavesTextAlone", u"Drive", u"", {}},
        // U+1F68C, a bus, is two code units: its halves come one step apart.
        TypingCase{
            "SurrogatePairInTwoSteps", u"", u"A\U0001F68C", {u"A", u"A\xD83D", u"A\U0001F68C"}}),
    testsupport::RowName());

TEST_F(TypewriterTest, StatementFromASceneFileCountsUtf16CodeUnits) {
    T_Text& t = typewriter(u"");
    const FieldInfo* field = t.type().findField("Statement");
    ASSERT_NE(field, nullptr);
    field->set(t, Value{std::string("A\xF0\x9F\x9A\x8C")});  // "A" and U+1F68C in UTF-8
    EXPECT_EQ(t.Statement, u"A\U0001F68C");
    EXPECT_EQ(std::get<std::string>(field->get(t)), "A\xF0\x9F\x9A\x8C");
}

TEST_F(TypewriterTest, RecallAfterTheEndAppendsASecondCopy) {
    T_Text& t = typewriter(u"Stop", u"> ");
    run(40);
    ASSERT_EQ(text->text(), u"> Stop");
    t.funRecall();
    run(40);
    EXPECT_EQ(text->text(), u"> StopStop");
}

TEST_F(TypewriterTest, RecallDuringTypingInterleavesTheTwoRuns) {
    T_Text& t = typewriter(u"abc");
    run(2);  // the first run has typed "a" and is halfway through its wait
    t.funRecall();
    EXPECT_EQ(text->text(), u"aa");
    run(40);
    EXPECT_EQ(text->text(), u"aabbcc");
}

TEST_F(TypewriterTest, TextWrittenByOthersDuringTypingStays) {
    typewriter(u"abc");
    run(1);
    text->setText(u"Level 2: a");
    run(40);
    EXPECT_EQ(text->text(), u"Level 2: abc");
}

TEST_F(TypewriterTest, StoppedTimeHoldsTypingAfterTheCurrentCharacter) {
    typewriter(u"abc");
    run(1);
    w.setTimeScale(0);
    run(200);
    EXPECT_EQ(text->text(), u"a");
    w.setTimeScale(1);
    history.clear();
    run(40);
    ASSERT_EQ(texts(), (std::vector<std::u16string>{u"ab", u"abc"}));
    EXPECT_EQ(history[1].frame - history[0].frame, 4);
}

TEST_F(TypewriterTest, ButtonClickPlaysTheClipOnItsOwnSourceAtEightTenths) {
    T_Text& t = typewriter(u"");
    run(1);
    t.ButtonClick();
    const auto& plays = audio().recorder()->plays;
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clip, "ButtonClick");
    EXPECT_FLOAT_EQ(plays[0].volume, 0.8f);
    EXPECT_EQ(plays[0].source, "Typewriter");
}

TEST_F(TypewriterTest, MissingTextOrSourceIsLoggedWithItsContext) {
    T_Text& t = typewriter(u"abc");
    t.MyText = {};
    run(1);
    EXPECT_EQ(log().count("T_Text on 'Typewriter': sequence StartText: empty reference to a Text"),
              1);

    Ref<SceneObject> bare = w.createObject("BareTypewriter");
    Ref<T_Text> silent = bare->addComponent<T_Text>();
    w.invoke(silent, "ButtonClick", 0);  // as its button would, with no audio source on the object
    run(1);
    EXPECT_EQ(
        log().count("T_Text on 'BareTypewriter': scheduled call ButtonClick: no AudioSource on "
                    "'BareTypewriter'"),
        1);
    EXPECT_TRUE(audio().recorder()->plays.empty());
}

}  // namespace
