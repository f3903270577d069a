// Layout of UI objects inside their parents' rects, for windows of different sizes, and the
// agreement between the rect of one object and the list the renderer draws.

#include <optional>
#include <ostream>

#include "UiFixture.h"
#include "platform/ui/Image.h"

using namespace engine;
using uitest::centred;
using uitest::expectRect;
using uitest::Layout;

namespace {

// The expected rect is in window pixels, as left, top, width and height, with y counted down.
struct Window {
    int width, height;
    ScreenRect expected;
};

// One small tree, canvas then optional panel then element, measured at two window sizes without
// being rebuilt. Fields left out of a row keep the defaults below.
struct LayoutCase {
    const char* name;
    std::optional<Layout> panel = std::nullopt;  // a parent between the canvas and the element
    // Shrinks what is inside the panel too. A 200 panel at 0.5 covers 350 to 450 by 250 to 350,
    // and a 20 square in its bottom-left corner becomes 10 wide at (350, 340).
    float panelScale = 1;
    std::optional<Layout> layout = std::nullopt;  // none: the element fills its parent
    // Applied about the pivot, which stays put. A 100 square with its bottom-left pivot at (10,
    // 10) grows to 200, so in a window 600 high its top is 600 - 10 - 200 = 390.
    Vec3 scale{1, 1, 1};
    // Added on top of the layout. A centred 100 square starts at (350, 250), and moving it by (50,
    // 20) gives (400, 230), as y points up here but down in window pixels.
    Vec3 position{};
    // With 1280x720 in a 1920x1080 window the factor is 1.5, so 200 by 100 becomes 300 by 150,
    // centred at x (1920 - 300) / 2 = 810.
    Vec3 reference{};  // the canvas's reference size; 0: window pixels
    Window small, large;
};

// Size is added to the span between the anchors, so a stretched element of size -20 is 800 - 20 =
// 780 wide with 10 left on each side. Offsets count y up: -10 from the top-right corner moves the
// element down to y 10, with x at 800 - 10 - 100 = 690.
const LayoutCase kLayouts[] = {
    {.name = "pinned to the centre at a fixed size",
     .layout = centred(200, 100),
     .small = {800, 600, {300, 250, 200, 100}},
     .large = {1600, 900, {700, 400, 200, 100}}},
    {.name = "stretched with a margin of 10",
     .layout = Layout{.anchorMin = {0, 0, 0}, .anchorMax = {1, 1, 0}, .size = {-20, -20, 0}},
     .small = {800, 600, {10, 10, 780, 580}},
     .large = {1600, 900, {10, 10, 1580, 880}}},
    {.name = "pinned to the top-right corner",
     .layout = Layout{.anchorMin = {1, 1, 0},
                      .anchorMax = {1, 1, 0},
                      .pivot = {1, 1, 0},
                      .size = {100, 50, 0},
                      .offset = {-10, -10, 0}},
     .small = {800, 600, {690, 10, 100, 50}},
     .large = {1600, 900, {1490, 10, 100, 50}}},
    {.name = "a strip along the bottom edge",
     .layout = Layout{.anchorMin = {0, 0, 0},
                      .anchorMax = {1, 0, 0},
                      .pivot = {0.5f, 0, 0},
                      .size = {0, 80, 0}},
     .small = {800, 600, {0, 520, 800, 80}},
     .large = {1600, 900, {0, 820, 1600, 80}}},
    {.name = "at the top-left corner of a centred panel",
     .panel = centred(400, 300),
     .layout = Layout{.anchorMin = {0, 1, 0},
                      .anchorMax = {0, 1, 0},
                      .pivot = {0, 1, 0},
                      .size = {50, 50, 0},
                      .offset = {10, -10, 0}},
     .small = {800, 600, {210, 160, 50, 50}},
     .large = {1600, 900, {610, 310, 50, 50}}},
    {.name = "without a layout it fills its panel",
     .panel = centred(400, 300),
     .small = {800, 600, {200, 150, 400, 300}},
     .large = {1600, 900, {600, 300, 400, 300}}},
    {.name = "in a canvas made for 1280x720",
     .layout = centred(200, 100),
     .reference = {1280, 720, 0},
     .small = {1280, 720, {540, 310, 200, 100}},
     .large = {1920, 1080, {810, 465, 300, 150}}},
    {.name = "scaled twice about a corner pivot",
     .layout = Layout{.anchorMin = {0, 0, 0},
                      .anchorMax = {0, 0, 0},
                      .pivot = {0, 0, 0},
                      .offset = {10, 10, 0}},
     .scale = {2, 2, 1},
     .small = {800, 600, {10, 390, 200, 200}},
     .large = {1600, 900, {10, 690, 200, 200}}},
    {.name = "in a panel at half scale",
     .panel = centred(200, 200),
     .panelScale = 0.5f,
     .layout = Layout{.anchorMin = {0, 0, 0},
                      .anchorMax = {0, 0, 0},
                      .pivot = {0, 0, 0},
                      .size = {20, 20, 0}},
     .small = {800, 600, {350, 340, 10, 10}},
     .large = {1600, 900, {750, 490, 10, 10}}},
    {.name = "moved by its local position, y up",
     .layout = centred(100, 100),
     .position = {50, 20, 0},
     .small = {800, 600, {400, 230, 100, 100}},
     .large = {1600, 900, {800, 380, 100, 100}}},
};

class LayoutTest : public uitest::UiTest {};

TEST_F(LayoutTest, RectsFollowTheWindowSize) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        Ref<SceneObject> root = canvas(c.name);
        Canvas& cv = root->component<Canvas>();
        cv.referenceWidth = c.reference.x;
        cv.referenceHeight = c.reference.y;
        Ref<SceneObject> parent = root;
        if (c.panel) {
            parent = element("Panel", root, *c.panel);
            parent->setLocalScale({c.panelScale, c.panelScale, 1});
        }
        // Without a layout the object gets no RectLayout at all, not one with default values, and
        // must then take its parent's whole rect.
        Ref<SceneObject> e =
            c.layout ? element("Element", parent, *c.layout) : w.createObject("Element", parent);
        e->setLocalScale(c.scale);
        e->setLocalPosition(c.position);
        for (const Window& win : {c.small, c.large}) {
            SCOPED_TRACE(std::to_string(win.width) + "x" + std::to_string(win.height));
            std::optional<ScreenRect> r = screenRect(*e, win.width, win.height);
            // Guards the dereference below, as an object outside every canvas yields no rect.
            ASSERT_TRUE(r);
            expectRect(*r, win.expected);
            // The renderer's list holds the same rect.
            int found = 0;
            for (const UiElement& d : layoutUi(win.width, win.height))
                if (d.object == e) {
                    ++found;
                    expectRect(d.rect, win.expected);
                }
            // Catches both an element missing from the list and one listed twice, neither of which
            // the rect check inside the loop would notice.
            EXPECT_EQ(found, 1);
        }
        engine::destroy(root);
        w.frame(1.0 / 60);
    }
}

TEST_F(LayoutTest, TheCanvasFillsTheWindowWhateverItsOwnLayout) {
    Ref<SceneObject> holder = w.createObject("UI");  // a canvas need not be a root of the scene
    Ref<SceneObject> root = canvas("Canvas", 0, holder);
    // This size and the scale below would shrink or enlarge an ordinary element; on a canvas
    // object neither may have an effect.
    root->addComponent<RectLayout>()->size = {10, 10, 0};
    root->setLocalScale({3, 3, 1});
    expectRect(*screenRect(*root, 800, 600), {0, 0, 800, 600});
    expectRect(*screenRect(*root, 1024, 768), {0, 0, 1024, 768});
    EXPECT_FALSE(screenRect(*holder, 800, 600)) << "an object above every canvas has no rect";
}

TEST_F(LayoutTest, TheDrawListHoldsActiveObjectsOfEnabledCanvasesBackToFront) {
    // The front canvas is made first on purpose, so a list in creation order would fail.
    Ref<SceneObject> front = canvas("Front", 5);
    element("FrontPanel", front, centred(10, 10));
    Ref<SceneObject> back = canvas("Back", 0);
    Ref<SceneObject> backPanel = element("BackPanel", back, centred(10, 10));
    element("BackIcon", backPanel, centred(5, 5));
    Ref<SceneObject> hidden = element("Hidden", backPanel, centred(5, 5));
    // Active itself, and left out only because its parent is not.
    element("UnderHidden", hidden, centred(5, 5));
    hidden->setActive(false);
    // Order 9 would put this canvas last in the list if being disabled did not remove it.
    Ref<SceneObject> off = canvas("Off", 9);
    element("OffPanel", off, centred(10, 10));
    off->component<Canvas>().setEnabled(false);
    w.createObject("World");  // no canvas: not UI

    std::vector<std::string> order;
    for (const UiElement& e : layoutUi(800, 600))
        order.push_back(e.object->name + "@" + std::to_string(e.sortOrder));
    // Canvases come in rising sort order, and within each a parent stands before its children. The
    // canvas object itself is an entry too.
    EXPECT_EQ(order, (std::vector<std::string>{"Back@0", "BackPanel@0", "BackIcon@0", "Front@5",
                                               "FrontPanel@5"}));
}

TEST_F(LayoutTest, RectLayoutIsSetByNameAsScenesSetIt) {
    const TypeInfo* type = registry().find("RectLayout");
    ASSERT_NE(type, nullptr);
    Ref<SceneObject> root = canvas("Canvas");
    Ref<SceneObject> e = w.createObject("Badge", root);
    // Added through its type description, so the code holds a plain Component and must reach the
    // values by field name.
    Component& c = w.addComponent(e, *type).get();
    for (const char* field : {"anchorMin", "anchorMax", "pivot"})
        type->findField(field)->set(c, Vec3{1, 1, 0});
    type->findField("size")->set(c, Vec3{40, 20, 0});
    type->findField("offset")->set(c, Vec3{-5, -5, 0});
    // With anchors and pivot at the top-right corner, x is 800 - 5 - 40 = 755, and the offset of
    // -5 in y puts the top at 5.
    expectRect(*screenRect(*e, 800, 600), {755, 5, 40, 20});
}

}  // namespace
