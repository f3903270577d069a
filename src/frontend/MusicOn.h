#pragma once
// The background music object: one per process, the first one created. It survives scene loads;
// a copy brought by a later visit to its scene removes itself. The first one applies the stored
// sound settings (music on or off, the volumes).

#include "platform/core/Engine.h"

class MusicOn : public engine::Component {
public:
    static engine::Ref<MusicOn> instance;
    static engine::Ref<MusicOn> Instance() { return instance; }

    void created() override;

    static void reflect(engine::TypeBuilder<MusicOn>&) {}
};
