/*
 * Shows a line of text in a strip and hides it after a countdown. showNotice builds the object
 * tree if the world has none, then sets the text, activates the strip and refills the countdown
 * that NoticeBoard::update runs down. The board sits on the root and not on the strip, because
 * only the strip is deactivated.
 */
#include "platform/app/Notice.h"

#include <limits>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectLayout.h"

namespace engine {

void NoticeBoard::update() {
    if (left <= 0) return;
    left -= world().time().realDeltaTime;
    // The text's parent is the strip. This runs once per notice, as later frames return at the
    // first test.
    if (left <= 0) text->object().parent()->setActive(false);
}

void showNotice(const std::string& text) {
    registry().add<NoticeBoard>("NoticeBoard");
    Ref<SceneObject> root = world().findPath("Notices");
    if (!root) {
        root = world().createObject("Notices");
        Canvas& canvas = root->addComponent<Canvas>().get();
        canvas.sortOrder = std::numeric_limits<int>::max();
        canvas.referenceWidth = 1280;
        canvas.referenceHeight = 720;
        root->setPersistent();
        Ref<SceneObject> strip = world().createObject("Notice", root);
        RectLayout& l = strip->addComponent<RectLayout>().get();
        l.anchorMin = l.anchorMax = l.pivot = {0.5f, 0, 0};
        l.size = {900, 64, 0};
        l.offset = {0, 150, 0};
        strip->addComponent<Image>()->color = {0.1f, 0.1f, 0.12f, 0.9f};  // lets clicks through
        Ref<SceneObject> label = world().createObject("Text", strip);
        Text& t = label->addComponent<Text>().get();
        t.fontSize = 28;
        t.color = {1, 1, 1, 1};
        // The board comes last because it needs the finished label.
        root->addComponent<NoticeBoard>()->text = label->getComponent<Text>();
    }
    NoticeBoard& board = root->component<NoticeBoard>();
    board.text->setTextUtf8(text);
    board.text->object().parent()->setActive(true);
    // Refilled, not added to: a notice arriving 3 s into another gets its own full 4 s.
    board.left = NoticeBoard::kShownFor;
}

}  // namespace engine
