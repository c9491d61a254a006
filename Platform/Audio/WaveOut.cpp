// Wave output over SDL2 audio.

#include "WaveOut.h"

#include "AudioDevice.h"
#include "CYolWaveFile.h"
#include "WindowSystem/MessageQueue.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

namespace Platform {

// One open output; `HWAVEOUT` points at it. `m` guards every field, since the API calls and SDL's
// audio thread (`Fill`) both read and change them.
struct WaveOut {
    std::mutex m;
    WAVEFORMATEX format;
    std::uint32_t callbackKind = CALLBACK_NULL;
    std::uintptr_t callback = 0;
    std::uintptr_t instance = 0;
    // Channel 0 scales by the low 16 bits, every other channel by the high 16 bits; 0xFFFF in a
    // half leaves that channel's samples unchanged.
    std::uint32_t volume = 0xFFFFFFFF;
    // Stays 0 until the first `waveOutWrite` opens a device.
    SDL_AudioDeviceID device = 0;
    std::deque<WAVEHDR*> queue;
    // Bytes of the front header already copied out; back to 0 when that header finishes or on
    // reset.
    std::uint32_t position = 0; // into the front buffer
};

} // namespace Platform

using Platform::WaveOut;

namespace {

// Small enough that a short alert starts at once.
constexpr Uint16 kSdlBufferFrames = 512;

// Every live output, so that each call can turn away a null, closed or unknown handle with
// `MMSYSERR_INVALHANDLE` before using it.
struct Handles {
    std::mutex m;
    std::set<WaveOut*> open;
};

Handles& TheHandles()
{
    // Allocated and never freed, so the set is still usable during static destruction at exit.
    static Handles* handles = new Handles;
    return *handles;
}

bool IsOpen(HWAVEOUT handle)
{
    Handles& handles = TheHandles();
    std::lock_guard<std::mutex> lock(handles.m);
    return handle && handles.open.count(handle) != 0;
}

bool IsPlayable(const WAVEFORMATEX& f)
{
    // Passes the six format fields on unchanged; whatever `CYolWaveFile` rejects gets
    // `WAVERR_BADFORMAT` from `waveOutOpen`.
    return CYolWaveFile::IsPlayable(CYolWaveFile::TFormat{f.wFormatTag, f.nChannels, f.nSamplesPerSec,
                                                          f.nAvgBytesPerSec, f.nBlockAlign, f.wBitsPerSample});
}

std::uint32_t ChannelVolume(std::uint32_t volume, unsigned channel)
{
    // For example, 0x8000FFFF gives 0xFFFF for channel 0 and 0x8000 for channel 1.
    return channel == 0 ? (volume & 0xFFFF) : (volume >> 16);
}

// Copies `bytes` bytes of whole samples, scaled by the channel volumes;
// `sample` counts samples from the buffer's start, to tell the channels.
void CopyScaled(const WAVEFORMATEX& f, std::uint32_t volume, const unsigned char* from, unsigned char* to,
                std::uint32_t bytes, std::uint32_t sample)
{
    // One byte per sample for 8-bit data, two otherwise.
    const unsigned width = f.wBitsPerSample / 8u;
    for (std::uint32_t i = 0; i < bytes; i += width, ++sample) {
        // Samples are interleaved, so the sample count modulo the channel count picks the volume.
        // In stereo, a copy starting 6 bytes into 16-bit data starts at sample 3, which is channel
        // 1.
        const std::int32_t level = static_cast<std::int32_t>(ChannelVolume(volume, sample % f.nChannels));
        if (width == 1) {
            // 8-bit data is unsigned with silence at 128: 200 at level 0x8000 gives 72 * 32768 /
            // 65535 = 35, written as 163.
            const std::int32_t centred = static_cast<std::int32_t>(from[i]) - 128;
            to[i] = static_cast<unsigned char>(centred * level / 0xFFFF + 128);
        } else {
            // Little-endian signed 16-bit. `value * level` is at most 32767 * 65535, which fits in
            // `int32`.
            const auto value = static_cast<std::int16_t>(from[i] | (from[i + 1] << 8));
            const auto scaled = static_cast<std::uint16_t>(static_cast<std::int16_t>(value * level / 0xFFFF));
            to[i] = static_cast<unsigned char>(scaled & 0xFF);
            to[i + 1] = static_cast<unsigned char>(scaled >> 8);
        }
    }
}

void Report(WaveOut& out, WAVEHDR* header)
{
    // Runs outside `m` (see `Fill`), so a callback may call back into these functions. The
    // function form runs on SDL's audio thread.
    if (out.callbackKind == CALLBACK_WINDOW)
        PostMessage(reinterpret_cast<HWND>(out.callback), MM_WOM_DONE, reinterpret_cast<WPARAM>(&out),
                    reinterpret_cast<LPARAM>(header));
    else if (out.callbackKind == CALLBACK_FUNCTION && out.callback)
        reinterpret_cast<WAVEOUTPROC>(out.callback)(&out, WOM_DONE, out.instance,
                                                    reinterpret_cast<std::uintptr_t>(header), 0);
}

// SDL's audio thread: fills the stream from the queue, silence after it.
void Fill(void* user, Uint8* stream, int length)
{
    auto& out = *static_cast<WaveOut*>(user);
    std::vector<WAVEHDR*> finished;
    // Bytes of the stream still to fill.
    auto wanted = static_cast<std::uint32_t>(length);
    {
        std::lock_guard<std::mutex> lock(out.m);
        const unsigned width = out.format.wBitsPerSample / 8u;
        while (wanted > 0 && !out.queue.empty()) {
            WAVEHDR* header = out.queue.front();
            // Either the rest of the front buffer or what SDL still wants, whichever is smaller.
            // The copy's sample index starts at the bytes already taken, so channels stay aligned
            // across calls.
            const std::uint32_t take = std::min(wanted, header->dwBufferLength - out.position);
            CopyScaled(out.format, out.volume, reinterpret_cast<const unsigned char*>(header->lpData) + out.position,
                       stream, take, out.position / width);
            stream += take;
            wanted -= take;
            out.position += take;
            // A finished buffer is marked done and dequeued at once, but reported only after the
            // lock is released.
            if (out.position == header->dwBufferLength) {
                header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
                out.queue.pop_front();
                out.position = 0;
                finished.push_back(header);
            }
        }
        // Whatever the queue could not fill becomes silence: 0x80 for unsigned 8-bit, 0 for signed
        // 16-bit.
        std::memset(stream, out.format.wBitsPerSample == 8 ? 0x80 : 0, wanted);
    }
    for (WAVEHDR* header : finished)
        Report(out, header);
}

bool OpenDevice(WaveOut& out)
{
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(out.format.nSamplesPerSec);
    // The device is asked for the data's own sample format, so `Fill` copies bytes without
    // converting them.
    want.format = out.format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(out.format.nChannels);
    want.samples = kSdlBufferFrames;
    want.callback = &Fill;
    want.userdata = &out;
    // 0 both when no device opens now and when an earlier attempt already found none.
    out.device = Platform::OpenAudioDevice(want);
    return out.device != 0;
}

} // namespace

// There is only one output device, which is why `waveOutOpen` accepts only 0 or `WAVE_MAPPER`.
UINT waveOutGetNumDevs()
{
    return 1;
}

MMRESULT waveOutOpen(HWAVEOUT* handle, UINT device, const WAVEFORMATEX* format, std::uintptr_t callback,
                     std::uintptr_t instance, std::uint32_t flags)
{
    if (!handle || !format)
        return MMSYSERR_INVALPARAM;
    if (device != 0 && device != WAVE_MAPPER)
        return MMSYSERR_BADDEVICEID;
    if (!IsPlayable(*format))
        return WAVERR_BADFORMAT;
    // The callback kind occupies these flag bits; any other value there is refused.
    const std::uint32_t kind = flags & 0x00070000;
    if (kind != CALLBACK_NULL && kind != CALLBACK_WINDOW && kind != CALLBACK_FUNCTION)
        return MMSYSERR_INVALPARAM;
    // No device is opened yet: that waits for the first write.
    auto* out = new WaveOut;
    out->format = *format;
    out->callbackKind = kind;
    out->callback = callback;
    out->instance = instance;
    Handles& handles = TheHandles();
    std::lock_guard<std::mutex> lock(handles.m);
    // The handle is registered before it is returned, so `IsOpen` accepts it from the first call.
    handles.open.insert(out);
    *handle = out;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT handle, std::uint32_t volume)
{
    if (!IsOpen(handle))
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> lock(handle->m);
    handle->volume = volume;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT handle, std::uint32_t* volume)
{
    if (!IsOpen(handle))
        return MMSYSERR_INVALHANDLE;
    if (!volume)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(handle->m);
    *volume = handle->volume;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size)
{
    if (!IsOpen(handle))
        return MMSYSERR_INVALHANDLE;
    // A null buffer is accepted only with a length of 0.
    if (!header || size < sizeof(WAVEHDR) || (!header->lpData && header->dwBufferLength))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(handle->m);
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size)
{
    if (!IsOpen(handle))
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(handle->m);
    // A header still in the queue cannot be unprepared; `Fill` or `waveOutReset` clears
    // `WHDR_INQUEUE` first.
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, WAVEHDR* header, UINT size)
{
    if (!IsOpen(handle))
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    std::unique_lock<std::mutex> lock(handle->m);
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    // Lengths must be whole blocks, so `Fill` and `CopyScaled` only ever handle whole samples. A
    // header already queued cannot be queued twice.
    if (header->dwFlags & WHDR_INQUEUE || header->dwBufferLength % handle->format.nBlockAlign != 0)
        return MMSYSERR_INVALPARAM;
    // The callback cannot run before the device is unpaused below.
    if (!handle->device && !OpenDevice(*handle))
        return MMSYSERR_ERROR;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    handle->queue.push_back(header);
    const SDL_AudioDeviceID device = handle->device;
    // The handle's mutex is released before unpausing, because `Fill` takes it on SDL's thread.
    lock.unlock();
    SDL_PauseAudioDevice(device, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle)
{
    if (!IsOpen(handle))
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> lock(handle->m);
    // Queued headers are marked done, but no callback reports them.
    for (WAVEHDR* header : handle->queue)
        header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    handle->queue.clear();
    handle->position = 0;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle)
{
    if (!IsOpen(handle))
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> lock(handle->m);
        // A handle with buffers still queued is not closed; the caller must reset or wait first.
        if (!handle->queue.empty())
            return WAVERR_STILLPLAYING;
    }
    {
        Handles& handles = TheHandles();
        std::lock_guard<std::mutex> lock(handles.m);
        // Leaving the set first makes every other call reject the handle before it is freed.
        handles.open.erase(handle);
    }
    // Joins SDL's audio thread, so no callback runs on the handle after this.
    if (handle->device)
        Platform::CloseAudioDevice(handle->device);
    // Freed only after the device is closed, so `Fill` cannot still be using it.
    delete handle;
    return MMSYSERR_NOERROR;
}

namespace Platform {

// Handles opened and not yet closed.
int OpenWaveOutCount()
{
    Handles& handles = TheHandles();
    std::lock_guard<std::mutex> lock(handles.m);
    return static_cast<int>(handles.open.size());
}

} // namespace Platform
