// The look of a tabs control ('itab'): each tab a raised box with its title, the selected one
// lighter and open at the bottom.
#pragma once
#include "framework/LGAControlImp.h"

class LGATabsControlImp : public LGAControlImp {
public:
    enum : uint32_t { class_ID = 'itab' };
    explicit LGATabsControlImp(LStream* stream = nullptr) : LGAControlImp(stream) {}
    void DrawSelf() override;
};
