#pragma once
// The sound of the desktop window and the browser's page: the device opened as the game's mixer
// for as long as this lives. Where none can be opened the game plays on silently (the log says
// why).

#include <filesystem>
#include <memory>

#include "platform/audio/SdlMixer.h"

namespace client {

class SoundDevice {
public:
    explicit SoundDevice(const std::filesystem::path& assetsDir) {
        if (std::unique_ptr<engine::SdlMixer> mixer = engine::SdlMixer::open(assetsDir / "sounds"))
            engine::audio().setMixer(std::move(mixer));
    }
    ~SoundDevice() { engine::audio().setMixer(std::make_unique<engine::NullMixer>()); }
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;
};

}  // namespace client
