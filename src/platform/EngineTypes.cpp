/*
 * Fills the engine's registry with the component types of the engine layer, each under its class
 * name as a string. It runs as one flat list of calls with no state of its own, and types that
 * belong to other layers are added elsewhere, as the HouseAds constructor does for its overlay
 * components.
 */
#include "platform/EngineTypes.h"

#include "platform/ads/RewardedVideo.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/minimap/MiniMap.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Lighting.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/BackAction.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Confetti.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageFader.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Text.h"
#include "platform/ui/TouchScreen.h"
#include "platform/vehicle/DrivingCamera.h"
#include "platform/vehicle/DrivingControls.h"
#include "platform/vehicle/VehicleController.h"

namespace engine {

// The names are written by hand and the compiler does not compare them with the types, so a
// misspelt one still builds. A new engine component needs its header above and a line here.
// Colliders are added as the concrete box and sphere, not as Collider.
void registerEngineTypes() {
    Registry& r = registry();
    r.add<Canvas>("Canvas");
    r.add<RectLayout>("RectLayout");
    r.add<UprightLayout>("UprightLayout");
    r.add<CanvasGroup>("CanvasGroup");
    r.add<Image>("Image");
    r.add<Confetti>("Confetti");
    r.add<ImageFader>("ImageFader");
    r.add<Text>("Text");
    r.add<Button>("Button");
    r.add<PointerSized>("PointerSized");
    r.add<BackAction>("BackAction");
    r.add<RewardedVideo>("RewardedVideo");
    r.add<Animator>("Animator");
    r.add<Animation>("Animation");
    r.add<AudioSource>("AudioSource");
    r.add<Rigidbody>("Rigidbody");
    r.add<BoxCollider>("BoxCollider");
    r.add<SphereCollider>("SphereCollider");
    r.add<VehicleController>("VehicleController");
    r.add<DrivingCamera>("DrivingCamera");
    r.add<DrivingControls>("DrivingControls");
    r.add<NavMeshAgent>("NavMeshAgent");
    r.add<NavMeshSurface>("NavMeshSurface");
    r.add<MeshRenderer>("MeshRenderer");
    r.add<Camera>("Camera");
    r.add<Lighting>("Lighting");
    r.add<MiniMap>("MiniMap");
    r.add<MiniMapMarker>("MiniMapMarker");
}

}  // namespace engine
