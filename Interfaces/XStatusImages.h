#pragma once
// The extended-status pictures, one list for the program's skin and every
// plug-in that shows them: the mark of the extended-status menu, "none",
// then the statuses 1 to 35 in the order of their numbers. An image list
// that holds them has the run joined in by ImageFilesWith.

#include <array>
#include <cstddef>

namespace XStatusImages {

inline constexpr std::array<const char16_t*, 37> kFiles = {
    u"xstatus_mode.png",        u"xstatus_none.png",     u"xstatus_angry.png",     u"xstatus_duck.png",
    u"xstatus_tired.png",       u"xstatus_party.png",    u"xstatus_beer.png",      u"xstatus_thinking.png",
    u"xstatus_eating.png",      u"xstatus_tv.png",       u"xstatus_friends.png",   u"xstatus_coffee.png",
    u"xstatus_music.png",       u"xstatus_business.png", u"xstatus_camera.png",    u"xstatus_funny.png",
    u"xstatus_phone.png",       u"xstatus_games.png",    u"xstatus_college.png",   u"xstatus_shopping.png",
    u"xstatus_sick.png",        u"xstatus_sleeping.png", u"xstatus_surfing.png",   u"xstatus_@.png",
    u"xstatus_engineering.png", u"xstatus_typing.png",   u"xstatus_china1.png",    u"xstatus_china2.png",
    u"xstatus_china3.png",      u"xstatus_china4.png",   u"xstatus_china5.png",    u"xstatus_de1.png",
    u"xstatus_de2.png",         u"xstatus_de3.png",      u"xstatus_ru_search.png", u"xstatus_ru_love.png",
    u"xstatus_ru_journal.png",
};

// A list's own files with the extended-status run after them, and then
// the files that follow the run.
template <size_t N, size_t M>
constexpr std::array<const char16_t*, N + kFiles.size() + M> Joined(const char16_t* const* before,
                                                                  const char16_t* const* after) {
    std::array<const char16_t*, N + kFiles.size() + M> all{};
    size_t at = 0;
    for (size_t i = 0; i < N; ++i)
        all[at++] = before[i];
    for (const char16_t* file : kFiles)
        all[at++] = file;
    for (size_t i = 0; i < M; ++i)
        all[at++] = after[i];
    return all;
}

template <size_t N>
constexpr auto ImageFilesWith(const char16_t* const (&before)[N]) {
    return Joined<N, 0>(before, nullptr);
}

template <size_t N, size_t M>
constexpr auto ImageFilesWith(const char16_t* const (&before)[N], const char16_t* const (&after)[M]) {
    return Joined<N, M>(before, after);
}

}  // namespace XStatusImages
