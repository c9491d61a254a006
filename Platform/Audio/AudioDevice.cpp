// The sound device, found missing at most once.

#include "AudioDevice.h"

#include <cstdio>
#include <mutex>

namespace Platform {

namespace {

struct DeviceState {
    std::mutex m;
    AudioDeviceAccess access = SdlAudioDeviceAccess();
    bool missing = false;
};

DeviceState& TheState()
{
    static DeviceState* state = new DeviceState;
    return *state;
}

SDL_AudioDeviceID OpenSdlDevice(const SDL_AudioSpec& want, std::string& why)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return 0;
    }
    // An empty list is a sure answer, found without opening anything: an
    // open would make ALSA print its own lines for a device that is not
    // there. A driver that cannot list its devices answers -1 and is tried.
    if (SDL_GetNumAudioDevices(0) == 0) {
        why = std::string("the ") + SDL_GetCurrentAudioDriver() + " sound system lists no output device";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    // SDL converts to whatever the hardware takes; the caller hands it the
    // file's own format.
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return device;
}

void CloseSdlDevice(SDL_AudioDeviceID device)
{
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void ToStandardError(const std::string& line)
{
    std::fprintf(stderr, "Yol: %s\n", line.c_str());
}

} // namespace

AudioDeviceAccess SdlAudioDeviceAccess()
{
    return AudioDeviceAccess{&OpenSdlDevice, &CloseSdlDevice, &ToStandardError};
}

AudioDeviceAccess ReplaceAudioDeviceAccess(AudioDeviceAccess access)
{
    DeviceState& state = TheState();
    std::lock_guard<std::mutex> lock(state.m);
    std::swap(state.access, access);
    state.missing = false;
    return access;
}

SDL_AudioDeviceID OpenAudioDevice(const SDL_AudioSpec& want)
{
    DeviceState& state = TheState();
    std::lock_guard<std::mutex> lock(state.m);
    if (state.missing)
        return 0;
    std::string why;
    const SDL_AudioDeviceID device = state.access.open(want, why);
    if (device == 0) {
        state.missing = true;
        state.access.log("no sound device (" + why + "): sounds stay silent until Yol starts again");
    }
    return device;
}

void CloseAudioDevice(SDL_AudioDeviceID device)
{
    DeviceState& state = TheState();
    std::function<void(SDL_AudioDeviceID)> close;
    {
        std::lock_guard<std::mutex> lock(state.m);
        close = state.access.close;
    }
    // Closing waits for SDL's audio thread; nothing here is held meanwhile.
    close(device);
}

} // namespace Platform
