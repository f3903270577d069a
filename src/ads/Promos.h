#pragma once
// Six promotion buttons, one operation each, opening the store pages of the studio's other apps.
//
// The six package ids are build settings: the defaults below are placeholders, and a release
// build passes the real ones as compile definitions for the whole build, for example
//   cmake -DCMAKE_CXX_FLAGS='-DSCHOOLBUS_PROMO_A_BUNDLE_ID=\"com.studio.racer\"' ...
// with SCHOOLBUS_PROMO_B_BUNDLE_ID to SCHOOLBUS_PROMO_F_BUNDLE_ID likewise. Each is checked once
// per run, when the first Promos starts; one that is not a package id is reported then, in one
// log line, and its button opens nothing.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Engine.h"

#ifndef SCHOOLBUS_PROMO_A_BUNDLE_ID
#define SCHOOLBUS_PROMO_A_BUNDLE_ID "com.example.promo.a"
#endif
#ifndef SCHOOLBUS_PROMO_B_BUNDLE_ID
#define SCHOOLBUS_PROMO_B_BUNDLE_ID "com.example.promo.b"
#endif
#ifndef SCHOOLBUS_PROMO_C_BUNDLE_ID
#define SCHOOLBUS_PROMO_C_BUNDLE_ID "com.example.promo.c"
#endif
#ifndef SCHOOLBUS_PROMO_D_BUNDLE_ID
#define SCHOOLBUS_PROMO_D_BUNDLE_ID "com.example.promo.d"
#endif
#ifndef SCHOOLBUS_PROMO_E_BUNDLE_ID
#define SCHOOLBUS_PROMO_E_BUNDLE_ID "com.example.promo.e"
#endif
#ifndef SCHOOLBUS_PROMO_F_BUNDLE_ID
#define SCHOOLBUS_PROMO_F_BUNDLE_ID "com.example.promo.f"
#endif

// The store pages of a set of promoted apps, checked when the set is made.
class PromoLinks {
public:
    static constexpr int kCount = 6;
    // `names` say which setting each id comes from, for the log line about a malformed one.
    PromoLinks(const std::array<std::string_view, kCount>& ids,
               const std::array<std::string_view, kCount>& names);
    void open(int index) const;  // 0 is A; a malformed id opens nothing

private:
    std::array<std::optional<std::string>, kCount> pages_;
};

class Promos : public engine::Component {
public:
    static constexpr std::string_view PROMO_A_BUNDLE_ID = SCHOOLBUS_PROMO_A_BUNDLE_ID;
    static constexpr std::string_view PROMO_B_BUNDLE_ID = SCHOOLBUS_PROMO_B_BUNDLE_ID;
    static constexpr std::string_view PROMO_C_BUNDLE_ID = SCHOOLBUS_PROMO_C_BUNDLE_ID;
    static constexpr std::string_view PROMO_D_BUNDLE_ID = SCHOOLBUS_PROMO_D_BUNDLE_ID;
    static constexpr std::string_view PROMO_E_BUNDLE_ID = SCHOOLBUS_PROMO_E_BUNDLE_ID;
    static constexpr std::string_view PROMO_F_BUNDLE_ID = SCHOOLBUS_PROMO_F_BUNDLE_ID;

    void started() override;  // checks the six settings, once per run

    void OpenPromoA();
    void OpenPromoB();
    void OpenPromoC();
    void OpenPromoD();
    void OpenPromoE();
    void OpenPromoF();

    static void reflect(engine::TypeBuilder<Promos>& t);

private:
    static const PromoLinks& links();
};
