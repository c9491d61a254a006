#pragma once
// The sound device under the wave output. Whether there is one is found out
// once: the first time no device opens (SDL lists no output, or opening one
// fails) the log says so in one line, and from then on no output tries
// again. On a machine without sound hardware every attempt would have the
// sound library print its own errors once more, for every alert.

#include "YolTypes.h"

#include <SDL.h>

#include <functional>
#include <string>

namespace Platform {

struct AudioDeviceAccess {
    // SDL's id of the opened device, or 0 with the reason in `why`.
    std::function<SDL_AudioDeviceID(const SDL_AudioSpec& want, std::string& why)> open;
    std::function<void(SDL_AudioDeviceID device)> close;
    // One line for the program's log.
    std::function<void(const std::string& line)> log;
};

// SDL's default output device, and the standard error as the log.
YOL_API AudioDeviceAccess SdlAudioDeviceAccess();

// Puts `access` in place of the current one and forgets whether a device
// was found missing; answers the one it replaced. For tests.
YOL_API AudioDeviceAccess ReplaceAudioDeviceAccess(AudioDeviceAccess access);

// 0 when there is no device, now or since an earlier attempt found none.
SDL_AudioDeviceID OpenAudioDevice(const SDL_AudioSpec& want);
void CloseAudioDevice(SDL_AudioDeviceID device);

} // namespace Platform
