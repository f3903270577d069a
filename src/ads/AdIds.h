#pragma once
// The game's identity towards the store and the ad networks. The values come from the studio's
// store and network accounts, so they are build settings: the defaults below are placeholders of
// the right form, and a release build passes the real ones as compile definitions for the whole
// build (every target that includes this header must see the same values), for example
//   cmake -DCMAKE_CXX_FLAGS='-DSCHOOLBUS_GAME_BUNDLE_ID=\"com.studio.bus\"' ...
// with SCHOOLBUS_VIDEO_ADS_ID, SCHOOLBUS_ADMOB_APP_ID, SCHOOLBUS_ADMOB_BANNER_ID,
// SCHOOLBUS_ADMOB_WINBANNER_ID and SCHOOLBUS_ADMOB_INTERSITIAL_ID likewise.

#include <string_view>

#ifndef SCHOOLBUS_GAME_BUNDLE_ID
#define SCHOOLBUS_GAME_BUNDLE_ID "com.example.schoolbus"
#endif
#ifndef SCHOOLBUS_VIDEO_ADS_ID
#define SCHOOLBUS_VIDEO_ADS_ID "0000000"
#endif
#ifndef SCHOOLBUS_ADMOB_APP_ID
#define SCHOOLBUS_ADMOB_APP_ID "ca-app-pub-0000000000000000~0000000000"
#endif
#ifndef SCHOOLBUS_ADMOB_BANNER_ID
#define SCHOOLBUS_ADMOB_BANNER_ID "ca-app-pub-0000000000000000/0000000001"
#endif
#ifndef SCHOOLBUS_ADMOB_WINBANNER_ID
#define SCHOOLBUS_ADMOB_WINBANNER_ID "ca-app-pub-0000000000000000/0000000002"
#endif
#ifndef SCHOOLBUS_ADMOB_INTERSITIAL_ID
#define SCHOOLBUS_ADMOB_INTERSITIAL_ID "ca-app-pub-0000000000000000/0000000003"
#endif

struct AdIds {
    static constexpr std::string_view GAME_BUNDLE_ID = SCHOOLBUS_GAME_BUNDLE_ID;  // store page
    static constexpr std::string_view VIDEO_ADS_ID = SCHOOLBUS_VIDEO_ADS_ID;      // video network
    static constexpr std::string_view ADMOB_APP_ID = SCHOOLBUS_ADMOB_APP_ID;
    static constexpr std::string_view ADMOB_BANNER_ID = SCHOOLBUS_ADMOB_BANNER_ID;  // top banner
    static constexpr std::string_view ADMOB_WINBANNER_ID = SCHOOLBUS_ADMOB_WINBANNER_ID;
    static constexpr std::string_view ADMOB_INTERSITIAL_ID = SCHOOLBUS_ADMOB_INTERSITIAL_ID;
};
