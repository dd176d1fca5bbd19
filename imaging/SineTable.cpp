#include "imaging/SineTable.h"

#include <cmath>

SineTable gSineTable;

void BuildSineTable(SineTable* table, void*, bool force)
{
    if (table->built && !force)
        return;
    const double twoPi = 6.283185307179586;
    for (int i = 0; i <= 361; ++i) {
        float s = float(std::sin(twoPi * double(i % 360) / 360.0));
        table->value[i] = int32_t(s * 65536.0f);
    }
    table->value[360] = table->value[0];
    table->built = 1;
}
