#pragma once
// The splash's first stage: the loading bar shown for 9 seconds, then the menu manager's turn.

#include "platform/core/Engine.h"
#include "platform/ui/Image.h"

class LoadingBeforeMenu : public engine::Component {
public:
    engine::Ref<engine::Image> loadingBar;

    void started() override;

    static void reflect(engine::TypeBuilder<LoadingBeforeMenu>& t);

private:
    engine::Sequence firstStage();
};
