/*
 * Enters the component classes included here in the engine's registry, each under a string name.
 */
#include "GameTypes.h"
#include "platform/core/Engine.h"
#include "presentation/BrakeLights.h"
#include "presentation/BusDoor.h"
#include "presentation/BusSound.h"
#include "presentation/BusWheel.h"
#include "presentation/Cabin.h"
#include "presentation/ColourPalette.h"
#include "presentation/CutScene.h"
#include "presentation/CutSceneSkip.h"
#include "presentation/CutSceneMan.h"
#include "presentation/Guidance.h"
#include "presentation/Patrol.h"
#include "presentation/RotateCamera.h"
#include "presentation/T_Text.h"
#include "presentation/TransformRigidBody.h"
#include "presentation/WheelRotator.h"
#include "presentation/carRotator.h"

void registerPresentationTypes() {
    // Held by reference, so the entries land in the engine's own registry. A further component
    // needs its header included above and an add line here.
    engine::Registry& r = engine::registry();
    r.add<CutScene>("CutScene");
    r.add<CutSceneSkip>("CutSceneSkip");
    r.add<CutSceneMan>("CutSceneMan");
    r.add<T_Text>("T_Text");
    r.add<TransformRigidBody>("TransformRigidBody");
    // The string repeats the spelling of the class, small first letter included, as the other
    // entries do with theirs.
    r.add<carRotator>("carRotator");
    r.add<WheelRotator>("WheelRotator");
    r.add<BusWheel>("BusWheel");
    r.add<RotateCamera>("RotateCamera");
    r.add<Patrol>("Patrol");
    r.add<Guidance>("Guidance");
    r.add<BusSound>("BusSound");
    r.add<BusDoor>("BusDoor");
    r.add<BrakeLights>("BrakeLights");
    r.add<Cabin>("Cabin");
    r.add<ColourPalette>("ColourPalette");
}
