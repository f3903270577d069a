#pragma once
// The question asked before progress is erased: a popup that says what goes (coins, bought
// buses, opened levels, best times). The control that erases opens it; its Yes button calls the
// screen's own erase operation, its No button (and the back key, through a BackAction) closes it.

#include "platform/core/Engine.h"

class EraseConfirm : public engine::Component {
public:
    void Open();   // shows the popup (its own scene object)
    void Close();  // hides it; nothing is erased

    static void reflect(engine::TypeBuilder<EraseConfirm>& t);
};
