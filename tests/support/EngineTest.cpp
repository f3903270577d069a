/*
 * Registers the engine types, empties and mutes the log, and turns its echo on again afterwards.
 */
#include "support/EngineTest.h"

#include "platform/EngineTypes.h"
#include "platform/core/Log.h"

namespace testsupport {

EngineTest::EngineTest() {
    engine::registerEngineTypes();
    engine::log().clear();
    engine::log().setEcho(false);
}

EngineTest::~EngineTest() { engine::log().setEcho(true); }

}  // namespace testsupport
