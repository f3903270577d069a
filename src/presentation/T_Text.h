#pragma once
// Types a statement into a UI text, one UTF-16 code unit every 0.04 seconds of game time, behind
// whatever the text already shows; it can type it again on request and has a click sound for the
// button beside the text.

#include <string>
#include <string_view>

#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/ui/Text.h"

class T_Text : public engine::Component {
public:
    std::u16string Statement;  // UTF-8 in scene files
    engine::Ref<engine::Text> MyText;
    engine::AudioClip clip;

    void started() override;

    // One run of the typewriter. The text is read back before every character, so runs that
    // overlap, and text written by others meanwhile, all stay in it.
    engine::Sequence StartText();
    // Types the statement once more, behind what is shown; a run still typing goes on.
    void funRecall();
    void ButtonClick();

    static void reflect(engine::TypeBuilder<T_Text>& t);

private:
    std::string statementUtf8() const { return engine::utf16ToUtf8(Statement); }
    void setStatementUtf8(std::string_view s) { Statement = engine::utf8ToUtf16(s); }
};
