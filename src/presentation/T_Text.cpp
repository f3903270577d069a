/*
 * Builds up the shown text from a sequence that starts with the component and once more on each
 * funRecall().
 */
#include "presentation/T_Text.h"

#include "platform/audio/AudioSource.h"

using namespace engine;

void T_Text::reflect(TypeBuilder<T_Text>& t) {
    t.property("Statement", &T_Text::statementUtf8, &T_Text::setStatementUtf8)
        .field("MyText", &T_Text::MyText)
        .field("clip", &T_Text::clip)
        .sequence("StartText", &T_Text::StartText)
        .op("funRecall", &T_Text::funRecall)
        .op("ButtonClick", &T_Text::ButtonClick);
}

void T_Text::started() { startSequence("StartText"); }

Sequence T_Text::StartText() {
    // The size is read again at each step, so an empty Statement types nothing and one replaced
    // mid-run goes on from the same index.
    for (std::size_t index = 0; index < Statement.size(); ++index) {
        MyText->setText(MyText->text() + Statement[index]);
        co_await seconds(0.04);
    }
}

void T_Text::funRecall() { startSequence("StartText"); }

void T_Text::ButtonClick() { object().component<AudioSource>().playOneShot(clip, 0.8f); }
