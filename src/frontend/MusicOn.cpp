#include "frontend/MusicOn.h"

#include "GameSettings.h"
#include "platform/audio/AudioSource.h"

engine::Ref<MusicOn> MusicOn::instance;

void MusicOn::created() {
    if (instance && instance != self<MusicOn>()) {
        engine::destroy(objectRef());
        return;
    }
    instance = self<MusicOn>();
    object().setPersistent();
    // The first music object comes with the opening scene: the stored settings take effect here,
    // before its track starts, so that the splash already sounds as the player left it.
    settings::applyVolumes();
    if (engine::Ref<engine::AudioSource> source = object().getComponent<engine::AudioSource>())
        source->setEnabled(settings::musicOn());
}
