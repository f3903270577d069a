/*
 * Shows and hides its own scene object, through two operations registered by name.
 */
#include "frontend/EraseConfirm.h"

void EraseConfirm::reflect(engine::TypeBuilder<EraseConfirm>& t) {
    t.op("Open", &EraseConfirm::Open).op("Close", &EraseConfirm::Close);
}

void EraseConfirm::Open() { object().setActive(true); }

void EraseConfirm::Close() { object().setActive(false); }
