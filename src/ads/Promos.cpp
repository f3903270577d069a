/*
 * Turns six package ids into store links once per run and opens them by index. The PromoLinks
 * constructor keeps a page for each valid id and an empty entry for a malformed one; the button
 * operations reach that one set through links().
 */
#include "ads/Promos.h"

#include "ads/StoreLinks.h"
#include "platform/app/App.h"

PromoLinks::PromoLinks(const std::array<std::string_view, kCount>& ids,
                       const std::array<std::string_view, kCount>& names) {
    for (int i = 0; i < kCount; ++i) {
        pages_[i] = storePage(ids[i]);
        if (!pages_[i])
            engine::log().warning("Promos: " + std::string(names[i]) + ": " +
                                  notAPackageId(ids[i]));
    }
}

void PromoLinks::open(int index) const {
    // at() throws for an index outside 0 to 5, a negative one included, because the cast makes it
    // very large.
    if (const std::optional<std::string>& page = pages_.at(static_cast<std::size_t>(index)))
        engine::app().openUrl(*page);
}

const PromoLinks& Promos::links() {
    // Built on the first call only. Ids and names must keep the same order, since a position is
    // also the button's index.
    static const PromoLinks links({PROMO_A_BUNDLE_ID, PROMO_B_BUNDLE_ID, PROMO_C_BUNDLE_ID,
                                   PROMO_D_BUNDLE_ID, PROMO_E_BUNDLE_ID, PROMO_F_BUNDLE_ID},
                                  {"PROMO_A_BUNDLE_ID", "PROMO_B_BUNDLE_ID", "PROMO_C_BUNDLE_ID",
                                   "PROMO_D_BUNDLE_ID", "PROMO_E_BUNDLE_ID", "PROMO_F_BUNDLE_ID"});
    return links;
}

// Called only to build the set, so malformed ids are logged before a button is pressed.
void Promos::started() { links(); }

void Promos::OpenPromoA() { links().open(0); }
void Promos::OpenPromoB() { links().open(1); }
void Promos::OpenPromoC() { links().open(2); }
void Promos::OpenPromoD() { links().open(3); }
void Promos::OpenPromoE() { links().open(4); }
void Promos::OpenPromoF() { links().open(5); }

void Promos::reflect(engine::TypeBuilder<Promos>& t) {
    t.op("OpenPromoA", &Promos::OpenPromoA)
        .op("OpenPromoB", &Promos::OpenPromoB)
        .op("OpenPromoC", &Promos::OpenPromoC)
        .op("OpenPromoD", &Promos::OpenPromoD)
        .op("OpenPromoE", &Promos::OpenPromoE)
        .op("OpenPromoF", &Promos::OpenPromoF);
}
