#include "frontend/MusicOn.h"

engine::Ref<MusicOn> MusicOn::instance;

void MusicOn::created() {
    if (instance && instance != self<MusicOn>()) {
        engine::destroy(objectRef());
        return;
    }
    instance = self<MusicOn>();
    object().setPersistent();
}
