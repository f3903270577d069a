// The light a picture is drawn under and the sun's shadow map's fit, without a window: which of a
// scene's lightings is used, where its sun stands, how the picture's cost is chosen, and that the
// map covers what the view sees and holds still on its texel grid as the camera moves.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/render/Lighting.h"
#include "platform/render/gl/FrameRenderer.h"
#include "platform/render/gl/PictureTarget.h"
#include "platform/render/gl/SceneRenderer.h"
#include "support/EngineTest.h"
#include "support/Near.h"

using namespace engine;

namespace {

// --- Which lighting, and its sun --------------------------------------------------------------

class LightingTest : public testsupport::EngineTest {};

TEST_F(LightingTest, ALevelsHourOutranksTheTownsDaylightWhileItsLevelIsActive) {
    EXPECT_FALSE(activeLighting()) << "none: the renderer's defaults hold";
    Ref<Lighting> town = w.createObject("Daylight")->addComponent<Lighting>();
    Ref<SceneObject> level = w.createObject("Level1");
    Ref<Lighting> hour = w.createObject("Hour", level)->addComponent<Lighting>();
    hour->priority = 1;
    level->setActive(false);
    EXPECT_EQ(activeLighting().tryGet(), town.tryGet()) << "an inactive level's hour is not used";
    level->setActive(true);
    EXPECT_EQ(activeLighting().tryGet(), hour.tryGet());
    hour->setEnabled(false);
    EXPECT_EQ(activeLighting().tryGet(), town.tryGet()) << "nor a disabled one";
    hour->setEnabled(true);
    hour->priority = 0;
    EXPECT_EQ(activeLighting().tryGet(), town.tryGet()) << "at the same priority, the first";
}

TEST_F(LightingTest, TheSunStandsAtItsElevationAndBearing) {
    struct Case {
        const char* name;
        float elevation, azimuth;
        Vec3 towards;
    };
    const Case cases[] = {
        {"overhead", 90, 0, {0, 1, 0}},
        {"north on the horizon", 0, 0, {0, 0, 1}},
        {"east on the horizon", 0, 90, {1, 0, 0}},
        {"south-west, 30 degrees up", 30, 225, {-0.6124f, 0.5f, -0.6124f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lighting l;
        l.sunElevation = c.elevation;
        l.sunAzimuth = c.azimuth;
        testsupport::expectNear(l.towardsSun(), c.towards, 1e-3f);
    }
}

TEST(SceneLight, CarriesTheLightingAndDriftsTheCloudsWithTheWind) {
    Lighting l;
    l.hazeDistance = 200;
    l.wind = {4, 0, -2};
    l.lightsOn = true;
    const SceneLight at10 = SceneLight::of(l, 10);
    EXPECT_FLOAT_EQ(at10.hazeDensity, 1.0f / 200);
    EXPECT_TRUE(at10.lightsOn);
    EXPECT_FLOAT_EQ(at10.cloudDrift.x, 40);
    EXPECT_FLOAT_EQ(at10.cloudDrift.y, -20);
    // The fill light comes from the side away from the sun, a little above the horizon.
    EXPECT_LT(glm::dot(at10.fillDirection, at10.towardsSun), 0);
    EXPECT_GT(at10.fillDirection.y, 0);
    // A long game keeps the drift exact: it wraps with the clouds' pattern.
    const SceneLight later = SceneLight::of(l, 1e7);
    EXPECT_LT(std::fabs(later.cloudDrift.x), 3000);
}

// --- What the picture spends ------------------------------------------------------------------

TEST(Graphics, TheEnvironmentChoosesShadowsAndSmoothing) {
    struct Case {
        const char* value;  // null: unset
        bool shadows;
        Smoothing smoothing;
    };
    const Case cases[] = {
        {nullptr, true, Smoothing::Auto},         {"full", true, Smoothing::Auto},
        {"plain", false, Smoothing::None},        {"shadows", true, Smoothing::None},
        {"smooth", false, Smoothing::Auto},       {"multisample", true, Smoothing::Multisample},
        {"fancy", true, Smoothing::Auto},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value)
            setenv("SCHOOLBUS_GRAPHICS", c.value, 1);
        else
            unsetenv("SCHOOLBUS_GRAPHICS");
        const Graphics g = Graphics::fromEnvironment();
        EXPECT_EQ(g.shadows, c.shadows);
        EXPECT_EQ(g.smoothing, c.smoothing);
    }
    unsetenv("SCHOOLBUS_GRAPHICS");
}

TEST(Graphics, SoftwareRasterisersSmoothWithTheEdgePass) {
    const std::pair<const char*, Smoothing> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", Smoothing::EdgePass},
        {"softpipe", Smoothing::EdgePass},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)))", Smoothing::EdgePass},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Smoothing::Multisample},
        {"", Smoothing::Multisample},
    };
    for (const auto& [renderer, smoothing] : cases) {
        SCOPED_TRACE(renderer);
        EXPECT_EQ(autoSmoothing(renderer), smoothing);
    }
}

// --- The shadow map's fit ---------------------------------------------------------------------

constexpr float kDistance = 90;
constexpr int kTexels = 1024;

// A chase camera's view: 6 m up behind `at`, looking ahead along +z and a little down.
SceneView chaseView(glm::vec3 at, float headingDegrees) {
    const float h = glm::radians(headingDegrees);
    const glm::vec3 ahead{std::sin(h), 0, std::cos(h)};
    const glm::vec3 eye = at - ahead * 10.0f + glm::vec3{0, 6, 0};
    SceneView v;
    v.eye = eye;
    v.view = glm::lookAt(eye, at + ahead * 20.0f, glm::vec3{0, 1, 0});
    v.projection = glm::perspective(glm::radians(60.0f), 16.0f / 9, 0.3f, 1000.0f);
    return v;
}

const glm::vec3 kSun = glm::normalize(glm::vec3{0.45f, 0.8f, 0.35f});

glm::vec3 onMap(const ShadowFit& fit, glm::vec3 p) {
    const glm::vec4 q = fit.viewProjection * glm::vec4(p, 1);
    return glm::vec3(q) / q.w;
}

TEST(ShadowFit, TheMapHoldsEveryPointTheViewSeesNearbyOnTheGroundAndUpToTheRoofs) {
    for (const float heading : {0.0f, 37.0f, 90.0f, 200.0f}) {
        SCOPED_TRACE(heading);
        const SceneView view = chaseView({12, 0, -40}, heading);
        const ShadowFit fit = fitShadow(view, kSun, kDistance, kTexels);
        const glm::mat4 toWorld = glm::inverse(view.projection * view.view);
        int seen = 0;
        // Rays through a grid of the picture, followed to the ground and to 20 m up.
        for (float x = -1; x <= 1.001f; x += 0.25f)
            for (float y = -1; y <= 1.001f; y += 0.25f) {
                const glm::vec4 far = toWorld * glm::vec4(x, y, 1, 1);
                const glm::vec3 dir = glm::normalize(glm::vec3(far) / far.w - view.eye);
                for (const float height : {0.0f, 20.0f}) {
                    if (std::fabs(dir.y) < 1e-4f) continue;
                    const float t = (height - view.eye.y) / dir.y;
                    const glm::vec3 p = view.eye + dir * t;
                    if (t <= 0 || glm::length(p - view.eye) > 0.95f * kDistance) continue;
                    ++seen;
                    const glm::vec3 m = onMap(fit, p);
                    EXPECT_LE(std::fabs(m.x), 1.0f) << "x at " << x << ", " << y;
                    EXPECT_LE(std::fabs(m.y), 1.0f) << "y at " << x << ", " << y;
                    EXPECT_GT(m.z, -1.0f);
                    EXPECT_LT(m.z, 1.0f);
                }
            }
        EXPECT_GT(seen, 20);
        // A roof 100 m towards the sun from a point the view sees still casts into the map.
        const glm::vec3 roof = view.eye + glm::vec3{0, -view.eye.y, 0} + kSun * 100.0f;
        EXPECT_GT(onMap(fit, roof).z, -1.0f);
    }
}

TEST(ShadowFit, TheMapLooksAlongTheSunsRays) {
    const ShadowFit fit = fitShadow(chaseView({0, 0, 0}, 0), kSun, kDistance, kTexels);
    const glm::vec3 ground{3, 0, 10}, above = ground + kSun * 15.0f;
    const glm::vec3 a = onMap(fit, ground), b = onMap(fit, above);
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_LT(b.z, a.z) << "what stands towards the sun is nearer to it";
}

TEST(ShadowFit, AsTheCameraMovesTheMapMovesByWholeTexels) {
    // A point of the world falls at the same place within its texel however the camera has
    // moved, so that the shadows' edges do not crawl.
    const glm::vec3 marker{5.3f, 0, 20.7f};
    std::optional<ShadowFit> first;
    int compared = 0;
    for (float z = 0; z < 3; z += 0.37f) {
        const ShadowFit fit = fitShadow(chaseView({0.2f * z, 0, z}, 0), kSun, kDistance, kTexels);
        if (!first) first = fit;
        if (fit.texel != first->texel) continue;  // the size stepped: a new grid
        ++compared;
        auto within = [&](const ShadowFit& f, int axis) {
            const float t = (onMap(f, marker)[axis] * 0.5f + 0.5f) * kTexels;
            return t - std::floor(t);
        };
        for (int axis = 0; axis < 2; ++axis)
            EXPECT_NEAR(within(fit, axis), within(*first, axis), 2e-3f) << "axis " << axis;
    }
    EXPECT_GT(compared, 4);
}

TEST(ShadowFit, TheMapStaysPutUntilTheViewHasMovedAStep) {
    // So that the map of what stands still is drawn again only now and then.
    int moves = 0;
    std::optional<ShadowFit> last;
    for (float z = 0; z < 40; z += 0.25f) {
        const ShadowFit fit = fitShadow(chaseView({0, 0, z}, 0), kSun, kDistance, kTexels);
        if (last && fit.viewProjection != last->viewProjection) ++moves;
        last = fit;
    }
    EXPECT_GE(moves, 2) << "it follows the view";
    EXPECT_LE(moves, 12) << "in steps, not a frame at a time";
}

}  // namespace
