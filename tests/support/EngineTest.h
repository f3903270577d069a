#pragma once
// The set-up engine tests share: every engine type known, an empty log that keeps quiet while the
// test runs (a test reads what it needs from the log's lines), and a world of the test's own.
// A fixture adds its own types and objects in its constructor.

#include <gtest/gtest.h>

#include "platform/core/World.h"

namespace testsupport {

class EngineTest : public ::testing::Test {
protected:
    EngineTest();
    ~EngineTest() override;

    engine::World w;
};

}  // namespace testsupport
