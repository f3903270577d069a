#pragma once
// Notices on screen: one short line over everything (the house ads included) for a few seconds
// of real time, on a persistent canvas of its own:
//
//   Notices [Canvas, highest sortOrder, 1280 x 720 reference] [NoticeBoard]
//     Notice [Image: a dark strip, not catching the pointer] / Text
//
// A new notice replaces the one shown. The client makes showNotice the app's notice view.

#include <string>

#include "platform/core/Engine.h"
#include "platform/ui/Text.h"

namespace engine {

class NoticeBoard : public Component {
public:
    static constexpr float kShownFor = 4;  // seconds of real frame time

    Ref<Text> text;
    float left = 0;  // seconds still shown

    void update() override;
    static void reflect(TypeBuilder<NoticeBoard>& t) {
        t.field("text", &NoticeBoard::text).field("left", &NoticeBoard::left);
    }
};

// Shows `text` in the current world's notice strip, making the board on first use.
void showNotice(const std::string& text);

}  // namespace engine
