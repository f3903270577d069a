#pragma once
// Points compared within a tolerance, axis by axis, so that a failure names the axis and, when
// given, what was compared.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Math.h"

namespace testsupport {

inline void expectNear(engine::Vec3 actual, engine::Vec3 expected, float tolerance = 1e-3f,
                       const std::string& what = {}) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

inline void expectNear(engine::Vec3 actual, engine::Vec3 expected, const std::string& what) {
    expectNear(actual, expected, 1e-3f, what);
}

}  // namespace testsupport
