#pragma once
// Everything a component needs from the engine core.

#include "platform/core/CheckedArray.h"
#include "platform/core/Component.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Sequence.h"
#include "platform/core/World.h"
